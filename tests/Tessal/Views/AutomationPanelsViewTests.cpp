/*
 * Drives the planner and advanced controls through a harness with a scripted planner, a fake
 * desktop and hand-moved time, then reads visibility, enabled state and text back from the loaded
 * Qt Quick items by objectName. The planner's replies are queued as callables, in `proposals` for
 * a one-step plan and in `decisions` for an agent run, so a test queues them before it presses
 * Start. Changes made on the model or on the fake objects are mostly followed by settle(), which
 * lets the controls catch up before they are checked. Work that waits on time, such as a click
 * being carried out or the next agent step, moves on when the test fires the wait of that length.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "Tessal/Support/AutomationPanelsHarness.h"

// The automation centre's planner and advanced controls over a real automation model:
// the start rule, "Review this action" for a review kept waiting, Cancel stopping a run,
// the advanced controls' enabling, and every control reached by Tab with a name.

namespace tessal::test {
namespace {

using namespace std::chrono_literals;

// Builds a complete agent decision around one proposal. The effort, the context and output budgets
// and the model name are what the decision line in the panel spells out, so a change here must be
// matched in the text expected there. Leaving out `element` leaves elementID unset, as for an
// inspect or a wait.
AgentDecision decide(ControlProposal::Kind kind, std::optional<std::int64_t> element = std::nullopt) {
    ControlProposal proposal;
    proposal.kind = kind;
    proposal.applicationID = "org.example.Target";
    proposal.elementID = element;
    proposal.explanation = "Because the goal asks for it";
    AgentDecision made;
    made.proposal = std::move(proposal);
    made.effort = AgentEffort::balanced;
    made.budget.maxSteps = 12;
    made.budget.contextTokens = 8192;
    made.budget.outputTokens = 1024;
    made.model = "llama";
    return made;
}

class AutomationPanelsView : public ::testing::Test {
protected:
    // A fatal assertion here keeps the test body from running, so the tests can use `root` without
    // checking it again.
    void SetUp() override {
        panels.open();
        root = panels.load();
        ASSERT_NE(root, nullptr);
    }
    // Looks up an object that the root item holds as a property, such as "selection", "run" or
    // "navigation". The name must be one that exists: an unknown one gives null, and callers use
    // the result at once.
    QObject* fake(const char* name) const { return root->property(name).value<QObject*>(); }
    // The objectNames that take the focus on Tab, starting at `first`, until it returns.
    std::set<std::string> tabOrder(const char* first) {
        // The ASSERT macros need a void function, so a missing start item is reported with EXPECT
        // and the function leaves by hand with an empty set.
        auto* start = qobject_cast<QQuickItem*>(panels.named(first));
        EXPECT_NE(start, nullptr) << first;
        if (!start) return {};
        start->forceActiveFocus(Qt::TabFocusReason);
        std::set<std::string> reached;
        // The walk is a fixed 60 stops, counting the starting item, and does not test for having
        // come round. Names met again are absorbed by the set, but a focus chain longer than 60
        // would have its end left out.
        for (int step = 0; step < 60; ++step) {
            QQuickItem* focused = root->window()->activeFocusItem();
            // The focus may sit on an unnamed inner item of a control. Climbing the parents
            // credits the nearest named ancestor, which is the name the tests know.
            for (QQuickItem* item = focused; item; item = item->parentItem())
                if (!item->objectName().isEmpty()) {
                    reached.insert(item->objectName().toStdString());
                    break;
                }
            QTest::keyClick(root->window(), Qt::Key_Tab);
            QCoreApplication::processEvents();
        }
        return reached;
    }

    // Starts a one-step plan, once the targets are read, whose planner proposes `made`.
    void proposeOneStep(const ControlProposal& made, const std::string& instruction) {
        // A one-step plan can start only after a snapshot is read in that mode, so the order is
        // mode, inspect, then Start, with a settle after the first two. The app to act on must be
        // chosen before this is called.
        panels.model->setPlannerMode("one");
        panels.settle();
        panels.model->inspect();
        panels.settle();
        // The proposal is captured by copy, so the queued callable does not depend on the caller's
        // object. It is queued before the press because the press is what asks the planner for it.
        panels.planner->proposals.push_back([made] { return made; });
        panels.model->setPlannerInstruction(instruction);
        panels.press("plannerStart");
    }
    // The proposal box's detail lines, as shown.
    std::vector<QString> proposalDetails() const {
        // The order of the lines is kept, and callers compare it: the key or address comes first,
        // then the target app's name.
        std::vector<QString> details;
        for (QQuickItem* detail : findVisibleNamed(root, QStringLiteral("plannerProposalDetail")))
            details.push_back(detail->property("text").toString());
        return details;
    }

    AutomationPanelsHarness panels;
    // Points into the tree loaded from `panels`; SetUp fills it in.
    QQuickItem* root = nullptr;
};

// A first chat's stored model may never have been installed: the planner then takes the
// model Auto would use, and only when none can plan does the centre say so, offering
// Manage Models….
TEST_F(AutomationPanelsView, AStoredModelThatIsNotInstalledPlansWithAutosModel) {
    auto& model = *panels.model;
    model.setPlannerInstruction("Open the calculator and add 2 and 3");
    panels.shell.selection->setAutomaticModelSelection(true);
    // This name is stored but not installed. With automatic selection on, that does not matter:
    // planning stays available and no warning shows.
    panels.shell.selection->setSelectedModel("qwen3-coder:30b");
    panels.settle();
    EXPECT_TRUE(model.modelAvailable());
    EXPECT_TRUE(panels.enabled("plannerStart"));
    EXPECT_FALSE(panels.visible("plannerNoModel"));

    // The stored name is left as it was, so turning automatic selection off is the one change that
    // makes the planner unavailable.
    panels.shell.selection->setAutomaticModelSelection(false);
    panels.settle();
    EXPECT_FALSE(panels.enabled("plannerStart"));
    ASSERT_TRUE(panels.visible("plannerNoModel"));
    EXPECT_TRUE(panels.visible("plannerManageModels"));
    panels.press("plannerManageModels");
    EXPECT_TRUE(fake("navigation")->property("showSetup").toBool());
}

// Each row breaks one condition, expects Start to go off, restores it and expects Start to come
// back. The second check also proves that the next row begins with an enabled button, so a failure
// belongs to the row it names.
TEST_F(AutomationPanelsView, TheStartButtonFollowsElevenConditions) {
    auto& model = *panels.model;
    model.setPlannerInstruction("Press the button in Target");
    panels.settle();
    ASSERT_TRUE(panels.enabled("plannerStart"));
    struct Row {
        const char* condition;
        std::function<void()> unmeet;
        std::function<void()> restore;
    };
    // Returns the change as a callable to run later. The inner lambda copies its captures because
    // the parameters are gone by then; the copied pointers stay valid since they refer to string
    // literals.
    const auto set = [this](const char* object, const char* property, bool value) {
        return [this, object, property, value] { fake(object)->setProperty(property, value); };
    };
    const Row rows[] = {
        {"built-in connection", set("selection", "isBuiltinConnection", false),
         set("selection", "isBuiltinConnection", true)},
        {"connection change", set("selection", "connectionOperationInProgress", true),
         set("selection", "connectionOperationInProgress", false)},
        {"snapshot in one action", [&] { model.setPlannerMode("one"); }, [&] { model.setPlannerMode("agent"); }},
        {"accessibility",
         [&] {
             // The grant is changed on the desktop first and refresh() is called after it, so that
             // the model reads the new value.
             panels.desktop->granted.accessibilityGranted = false;
             model.refresh();
         },
         [&] {
             panels.desktop->granted.accessibilityGranted = true;
             model.refresh();
         }},
        {"selected app",
         [&] {
             // Automatic app choice has to be off for an empty selection to count as unmet. The
             // restore turns it back on and selects no app, which is enough to enable Start.
             model.setAutomaticAppChoice(false);
             model.setSelectedApplicationID(std::nullopt);
         },
         [&] { model.setAutomaticAppChoice(true); }},
        {"connected", set("selection", "isConnected", false), set("selection", "isConnected", true)},
        {"model available",
         [this] {
             // Automatic selection must go off first, or the missing model would be replaced by an
             // installed one and Start would stay on. The restore changes the model name alone, so
             // the later rows run with automatic selection off.
             panels.shell.selection->setAutomaticModelSelection(false);
             panels.shell.selection->setSelectedModel("missing");
         },
         [this] { panels.shell.selection->setSelectedModel("llama"); }},
        {"generating", set("run", "generating", true), set("run", "generating", false)},
        {"download", set("downloads", "hasActiveTransfer", true), set("downloads", "hasActiveTransfer", false)},
        {"executing",
         [&] {
             // An earlier row set the selection to none, so the app is chosen again here. A click
             // needs a snapshot and an element before it can be reviewed, and once executed it
             // stays in progress until the restore fires its 250 ms wait.
             model.setSelectedApplicationID(std::string("org.example.Target"));
             panels.settle();
             model.inspect();
             panels.settle();
             model.setElementID("1");
             model.reviewClick();
             model.executeReviewed();
         },
         [&] { panels.fire(250ms); }},
        {"instruction", [&] { model.setPlannerInstruction(" \n\t "); },
         [&] { model.setPlannerInstruction("Press the button in Target"); }},
    };
    for (const auto& row : rows) {
        row.unmeet();
        panels.settle();
        EXPECT_FALSE(panels.enabled("plannerStart")) << row.condition;
        row.restore();
        panels.settle();
        EXPECT_TRUE(panels.enabled("plannerStart")) << row.condition;
    }
    // One action plans once a snapshot is read.
    model.setPlannerMode("one");
    panels.settle();
    EXPECT_EQ(panels.named("plannerStart")->property("text").toString(), QStringLiteral("Plan action"));
    // The executing row has already read a snapshot, yet Start is off here: that one no longer
    // counts, and a new inspect is needed to turn the button on.
    EXPECT_FALSE(panels.enabled("plannerStart"));
    model.inspect();
    panels.settle();
    EXPECT_TRUE(panels.enabled("plannerStart"));
    EXPECT_FALSE(panels.visible("plannerAgentOptions"));
}

TEST_F(AutomationPanelsView, AReviewKeptWaitingIsRaisedAndItsCancelStopsTheRun) {
    auto& model = *panels.model;
    // With routine autonomy off, the click is held for the user's review instead of being carried
    // out.
    model.setRoutineAutonomy(false);
    // Decisions are used in the order they are queued: the run first inspects, then proposes a
    // click on element 1 once the 400 ms wait between the steps is fired.
    panels.planner->decisions.push_back([] { return decide(ControlProposal::Kind::inspect); });
    panels.planner->decisions.push_back([] { return decide(ControlProposal::Kind::click, 1); });
    model.setPlannerInstruction("Press the button in Target");
    panels.press("plannerStart");
    ASSERT_TRUE(model.isFollowingTask());
    panels.fire(400ms);
    ASSERT_TRUE(model.pendingAction());
    // The action is pending while its dialog is not raised. The button checked below exists for
    // this state, and it goes away as soon as the confirmation is shown.
    ASSERT_FALSE(model.showConfirmation());
    EXPECT_TRUE(panels.visible("plannerStopTask"));
    EXPECT_TRUE(panels.visible("plannerRunningDot"));
    EXPECT_EQ(panels.named("plannerDecision")->property("text").toString(),
              QStringLiteral("Balanced effort · 8,192 context tokens · 1,024 reply tokens · llama"));
    ASSERT_TRUE(panels.visible("plannerReviewAction")) << "the review waits with its dialog lowered";
    EXPECT_FALSE(root->property("dialog").value<QObject*>()->property("visible").toBool());

    panels.press("plannerReviewAction");
    EXPECT_TRUE(model.showConfirmation());
    EXPECT_FALSE(panels.visible("plannerReviewAction"));
    // The model's flag is set as soon as the button is pressed, but the dialog item may follow
    // only after events are processed, so its visibility is polled.
    EXPECT_TRUE(
        processEventsUntil([&] { return root->property("dialog").value<QObject*>()->property("visible").toBool(); }));

    // Cancel in the dialog ends the whole run, not just this one action, which is why the task
    // state reads as stopped by the user.
    panels.press("actionReviewCancel");
    EXPECT_FALSE(model.isFollowingTask());
    EXPECT_FALSE(model.pendingAction());
    EXPECT_EQ(panels.named("plannerTaskState")->property("text").toString(), QStringLiteral("Task stopped by you."));
    EXPECT_TRUE(panels.visible("plannerProgress")) << "the ended run's state stays";
    EXPECT_FALSE(panels.visible("plannerRunningDot"));
    EXPECT_TRUE(panels.visible("plannerStart"));
    // The cancelled click must never have reached the desktop, whatever the panel shows.
    EXPECT_EQ(std::count(panels.desktop->actions.begin(), panels.desktop->actions.end(), "click 1"), 0);
}

TEST_F(AutomationPanelsView, TheCountdownAndStopTask) {
    auto& model = *panels.model;
    panels.planner->decisions.push_back([] {
        auto made = decide(ControlProposal::Kind::wait);
        made.proposal.seconds = 10;
        return made;
    });
    model.setPlannerInstruction("Wait for the build");
    panels.press("plannerStart");
    ASSERT_TRUE(model.nextAgentWake());
    // The wait is 10 s, so after 300 ms there are 9.7 s left, shown rounded down as 9s. After 20 s
    // more the wake time is 10.3 s in the past, and the text stops at 0s instead of going
    // negative.
    panels.clock->advance(std::chrono::milliseconds(300));
    QObject* countdown = panels.named("plannerCountdown");
    // The clock is moved by hand, so writing `tick` is what makes the text be worked out again.
    // The second write uses another value because setting a property to the value it already has
    // signals no change.
    countdown->setProperty("tick", 1);
    EXPECT_EQ(countdown->property("text").toString(), QStringLiteral("Next check in 9s"));
    panels.clock->advance(20s);
    countdown->setProperty("tick", 2);
    EXPECT_EQ(countdown->property("text").toString(), QStringLiteral("Next check in 0s"));

    panels.press("plannerStopTask");
    EXPECT_FALSE(model.isFollowingTask());
    EXPECT_EQ(model.taskState(), "Task stopped by you.");
    EXPECT_FALSE(panels.visible("plannerCountdown"));
}

// A proposal to open an address shows it as the address field would: its escaped letters
// read as the letters they are, an escaped look-alike slash stays escaped. (The proposal's
// checks take only an address of ASCII.)
TEST_F(AutomationPanelsView, AProposedAddressShowsAsTheAddressFieldShowsIt) {
    auto& model = *panels.model;
    // The app is added after the panels were opened, so the model must refresh before it can be
    // selected.
    panels.desktop->installed.push_back({"firefox", "Firefox", "firefox", 4343});
    model.refresh();
    panels.settle();
    model.setSelectedApplicationID("firefox");
    ControlProposal made;
    made.kind = ControlProposal::Kind::openURL;
    made.applicationID = "firefox";
    // The bytes %D0%BF stand for U+043F and are shown as that letter, while %E2%88%95 stands for
    // U+2215, a division slash that could pass for a path separator, and stays as it was written.
    made.url = "https://example.org/%D0%BF%D1%80%D0%B8/a%E2%88%95b";
    made.explanation = "Open the page";
    proposeOneStep(made, "open the bank");
    ASSERT_TRUE(panels.visible("plannerProposal")) << (model.error() ? *model.error() : std::string());
    EXPECT_EQ(proposalDetails(),
              (std::vector<QString>{QStringLiteral("https://example.org/\u043f\u0440\u0438/a%E2%88%95b"),
                                    QStringLiteral("Firefox")}));
}

TEST_F(AutomationPanelsView, TheProposalBoxAndTheModeSwitch) {
    auto& model = *panels.model;
    ControlProposal made;
    made.kind = ControlProposal::Kind::pressKey;
    made.applicationID = "org.example.Target";
    made.key = "return";
    made.explanation = "Confirm the dialog";
    proposeOneStep(made, "confirm");
    ASSERT_TRUE(panels.visible("plannerProposal"));
    EXPECT_EQ(panels.named("plannerProposalHeading")->property("text").toString(),
              QStringLiteral("PROPOSAL · pressKey"));
    // The heading gives the kind by its own name, while the detail line gives the key by its
    // display name: "return" is shown as "Return".
    EXPECT_EQ(proposalDetails(), (std::vector<QString>{QStringLiteral("Return"), QStringLiteral("Target")}));
    ASSERT_TRUE(panels.visible("plannerReviewProposal"));
    panels.press("plannerReviewProposal");
    EXPECT_TRUE(model.showConfirmation());
    model.dismissReview();

    // Choosing another mode drops the proposal at once.
    panels.press("plannerMode_task");
    EXPECT_EQ(model.plannerMode(), "task");
    EXPECT_FALSE(model.proposal());
    EXPECT_FALSE(panels.visible("plannerProposal"));
}

TEST_F(AutomationPanelsView, AdvancedControlsFollowPermissionSelectionAndWork) {
    auto& model = *panels.model;
    // An address is filled in from the start, so that the Open button's state below does not
    // depend on an empty field.
    model.setBrowserURL("example.com");
    panels.desktop->granted.accessibilityGranted = false;
    model.refresh();
    panels.settle();
    EXPECT_FALSE(panels.enabled("advancedManualSection"));
    for (const char* command : {"advancedBrowser_back", "advancedBrowser_forward", "advancedBrowser_reload"})
        EXPECT_FALSE(panels.enabled(command)) << command;
    EXPECT_FALSE(panels.enabled("advancedMonitor"));
    // Opening an address does not need the accessibility permission, so these three stay on while
    // the controls that read or act on an app are off.
    EXPECT_TRUE(panels.enabled("advancedOpenIn"));
    EXPECT_TRUE(panels.enabled("advancedURL"));
    EXPECT_TRUE(panels.enabled("advancedOpenURL"));

    panels.desktop->granted.accessibilityGranted = true;
    model.refresh();
    panels.settle();
    ASSERT_TRUE(model.selectedApplication());
    EXPECT_TRUE(panels.enabled("advancedManualSection"));
    // Clicking and typing act on an element from a snapshot, so they wait for one. Sending a key
    // and the browser commands need just the permission and a selected app.
    EXPECT_FALSE(panels.enabled("advancedClick")) << "no snapshot yet";
    EXPECT_FALSE(panels.enabled("advancedTypeText"));
    EXPECT_TRUE(panels.enabled("advancedSendKey"));
    EXPECT_TRUE(panels.enabled("advancedBrowser_reload"));
    EXPECT_EQ(panels.named("advancedBrowser_reload")->property("toolTipText").toString(),
              QStringLiteral("Reload in the selected app"));
    // An address made of blanks and line breaks counts as empty.
    model.setBrowserURL(" \n ");
    panels.settle();
    EXPECT_FALSE(panels.enabled("advancedOpenURL"));

    // The monitor: its first read is an event; a second period restarts it.
    QObject* monitor = panels.named("advancedMonitor");
    monitor->setProperty("checked", true);
    // The test sets the state and then raises the signal itself, since it is the signal that
    // reports a user's toggle.
    QMetaObject::invokeMethod(monitor, "toggled");
    panels.settle();
    ASSERT_TRUE(model.isMonitoring());
    EXPECT_EQ(model.events().size(), 1u);
    EXPECT_FALSE(panels.visible("advancedChangesHint"));
    EXPECT_TRUE(findVisibleNamed(root, QStringLiteral("advancedEventSeparator")).empty()) << "one event, no line";
    QObject* every = panels.named("advancedEvery");
    // Index 2 is the 60 second period, as the two checks below confirm. The sleeper waiting for 60
    // s shows that the running monitor took the new period and not just the stored setting.
    QMetaObject::invokeMethod(every, "activated", Q_ARG(int, 2));
    panels.settle();
    EXPECT_EQ(model.monitorInterval(), 60);
    EXPECT_TRUE(panels.sleeper->waits(60s)) << "restarted at the new period";

    // Busy: manual, browser and the switch wait; the period and Clear events do not.
    model.inspect();
    panels.settle();
    model.setElementID("1");
    panels.press("advancedClick");
    ASSERT_TRUE(model.pendingAction());
    // Executing straight from the model skips the dialog. The click then stays in progress until
    // the 250 ms wait is fired at the end, and the checks in between rely on that.
    model.executeReviewed();
    panels.settle();
    ASSERT_TRUE(model.isExecuting());
    EXPECT_FALSE(panels.enabled("advancedManualSection"));
    EXPECT_FALSE(panels.enabled("advancedBrowserSection"));
    EXPECT_FALSE(panels.enabled("advancedMonitor"));
    EXPECT_TRUE(panels.enabled("advancedEvery"));
    EXPECT_TRUE(panels.enabled("advancedClearEvents"));
    panels.press("advancedClearEvents");
    EXPECT_TRUE(model.events().empty());
    EXPECT_TRUE(panels.visible("advancedChangesHint"));
    panels.fire(250ms);
}

// Tab passes over disabled controls, so the setup first brings them into a state where they can be
// used: a snapshot for Click and Type, an address for Open, a goal for Start. Starting and
// stopping the monitor leaves an event to clear while the monitor is off.
TEST_F(AutomationPanelsView, EveryControlIsReachedByTabAndNamed) {
    auto& model = *panels.model;
    model.inspect();
    panels.settle();
    model.setBrowserURL("example.com");
    model.startMonitoring();
    panels.settle();
    model.stopMonitoring();
    model.setPlannerInstruction("Press the button in Target");
    panels.settle();
    const std::vector<const char*> controls = {
        "plannerMode_agent",       "plannerMode_one",        "plannerMode_task",   "plannerAutoApps",
        "plannerAutoRoutine",      "plannerEffort",          "plannerInstruction", "plannerStart",
        "advancedElementID",       "advancedClick",          "advancedKey",        "advancedSendKey",
        "advancedTextToType",      "advancedTypeText",       "advancedOpenIn",     "advancedBrowser_back",
        "advancedBrowser_forward", "advancedBrowser_reload", "advancedURL",        "advancedOpenURL",
        "advancedEvery",           "advancedMonitor",        "advancedClearEvents"};
    const auto reached = tabOrder("plannerMode_agent");
    for (const char* control : controls) {
        EXPECT_TRUE(reached.contains(control)) << control << " is not reached by Tab";
        EXPECT_FALSE(accessibleText(panels.named(control), QAccessible::Name).isEmpty()) << control;
    }
    // The picker is not in the list above because its modes take the focus one by one, so its own
    // name is checked here.
    EXPECT_EQ(accessibleText(panels.named("plannerModePicker"), QAccessible::Name), QStringLiteral("Mode"));
    EXPECT_EQ(accessibleText(panels.named("plannerEffort"), QAccessible::Name), QStringLiteral("Effort"));
    // Tab leaves the goal field rather than writing a tab into it.
    EXPECT_EQ(model.plannerInstruction(), "Press the button in Target");
}

}  // namespace
}  // namespace tessal::test
