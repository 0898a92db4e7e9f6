/*
 * Relays every report from the shared run as Qt signals, from construction until the destructor
 * unsubscribes.
 */
#include "TessalApp/Basics/TessalForegroundRunState.h"

#include <QPointer>
#include <utility>

namespace tessal {

TessalForegroundRunState::TessalForegroundRunState(std::shared_ptr<TessalForegroundRun> run, QObject* parent)
    : QObject(parent), run_(std::move(run)), generating_(run_->isGenerating()) {
    QPointer<TessalForegroundRunState> weak(this);
    subscription_ = run_->subscribe([weak](auto) {
        if (!weak) return;
        const bool generating = weak->generating();
        // The new value is stored before emitting; false to true emits both signals, while true to
        // true emits only changed.
        if (std::exchange(weak->generating_, generating) != generating) emit weak->generatingChanged();
        emit weak->changed();
    });
}

TessalForegroundRunState::~TessalForegroundRunState() { run_->unsubscribe(subscription_); }

}  // namespace tessal
