#pragma once

// The foreground run as a QObject for the views that follow it: `changed` after each
// change of which responses run (foreground, in the background, or stopping an agent
// run), never for a reply's tokens. Main thread only.

#include <QObject>
#include <memory>

#include "TessalConversation/Runs/TessalForegroundRun.h"

namespace tessal {

class TessalForegroundRunState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool generating READ generating NOTIFY generatingChanged)
    Q_PROPERTY(bool stoppingDevelopment READ stoppingDevelopment NOTIFY changed)

public:
    explicit TessalForegroundRunState(std::shared_ptr<TessalForegroundRun> run, QObject* parent = nullptr);
    ~TessalForegroundRunState() override;

    const std::shared_ptr<TessalForegroundRun>& run() const { return run_; }
    bool generating() const { return run_->isGenerating(); }
    bool stoppingDevelopment() const { return run_->isStoppingDevelopment(); }

signals:
    // Each change of which responses run; `generatingChanged` only when a reply starts or ends.
    void changed();
    void generatingChanged();

private:
    std::shared_ptr<TessalForegroundRun> run_;
    TessalForegroundRun::SubscriptionId subscription_ = 0;
    bool generating_ = false;
};

}  // namespace tessal
