#pragma once

// Whether views animate: the desktop's "enable-animations" setting, followed while the
// application runs, as the QML singleton `Motion`. Every view that fades or turns
// something binds its durations to `Motion.enabled`.

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <memory>

namespace tessal {

class ReduceMotionMonitor;

class TessalMotion : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Motion)
    QML_SINGLETON
    Q_PROPERTY(bool enabled READ enabled NOTIFY enabledChanged)
public:
    explicit TessalMotion(QObject* parent = nullptr);
    ~TessalMotion() override;

    bool enabled() const { return enabled_; }

signals:
    void enabledChanged();

private:
    bool enabled_ = true;
    std::unique_ptr<ReduceMotionMonitor> monitor_;
};

}  // namespace tessal
