/*
 * Exercises the text rules of the automation centre and then the AutomationModel itself, bound to
 * a traced application, with a scripted planner and a fake desktop. SetUp stores a chat with an
 * empty assistant reply, open() builds and binds the model, and a test queues decisions or
 * proposals, starts work and fires the waits by hand. A run waits 250 ms between activating an app
 * and acting, and 400 ms before its next step; the preview waits 1 s and the sampler 5 s. Outcomes
 * are read from the model's texts, the desktop's recorded actions and the chat's reply. Language
 * tests replace the process-wide UserDefaults and set them back to null at their end.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "ModelDomain/Planning/AgentPlanningError.h"
#include "Platform/BidiIsolation.h"
#include "Platform/Json.h"
#include "Platform/UserDefaults.h"
#include "TessalApp/Automation/AutomationFakes.h"
#include "TessalApp/Automation/TessalAutomationOptions.h"
#include "TessalApp/Automation/TessalAutomationText.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Basics/TessalLanguageChanges.h"
#include "TessalApp/Support/AppTestSupport.h"
#include "TessalConversation/History/TessalConversationHistoryStore.h"
#include "support/TestSupport.h"

namespace tessal::test {
namespace {

using namespace std::chrono_literals;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The explanation is fixed because reviews, trail lines and evidence quote it and the tests look
// for it there. Element number and seconds are left for the caller to fill in.
ControlProposal proposal(ControlProposal::Kind kind, std::optional<std::string> application = std::nullopt) {
    ControlProposal made;
    made.kind = kind;
    made.applicationID = std::move(application);
    made.explanation = "Because the goal asks for it";
    return made;
}

// A click on Target's element `element`.
ControlProposal clickOnTarget(std::int64_t element) {
    auto made = proposal(ControlProposal::Kind::click, "org.example.Target");
    made.elementID = element;
    return made;
}

// Effort and model are fixed because a step's trail line prints both, as in "Step 1 · balanced ·
// llama.". The step budget travels with the decision, so a test can shorten a run from here.
AgentDecision decision(ControlProposal proposal, std::int64_t maxSteps = 12) {
    AgentDecision made;
    made.proposal = std::move(proposal);
    made.effort = AgentEffort::balanced;
    made.budget.maxSteps = maxSteps;
    made.model = "llama";
    return made;
}

class Automation : public ::testing::Test {
protected:
    void SetUp() override {
        ensureQtApplication();
        Conversation chat;
        chat.id = conversationID;
        chat.title = "Work";
        chat.updatedAt = Date::now();
        ChatMessage reply(messageID, "assistant", "", ResponseActivity(Date::now()));
        chat.messages = {ChatMessage(Uuid::random(), "user", "press the button"), reply};
        // The chat is saved before the application is built on the same folder, so that it finds
        // the conversation there when it loads.
        TessalConversationHistoryStore{folder / "storage" / "conversations.json"}.save({chat});
        app = std::make_unique<TracedAppModel>(folder / "storage", trace, executor, appSleeper);
        // The loaded reply is given a newly begun activity, whatever loading made of the saved
        // one. A later state of stopped or completed then comes from the work under test.
        for (auto& held : const_cast<std::vector<Conversation>&>(app->chatList()->chats()))
            if (held.id == conversationID) held.messages[1].activity = ResponseActivity(Date::now());
    }
    void TearDown() override {
        // The model goes first because it was bound to parts that the application owns.
        model.reset();
        app.reset();
    }

    // May be called more than once in a test: each call puts a new model on the same application,
    // clock, sleeper and desktop. Anything the model should find when it is configured, such as a
    // handed-over goal or a missing permission, has to be arranged before.
    void open() {
        AutomationModel::Ports ports;
        ports.executor = executor;
        ports.sleeper = sleeper;
        ports.clock = clock;
        ports.controller = desktop;
        // The port is a factory, and each call hands out the same planner, so scripts and records
        // stay in one place for the whole test.
        ports.planner = [planner = planner] { return planner; };
        ports.sampler = sampler;
        ports.overlay = overlay;
        ports.startWork = [](std::stop_token stop, std::function<void()> work) { task::withStopToken(stop, work); };
        model = std::make_unique<AutomationModel>(std::move(ports));
        app->bindAutomationModel(*model);
        settle();
        // Only the loops a test starts wait on the sleeper, unless it watches sampling.
        if (!keepSampling) sleeper->pending.clear();
    }
    void settle() { executor->runUntilIdle(); }
    void fire(std::chrono::milliseconds delay) {
        // The assertion leaves this helper, not the calling test, so after a missing wait the test
        // goes on and may report follow-up failures too.
        ASSERT_TRUE(sleeper->fire(delay)) << "nothing waits " << delay.count() << " ms";
        settle();
    }
    void inspect() {
        model->inspect();
        settle();
    }
    PendingAgentGoal handOver(const std::string& text = "Press the button in Target") {
        // The goal carries the ids of the stored chat and its reply, so that what the model
        // reports can be read back through reply(). It has to be handed over before open(), which
        // is where the model picks it up.
        PendingAgentGoal goal{Uuid::random(), text, "balanced", conversationID, messageID};
        app->agentTools()->agentConversation = goal;
        app->agentTools()->setComputerWorkActive(true);
        app->agentTools()->setPendingAgentGoal(goal);
        return goal;
    }
    // Looks the reply up afresh on each call. The reference points into the chat list, so it
    // should not be kept across work that may change the messages.
    const ChatMessage& reply() const {
        for (const auto& chat : app->chatList()->chats())
            for (const auto& message : chat.messages)
                if (message.id == messageID) return message;
        throw Error("no reply");
    }
    std::vector<std::string> trail() const {
        std::vector<std::string> lines;
        // The text is made at the moment of this call, so the same events read differently after a
        // language switch.
        for (const auto& event : model->taskEvents()) lines.push_back(event.summary.text());
        return lines;
    }
    // An agent run whose model reads Target, then clicks its element 1.
    void readThenClick() {
        // The first decision is used up by startAgent and the second after the 400 ms wait. Where
        // this leaves the run depends on the policy: at a pending review, or, for a routine
        // element, in the 250 ms pause before the click.
        planner->decisions.push_back(
            [] { return decision(proposal(ControlProposal::Kind::inspect, "org.example.Target")); });
        planner->decisions.push_back([] { return decision(clickOnTarget(1)); });
        startAgent();
        fire(std::chrono::milliseconds(400));
    }
    // Relies on the planner mode being "agent", which is the initial value; tests that changed the
    // mode set it back before calling this.
    void startAgent(const std::string& goal = "Press the button in Target") {
        model->setPlannerInstruction(goal);
        model->startTask();
        settle();
    }

    TemporaryDirectory folder;
    Trace trace = std::make_shared<std::vector<std::string>>();
    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    std::shared_ptr<ManualSleeper> appSleeper = std::make_shared<ManualSleeper>();
    std::unique_ptr<TracedAppModel> app;
    Uuid conversationID = Uuid::random();
    Uuid messageID = Uuid::random();
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(Date::fromReferenceSeconds(1000));
    std::shared_ptr<SteppedSleeper> sleeper = std::make_shared<SteppedSleeper>(clock);
    std::shared_ptr<FakeDesktop> desktop = std::make_shared<FakeDesktop>(clock);
    std::shared_ptr<ScriptedPlanner> planner = std::make_shared<ScriptedPlanner>();
    std::shared_ptr<ScriptedSampler> sampler = std::make_shared<ScriptedSampler>();
    std::shared_ptr<RecordingOverlay> overlay = std::make_shared<RecordingOverlay>();
    std::unique_ptr<AutomationModel> model;
    // Must be true when a handed-over goal is to run: such a goal starts inside open(), and
    // clearing the sleeper there would throw away its 400 ms wait along with the sampler's.
    bool keepSampling = false;
};

// --- pure rules ---------------------------------------------------------------------------

TEST(AutomationText, ReadsElementNumbersAndManualInputs) {
    // Only whole numbers in brackets count. "[x]" is no number, and the twenty-digit one is beyond
    // a 64-bit integer, so it is left out instead of wrapping to some other element.
    EXPECT_EQ(TessalAutomationText::elementIDs("[1] a\n[12] b [x] [99999999999999999999]"),
              (std::set<std::int64_t>{1, 12}));
    struct Row {
        const char* typed;
        std::optional<std::int64_t> number;
    };
    // A leading sign is accepted, while spaces, a decimal point, a sign alone and an overflow are
    // not. "-0" parses as 0 here; that no such element exists is for the review to find out.
    for (const auto& row : {Row{"3", 3}, Row{"+3", 3}, Row{"-0", 0}, Row{" 3", std::nullopt}, Row{"3.0", std::nullopt},
                            Row{"", std::nullopt}, Row{"+", std::nullopt}, Row{"99999999999999999999", std::nullopt}})
        EXPECT_EQ(TessalAutomationText::parseElementID(row.typed), row.number) << row.typed;
    struct Address {
        const char* typed;
        std::optional<std::string> accepted;
    };
    // An address without a scheme gets https, surrounding spaces go, and scheme and host become
    // lower case. Plain http and a port are kept. Other schemes, an address carrying a user name,
    // with or without a password, and one without a host give nothing.
    for (const auto& row :
         {Address{"example.com", "https://example.com"}, Address{" HTTPS://Example.com/a ", "https://example.com/a"},
          Address{"http://127.0.0.1:8080/x", "http://127.0.0.1:8080/x"}, Address{"ftp://example.com", std::nullopt},
          Address{"https://user:pw@example.com", std::nullopt}, Address{"https://user@example.com", std::nullopt},
          Address{"https://", std::nullopt}})
        EXPECT_EQ(TessalAutomationText::webAddress(row.typed), row.accepted) << row.typed;
}

TEST(AutomationText, DescribesChangesBetweenReads) {
    using TessalAutomationText::changeSummary;
    using TessalAutomationText::normalized;
    // Element numbers, indentation, carriage returns and blank lines are removed. An app that
    // merely renumbers its elements therefore compares equal between two reads, which the monitor
    // depends on.
    EXPECT_EQ(normalized("  [3] Button\r\n\n\t[4]  Field  \n"), "Button\nField");
    EXPECT_EQ(normalized("[1] Button\n[2] Field"), normalized("  [7] Button\n [9]\tField\n\n"));
    // Five lines are new and four are gone, but the summary stops at three added and two removed,
    // so h, i, c and d are left out.
    EXPECT_EQ(changeSummary("a\nb\nc\nd", "e\nf\ng\nh\ni"), "+ e\n+ f\n+ g\n\u2212 a\n\u2212 b");
    // Both texts hold the same lines in another order, so there is no line to list and a general
    // sentence is used instead.
    EXPECT_EQ(changeSummary("a\nb", "b\na"), "The visible app structure changed.");
    // A long line is cut to 160 characters: of the 300 here, 140 are dropped.
    EXPECT_EQ(changeSummary("a", std::string(300, 'x')), "+ " + std::string(160, 'x') + "\n\u2212 a");
}

TEST(AutomationText, FreshnessBudgetsAndLabels) {
    AutomationSnapshot snapshot;
    snapshot.applicationID = "org.example.Target";
    snapshot.capturedAt = Date::fromReferenceSeconds(100);
    const std::optional<std::string> target("org.example.Target");
    // A snapshot taken at 100 is fresh while its age is at least 0 and below 30 seconds: 129.9
    // passes and 130 does not. At 99 it would come from the future, which is refused as well, as
    // is a snapshot of another application.
    EXPECT_TRUE(TessalAutomationText::snapshotIsFresh(snapshot, target, Date::fromReferenceSeconds(129.9)));
    EXPECT_FALSE(TessalAutomationText::snapshotIsFresh(snapshot, target, Date::fromReferenceSeconds(130)));
    EXPECT_FALSE(TessalAutomationText::snapshotIsFresh(snapshot, target, Date::fromReferenceSeconds(99)));
    EXPECT_FALSE(
        TessalAutomationText::snapshotIsFresh(snapshot, std::string("other"), Date::fromReferenceSeconds(100)));
    EXPECT_EQ(TessalAutomationText::stepBudget(AgentEffort::quick), 6);
    EXPECT_EQ(TessalAutomationText::stepBudget(AgentEffort::balanced), 12);
    // The two highest efforts share one budget, so ultra allows no more steps than deep.
    EXPECT_EQ(TessalAutomationText::stepBudget(AgentEffort::deep), 20);
    EXPECT_EQ(TessalAutomationText::stepBudget(AgentEffort::ultra), 20);
    EXPECT_EQ(TessalAutomationLabels::thermalState("Normal"), "Nominal");
    EXPECT_EQ(TessalAutomationLabels::thermalState("Warm"), "Fair");
    EXPECT_EQ(TessalAutomationLabels::thermalState("Hot"), "Serious");
    EXPECT_EQ(TessalAutomationLabels::thermalState("Very hot"), "Critical");
    EXPECT_EQ(TessalAutomationLabels::thermalState("Unknown"), "Measuring");
    EXPECT_EQ(TessalAutomationText::capitalized("very hot"), "Very Hot");
}

TEST(AutomationText, PutsEachActionToThePolicy) {
    // Target has no third value and Firefox has one. The rows below expect the policy to be asked
    // about "org.example.Target", the plain id, in the first case and "org.mozilla.firefox", not
    // "firefox", in the second.
    const DesktopApplication target{"org.example.Target", "Target", std::nullopt, 4242};
    const DesktopApplication browser{"firefox", "Firefox", "org.mozilla.firefox", 77};
    struct Row {
        ReviewedMacAction action;
        std::string kind;
        std::string application;
        bool element;
    };
    const Uuid snapshot = Uuid::random();
    // Clicking and typing need the element's description before the policy can judge them. The
    // other kinds, a key press among them, are judged from the kind and the application alone.
    for (const auto& row :
         {Row{ReviewedMacAction::launch(target), "launch", "org.example.Target", false},
          Row{ReviewedMacAction::activate(target), "activate", "org.example.Target", false},
          Row{ReviewedMacAction::openURL("https://a.example", browser), "openURL", "org.mozilla.firefox", false},
          Row{ReviewedMacAction::click(target, snapshot, 1), "click", "org.example.Target", true},
          Row{ReviewedMacAction::type(target, snapshot, 1, "hi"), "typeText", "org.example.Target", true},
          Row{ReviewedMacAction::key(target, "return"), "pressKey", "org.example.Target", false}}) {
        const auto question = TessalAutomationText::policyQuestion(row.action);
        EXPECT_FALSE(question.decided);
        EXPECT_EQ(question.kind, row.kind);
        EXPECT_EQ(question.applicationID, row.application);
        EXPECT_EQ(question.needsElement, row.element);
    }
    // Two cases are settled without putting a question to the policy: without a named browser
    // there is no application to ask about, so it goes to review, and reading an app changes
    // nothing, so it is automatic.
    EXPECT_EQ(
        TessalAutomationText::policyQuestion(ReviewedMacAction::openURL("https://a.example", std::nullopt)).decided,
        AutomationDecision::review("Opening the default browser requires your review."));
    EXPECT_EQ(TessalAutomationText::policyQuestion(ReviewedMacAction::inspect(target)).decided,
              AutomationDecision::automatic("Read-only app inspection."));
}

// --- state and lifecycle ----------------------------------------------------------------

TEST_F(Automation, StartsFromItsInitialValuesAndReadsTheDesktopWhenConfigured) {
    // A model that is built but not configured has to get by without a planner, sampler, overlay
    // or clock, and must not touch the desktop yet.
    AutomationModel::Ports ports;
    ports.executor = executor;
    ports.sleeper = sleeper;
    ports.controller = desktop;
    AutomationModel fresh(std::move(ports));
    EXPECT_EQ(fresh.selectedBrowserID(), "default");
    EXPECT_EQ(fresh.selectedKey(), "return");
    EXPECT_EQ(fresh.monitorInterval(), 30);
    EXPECT_EQ(fresh.plannerMode(), "agent");
    EXPECT_TRUE(fresh.automaticAppChoice());
    EXPECT_TRUE(fresh.routineAutonomy());
    EXPECT_EQ(fresh.agentEffort(), AgentEffort::automatic);
    EXPECT_EQ(fresh.agentMaximumSteps(), 16);
    EXPECT_TRUE(fresh.applications().empty());
    EXPECT_FALSE(fresh.selectedApplicationIDValue());
    EXPECT_FALSE(fresh.accessibilityGranted() || fresh.isExecuting() || fresh.isFollowingTask() || fresh.isPlanning());
    EXPECT_EQ(desktop->inspections, 0) << "nothing starts before configure";

    keepSampling = true;
    open();
    EXPECT_TRUE(model->accessibilityGranted());
    EXPECT_EQ(model->applications().size(), 2u);
    EXPECT_EQ(model->selectedApplicationIDValue(), std::optional<std::string>("org.example.Target"));
    // One sample is taken straight away; the 5 s wait comes after it, so the figures are there as
    // soon as the model is open.
    EXPECT_EQ(sampler->samples, 1);
    EXPECT_TRUE(sleeper->waits(5000ms)) << "the sampler waits 5 s";
}

TEST_F(Automation, ClosingReportsANotStartedGoalOnceAndStopsEverything) {
    desktop->granted.accessibilityGranted = false;
    const auto goal = handOver();
    open();
    EXPECT_EQ(model->chatRequestID(), std::optional<Uuid>(goal.id));
    EXPECT_TRUE(contains(reply().content, "Waiting for computer control permission"));
    // The second call checks that closing can be repeated without changing the reply that the
    // first one wrote.
    model->close();
    model->close();
    EXPECT_EQ(reply().content, "Computer work was not started. The control panel closed before the goal began.");
    EXPECT_EQ(reply().activity->state(), ResponseActivity::State::stopped);
    EXPECT_TRUE(app->agentTools()->isIdle());
    EXPECT_FALSE(model->chatRequestID());
    // Whatever waits are left are fired after the close. They must find the model closed and do
    // nothing; a loop that queued itself again would also keep the while below from ending.
    const auto samples = sampler->samples;
    while (sleeper->fireNext()) settle();
    EXPECT_EQ(sampler->samples, samples) << "no loop runs after close";
}

// On a fresh home the stored model may never have been installed: a first chat's goal
// waits for the permission, says what comes next once it is granted, and plans with the
// model Auto would use; with Auto off and nothing stored installed, it says no model can.
TEST_F(Automation, AFirstChatsGoalPlansWithAutosModelOnceControlIsAllowed) {
    app->selection()->useModelEntries({LocalModel{"qwen3:8b"}, LocalModel{"llama3.2:latest"}});
    // The stored choice is deliberately not among the two installed models, so a plan can only
    // come about through the automatic choice.
    app->selection()->setSelectedModel("qwen3-coder:30b");
    app->selection()->setAutomaticModelSelection(true);
    desktop->granted.accessibilityGranted = false;
    handOver("Open the calculator and add 2 and 3");
    open();
    EXPECT_TRUE(contains(reply().content, "Waiting for computer control permission"));

    desktop->granted.accessibilityGranted = true;
    // Granting the permission is noticed on refresh, and the goal still does not start by itself:
    // the line asks the user to choose Start goal, and the chat's reply changes with it.
    model->refresh();
    settle();
    EXPECT_EQ(model->taskState(), "Computer control is allowed. Choose Start goal to begin.");
    EXPECT_FALSE(model->status());
    EXPECT_TRUE(contains(reply().content, "Computer control is allowed. Choose Start goal to begin."));
    EXPECT_FALSE(contains(reply().content, "Waiting for computer control permission"));
    ASSERT_TRUE(model->modelAvailable());

    // A wait decision keeps the run alive after a single planning, so exactly one request is there
    // to look at.
    planner->decisions.push_back([] { return decision(proposal(ControlProposal::Kind::wait, "org.example.Target")); });
    startAgent("Open the calculator and add 2 and 3");
    ASSERT_EQ(planner->models.size(), 1u);
    // The expected name is asked from the selection, not written out, so this holds whichever
    // installed model the automatic choice prefers.
    const auto automatic = app->selection()->automaticChatModel();
    ASSERT_TRUE(automatic);
    EXPECT_EQ(planner->models[0], automatic->name);
    model->stopTask();
    settle();

    // Now the stored name counts again, and it is not installed. The start is refused before the
    // planner is asked, so the count of requests stays at one.
    app->selection()->setAutomaticModelSelection(false);
    EXPECT_FALSE(model->modelAvailable());
    startAgent("Open the calculator and add 2 and 3");
    EXPECT_EQ(planner->models.size(), 1u) << "nothing is planned without a model";
    EXPECT_EQ(model->error(), std::optional<std::string>("No installed model can plan this goal. Download a model or "
                                                         "choose an installed one in Manage Models, then choose "
                                                         "Start goal."));
}

TEST_F(Automation, TheChatsStopClosesTheModel) {
    open();
    planner->decisions.push_back([] { return decision(proposal(ControlProposal::Kind::wait, "org.example.Target")); });
    // The hook belongs to the chat's tools and is filled in when the model is bound, so it has to
    // be there before it can be called.
    ASSERT_TRUE(app->agentTools()->stopAutomation);
    startAgent();
    ASSERT_TRUE(model->isFollowingTask());
    app->agentTools()->stopAutomation();
    EXPECT_FALSE(model->isFollowingTask());
    EXPECT_EQ(model->taskState(), "Task stopped when the panel closed.");
}

TEST_F(Automation, ChangingTheSelectionStopsARunAndClearsTheInspection) {
    open();
    inspect();
    ASSERT_TRUE(model->snapshot());
    planner->decisions.push_back([] { return decision(proposal(ControlProposal::Kind::wait, "org.example.Target")); });
    startAgent();
    ASSERT_TRUE(model->isFollowingTask());
    // There is no settle() after the change: the run, the snapshot and the status must be gone
    // when the setter returns, since all three belonged to the previous app.
    model->setSelectedApplicationID(std::string("org.example.Notes"));
    EXPECT_FALSE(model->isFollowingTask());
    EXPECT_EQ(model->taskState(), "Task stopped because the selected app changed.");
    EXPECT_FALSE(model->snapshot());
    EXPECT_FALSE(model->status());
}

TEST_F(Automation, TurningControlOffStopsTheRunAndTheMonitor) {
    open();
    model->startMonitoring();
    settle();
    ASSERT_TRUE(model->isMonitoring());
    model->turnOffControl();
    settle();
    EXPECT_FALSE(model->isMonitoring());
    // Turning control off from the model reaches the consent that the chat's tools hold, so the
    // two sides agree.
    EXPECT_FALSE(app->agentTools()->consent()->controlAllowed());
}

// --- manual reviews -----------------------------------------------------------------------

// A review shows a control character of the app's text as an escape, as every review
// does: never hidden, and with no isolate marks of its own printed as text.
TEST_F(Automation, AReviewShowsTheAppsControlCharactersAsEscapes) {
    // U+202E would turn the following letters round and make "exe.txt" read as something else, so
    // the review has to show it as a visible escape. The markup and the braces must come through
    // as plain text too.
    desktop->screenText = "window Target\n  [1] Button \u00B7 <b>Pay</b>\u202Eexe.txt {click}";
    open();
    inspect();
    model->setElementID("1");
    model->reviewClick();
    ASSERT_TRUE(model->pendingAction());
    const auto shown = model->reviewPresentation()->details().toStdString();
    EXPECT_TRUE(contains(shown, "[1] Button \u00B7 <b>Pay</b>\\u{202E}exe.txt {click}")) << shown;
    // Had isolate marks been put round the text before escaping, they would turn up here as
    // literal escapes.
    EXPECT_FALSE(contains(shown, "\\u{2068}")) << shown;
    EXPECT_FALSE(contains(shown, "\\u{2069}")) << shown;
}

TEST_F(Automation, ManualReviewsCheckTheirInputs) {
    open();
    inspect();
    struct Row {
        const char* element;
        bool reviewed;
    };
    // The snapshot shows elements 1 and 2. "+2" therefore passes, "-0" and "3" parse but name
    // nothing on the screen, and " 1" and the oversized number do not parse. All of them get the
    // same message.
    for (const auto& row : {Row{"+2", true}, Row{"1", true}, Row{"-0", false}, Row{"3", false}, Row{" 1", false},
                            Row{"99999999999999999999", false}}) {
        // An action left from the previous row would make a refused row look accepted, so each
        // pass starts without one.
        model->dismissReview();
        model->setElementID(row.element);
        model->reviewClick();
        EXPECT_EQ(model->pendingAction().has_value(), row.reviewed) << row.element;
        if (!row.reviewed)
            EXPECT_EQ(model->error(),
                      std::optional<std::string>("Enter an element number shown in the current snapshot, such as 1."));
    }
    model->setElementID("1");
    model->reviewClick();
    ASSERT_TRUE(model->pendingAction());
    EXPECT_TRUE(model->showConfirmation());
    EXPECT_TRUE(contains(model->pendingAction()->details.text(), "click element [1].\n\n[1] push button Press me"));

    model->setElementID("2");
    // Both sides of the limit: 8000 characters still reach a review, and 8001 are refused with a
    // message.
    model->setTextToType(std::string(8000, 'a'));
    model->reviewType();
    EXPECT_EQ(model->pendingAction()->action.kind, ReviewedMacAction::Kind::type);
    model->setTextToType(std::string(8001, 'a'));
    model->reviewType();
    EXPECT_EQ(model->error(), std::optional<std::string>("Enter text under 8 KB to place in the selected field."));

    model->reviewKey("reload");
    EXPECT_TRUE(contains(model->pendingAction()->details.text(), "send the Reload key"));

    // A refused address is answered at its field, and the answer goes once the field changes.
    for (const char* refused :
         {"ftp://example.com", "file:///etc/passwd", "javascript:alert(1)", "http://user:pw@example.com"}) {
        model->setBrowserURL(refused);
        model->reviewURL();
        settle();
        EXPECT_EQ(model->browserURLError(), "Enter a valid website address beginning with https:// or http://.")
            << refused;
        // The answer belongs to the address field alone and must not also appear as the model's
        // general error.
        EXPECT_NE(model->error(),
                  std::optional<std::string>("Enter a valid website address beginning with https:// or http://."));
    }
    {
        // Kept from the tables, the answer at the field follows a switch to Turkish.
        auto language = UserDefaults::inMemory();
        language->setString("TessalLanguage", "tr");
        UserDefaults::setStandard(language);
        QSignalSpy told(model.get(), &AutomationModel::browserURLErrorChanged);
        TessalLanguageChanges::instance().announce();
        EXPECT_EQ(told.count(), 1);
        EXPECT_EQ(model->browserURLError(), TessalAppText::string("controlValidWebsite", "-"));
        EXPECT_NE(model->browserURLError(), "Enter a valid website address beginning with https:// or http://.");
        UserDefaults::setStandard(nullptr);
    }
    // Changing the field is enough to take the answer away, before any new review is asked for.
    model->setBrowserURL("example.com");
    EXPECT_EQ(model->browserURLError(), "");
    model->reviewURL();
    settle();
    EXPECT_EQ(model->pendingAction()->action.url, "https://example.com");
    EXPECT_FALSE(model->pendingAction()->action.application) << "the default browser";

    // The snapshot was read before this step, so its age is now exactly 30 seconds and no longer
    // counts as fresh, the same limit that snapshotIsFresh keeps.
    clock->advance(30s);
    model->reviewClick();
    EXPECT_TRUE(contains(model->error().value_or(""), "older than 30 seconds"));
}

TEST_F(Automation, AManualClickSettlesThenActsAndLeavesItsFeedback) {
    open();
    inspect();
    model->setElementID("1");
    model->reviewClick();
    model->executeReviewed();
    settle();
    EXPECT_TRUE(model->isExecuting());
    // Bringing the app to the front comes first and the click is held back for 250 ms, so up to
    // here the activation is the sole recorded action.
    EXPECT_EQ(desktop->actions, std::vector<std::string>{"activate org.example.Target"});
    EXPECT_TRUE(sleeper->waits(250ms));
    fire(250ms);
    EXPECT_EQ(desktop->actions.back(), "click 1");
    EXPECT_FALSE(model->isExecuting());
    EXPECT_EQ(model->status(), std::optional<std::string>("Action sent. Inspect the app again to verify the result."));
    // The action may have changed the app, so the snapshot it was based on is dropped and cannot
    // serve another click.
    EXPECT_FALSE(model->snapshot());
    ASSERT_TRUE(model->controlFeedback());
    EXPECT_EQ(model->controlFeedback()->title, "Clicked a control");
    // The overlay is shown where the element is: these are the numbers the fake desktop gives for
    // an element's frame.
    EXPECT_EQ(overlay->frames.back(), std::optional<ScreenRect>(ScreenRect{10, 20, 30, 40}));
}

TEST_F(Automation, StoppingDuringTheSettlePauseClicksNothing) {
    open();
    inspect();
    model->setElementID("1");
    model->reviewClick();
    model->executeReviewed();
    settle();
    model->stopVisibleComputerWork();
    // Stopping does not take the wait out of the sleeper, so the continuation still runs here and
    // has to notice by itself that its work was stopped.
    fire(250ms);
    EXPECT_EQ(desktop->actions, std::vector<std::string>{"activate org.example.Target"});
    EXPECT_FALSE(model->isExecuting());
    EXPECT_FALSE(model->controlFeedback());
}

TEST_F(Automation, ExecutingAReviewThatIsNoLongerCurrentDropsItWithAMessage) {
    open();
    inspect();
    model->setElementID("1");
    model->reviewClick();
    model->executeReviewed();
    settle();
    ASSERT_TRUE(model->isExecuting());
    // The click still sits in its pause while a key is reviewed. The review can be made, but
    // executing it is refused and it is dropped, not queued behind the click.
    model->reviewKey("escape");
    ASSERT_TRUE(model->pendingAction());
    model->executeReviewed();
    EXPECT_FALSE(model->pendingAction());
    EXPECT_EQ(model->error(),
              std::optional<std::string>("This proposal is out of date. Inspect the app and plan again."));
}

// --- one action ---------------------------------------------------------------------------

TEST_F(Automation, OneActionPlansAProposalAndReviewsIt) {
    open();
    model->setPlannerMode("one");
    settle();
    inspect();
    // Spaces alone count as an empty description.
    model->setPlannerInstruction("   ");
    model->plan();
    EXPECT_EQ(model->error(), std::optional<std::string>("Describe one action using 3,000 characters or fewer."));

    planner->proposals.push_back([] { return clickOnTarget(1); });
    model->setPlannerInstruction("press it");
    // plan() marks the model as planning before it returns; the planner itself is asked once the
    // executor is drained.
    model->plan();
    EXPECT_TRUE(model->isPlanning());
    settle();
    ASSERT_TRUE(model->proposal());
    // A single action has no earlier steps, so the planner is given no history at all, not an
    // empty one.
    EXPECT_EQ(planner->histories.back(), "<none>");
    EXPECT_EQ(model->status(), std::optional<std::string>("Proposal only. Review it below before choosing Execute."));
    model->reviewProposal();
    ASSERT_TRUE(model->pendingAction());
    // The review opens with the planner's reason and then names the target; position 0 makes this
    // a prefix check.
    EXPECT_EQ(model->pendingAction()->details.text().rfind("Because the goal asks for it\n\nTarget: ", 0), 0u);
    EXPECT_EQ(model->pendingAction()->stepSummary, "click: Because the goal asks for it");

    // An element that is not in the snapshot never becomes an action.
    planner->proposals.push_back([] { return clickOnTarget(9); });
    // The snapshot holds elements 1 and 2, so a click on 9 fails when the proposal arrives, before
    // the user could review it.
    model->plan();
    settle();
    EXPECT_FALSE(model->proposal());
    EXPECT_TRUE(model->error());

    // A completion planned on a snapshot replaced meanwhile.
    planner->proposals.push_back([] { return proposal(ControlProposal::Kind::complete, "org.example.Target"); });
    // The read is queued and the planning begins before it has finished. The plan therefore rests
    // on the old snapshot, which the new one replaces by the time the completion is checked.
    model->inspect();
    model->plan();
    settle();
    EXPECT_FALSE(model->proposal());
    EXPECT_TRUE(contains(model->error().value_or(""), "The completion report used an old snapshot."));
}

TEST_F(Automation, ALateProposalOfACancelledRequestIsDropped) {
    open();
    model->setPlannerMode("one");
    settle();
    inspect();
    planner->proposals.push_back([] { return proposal(ControlProposal::Kind::inspect, "org.example.Target"); });
    model->setPlannerInstruction("read it");
    model->plan();
    // Nothing is drained between the two calls, so the request is cancelled while it is still
    // under way. Neither its answer nor an error about it may appear afterwards.
    model->cancelPlanning();
    EXPECT_FALSE(model->isPlanning());
    settle();
    EXPECT_FALSE(model->proposal());
    EXPECT_FALSE(model->error());
}

// --- review each step -------------------------------------------------------------------

TEST_F(Automation, AReviewStepsTaskStopsAtTwelvePasses) {
    open();
    model->setPlannerMode("task");
    settle();
    // Thirteen scripts for a limit of twelve: if the limit failed, another script would be
    // waiting, so the run cannot end merely because the script ran out.
    for (int pass = 0; pass < 13; ++pass)
        planner->proposals.push_back([] { return proposal(ControlProposal::Kind::inspect, "org.example.Target"); });
    model->setPlannerInstruction("look around");
    model->startTask();
    settle();
    // Starting made the first pass and these eleven waits make twelve in all. The next wait finds
    // the limit reached and pauses the task instead of planning.
    for (int pass = 1; pass < 12; ++pass) fire(400ms);
    ASSERT_TRUE(model->isFollowingTask());
    fire(400ms);
    EXPECT_FALSE(model->isFollowingTask());
    EXPECT_EQ(model->taskState(),
              "Task paused at its safety limit: up to 12 planning passes and 8 approved actions. Review the latest "
              "snapshot.");
    EXPECT_EQ(model->taskPlanningPasses(), 12);
    // The first pass's history: the start event and its own pass event.
    EXPECT_EQ(std::count(planner->histories.front().begin(), planner->histories.front().end(), '\n'), 1);
    // Seven line breaks mean eight lines, fewer than twelve passes have left behind: the planner
    // is given a shortened history, not the whole trail.
    EXPECT_EQ(std::count(planner->histories.back().begin(), planner->histories.back().end(), '\n'), 7);
}

TEST_F(Automation, AReviewStepsActionWaitsForTheUserThenObservesAndPlansAgain) {
    open();
    model->setPlannerMode("task");
    settle();
    planner->proposals.push_back([] { return clickOnTarget(1); });
    planner->proposals.push_back([] { return proposal(ControlProposal::Kind::complete, "org.example.Target"); });
    model->setPlannerInstruction("press it");
    model->startTask();
    settle();
    EXPECT_EQ(model->taskState(), "Waiting for your approval · action 1 of 8");
    // In this mode each action waits for the user. The proposal is turned into a review and
    // executed by hand, and that is what counts towards the eight approved actions.
    model->reviewProposal();
    ASSERT_TRUE(model->pendingAction());
    model->executeReviewed();
    settle();
    fire(250ms);
    EXPECT_EQ(desktop->actions.back(), "click 1");
    EXPECT_EQ(model->approvedTaskActions(), 1);
    // The screen changes between the click and the next read, so the comparison of the two reads
    // finds one new line, the "+ label Pressed" expected below.
    desktop->screenText += "\n  label Pressed";
    // This one wait covers the read after the action, the note of what was observed and the next
    // planning, which reports the task as complete.
    fire(400ms);
    EXPECT_FALSE(model->isFollowingTask());
    EXPECT_EQ(model->taskState(), "AI reports task complete — verify the snapshot.");
    {
        // The task's line is kept from the tables: a switch to Turkish reaches it.
        auto language = UserDefaults::inMemory();
        language->setString("TessalLanguage", "tr");
        UserDefaults::setStandard(language);
        QSignalSpy states(model.get(), &AutomationModel::taskStateChanged);
        TessalLanguageChanges::instance().announce();
        EXPECT_EQ(states.count(), 1);
        EXPECT_EQ(model->taskState(), TessalAppText::string("controlTaskCompleteVerify", "-"));
        // Comparing with the table alone would also pass if both had stayed English, so the old
        // sentence is ruled out too.
        EXPECT_NE(model->taskState(), "AI reports task complete — verify the snapshot.");
        UserDefaults::setStandard(nullptr);
    }
    const auto lines = trail();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return contains(line, "Approved action 1: click: Because the goal asks for it\nObserved: + label Pressed");
    }));
}

// --- the agent --------------------------------------------------------------------------

TEST_F(Automation, AnAgentGoalFromTheChatWaitsForReviewThenActsAndCompletes) {
    const auto goal = handOver();
    // The first decision has to be queued before open(), because the chat's goal starts in there
    // and plans at once.
    planner->decisions.push_back(
        [] { return decision(proposal(ControlProposal::Kind::inspect, "org.example.Target")); });
    keepSampling = true;
    open();
    ASSERT_EQ(model->chatRequestID(), std::optional<Uuid>(goal.id));
    EXPECT_FALSE(app->agentTools()->pendingAgentGoal()) << "the chat's goal started";
    // From here an action needs the user's review, so the click below stops at one instead of
    // being sent.
    model->setRoutineAutonomy(false);
    planner->decisions.push_back([] { return decision(clickOnTarget(1)); });
    fire(400ms);
    ASSERT_TRUE(model->pendingAction()) << model->taskState();
    // A review that comes out of a run does not open its dialog by itself; the run waits with a
    // line about it until the user asks. A review made by hand opens at once.
    EXPECT_FALSE(model->showConfirmation());
    EXPECT_EQ(model->taskState(), "Your review is needed in Target.");
    model->showPendingReview();
    EXPECT_TRUE(model->showConfirmation());
    model->executeReviewed();
    settle();
    fire(250ms);
    EXPECT_EQ(desktop->actions.back(), "click 1");
    planner->decisions.push_back(
        [] { return decision(proposal(ControlProposal::Kind::complete, "org.example.Target")); });
    fire(400ms);
    EXPECT_FALSE(model->isFollowingTask());
    EXPECT_EQ(model->taskState(), "AI reports task complete — verify the snapshot.");
    EXPECT_TRUE(contains(reply().content, "**Agent trace**"));
    EXPECT_EQ(reply().activity->state(), ResponseActivity::State::completed);
    EXPECT_FALSE(model->chatRequestID());
    EXPECT_TRUE(app->agentTools()->isIdle());
    // The goal has already ended, so closing must not write over its outcome in the chat with a
    // stopped message.
    model->close();
    EXPECT_TRUE(contains(reply().content, "AI reports task complete")) << "the chat hears the end once";
}

TEST_F(Automation, CancellingAReviewOfARunStopsTheRun) {
    open();
    model->setRoutineAutonomy(false);
    readThenClick();
    ASSERT_TRUE(model->pendingAction());
    // Within a run, turning down the proposed action ends the whole run. It does not go on to plan
    // something else.
    model->dismissReview();
    EXPECT_FALSE(model->isFollowingTask());
    EXPECT_EQ(model->taskState(), "Task stopped by you.");
}

TEST_F(Automation, AnAgentReviewOnAnExpiredSnapshotStopsTheRun) {
    open();
    model->setRoutineAutonomy(false);
    readThenClick();
    ASSERT_TRUE(model->pendingAction());
    // The review stays open for 31 seconds, beyond the 30 a snapshot is good for. The age is
    // checked when the action is executed, so the click is not sent and the run ends.
    clock->advance(std::chrono::seconds(31));
    model->executeReviewed();
    settle();
    EXPECT_FALSE(model->isFollowingTask());
    EXPECT_EQ(model->taskState(),
              "Task stopped because its proposed action expired. Start again to read the current app state.");
    EXPECT_TRUE(contains(model->error().value_or(""), "older than 30 seconds"));
    EXPECT_EQ(std::count(desktop->actions.begin(), desktop->actions.end(), "click 1"), 0);
}

TEST_F(Automation, AnUnreadableResultEndsTheAgentWithTheActionDone) {
    // This title makes a click routine, so it goes ahead without a review and readThenClick leaves
    // the run in its pause before the click.
    desktop->elementTitle = "Search";
    open();
    readThenClick();
    fire(250ms);
    // Reads begin to fail once the click has been sent, so the failing one is the read of its
    // result. The action itself worked, which is why neither an error nor a failed step is
    // counted.
    desktop->inspectFailure = true;
    fire(400ms);
    EXPECT_FALSE(model->isFollowingTask());
    EXPECT_EQ(model->agentFailureCount(), 0);
    EXPECT_FALSE(model->error());
    EXPECT_EQ(model->taskState(),
              "Clicked a control in Target. Agent ended because the app could not be read again afterwards; check "
              "the result there.");
    // The last line is the end of the run; the note about the unreadable result is the one before
    // it.
    EXPECT_TRUE(contains(trail().at(trail().size() - 2), "The action was sent, but its result could not be read: "));
}

TEST_F(Automation, AnAppUnreadableAfterASucceededActionEndsTheRunWithTheActionDone) {
    desktop->elementTitle = "Search";
    handOver();
    planner->decisions.push_back(
        [] { return decision(proposal(ControlProposal::Kind::inspect, "org.example.Target")); });
    keepSampling = true;
    open();
    planner->decisions.push_back([] { return decision(clickOnTarget(1)); });
    fire(400ms);
    fire(250ms);
    ASSERT_EQ(desktop->actions.back(), "click 1");
    // The result is read, then the app stops answering before the next step.
    desktop->failFromInspection = desktop->inspections + 2;
    fire(400ms);
    EXPECT_FALSE(model->isFollowingTask());
    EXPECT_EQ(model->taskState(),
              "Clicked a control in Target. Agent ended because the app could not be read again afterwards; check "
              "the result there.");
    EXPECT_FALSE(model->error());
    EXPECT_EQ(model->agentFailureCount(), 0);
    // To the chat this is finished work, since an action was sent, and not a stop.
    EXPECT_EQ(reply().activity->state(), ResponseActivity::State::completed);
}

TEST_F(Automation, AnAppUnreadableBeforeAnyActionStillStopsTheRun) {
    open();
    planner->decisions.push_back(
        [] { return decision(proposal(ControlProposal::Kind::inspect, "org.example.Target")); });
    startAgent();
    // Here the very next read fails. No action was sent in this run, so the end is told as a stop
    // and not as an action whose result is unknown.
    desktop->failFromInspection = desktop->inspections + 1;
    fire(400ms);
    EXPECT_FALSE(model->isFollowingTask());
    EXPECT_EQ(model->taskState(), "Agent stopped because its current app state could not be read.");
}

TEST_F(Automation, RoutineActionsRunWithoutReview) {
    desktop->elementTitle = "Search";
    open();
    readThenClick();
    // No review was opened or approved: the click is already in its pause.
    EXPECT_TRUE(model->isExecuting());
    fire(250ms);
    EXPECT_EQ(desktop->actions.back(), "click 1");
    EXPECT_TRUE(contains(trail().at(trail().size() - 1), "Automatic action 1 was sent: click:"));
}

TEST_F(Automation, PlanningFailuresRecoverTwiceThenStop) {
    open();
    // The first failure comes with the start and two more after a 400 ms wait each. The planner is
    // told 0, 1 and 2 earlier failures, and the third failure ends the run.
    for (int failure = 0; failure < 3; ++failure)
        planner->decisions.push_back([]() -> AgentDecision { throw AgentPlanningError::invalidDecision("bad"); });
    startAgent();
    fire(400ms);
    fire(400ms);
    EXPECT_FALSE(model->isFollowingTask());
    EXPECT_EQ(model->taskState(), "Agent stopped because the next step or native app state could not be verified.");
    EXPECT_EQ(model->agentFailureCount(), 3);
    EXPECT_EQ(planner->failureCounts, (std::vector<int>{0, 1, 2}));
    const auto lines = trail();
    // Recovery lines number two for three failures, because the last failure ends the run instead
    // of announcing another attempt.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return contains(line, "Planning recovery "); }),
              2);
}

// The trail is made from its keys when shown: a switch of the interface language reaches
// every line already in it, and the views are told to read it again.
TEST_F(Automation, TheTrailFollowsTheInterfaceLanguage) {
    // The language is kept in defaults held in memory, so the switches below touch no stored
    // setting. English is set outright, so that the first reading does not depend on the system.
    auto language = UserDefaults::inMemory();
    language->setString("TessalLanguage", "en");
    UserDefaults::setStandard(language);
    open();
    for (int failure = 0; failure < 3; ++failure)
        planner->decisions.push_back([]() -> AgentDecision { throw AgentPlanningError::invalidDecision("bad"); });
    startAgent("Press the button in Target");
    fire(400ms);
    fire(400ms);
    const auto english = trail();
    ASSERT_GE(english.size(), 3u);
    EXPECT_EQ(english.front().rfind("Goal: Press the button in Target. App choice: ", 0), 0u) << english.front();
    EXPECT_NE(std::find(english.begin(), english.end(),
                        "Planning recovery 1 of 2. No action was dispatched for this step; refresh the app catalog "
                        "and read fresh state before planning again."),
              english.end());
    struct Row {
        const char* language;
        const char* goal;
        const char* recovery;
    };
    for (const Row& row :
         {Row{"tr", "Hedef: Press the button in Target. Uygulama seçimi: ", "Planlama kurtarma denemesi 2 / 2. "},
          Row{"uk", "Ціль: Press the button in Target. Вибір застосунку: ", "Відновлення планування: 2 з 2. "}}) {
        QSignalSpy told(model.get(), &AutomationModel::taskEventsChanged);
        language->setString("TessalLanguage", row.language);
        // Setting the string by itself tells nobody; the announcement is what makes the model
        // signal its views.
        TessalLanguageChanges::instance().announce();
        EXPECT_EQ(told.count(), 1) << row.language;
        const auto shown = trail();
        ASSERT_EQ(shown.size(), english.size()) << row.language;
        EXPECT_EQ(shown.front().rfind(row.goal, 0), 0u) << shown.front();
        // Two recovery lines are in the trail, and the prefix names the second of two, so exactly
        // one line may match.
        EXPECT_EQ(std::count_if(shown.begin(), shown.end(),
                                [&](const std::string& line) { return line.rfind(row.recovery, 0) == 0; }),
                  1)
            << row.language;
        for (std::size_t line = 0; line < shown.size(); ++line)
            EXPECT_NE(shown[line], english[line]) << row.language << ": " << shown[line];
        // The views read the trail through this property, so it has to hold the same lines, in the
        // same order and the same language, as the model's own list.
        const QVariantList view = model->property("taskEvents").toList();
        ASSERT_EQ(view.size(), static_cast<qsizetype>(shown.size()));
        EXPECT_EQ(view.front().toMap().value("summary").toString().toStdString(), shown.front());
    }
    UserDefaults::setStandard(nullptr);
}

// Every line of a run's trail, the status and the proposal's words are made when shown: a
// switch to Turkish reaches the lines of a review-steps task (its start, the inspection it
// asked for, its wait and its proposal, with the kind's name), of an agent goal (its steps
// with the effort's name and its completion with the evidence), a one-action proposal's
// status and the tiles' figures.
TEST_F(Automation, EveryLineAndStatusFollowsALiveSwitch) {
    auto language = UserDefaults::inMemory();
    language->setString("TessalLanguage", "en");
    UserDefaults::setStandard(language);
    // The first part needs the sampler's 5 s wait, which open() would otherwise clear.
    keepSampling = true;
    open();
    const auto switchTo = [&](const char* name) {
        language->setString("TessalLanguage", name);
        TessalLanguageChanges::instance().announce();
    };
    // Every line reads another text after the switch; `wanted` are read in Turkish.
    const auto followsTheSwitch = [&](const std::vector<std::string>& wanted) {
        const auto english = trail();
        const auto status = model->status().value_or("");
        switchTo("tr");
        const auto turkish = trail();
        EXPECT_EQ(turkish.size(), english.size());
        // A failed EXPECT does not stop the lambda, so the loop is bound to the shorter list and
        // cannot read past its end.
        for (std::size_t line = 0; line < std::min(turkish.size(), english.size()); ++line)
            EXPECT_NE(turkish[line], english[line]) << english[line];
        EXPECT_NE(model->status().value_or(""), status) << status;
        for (const auto& part : wanted)
            EXPECT_TRUE(std::any_of(turkish.begin(), turkish.end(), [&](const std::string& line) {
                return contains(line, part);
            })) << part;
        // Back to English, because the parts that follow compare against English sentences.
        switchTo("en");
    };

    // The tiles: figures written in Ukrainian read English after the switch.
    SystemStatus status;
    status.memoryFreeBytes = 8ull << 30;
    // 1536 MiB are 1.5 GiB, which reads "1.5 GB" in English; the fraction makes the decimal mark
    // depend on the language.
    status.diskFreeBytes = 1536ull << 20;
    status.thermalState = "unavailable";
    sampler->status = status;
    // The switch comes before the sample, so the figures are first written in Ukrainian. Reading
    // them in English later then shows that they are made again from the raw values.
    switchTo("uk");
    ASSERT_TRUE(sleeper->fire(5000ms));
    settle();
    ASSERT_TRUE(model->systemStatus());
    const auto ukrainian = model->property("performance").toMap();
    QSignalSpy told(model.get(), &AutomationModel::systemStatusChanged);
    switchTo("en");
    EXPECT_EQ(told.count(), 1);
    const auto english = model->property("performance").toMap();
    EXPECT_NE(english.value("disk"), ukrainian.value("disk"));
    EXPECT_EQ(english.value("disk").toString(), QStringLiteral("1.5 GB"));
    EXPECT_EQ(english.value("thermal").toString(), QStringLiteral("Unavailable"));
    EXPECT_NE(ukrainian.value("thermal").toString(), QStringLiteral("Unavailable"));
    // Only the run's own waits from here on.
    sleeper->pending.clear();

    // A review-steps task: its start, a requested inspection, a wait, then a proposal.
    model->setPlannerMode("task");
    settle();
    planner->proposals.push_back([] { return proposal(ControlProposal::Kind::inspect, "org.example.Target"); });
    planner->proposals.push_back([] {
        auto made = proposal(ControlProposal::Kind::wait, "org.example.Target");
        made.seconds = 5;
        return made;
    });
    planner->proposals.push_back([] { return clickOnTarget(1); });
    model->setPlannerInstruction("press it");
    model->startTask();
    settle();
    fire(400ms);
    // Ends the proposed wait of 5 seconds; the next planning then takes the click from the script.
    fire(5000ms);
    ASSERT_TRUE(contains(trail().back(), "Proposed click. Waiting for your review")) << trail().back();
    // The goal and the planner's explanation stay as they were written; only the words round them
    // are translated.
    followsTheSwitch({"Görev Target içinde başladı. Hedef: press it",
                      "Yapay zekâ salt okunur bir inceleme daha istedi: Because the goal asks for it",
                      "Önerilen: tıklama. "});
    model->stopTask();
    settle();

    // An agent goal that reads Target and reports it done.
    model->setPlannerMode("agent");
    settle();
    planner->decisions.push_back(
        [] { return decision(proposal(ControlProposal::Kind::inspect, "org.example.Target")); });
    planner->decisions.push_back(
        [] { return decision(proposal(ControlProposal::Kind::complete, "org.example.Target")); });
    startAgent();
    fire(400ms);
    ASSERT_FALSE(model->isFollowingTask()) << model->taskState();
    ASSERT_EQ(trail().back(), "AI reports task complete — verify the snapshot. Evidence: Because the goal asks for it");
    ASSERT_TRUE(contains(trail()[1], "Step 1 · balanced · llama.")) << trail()[1];
    followsTheSwitch({"Adım 1 · Dengeli · llama.", " Kanıt: Because the goal asks for it"});

    // One action: the proposal's status.
    model->setPlannerMode("one");
    settle();
    // Proposing a click needs a snapshot that shows the element, so the app is read first.
    inspect();
    planner->proposals.push_back([] { return clickOnTarget(1); });
    model->setPlannerInstruction("press it");
    model->plan();
    settle();
    ASSERT_EQ(model->status(), std::optional<std::string>("Proposal only. Review it below before choosing Execute."));
    switchTo("tr");
    EXPECT_NE(model->status(), std::optional<std::string>("Proposal only. Review it below before choosing Execute."));
    EXPECT_EQ(TessalAutomationLabels::proposalKind("click"), "tıklama");
    switchTo("en");
    EXPECT_EQ(TessalAutomationLabels::proposalKind("click"), "click");

    // Its review, open during the switch, reads Turkish in the dialog too.
    model->reviewProposal();
    ASSERT_TRUE(model->pendingAction());
    const auto reviewed = model->reviewPresentation()->details().toStdString();
    ASSERT_TRUE(contains(reviewed, "Target: Target\nBring this app to the front and click element [1].")) << reviewed;
    switchTo("tr");
    const auto turkish = model->reviewPresentation()->details().toStdString();
    EXPECT_NE(turkish, reviewed);
    // Text that comes from the app is quoted and not translated, so it reads the same in both
    // languages.
    EXPECT_TRUE(contains(turkish, "[1] push button Press me")) << turkish;
    EXPECT_EQ(model->pendingAction()->details.text(), turkish);
    switchTo("en");
    model->dismissReview();

    UserDefaults::setStandard(nullptr);
}

TEST_F(Automation, AModelReplyThatIsNoProposalIsSaidInASentence) {
    open();
    // An unreadable reply counts as a failed planning like a refused decision: it is tried again
    // twice, so three are needed to end the run.
    for (int failure = 0; failure < 3; ++failure)
        planner->decisions.push_back(
            []() -> AgentDecision { throw DecodingError("kind", "The key \"kind\" is missing."); });
    startAgent();
    fire(400ms);
    fire(400ms);
    EXPECT_FALSE(model->isFollowingTask());
    EXPECT_EQ(model->error(), std::optional<std::string>("Could not read the local Ollama response."));
    // The decoder's own words are for developers. They may appear neither in the error nor in any
    // line of the trail.
    for (const auto& line : trail()) EXPECT_FALSE(contains(line, "is missing")) << line;
}

TEST_F(Automation, AnotherPlanningErrorStopsAtOnce) {
    open();
    // One scripted failure is enough, because with no model to ask another try would change
    // nothing: the run ends without the recovery steps.
    planner->decisions.push_back([]() -> AgentDecision { throw AgentPlanningError::noEligibleModel(); });
    startAgent();
    EXPECT_FALSE(model->isFollowingTask());
    EXPECT_TRUE(sleeper->pending.size() <= 1u) << "no replanning wait";
}

TEST_F(Automation, WaitDecisionsAreClampedToAMinute) {
    open();
    struct Row {
        std::optional<std::int64_t> seconds;
        std::chrono::milliseconds waited;
        bool wake;
    };
    // Zero seconds becomes the usual 400 ms step pause and shows no wake time, 61 is cut to 60,
    // and a missing value means 5 seconds.
    for (const auto& row :
         {Row{0, 400ms, false}, Row{60, 60000ms, true}, Row{61, 60000ms, true}, Row{std::nullopt, 5000ms, true}}) {
        SCOPED_TRACE(row.seconds.value_or(-1));
        // A wait left over from an earlier row could satisfy the check below, most easily with 60
        // and 61, which wait equally long.
        sleeper->pending.clear();
        planner->decisions.push_back([row] {
            auto made = proposal(ControlProposal::Kind::wait, "org.example.Target");
            made.seconds = row.seconds;
            return decision(made);
        });
        startAgent();
        ASSERT_TRUE(model->isFollowingTask());
        EXPECT_EQ(model->nextAgentWake().has_value(), row.wake);
        EXPECT_TRUE(sleeper->waits(row.waited));
        model->stopVisibleComputerWork();
    }
}

TEST_F(Automation, StartChecksRefuseWithTheirTexts) {
    open();
    struct Row {
        const char* name;
        std::function<void()> arrange;
        std::string goal;
        std::string error;
    };
    const std::string blocked =
        "Tessal cannot start this goal yet. Let the current reply or download finish and make sure the local model "
        "is available, then choose Start goal.";
    const std::vector<Row> rows{
        {"empty goal", [] {}, "  \n", "Describe your goal using 3,000 characters or fewer."},
        {"too long", [] {}, std::string(3001, 'g'), "Describe your goal using 3,000 characters or fewer."},
        {"download", [this] { app->downloads()->transfer = TessalRunHandle(); }, "go", blocked},
        {"no model installed", [this] { app->selection()->removeModels(); }, "go",
         "No installed model can plan this goal. Download a model or choose an installed one in Manage Models, then "
         "choose Start goal."},
        {"not built in", [this] { app->selection()->builtin = false; }, "go",
         "Choose On this computer in Manage Models to use computer and browser controls. Custom model connections "
         "support Chat, Plan, and project Agent tasks."},
        {"no app",
         [this] {
             model->setAutomaticAppChoice(false);
             model->setSelectedApplicationID(std::nullopt);
         },
         "go", "Choose an app, or turn on automatic app choice."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        row.arrange();
        startAgent(row.goal);
        EXPECT_FALSE(model->isFollowingTask());
        EXPECT_EQ(model->error(), std::optional<std::string>(row.error));
        // Each row changes one condition, and all of them are put back here. Otherwise the next
        // row would be refused for the wrong reason.
        app->downloads()->transfer.reset();
        app->selection()->useModel(app->selection()->selectedModel());
        app->selection()->builtin = true;
        model->setAutomaticAppChoice(true);
    }
    // With everything back in place a goal of exactly 3000 characters starts, so the limit itself
    // is allowed.
    planner->decisions.push_back([] { return decision(proposal(ControlProposal::Kind::wait, "org.example.Target")); });
    startAgent(std::string(3000, 'g'));
    EXPECT_TRUE(model->isFollowingTask());
}

TEST_F(Automation, ARestartOfTheSameGoalKeepsTheLastSixEventsAndTheFailures) {
    open();
    for (int failure = 0; failure < 3; ++failure)
        planner->decisions.push_back([]() -> AgentDecision { throw AgentPlanningError::invalidDecision("bad"); });
    startAgent();
    fire(400ms);
    fire(400ms);
    ASSERT_FALSE(model->isFollowingTask());
    const auto before = trail();
    planner->decisions.push_back([] { return decision(proposal(ControlProposal::Kind::wait, "org.example.Target")); });
    startAgent();
    const auto after = trail();
    ASSERT_GE(after.size(), 8u);
    // The new trail opens with the last six events of the old one. One new line follows at index
    // 6, and the note about the restart is expected at index 7.
    EXPECT_EQ(std::vector<std::string>(after.begin(), after.begin() + 6),
              std::vector<std::string>(before.end() - 6, before.end()));
    EXPECT_EQ(after[7].rfind("Restarting after 3 failed step(s).", 0), 0u);
    // The failures of the ended run are passed to the planner, so it knows that this goal has gone
    // wrong three times.
    EXPECT_EQ(planner->failureCounts.back(), 3);

    model->stopVisibleComputerWork();
    planner->decisions.push_back([] { return decision(proposal(ControlProposal::Kind::wait, "org.example.Target")); });
    // Another goal shares nothing with the one before: the count goes back to zero and the trail
    // begins with its own start line.
    startAgent("Another goal");
    EXPECT_EQ(model->agentFailureCount(), 0);
    EXPECT_EQ(trail().front().rfind("Goal: Another goal.", 0), 0u);
}

TEST_F(Automation, AnOverrideInTheGoalCannotReverseTheStartLinesOwnWords) {
    struct Case {
        std::string goal;
        std::string shown;
    };
    // An override or isolate that the goal opens and does not close is removed, and the rest is
    // wrapped in U+2068 and U+2069, so right-to-left text cannot reorder the words after it. A
    // goal without such marks or letters gets no wrapping.
    for (const Case& c : std::vector<Case>{
             {"Pay invoice\u202Efdp.exe", "\u2068Pay invoicefdp.exe\u2069"},
             {"Open \u2067\u05E9\u05DC\u05D5\u05DD", "\u2068Open \u05E9\u05DC\u05D5\u05DD\u2069"},
             {"Press the button in Target", "Press the button in Target"},
         }) {
        // Each case opens a new model, so the first line of the trail belongs to this goal.
        open();
        planner->decisions.push_back(
            [] { return decision(proposal(ControlProposal::Kind::wait, "org.example.Target")); });
        startAgent(c.goal);
        const std::string line = trail().front();
        EXPECT_EQ(line.rfind("Goal: " + c.shown + ". App choice: ", 0), 0u) << line;
        // Dropping unpaired marks must change nothing, which shows that each mark in the line has
        // its partner.
        EXPECT_EQ(text::droppingUnpairedDirectionalControls(line), line) << line;
        model->stopVisibleComputerWork();
    }
}

TEST_F(Automation, TheStepBudgetEndsARun) {
    open();
    // A budget of 0 is raised to 1, so the run still gets one step. That step waits the default 5
    // seconds, and when it ends the budget is used up.
    planner->decisions.push_back(
        [] { return decision(proposal(ControlProposal::Kind::wait, "org.example.Target"), 0); });
    startAgent();
    EXPECT_EQ(model->agentMaximumSteps(), 1);
    fire(5000ms);
    EXPECT_FALSE(model->isFollowingTask());
    EXPECT_EQ(model->taskState(),
              "Agent stopped at its 1-step budget. Review its latest snapshot and progress before starting another "
              "goal.");
}

// --- monitor and sampling ---------------------------------------------------------------

TEST_F(Automation, TheMonitorRecordsChangesNewestFirstAndKeepsThirty) {
    open();
    model->setMonitorInterval(15);
    model->startMonitoring();
    settle();
    ASSERT_EQ(model->events().size(), 1u);
    EXPECT_EQ(model->events().front().summary.text(), "Monitoring started for Target. Initial snapshot captured.");
    // The numbers and the indentation differ but the lines are the same once normalized, so no
    // event is recorded.
    desktop->screenText = "window Target\n[5] push button Press me\n  [6] entry Name";
    fire(15000ms);
    EXPECT_EQ(model->events().size(), 1u) << "renumbering is no change";
    // Thirty-one changes on top of the start event are more than the list keeps, so the oldest
    // fall off its end.
    for (int change = 0; change < 31; ++change) {
        desktop->screenText = "line " + std::to_string(change);
        // The interval switches between 60 and 30 seconds during the loop, so the wait is taken by
        // its place in the queue, not by its length.
        model->setMonitorInterval(change % 2 ? 30 : 60);
        ASSERT_TRUE(sleeper->fireNext());
        settle();
    }
    EXPECT_EQ(model->events().size(), 30u);
    EXPECT_TRUE(contains(model->events().front().summary.text(), "+ line"));
    model->stopMonitoring();
    // Waits that are still queued are fired after the stop and must not add events.
    const auto size = model->events().size();
    while (sleeper->fireNext()) settle();
    EXPECT_EQ(model->events().size(), size);
}

TEST_F(Automation, AFailedReadStopsTheMonitorWithItsReason) {
    open();
    model->startMonitoring();
    settle();
    desktop->inspectFailure = true;
    // The interval was not set, so this is its initial 30 seconds. One failed read is enough to
    // end the monitor; it does not try again.
    fire(30000ms);
    EXPECT_FALSE(model->isMonitoring());
    EXPECT_TRUE(contains(model->error().value_or(""), "Monitoring stopped. "));
}

TEST_F(Automation, AFailedSampleKeepsTheLastFigures) {
    sampler->status.thermalState = "Warm";
    sampler->status.memoryFreeBytes = 42;
    keepSampling = true;
    open();
    ASSERT_TRUE(model->systemStatus());
    // The first sample succeeded. The second is tried and fails, and the earlier figures stay
    // while the next 5 s wait is queued as usual.
    sampler->failing = true;
    fire(5000ms);
    EXPECT_EQ(sampler->samples, 2);
    EXPECT_EQ(model->systemStatus()->memoryFreeBytes, 42u);
    EXPECT_TRUE(sleeper->waits(5000ms));
}

// --- live preview -------------------------------------------------------------------------

TEST_F(Automation, ThePreviewCapturesEverySecondAndStopsWithoutPermission) {
    desktop->granted.screenCaptureGranted = true;
    keepSampling = true;
    open();
    EXPECT_EQ(desktop->captures, 1);
    EXPECT_TRUE(model->controlPreview());
    fire(1000ms);
    EXPECT_EQ(desktop->captures, 2);
    // A missing window is taken as passing: a message is shown and the loop keeps its one-second
    // wait. A missing permission, further down, ends the loop and takes back the granted state.
    desktop->previewFailure = TessalMacPreviewError::Kind::windowUnavailable;
    fire(1000ms);
    EXPECT_EQ(model->controlPreviewMessage(), std::optional<std::string>("Waiting for a visible app window"));
    desktop->previewFailure = TessalMacPreviewError::Kind::permissionRequired;
    fire(1000ms);
    EXPECT_FALSE(model->screenCaptureGranted());
    EXPECT_FALSE(sleeper->waits(1000ms));
}

// The preview's message and the error are made when shown: a switch to Turkish reaches both,
// and the views are told to read them again.
TEST_F(Automation, ThePreviewMessageAndTheErrorFollowALanguageChange) {
    auto language = UserDefaults::inMemory();
    language->setString("TessalLanguage", "en");
    UserDefaults::setStandard(language);
    desktop->granted.screenCaptureGranted = true;
    keepSampling = true;
    open();
    desktop->previewFailure = TessalMacPreviewError::Kind::windowUnavailable;
    fire(1000ms);
    const std::string builtinRequired =
        "Choose On this computer in Manage Models to use computer and browser controls. Custom model connections "
        "support Chat, Plan, and project Agent tasks.";
    // An easy way to get an error on show: without the built-in connection a start is refused with
    // this one sentence.
    app->selection()->builtin = false;
    startAgent("go");
    ASSERT_EQ(model->error(), std::optional<std::string>(builtinRequired));
    ASSERT_EQ(model->controlPreviewMessage(), std::optional<std::string>("Waiting for a visible app window"));
    // The spies are attached once both texts are showing, so each counts just the signal that the
    // switch causes.
    QSignalSpy errors(model.get(), &AutomationModel::errorChanged);
    QSignalSpy messages(model.get(), &AutomationModel::controlPreviewMessageChanged);
    language->setString("TessalLanguage", "tr");
    TessalLanguageChanges::instance().announce();
    EXPECT_EQ(errors.count(), 1);
    EXPECT_EQ(messages.count(), 1);
    EXPECT_EQ(model->error(), TessalAppText::string("controlBuiltinRequired", "-"));
    EXPECT_EQ(model->controlPreviewMessage(), TessalAppText::string("controlPreviewWaiting", "-"));
    EXPECT_NE(model->error(), std::optional<std::string>(builtinRequired));
    EXPECT_NE(model->controlPreviewMessage(), std::optional<std::string>("Waiting for a visible app window"));
    UserDefaults::setStandard(nullptr);
}

// The longest description is written as the interface language writes numbers, whatever the
// system's language, and follows a later switch of the interface language.
TEST_F(Automation, TheDescriptionLimitIsWrittenInTheInterfaceLanguage) {
    auto language = UserDefaults::inMemory();
    language->setString("TessalLanguage", "tr");
    UserDefaults::setStandard(language);
    const char* system = std::getenv("LANGUAGE");
    // The value is copied because setenv may invalidate what getenv returned. An unset and an
    // empty variable look alike here, and both end up unset afterwards.
    const std::string systemBefore = system ? system : "";
    // The system is set to English while the interface is Turkish, so a limit written by the
    // system's rules would show a comma and be caught.
    setenv("LANGUAGE", "en_US", 1);
    open();
    struct Row {
        const char* mode;
        bool plans;
    };
    for (const Row& row : {Row{"agent", false}, Row{"task", false}, Row{"one", true}}) {
        SCOPED_TRACE(row.mode);
        // The row before ended in English, so Turkish is set again before the refused start.
        language->setString("TessalLanguage", "tr");
        model->setPlannerMode(row.mode);
        settle();
        model->setPlannerInstruction(std::string(3001, 'g'));
        // One action is planned with plan() and needs a snapshot first; the other two modes go
        // through startTask(). All of them have to write the same limit.
        if (row.plans) {
            inspect();
            model->plan();
        } else {
            model->startTask();
        }
        settle();
        ASSERT_TRUE(model->error());
        EXPECT_NE(model->error()->find("3.000"), std::string::npos) << *model->error();
        EXPECT_EQ(model->error()->find("3,000"), std::string::npos) << *model->error();
        language->setString("TessalLanguage", "en");
        TessalLanguageChanges::instance().announce();
        // The error is already showing and must change from "3.000" to "3,000" without another
        // attempt.
        EXPECT_NE(model->error()->find("3,000"), std::string::npos) << *model->error();
    }
    if (systemBefore.empty())
        unsetenv("LANGUAGE");
    else
        setenv("LANGUAGE", systemBefore.c_str(), 1);
    UserDefaults::setStandard(nullptr);
}

TEST_F(Automation, APictureAfterAPictureSignalsThePictureAloneAndSharesItsBytes) {
    desktop->granted.screenCaptureGranted = true;
    desktop->previewImage = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(4096, 'p');
    keepSampling = true;
    open();
    ASSERT_TRUE(model->controlPreview());
    int pictures = 0, others = 0;
    // Declared after the counters and so destroyed before them, which ends the connections while
    // the counters they write to still exist.
    QObject listening;
    QObject::connect(model.get(), &TessalComputerPreviewModel::previewImageChanged, &listening, [&] { ++pictures; });
    QObject::connect(model.get(), &TessalComputerPreviewModel::changed, &listening, [&] { ++others; });
    const auto source = model->previewSource();
    // A window that did not change is not shown again.
    fire(1000ms);
    // The capture brought the same bytes, so neither a signal nor a new source is given, and the
    // view has nothing to load.
    EXPECT_EQ(pictures, 0);
    EXPECT_EQ(model->previewSource(), source);
    desktop->previewImage = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(4096, 'q');
    fire(1000ms);
    EXPECT_EQ(pictures, 1);
    EXPECT_EQ(others, 0) << "a frame re-reads nothing else of the card";
    EXPECT_NE(model->previewSource(), source);
    // The image provider's look-ups share one buffer instead of copying the picture.
    const QByteArray first = model->previewImageData();
    // 8 bytes of signature and 4096 of filler.
    EXPECT_EQ(first.size(), 4104);
    // Equal addresses mean that both calls hand out one shared buffer; a copy would have an
    // address of its own.
    EXPECT_EQ(first.constData(), model->previewImageData().constData());
    // The same picture with another window over it is said with it.
    EXPECT_FALSE(model->previewCovered());
    desktop->previewCovered = true;
    fire(1000ms);
    // The picture's bytes are the same as before, yet the signal is sent, because being covered is
    // part of what it tells.
    EXPECT_EQ(pictures, 2);
    EXPECT_TRUE(model->previewCovered());
    // The picture going away is said to both.
    desktop->previewFailure = TessalMacPreviewError::Kind::windowUnavailable;
    fire(1000ms);
    // Losing the picture changes the picture and the rest of the card, so this is the one step at
    // which both signals are sent.
    EXPECT_EQ(pictures, 3);
    EXPECT_EQ(others, 1);
    EXPECT_TRUE(model->previewImageData().isEmpty());
}

}  // namespace
}  // namespace tessal::test
