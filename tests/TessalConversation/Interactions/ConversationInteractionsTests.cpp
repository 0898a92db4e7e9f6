/*
 * Drives the interactions object from both sides: an asker blocks on a worker thread for an
 * approval or an answer set, while the test thread runs a manual executor and plays the person who
 * responds. A request becomes pending as the executor runs, so a test asks, runs until that id is
 * pending, then answers, cancels or replaces it and reads the asker's future. A newer request
 * takes the place of the waiting one, whose asker gets false for an approval or a
 * CancellationError for questions. The last tests swap the blocked thread for a reply object.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "Platform/Clock.h"
#include "Platform/Error.h"
#include "Platform/MainExecutor.h"
#include "Platform/UserDefaults.h"
#include "TessalConversation/Interactions/TessalConversationInteractions.h"

namespace tessal {
namespace {

struct AskedQuestion {
    Uuid id;
};
struct GivenAnswer {
    Uuid questionID;
    std::string value;
};
struct QuestionSet {
    Uuid id;
    std::vector<AskedQuestion> questions;
};
struct AnswerSet {
    Uuid requestID;
    std::vector<GivenAnswer> answers;
};
// Plugs the small question and answer types above into the template. Ids tie an answer to its
// question and an answer set to its request.
struct QuestionPort {
    using Request = QuestionSet;
    using Response = AnswerSet;
};

using Interactions = TessalConversationInteractions<QuestionPort>;
using Mode = TessalProjectApprovalModeSetting::Mode;

// Polls with a zero timeout, so it does not block the thread that has to run the executor. A
// deferred future would not become ready this way, which is why the askers start with
// std::launch::async.
template <typename T>
bool isReady(std::future<T>& future) {
    return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

class ConversationInteractions : public testing::Test {
protected:
    // The future comes from std::async, so destroying it waits for the worker. Destroying the stop
    // source requests no stop, so a test has to answer, replace or stop its asker before the end
    // or it hangs there.
    struct ApprovalAsker {
        std::stop_source stop;
        std::future<bool> result;
    };
    struct QuestionAsker {
        std::stop_source stop;
        std::future<AnswerSet> result;
    };

    // Blocks a worker thread in reviewCommand and returns at once. The token shares its state with
    // asker.stop, so it still works after the asker is moved out to the caller.
    ApprovalAsker askApproval(const CommandApproval& approval, bool canPresent = true) {
        ApprovalAsker asker;
        asker.result = std::async(std::launch::async, [this, approval, canPresent, token = asker.stop.get_token()] {
            return interactions->reviewCommand(
                approval, Uuid::random(), [canPresent] { return canPresent; }, nullptr, token);
        });
        return asker;
    }

    // The question counterpart of askApproval. Passing std::nullopt stands for a request that has
    // no conversation to be shown in.
    QuestionAsker askQuestions(const QuestionSet& request, std::optional<Uuid> conversation) {
        QuestionAsker asker;
        asker.result = std::async(std::launch::async, [this, request, conversation, token = asker.stop.get_token()] {
            return interactions->requestUserInput(
                request, Uuid::random(), [conversation] { return conversation; }, nullptr, token);
        });
        return asker;
    }

    // Compares the id as well as checking for a value: when a second request replaces a first,
    // something is pending the whole time, and a bare check would return while the old one is
    // still there.
    void untilPending(const CommandApproval& approval) {
        executor->runUntil([&] {
            return interactions->pendingCommandApproval() && interactions->pendingCommandApproval()->id == approval.id;
        });
    }
    void untilPending(const QuestionSet& request) {
        executor->runUntil(
            [&] { return interactions->pendingUserInput() && interactions->pendingUserInput()->id == request.id; });
    }
    // Runs the executor while waiting. Calling get() directly would block the test thread, and the
    // work the result may depend on would stay queued.
    template <typename T>
    void untilReady(std::future<T>& future) {
        executor->runUntil([&] { return isReady(future); });
    }

    // Fresh ids on every call, so two sets are told apart by id although they have the same shape.
    static QuestionSet twoQuestions() { return QuestionSet{Uuid::random(), {{Uuid::random()}, {Uuid::random()}}}; }

    // The executor, defaults and clock are declared before the interactions object because its
    // initializer uses them, and members are initialized in declaration order.
    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    std::shared_ptr<UserDefaults> defaults = UserDefaults::inMemory();
    // Time stands at 100 until a test advances it, so observed times can be compared exactly.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(Date::fromReferenceSeconds(100));
    std::shared_ptr<Interactions> interactions = Interactions::create(executor, defaults, clock);
    const Uuid conversation = Uuid::random();
};

TEST(ProjectApprovalMode, ReadsOnlyTheExactRawValues) {
    // The match is case-sensitive, and whatever is not an exact raw value falls back to
    // approveForMe: both a missing value and "AskForApproval" read that way.
    const std::pair<std::optional<std::string>, Mode> rows[] = {
        {"askForApproval", Mode::askForApproval},
        {"fullAccess", Mode::fullAccess},
        {"approveForMe", Mode::approveForMe},
        {std::nullopt, Mode::approveForMe},
        {"", Mode::approveForMe},
        {"AskForApproval", Mode::approveForMe},
    };
    for (const auto& [stored, expected] : rows) {
        auto defaults = UserDefaults::inMemory();
        // The key stays unset for std::nullopt, so that row covers a missing value and not a
        // stored one.
        if (stored) defaults->setString(TessalProjectApprovalModeSetting::key, *stored);
        TessalProjectApprovalModeSetting setting(defaults);
        EXPECT_EQ(setting.mode(), expected) << stored.value_or("(missing)");
        // Reading must not replace an unknown or missing value with the fallback; the stored
        // string is the same before and after.
        EXPECT_EQ(defaults->stringForKey(TessalProjectApprovalModeSetting::key), stored) << "nothing written back";
    }
}

TEST_F(ConversationInteractions, SelectingTheCurrentModeWritesNothing) {
    int changes = 0;
    // Adds 1 for a change of the approval mode and 0 for other fields, so notifications about
    // other fields do not disturb the count.
    interactions->subscribe(
        [&](Interactions::Field field) { changes += field == Interactions::Field::projectApprovalMode; });
    // With nothing stored the mode already reads approveForMe, so choosing it is no change: no
    // notification, and the key stays missing.
    interactions->selectProjectApprovalMode(Mode::approveForMe);
    EXPECT_EQ(changes, 0);
    EXPECT_FALSE(defaults->stringForKey(TessalProjectApprovalModeSetting::key));
    interactions->selectProjectApprovalMode(Mode::fullAccess);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(defaults->stringForKey(TessalProjectApprovalModeSetting::key), "fullAccess");
}

TEST_F(ConversationInteractions, ASecondApprovalDeclinesTheFirstAndRestartsItsTime) {
    const CommandApproval first("make", "review", TessalDevelopmentApprovalAction::command);
    const CommandApproval second("make test", "review", TessalDevelopmentApprovalAction::command);
    auto firstAsker = askApproval(first);
    untilPending(first);
    EXPECT_TRUE(interactions->showCommandApproval());
    EXPECT_EQ(interactions->commandObservedAt(), Date::fromReferenceSeconds(100));

    // Moves the clock between the two requests, so the time observed for the second (100 + 5 =
    // 105) differs from the first one's 100.
    clock->advance(std::chrono::seconds(5));
    auto secondAsker = askApproval(second);
    untilPending(second);
    // Replacement alone ends the first wait: nobody has responded yet, and the first asker still
    // gets false.
    untilReady(firstAsker.result);
    EXPECT_FALSE(firstAsker.result.get());
    EXPECT_TRUE(interactions->showCommandApproval());
    EXPECT_EQ(interactions->commandObservedAt(), Date::fromReferenceSeconds(105));

    interactions->respondToCommandApproval(true, first.id);  // replaced: ignored
    EXPECT_TRUE(interactions->pendingCommandApproval());
    firstAsker.stop.request_stop();  // its wait is over: nothing changes
    executor->runUntilIdle();
    // The late answer and the late stop both belonged to the first approval. If either were
    // applied to whatever is pending, the second would be gone here.
    EXPECT_EQ(interactions->pendingCommandApproval()->id, second.id);

    // An answer carrying the pending id resolves the asker and clears the approval, its
    // visibility, its observed time and its generation together.
    interactions->respondToCommandApproval(true, second.id);
    EXPECT_TRUE(secondAsker.result.get());
    EXPECT_FALSE(interactions->pendingCommandApproval());
    EXPECT_FALSE(interactions->showCommandApproval());
    EXPECT_FALSE(interactions->commandObservedAt());
    EXPECT_FALSE(interactions->approvalGeneration());
}

TEST_F(ConversationInteractions, AnApprovalThatCannotBePresentedIsDeclinedAndLeavesTheWaitingOne) {
    const CommandApproval waiting("ls", "review", TessalDevelopmentApprovalAction::command);
    auto waitingAsker = askApproval(waiting);
    untilPending(waiting);
    // Passing false makes the presentation check refuse, so this request must be declined without
    // first displacing the one that waits.
    auto refused = askApproval(CommandApproval("rm", "review", TessalDevelopmentApprovalAction::command), false);
    untilReady(refused.result);
    EXPECT_FALSE(refused.result.get());
    EXPECT_EQ(interactions->pendingCommandApproval()->id, waiting.id);

    // Without an id the answer goes to whatever is pending, unlike the answer with a replaced id
    // in the test above.
    interactions->respondToCommandApproval(false, std::nullopt);
    EXPECT_FALSE(waitingAsker.result.get());
    interactions->respondToCommandApproval(false, std::nullopt);  // nothing pending: nothing happens
    EXPECT_FALSE(interactions->pendingCommandApproval());
}

TEST_F(ConversationInteractions, CancellingTheAskerWithdrawsItsApproval) {
    const CommandApproval approval("ls", "review", TessalDevelopmentApprovalAction::command);
    auto asker = askApproval(approval);
    untilPending(approval);
    asker.stop.request_stop();
    // No executor step is needed here: the stop token alone wakes the blocked worker.
    EXPECT_FALSE(asker.result.get());
    // The asker can have its answer before the pending approval is taken down, so the executor
    // runs until the withdrawal has been carried out.
    executor->runUntil([&] { return !interactions->pendingCommandApproval(); });
    EXPECT_FALSE(interactions->showCommandApproval());
}

TEST_F(ConversationInteractions, AQuestionSetWithoutAConversationFailsAndLeavesTheWaitingOne) {
    const QuestionSet waiting = twoQuestions();
    auto waitingAsker = askQuestions(waiting, conversation);
    untilPending(waiting);
    auto refused = askQuestions(twoQuestions(), std::nullopt);
    untilReady(refused.result);
    // An approval can be declined with false, but an answer set has no such value, so a refused or
    // withdrawn question set ends in an exception.
    EXPECT_THROW(refused.result.get(), CancellationError);
    EXPECT_EQ(interactions->pendingUserInput()->id, waiting.id);
    // Ends the remaining wait; without the stop, the get() below would block for good.
    waitingAsker.stop.request_stop();
    EXPECT_THROW(waitingAsker.result.get(), CancellationError);
    executor->runUntil([&] { return !interactions->pendingUserInput(); });
}

TEST_F(ConversationInteractions, ASecondQuestionSetWithdrawsTheFirst) {
    const QuestionSet first = twoQuestions();
    const QuestionSet second = twoQuestions();
    auto firstAsker = askQuestions(first, conversation);
    untilPending(first);
    auto secondAsker = askQuestions(second, conversation);
    untilPending(second);
    untilReady(firstAsker.result);
    EXPECT_THROW(firstAsker.result.get(), CancellationError);

    firstAsker.stop.request_stop();  // after the replacement: changes nothing
    executor->runUntilIdle();
    ASSERT_TRUE(interactions->pendingUserInput());
    EXPECT_EQ(interactions->pendingUserInput()->id, second.id);
    // The second set is still unanswered, so its worker has to be stopped before the test can end.
    secondAsker.stop.request_stop();
    EXPECT_THROW(secondAsker.result.get(), CancellationError);
}

// An answer set must name the pending request and answer each of its questions exactly once with
// non-blank text of at most 2000 characters. A refusal returns false and leaves the asker blocked,
// so a corrected set can still be sent.
TEST_F(ConversationInteractions, RefusesIncompleteOrInvalidAnswersAndKeepsTheQuestionsWaiting) {
    const QuestionSet request = twoQuestions();
    auto asker = askQuestions(request, conversation);
    untilPending(request);
    const Uuid a = request.questions[0].id;
    const Uuid b = request.questions[1].id;
    // Accepts any id, so the rows below are refused for their answers and not by this check.
    const auto always = [](Uuid) { return true; };
    // Each row breaks one rule. The duplicate row has the right number of answers, two for two
    // questions, but b has none, so comparing counts would not catch it. The tooLong row is one
    // character over the limit.
    const std::vector<std::pair<const char*, AnswerSet>> rows = {
        {"missing", {request.id, {{a, "yes"}}}},
        {"extra", {request.id, {{a, "yes"}, {b, "no"}, {Uuid::random(), "maybe"}}}},
        {"duplicate", {request.id, {{a, "yes"}, {a, "no"}}}},
        {"blank", {request.id, {{a, "yes"}, {b, " \n\t"}}}},
        {"tooLong", {request.id, {{a, "yes"}, {b, std::string(2001, 'x')}}}},
        {"otherRequest", {Uuid::random(), {{a, "yes"}, {b, "no"}}}},
    };
    for (const auto& [name, answers] : rows) {
        EXPECT_FALSE(interactions->respondToUserInput(answers, conversation, always, nullptr)) << name;
        EXPECT_TRUE(interactions->pendingUserInput()) << name;
    }
    // Sits right at the edge of what is accepted: 2000 characters pass where 2001 failed, and
    // padded text is not blank.
    const AnswerSet valid{request.id, {{a, "  padded  "}, {b, std::string(2000, 'x')}}};
    // Even valid answers are refused for a different conversation or when the id check says no.
    // The set stays pending through both, as the successful call below needs it.
    EXPECT_FALSE(interactions->respondToUserInput(valid, Uuid::random(), always, nullptr)) << "other conversation";
    EXPECT_FALSE(interactions->respondToUserInput(
        valid, conversation, [](Uuid) { return false; }, nullptr));

    int recorded = 0;
    // The recording callback runs inside respondToUserInput, before the set is cleared and before
    // the asker is released, so what it records is in place when the asker goes on.
    EXPECT_TRUE(interactions->respondToUserInput(valid, conversation, always, [&](const QuestionSet& answered) {
        ++recorded;
        EXPECT_EQ(answered.id, request.id);
        EXPECT_TRUE(interactions->pendingUserInput()) << "recorded while still pending";
        EXPECT_FALSE(isReady(asker.result)) << "recorded before the asker resumes";
    }));
    EXPECT_EQ(recorded, 1);
    const AnswerSet delivered = asker.result.get();
    // The answer arrives with its spaces: the blank check does not trim what is delivered.
    EXPECT_EQ(delivered.answers[0].value, "  padded  ");
    EXPECT_FALSE(interactions->pendingUserInput());
    EXPECT_FALSE(interactions->userInputObservedAt());
}

}  // namespace
}  // namespace tessal

namespace tessal {
namespace {

// The reply forms: the asker does not wait on a thread; the reply is answered on the
// main thread, and the run's token or the reply's own withdraws what waits.
TEST_F(ConversationInteractions, ReplyFormsAnswerWithoutAWaitingThread) {
    const CommandApproval approval("make test", "Review this project command before it runs.",
                                   TessalDevelopmentApprovalAction::command);
    auto gate = std::make_shared<OneShotGate<bool>>();
    std::stop_source run;
    interactions->reviewCommand(
        approval, Uuid::random(), [] { return true; }, nullptr, run.get_token(), OneShotReply<bool>(gate));
    // The call returns with nothing decided; the approval is put up when the executor runs.
    EXPECT_FALSE(gate->isResolved());
    executor->runUntilIdle();
    ASSERT_TRUE(interactions->pendingCommandApproval());
    // The run's cancellation declines and clears it.
    run.request_stop();
    executor->runUntilIdle();
    EXPECT_TRUE(gate->isResolved());
    // The gate is already resolved, so waiting with an empty stop token returns at once.
    EXPECT_FALSE(gate->wait({}));
    EXPECT_FALSE(interactions->pendingCommandApproval());

    auto questions = std::make_shared<OneShotGate<AnswerSet>>();
    // The same reply serves twice: it is passed for the answer, and its withdrawn() token tells
    // the interactions object when the asker gives up.
    OneShotReply<AnswerSet> reply(questions);
    const QuestionSet request = twoQuestions();
    interactions->requestUserInput(
        request, Uuid::random(), [this] { return std::optional(conversation); }, nullptr, reply.withdrawn(), reply);
    executor->runUntilIdle();
    ASSERT_TRUE(interactions->pendingUserInput());
    // The asker gives up (its own token): the set is taken down.
    reply.fail(std::make_exception_ptr(CancellationError()));
    executor->runUntilIdle();
    EXPECT_FALSE(interactions->pendingUserInput());
    EXPECT_FALSE(interactions->userInputGeneration());
}

TEST_F(ConversationInteractions, AReplyFormInstallDroppedByTheExecutorDeclines) {
    auto gate = std::make_shared<OneShotGate<bool>>();
    {
        // This executor is not run at all. Leaving the scope destroys it with the install still
        // queued, and the reply held there has to decline. The gate lives outside the scope so it
        // can be read afterwards.
        auto dropping = std::make_shared<ManualExecutor>();
        auto other = Interactions::create(dropping, defaults, clock);
        other->reviewCommand(
            CommandApproval("ls", "Review", TessalDevelopmentApprovalAction::command), Uuid::random(),
            [] { return true; }, nullptr, {}, OneShotReply<bool>(gate));
    }
    // Stops the test here if the gate is open, since the wait below has no token that could end
    // it.
    ASSERT_TRUE(gate->isResolved());
    EXPECT_FALSE(gate->wait({}));
}

}  // namespace
}  // namespace tessal
