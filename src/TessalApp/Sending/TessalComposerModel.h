#pragma once

// The composer's draft and its mode, effort and queue settings. So far it holds the
// mode and the two hooks the application model installs: whether a mode suits the selected chat, and what a change of mode
// sets off.

#include <functional>
#include <memory>

#include <QObject>

#include "Platform/UserDefaults.h"
#include "TessalApp/Core/ComposerMode.h"

namespace tessal {

class TessalComposerModel : public QObject {
    Q_OBJECT
    // "Agent", "Plan" or "Chat".
    Q_PROPERTY(QString mode READ modeText NOTIFY changed)
public:
    explicit TessalComposerModel(std::shared_ptr<UserDefaults> defaults, QObject* parent = nullptr)
        : QObject(parent), defaults_(std::move(defaults))
    {
    }

    ComposerMode mode() const { return mode_; }
    QString modeText() const { return QString::fromUtf8(toRaw(mode_).data(), static_cast<int>(toRaw(mode_).size())); }
    // Refused (false) when the hook says the mode does not suit the selected chat.
    bool setMode(ComposerMode mode)
    {
        if (isModeCompatible && !isModeCompatible(mode))
            return false;
        const bool different = mode != mode_;
        mode_ = mode;
        emit changed();
        if (different && didChangeMode)
            didChangeMode();
        return true;
    }

    std::function<bool(ComposerMode)> isModeCompatible;
    std::function<void()> didChangeMode;

signals:
    void changed();

private:
    std::shared_ptr<UserDefaults> defaults_;
    ComposerMode mode_ = ComposerMode::agent;
};

}  // namespace tessal
