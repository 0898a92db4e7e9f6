/*
 * Runs the Office probe on a detached thread and publishes its status or its failure on the main
 * thread. checkSetup() cancels the running check, clears the old result and starts a new one under
 * its own number and stop source. Cancelling clears checkID_, so a late result matches nothing and
 * is dropped, and it also asks the probe to stop through its token. Changing the interpreter goes
 * through setExecutable(), which cancels too and moves chooseToken_ on.
 */
#include "TessalApp/Settings/TessalOfficeSetupCheck.h"

#include <thread>
#include <utility>

#include "Platform/Error.h"
#include "Platform/MainExecutor.h"
#include "Platform/Task.h"
#include "Platform/UserDefaults.h"
#include "TessalApp/Basics/QtMainExecutor.h"
#include "TessalCore/Office/TessalOfficeRuntime.h"

namespace tessal {

namespace {

constexpr const char* kExecutableKey = "officePythonExecutable";

TessalOfficeRuntimeStatus probeRuntime(const std::string& python) {
    return TessalOfficeRuntime(TessalOfficeConfiguration{python}).status();
}

}  // namespace

TessalOfficeSetupCheck::TessalOfficeSetupCheck(QObject* parent)
    : TessalOfficeSetupCheck(UserDefaults::standard(), nullptr, &probeRuntime, parent) {}

TessalOfficeSetupCheck::TessalOfficeSetupCheck(std::shared_ptr<UserDefaults> defaults,
                                               std::shared_ptr<MainExecutor> executor, Probe probe, QObject* parent)
    : QObject(parent), defaults_(std::move(defaults)), executor_(std::move(executor)), probe_(std::move(probe)) {
    if (!executor_) executor_ = std::make_shared<QtMainExecutor>(this);
    if (!probe_) probe_ = &probeRuntime;
}

TessalOfficeSetupCheck::~TessalOfficeSetupCheck() {
    *alive_ = false;
    stop_.request_stop();
}

std::string TessalOfficeSetupCheck::pythonExecutable() const {
    return defaults_ ? defaults_->stringForKey(kExecutableKey).value_or("") : "";
}

QString TessalOfficeSetupCheck::statusExecutable() const {
    return status_ && status_->pythonExecutable ? QString::fromStdString(*status_->pythonExecutable) : QString();
}

void TessalOfficeSetupCheck::cancelCheck() {
    // Remembered so that cancelling while idle, as on leaving the page, emits nothing.
    const bool was = checkID_.has_value();
    checkID_.reset();
    stop_.request_stop();
    if (was) emit changed();
}

void TessalOfficeSetupCheck::checkSetup() {
    // Must precede the new stop source below: afterwards stop_ no longer reaches the previous
    // worker's token.
    cancelCheck();
    const auto id = nextCheckID_++;
    checkID_ = id;
    status_.reset();
    failure_.reset();
    // A stop source stays stopped once a stop is requested, so each check needs a fresh one.
    stop_ = std::stop_source();
    emit changed();
    // The worker is left to finish on its own: the page never waits for a probe.
    std::thread([probe = probe_, python = pythonExecutable(), token = stop_.get_token(), executor = executor_,
                 alive = std::weak_ptr<bool>(alive_), this, id] {
        std::optional<TessalOfficeRuntimeStatus> status;
        std::optional<std::string> failure;
        task::withStopToken(token, [&] {
            try {
                status = probe(python);
            } catch (...) {
                // A cancelled probe leaves both status and failure empty, so it is not shown as an
                // error.
                if (!isCancellation(std::current_exception())) failure = errorSentence(std::current_exception());
            }
        });
        executor->post([alive, this, id, token, status = std::move(status), failure = std::move(failure)] {
            const auto living = alive.lock();
            if (!living || !*living || checkID_ != id) return;
            if (!token.stop_requested()) {
                if (status)
                    status_ = status;
                else
                    failure_ = failure;
            }
            checkID_.reset();
            emit changed();
        });
    }).detach();
}

void TessalOfficeSetupCheck::setExecutable(const std::string& value) {
    if (defaults_) defaults_->setString(kExecutableKey, value);
    cancelCheck();
    // Both results describe the previous interpreter, so they go with it.
    status_.reset();
    failure_.reset();
    ++chooseToken_;
    emit changed();
}

void TessalOfficeSetupCheck::useAutomatic() { setExecutable(""); }

void TessalOfficeSetupCheck::choose(const QUrl& file, int token) {
    // A dialog opened under token 1 is ignored once useAutomatic() has moved the token to 2. URLs
    // that are not local files or have no path change nothing either.
    if (token != chooseToken_ || !file.isLocalFile() || file.toLocalFile().isEmpty()) return;
    setExecutable(file.toLocalFile().toStdString());
}

}  // namespace tessal
