#pragma once

// The main window's start task: each time the window is shown it hands the application
// model to the delegate and asks the model to start; hiding the window cancels a start
// that is still running, and the next showing asks again (the model starts at most once
// successfully). Main thread only.

#include <memory>
#include <stop_token>

namespace tessal {

class AppModel;
class TessalAppDelegate;

class TessalStartTask {
public:
    TessalStartTask(AppModel& model, TessalAppDelegate& delegate);
    ~TessalStartTask();
    TessalStartTask(const TessalStartTask&) = delete;
    TessalStartTask& operator=(const TessalStartTask&) = delete;

    void windowShown();
    void windowHidden();
    // A start asked for by this task has not been served yet.
    bool isRunning() const { return state_->running; }

private:
    struct State {
        bool running = false;
        unsigned generation = 0;
    };

    AppModel& model_;
    TessalAppDelegate& delegate_;
    std::stop_source stop_;
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace tessal
