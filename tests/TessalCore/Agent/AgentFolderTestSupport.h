#pragma once

// The application's side of the reviewed file operations and the folder tools, played
// from threads of their own as the application does (approvals that say yes or no,
// after the user typed steering, or never; an open-project hook that succeeds, fails
// or never returns), and a fixture that drives one run's batches by hand.

#include <cstdlib>
#include <mutex>
#include <thread>

#include "TessalCore/Agent/AgentTestSupport.h"
#include "TessalCore/Agent/DevelopmentRun.h"
#include "TessalCore/Agent/DevelopmentRunTestPeer.h"
#include "TessalCore/Agent/DevelopmentToolReply.h"
#include "TessalCore/Steering/TessalSteeringInbox.h"

namespace tessal::test {

// Answers every approval later, from its own thread.
class ThreadedReviewer {
public:
    ThreadedReviewer() = default;
    ThreadedReviewer(const ThreadedReviewer&) = delete;
    ThreadedReviewer& operator=(const ThreadedReviewer&) = delete;
    ~ThreadedReviewer() {
        for (auto& thread : threads_) thread.join();
    }

    // The answer; none: the question stays open (the test cancels the run).
    std::optional<bool> answer = true;
    // Runs on the answering thread before it answers (the user types steering meanwhile).
    std::function<void()> beforeAnswer;
    // Raised when a question arrives.
    Gate asked;

    // The command texts of the approvals asked, in order.
    std::vector<std::string> questions() const {
        std::lock_guard lock(mutex_);
        return questions_;
    }
    std::vector<CommandApproval> approvals() const {
        std::lock_guard lock(mutex_);
        return approvals_;
    }

    DevelopmentRunParameters::ApproveCommand commandHandler() {
        return [this](const CommandApproval& approval, OneShotReply<bool> reply) { ask(approval, std::move(reply)); };
    }
    TessalDevelopmentFileOperationAccess fileOperationAccess() {
        return TessalDevelopmentFileOperationAccess(
            [this](const CommandApproval& approval, OneShotReply<bool> reply) { ask(approval, std::move(reply)); });
    }
    TessalDevelopmentFolderAccess::ApproveCreation creationHandler() {
        return [this](const std::filesystem::path& folder, OneShotReply<bool> reply) {
            ask(CommandApproval(folder.string(), "", TessalDevelopmentApprovalAction::createFolder), std::move(reply));
        };
    }

private:
    void ask(const CommandApproval& approval, OneShotReply<bool> reply) {
        {
            std::lock_guard lock(mutex_);
            approvals_.push_back(approval);
            questions_.push_back(approval.command);
        }
        asked.open();
        if (!answer) return;
        threads_.emplace_back([this, reply, value = *answer] {
            if (beforeAnswer) beforeAnswer();
            reply(value);
        });
    }

    mutable std::mutex mutex_;
    std::vector<std::string> questions_;
    std::vector<CommandApproval> approvals_;
    std::vector<std::thread> threads_;
};

// The application's open-project hook, answered from its own thread.
class ThreadedProjectOpener {
public:
    ThreadedProjectOpener() = default;
    ThreadedProjectOpener(const ThreadedProjectOpener&) = delete;
    ThreadedProjectOpener& operator=(const ThreadedProjectOpener&) = delete;
    ~ThreadedProjectOpener() {
        for (auto& thread : threads_) thread.join();
    }

    enum class Outcome { opens, fails, never };
    Outcome outcome = Outcome::opens;
    Gate reached;
    // Runs before the hook answers, while the application moves the conversation.
    std::function<void(DevelopmentWorkspace& workspace)> whileOpening;

    std::vector<std::filesystem::path> opened() const {
        std::lock_guard lock(mutex_);
        return opened_;
    }

