/*
 * Mirrors the desktop's reduced-motion state, inverted, into a flag and signals only real changes.
 */
#include "TessalMotion.h"

#include <QPointer>

#include "Platform/ReduceMotion.h"

namespace tessal {

TessalMotion::TessalMotion(QObject* parent) : QObject(parent) {
    QPointer<TessalMotion> weak(this);
    monitor_ = std::make_unique<ReduceMotionMonitor>([weak](bool reduced) {
        if (!weak || weak->enabled_ == !reduced) return;
        weak->enabled_ = !reduced;
        emit weak->enabledChanged();
    });
    // The starting value is set without a signal; the callback reports later changes.
    enabled_ = !monitor_->reduced();
}

TessalMotion::~TessalMotion() = default;

}  // namespace tessal
