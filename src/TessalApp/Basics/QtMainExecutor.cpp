#include "TessalApp/Basics/QtMainExecutor.h"

#include <QMetaObject>
#include <QObject>

namespace tessal {

QtMainExecutor::QtMainExecutor(QObject* context)
    : state_(std::make_shared<State>()), mainThread_(std::this_thread::get_id()) {
    state_->context = context;
    // Runs on the main thread before the object is freed; a post racing with it either
    // reaches the queue first (and Qt drops the event with the object) or sees null.
    QObject::connect(context, &QObject::destroyed, [state = state_] {
        std::lock_guard lock(state->mutex);
        state->context = nullptr;
    });
}

QtMainExecutor::~QtMainExecutor() {
    std::lock_guard lock(state_->mutex);
    state_->context = nullptr;
}

void QtMainExecutor::post(std::function<void()> work) {
    std::lock_guard lock(state_->mutex);
    if (!state_->context) return;
    QMetaObject::invokeMethod(state_->context, std::move(work), Qt::QueuedConnection);
}

bool QtMainExecutor::isCurrentThread() const { return std::this_thread::get_id() == mainThread_; }

}  // namespace tessal
