/*
 * Runs the model's start under a stop token and numbers each request, so that a late completion
 * cannot pass for the current one.
 */
#include "Tessal/Shell/TessalStartTask.h"

#include <optional>

#include "Platform/StartHeap.h"
#include "Tessal/Shell/TessalAppDelegate.h"
#include "TessalApp/Core/AppModelFeatures.h"

namespace tessal {

TessalStartTask::TessalStartTask(AppModel& model, TessalAppDelegate& delegate) : model_(model), delegate_(delegate) {}

TessalStartTask::~TessalStartTask() { stop_.request_stop(); }

void TessalStartTask::windowShown() {
    delegate_.setModel(&model_);
    if (state_->running) return;
    stop_ = std::stop_source();
    state_->running = true;
    const unsigned generation = ++state_->generation;
    std::weak_ptr<State> weak = state_;
    model_.start(std::nullopt, stop_.get_token(), [weak, generation] {
        // After show, hide and show again, the first start's completion carries generation 1 while
        // the state holds 2, so `running` stays true. The weak pointer covers a completion that
        // comes after this task is gone.
        if (const auto state = weak.lock(); state && state->generation == generation) state->running = false;
        start_heap::endReserve();
    });
}

void TessalStartTask::windowHidden() {
    stop_.request_stop();
    state_->running = false;
}

}  // namespace tessal
