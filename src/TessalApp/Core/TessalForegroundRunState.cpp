/*
 * Turns the run's subscription callback into the Qt signal changed().
 */
#include "TessalApp/Core/TessalForegroundRunState.h"

#include <QPointer>

namespace tessal {

TessalForegroundRunState::TessalForegroundRunState(std::shared_ptr<TessalForegroundRun> run, QObject* parent)
    : QObject(parent), run_(std::move(run)) {
    QPointer<TessalForegroundRunState> weak(this);
    subscription_ = run_->subscribe([weak](auto) {
        if (weak) emit weak->changed();
    });
}

// The run is shared and can outlive this object, so the subscription has to be taken back here.
TessalForegroundRunState::~TessalForegroundRunState() { run_->unsubscribe(subscription_); }

}  // namespace tessal