    TessalDevelopmentFolderAccess::OpenProject handler() {
        return [this](std::shared_ptr<DevelopmentWorkspace> workspace, OneShotReply<std::monostate> reply) {
            {
                std::lock_guard lock(mutex_);
                opened_.push_back(workspace->rootURL());
            }
            reached.open();
            if (whileOpening) whileOpening(*workspace);
            if (outcome == Outcome::never) return;
            threads_.emplace_back([reply, fails = outcome == Outcome::fails] {
                if (fails) {
                    reply.fail(std::make_exception_ptr(
                        Error("The conversation could not be moved while another response is running.")));
                } else {
                    reply(std::monostate{});
                }
            });
        };
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::filesystem::path> opened_;
    std::vector<std::thread> threads_;
};

// XDG_DATA_HOME on a folder of the test's own file system, so the Trash is private.
class PrivateTrash {
public:
    explicit PrivateTrash(const std::filesystem::path& data) : data_(data) {
        if (const char* old = std::getenv("XDG_DATA_HOME")) saved_ = old;
        ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    }
    ~PrivateTrash() {
        if (saved_)
            ::setenv("XDG_DATA_HOME", saved_->c_str(), 1);
        else
            ::unsetenv("XDG_DATA_HOME");
    }
    std::filesystem::path files() const { return data_ / "Trash/files"; }
    std::filesystem::path info() const { return data_ / "Trash/info"; }

private:
    std::filesystem::path data_;
    std::optional<std::string> saved_;
};

// One run of the agent driven a batch at a time, with the application's hooks.
class FolderRunTest : public AgentRunTest {
protected:
    struct Settings {
        DevelopmentMode mode = DevelopmentMode::agent;
        TessalProjectApprovalMode approval = TessalProjectApprovalMode::askForApproval;
        bool fileOperations = true;
        bool folders = true;
        std::shared_ptr<TessalSteeringInbox> inbox;
        std::string goal = "Tidy the project files";
    };

    void start() { start(Settings()); }
    void start(Settings settings) {
        agent = makeAgent();
        auto runParameters = parameters(settings.goal);
        runParameters.mode = settings.mode;
        runParameters.steeringInbox = settings.inbox;
        runParameters.approveCommand = reviewer.commandHandler();
        inbox = settings.inbox;
        std::optional<TessalDevelopmentFolderAccess> folderAccess;
        if (settings.folders) folderAccess.emplace(reviewer.creationHandler(), opener.handler());
        std::optional<TessalDevelopmentFileOperationAccess> fileOperationAccess;
        if (settings.fileOperations) fileOperationAccess.emplace(reviewer.fileOperationAccess());
        run.reset(new DevelopmentRun(*agent,
                                     {.sessionContext = session,
                                      .commandApprovalMode = settings.approval,
                                      .folderAccess = folderAccess,
                                      .fileOperationAccess = fileOperationAccess,
                                      .workspace = workspace},
                                     runParameters, settings.goal, settings.goal));
        run->setUp();
        run->composeBaseMessages();
        run->openRounds();
        events.clear();
    }

    // The tool messages of one batch, in order.
    std::vector<DevelopmentMessage> dispatch(const std::vector<DevelopmentToolCall>& calls) {
        return run->dispatch(calls);
    }
    // The content of the one tool message of a batch of `call` alone.
    std::string answer(const DevelopmentToolCall& call) {
        auto messages = dispatch({call});
        EXPECT_EQ(messages.size(), 1u);
        return messages.empty() ? std::string() : messages.front().content;
    }

    // "kind: message (tool, path)" of every event since the last clear.
    std::vector<std::string> eventLines() const {
        std::vector<std::string> lines;
        for (const auto& event : events.events()) {
            lines.push_back(std::string(toRaw(event.kind)) + ": " + event.message + " (" + event.tool.value_or("") +
                            ", " + event.path.value_or("") + ")");
        }
        return lines;
    }

    static std::string refused(const std::string& sentence) {
        return DevelopmentToolReply::toolResponse(false,
                                                  "The development tool request could not be used. " + sentence +
                                                      " Do not bypass a refused tool or project boundary.",
                                                  4000);
    }
    static std::string answered(bool ok, const std::string& output) {
        return DevelopmentToolReply::toolResponse(ok, output, 4000);
    }
    std::optional<TessalDevelopmentTaskState> savedTask() const { return checkpoint(run->taskState().id()); }

    // Declared before the agent and the run, so their threads outlive both.
    ThreadedReviewer reviewer;
    ThreadedProjectOpener opener;
    std::shared_ptr<TessalSteeringInbox> inbox;
    std::unique_ptr<DevelopmentAgent> agent;
    std::unique_ptr<DevelopmentRun> run;
};

inline DevelopmentToolCall toolCall(std::string name, DevelopmentJSONObject arguments, std::string id = "call-1") {
    return DevelopmentToolCall(std::move(name), std::move(arguments), std::move(id));
}

}  // namespace tessal::test
