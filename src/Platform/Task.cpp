#include "Platform/Task.h"

#include <condition_variable>
#include <mutex>

#include "Platform/Error.h"
#include "Platform/Log.h"

namespace tessal {
namespace {

thread_local std::stop_token currentToken;

}  // namespace

Task::Task(std::function<void()> work)
    : thread_([work = std::move(work)](std::stop_token token) {
          currentToken = token;
          try {
              work();
          } catch (const CancellationError&) {
              // A cancelled task simply ends.
          } catch (const std::exception& error) {
              // Work reports its own failures; anything escaping is a bug worth a log line,
              // not a reason to take the whole application down.
              log::error("task", error.what());
          }
      }) {}

Task::~Task() {
    if (thread_.joinable()) {
        thread_.request_stop();
        thread_.join();
    }
}

void Task::cancel() { thread_.request_stop(); }

void Task::join() {
    if (thread_.joinable()) thread_.join();
}

namespace task {

std::stop_token currentStopToken() { return currentToken; }

bool isCancelled() { return currentToken.stop_requested(); }

void checkCancellation() {
    if (currentToken.stop_requested()) throw CancellationError();
}

void sleepFor(std::chrono::nanoseconds duration) {
    std::mutex mutex;
    std::condition_variable_any wake;
    std::unique_lock lock(mutex);
    wake.wait_for(lock, currentToken, duration, [] { return false; });
    checkCancellation();
}

void withStopToken(std::stop_token token, const std::function<void()>& work) {
    std::stop_token saved = currentToken;
    currentToken = token;
    try {
        work();
    } catch (...) {
        currentToken = saved;
        throw;
    }
    currentToken = saved;
}

}  // namespace task
}  // namespace tessal
