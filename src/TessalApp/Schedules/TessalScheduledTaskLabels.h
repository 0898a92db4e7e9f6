#pragma once

// The small vocabulary of scheduled runs: what a run reports to the scheduler, the
// failures of preparing a run, the sentences of scheduled-task errors and the names of
// run states, each in the current interface language.

#include <exception>
#include <optional>
#include <string>

#include "Platform/Error.h"
#include "Platform/Uuid.h"
#include "TessalCore/Schedules/TessalScheduledTaskProgress.h"

namespace tessal {

// The outcome of one scheduled run as the runner reports it.
struct TessalScheduledTaskRunResult {
    TessalScheduledTaskRunState state = TessalScheduledTaskRunState::stopped;
    std::optional<Uuid> conversationID;
    std::optional<std::string> detail;
};

// The response a scheduled run writes: its chat, the assistant message and the run.
struct TessalScheduledResponseIdentity {
    Uuid conversationID;
    Uuid messageID;
    Uuid runID;
};

// A failure of preparing a scheduled run; its message is the case's sentence.
class TessalScheduledExecutionError : public Error {
public:
    enum class Kind { connectionMissing, projectRequired, noAutomaticModel, historyUnavailable };

    explicit TessalScheduledExecutionError(Kind kind) : kind_(kind) {}
    Kind kind() const { return kind_; }
    std::string message() const override;

    bool operator==(const TessalScheduledExecutionError& other) const { return kind_ == other.kind_; }

private:
    Kind kind_;
};

namespace TessalScheduledTaskErrorMessage {
// The sentence of a scheduled-task error, else the error's own sentence.
std::string message(const std::exception_ptr& error);
}  // namespace TessalScheduledTaskErrorMessage

namespace TessalScheduledTaskLabels {
std::string state(TessalScheduledTaskRunState state);
// The run-end sentences the scheduler and the runner record.
std::string stopped();
std::string interrupted();
std::string completed();
std::string storageSaveFailed();
std::string sourceFolderRemoved();
// The text key of `detail` when it is one of the run-end sentences as the current
// language writes it (those above, the preparing failures and the scheduled-task
// errors); none for any other text.
std::optional<std::string> outcomeKey(const std::string& detail);
// A run's outcome sentence as shown now: its key's sentence in the current language,
// else the text as stored (a server's words, a file written before keys were kept).
std::string outcomeText(const TessalScheduledTaskRunOutput& output);
}  // namespace TessalScheduledTaskLabels

}  // namespace tessal
