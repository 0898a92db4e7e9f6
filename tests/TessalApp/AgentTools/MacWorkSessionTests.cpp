/*
 * Drives a TessalMacWorkSession through execute against a fake host and checks the returned text
 * and error flag together with what the fake controller recorded. The usual path is to inspect an
 * application, pass the snapshot id it returns to an acting tool, and compare the answer with a
 * sentence from TessalMacWorkError. The host's answer callback plays the user in a review, while
 * host.reviews and host.feedback collect the questions asked and the badges shown. Host state
 * carries over between the steps of a test, so a step that counts entries clears the lists first,
 * and a step that needs a session without history resets it. The review sentence, the declined key
 * and the review document are also checked by calling the text helpers directly.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "MacWorkFakes.h"
#include "Platform/Json.h"
#include "TessalApp/AgentTools/TessalMacWorkError.h"
#include "TessalApp/AgentTools/TessalMacWorkSession.h"

namespace tessal::test {
namespace {

// Both parts are taken by value and moved on, so a test can write the arguments as a braced list
// of name and value pairs at the point of use.
DevelopmentToolCall call(std::string name, DevelopmentJSONObject arguments = {}) {
    return DevelopmentToolCall(std::move(name), std::move(arguments));
}

class MacWorkSession : public ::testing::Test {
protected:
    // The session is built on first use and returned unchanged until made is reset, so
    // allowsActions counts only on the call that creates it. host.dependencies() is read at that
    // same moment, which is why a test that swaps host.controller resets made as well.
    TessalMacWorkSession& session(bool allowsActions = true) {
        if (!made)
            made = std::make_unique<TessalMacWorkSession>(
                TessalMacWorkContext{"press the button in Target", std::nullopt, allowsActions}, host.dependencies());
        return *made;
    }
    // Inspects Target and returns its snapshot id.
    std::string inspect(const std::string& id = "org.example.Target") {
        // An ASSERT macro cannot be used in a function that returns a value, so a refused
        // inspection is recorded as a failure and the parse is still attempted.
        const auto result = session().execute(call("tessal_mac_inspect", {{"application_id", id}}));
        EXPECT_FALSE(result.isError) << result.text;
        return json::parse(result.text).at("snapshot_id").get<std::string>();
    }
    // The element is a JSON value and not an int, so that a test can pass text, fractions or
    // numbers out of range. The application defaults to Target whatever application the snapshot
    // was taken from; the cross-application check depends on that.
    DevelopmentExternalResult click(const std::string& snapshot, DevelopmentJSONValue element = 1,
                                    const std::string& application = "org.example.Target") {
        return session().execute(
            call("tessal_mac_click",
                 {{"application_id", application}, {"snapshot_id", snapshot}, {"element_id", std::move(element)}}));
    }

    FakeMacWorkHost host;
    // Resetting this gives a test a session without cached snapshots or remembered refusals while
    // the host keeps its own state. It is declared after host and therefore destroyed before it.
    std::unique_ptr<TessalMacWorkSession> made;
};

TEST_F(MacWorkSession, ListsApplicationsWithPermissionsAndRefusesArguments) {
    const auto listed = session().execute(call("tessal_mac_apps"));
    ASSERT_FALSE(listed.isError);
    const auto json = json::parse(listed.text);
    // The fake starts with two installed applications; the second, Calculator, counts as not
    // running until a test gives it a process identifier.
    EXPECT_EQ(json.at("applications").size(), 2u);
    EXPECT_EQ(json.at("applications")[1].at("is_running"), false);
    EXPECT_EQ(json.at("accessibility_granted"), true);
    EXPECT_TRUE(json.contains("screen_capture_granted"));
    // The tool takes no arguments, so an unknown name is refused and not ignored, even with an
    // empty value.
    const auto refused = session().execute(call("tessal_mac_apps", {{"x", ""}}));
    EXPECT_EQ(refused, DevelopmentExternalResult(TessalMacWorkError::argumentSentence(), true));
}

TEST_F(MacWorkSession, ReadsArgumentsExactly) {
    const auto snapshot = inspect();
    struct Row {
        const char* name;
        DevelopmentJSONValue element;
        bool accepted;
    };
    // Element ids run from 1 to 2^31-1, the largest signed 32-bit integer. A floating-point value
    // passes if it is whole, so 3.0 is taken and 3.5 is not. Text is never converted, which is why
    // "3" fails, and 2147483648.0 is one past the upper end.
    for (const auto& row : {Row{"zero", 0, false}, Row{"one", 1, true}, Row{"3.0", 3.0, true}, Row{"3.5", 3.5, false},
                            Row{"text 3", "3", false}, Row{"-1", -1, false}, Row{"2^31", 2147483648.0, false},
                            Row{"2^31-1", 2147483647.0, true}}) {
        SCOPED_TRACE(row.name);
        host.controller->actions.clear();
        // Reviews are allowed here so that an accepted row is not turned into an error by a
        // refusal.
        host.answer = [](const MCPActionReview&) { return true; };
        // Each row needs its own snapshot, because a click that succeeds uses up the one it was
        // given.
        const auto id = inspect();
        const auto result = click(id, row.element);
        EXPECT_EQ(result.isError, !row.accepted) << result.text;
        if (!row.accepted) EXPECT_EQ(result.text, TessalMacWorkError::argumentSentence());
    }
    (void)snapshot;
    // Text of 12,000 bytes passes the reader; 12,001 bytes and a NUL do not.
    const auto typed = [&](std::string text) {
        // inspect() runs while the argument list is being built, so each call types against a new
        // snapshot and an earlier successful entry cannot make it stale.
        return session().execute(call("tessal_mac_type_text", {{"application_id", "org.example.Target"},
                                                               {"snapshot_id", inspect()},
                                                               {"element_id", 2},
                                                               {"text", std::move(text)}}));
    };
    // An element that offers typeText replaces the fake's default one, so the calls below are
    // judged by their text and not by the kind of control.
    host.controller->element = {0, "org.example.Target", "text", "", "Name", "", "", {"typeText"}, false, {}};
    EXPECT_FALSE(typed(std::string(12'000, 'a')).isError);
    EXPECT_EQ(typed(std::string(12'001, 'a')).text, TessalMacWorkError::argumentSentence());
    // The explicit length of 3 keeps the NUL and the b behind it; built from the literal alone,
    // the string would end after the a and be accepted.
    EXPECT_EQ(typed(std::string("a\0b", 3)).text, TessalMacWorkError::argumentSentence());
    // 201 bytes are refused as an argument, whereas 200 bytes pass the reader and get the later
    // answer, that no such application is running.
    EXPECT_EQ(session().execute(call("tessal_mac_inspect", {{"application_id", std::string(201, 'a')}})).text,
              TessalMacWorkError::argumentSentence());
    EXPECT_EQ(session().execute(call("tessal_mac_inspect", {{"application_id", std::string(200, 'a')}})).text,
              TessalMacWorkError::notRunningSentence());
    EXPECT_EQ(session().execute(call("tessal_mac_inspect", {{"application_id", "org.gnome.Calculator"}})).text,
              TessalMacWorkError::notRunningSentence());
    // Tool names are matched with case, so the capital T alone makes this an unknown call although
    // its arguments are valid.
    EXPECT_EQ(session().execute(call("Tessal_mac_inspect", {{"application_id", "org.example.Target"}})).text,
              TessalMacWorkError::argumentSentence());
}

// The text-entry badge names the field and the application as the click badge does: by
// the field's name, else its description, else the application alone.
TEST_F(MacWorkSession, TheTextEntryBadgeNamesTheFieldAndTheApplication) {
    host.answer = [](const MCPActionReview&) { return true; };
    struct Row {
        const char* title;
        const char* description;
        const char* badge;
    };
    const Row rows[] = {
        {"Name", "", "Entered text in \u201CName\u201D in Target"},
        {"", "Message body", "Entered text in \u201CMessage body\u201D in Target"},
        {"", "", "Entered text in Target"},
    };
    for (const auto& row : rows) {
        // Cleared for each row, so that the count below covers this row's badge alone.
        host.feedback.clear();
        host.controller->element = {0,  "org.example.Target", "text", "", row.title, row.description,
                                    "", {"typeText"},         false,  {}};
        const auto result = session().execute(call("tessal_mac_type_text", {{"application_id", "org.example.Target"},
                                                                            {"snapshot_id", inspect()},
                                                                            {"element_id", 2},
                                                                            {"text", "hello"}}));
        ASSERT_FALSE(result.isError) << result.text;
        // This must be an ASSERT, since the next check indexes the list and would read past the
        // end of an empty one.
        ASSERT_EQ(host.feedback.size(), 1u) << row.badge;
        EXPECT_EQ(host.feedback[0].title, row.badge);
    }
}

TEST_F(MacWorkSession, ActsOnlyOnAFreshSnapshotOfTheSameProcess) {
    struct Row {
        const char* name;
        std::function<void()> change;
        bool stale;
    };
    // An added 30.001 seconds is past the limit. A clock set back by one second puts the capture
    // in the future, which is stale too instead of counting as very fresh. The restarted row keeps
    // the application id and changes just the process identifier, so a matching id is not enough
    // to keep a snapshot valid.
    const std::vector<Row> rows{
        {"30 s old",
         [this] { host.controller->clock->current = host.controller->clock->current.addingSeconds(30 - 0.15); }, false},
        {"30.001 s old",
         [this] { host.controller->clock->current = host.controller->clock->current.addingSeconds(30.001); }, true},
        {"restarted", [this] { host.controller->installed[0].processIdentifier = 5151; }, true},
        {"from the future",
         [this] { host.controller->clock->current = host.controller->clock->current.addingSeconds(-1); }, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Session and controller are both replaced, or a moved clock and a changed process
        // identifier would carry over into the next row.
        made.reset();
        host.controller = std::make_shared<FakeMacController>();
        const auto snapshot = inspect();
        row.change();
        const auto result = click(snapshot);
        // Compares against the stale sentence alone: a row that is not stale may end in some other
        // answer and still pass.
        EXPECT_EQ(result.text == TessalMacWorkError::staleSentence(), row.stale) << result.text;
    }
    // Another application's snapshot id is stale for this one.
    made.reset();
    host.controller = std::make_shared<FakeMacController>();
    // Calculator has to be running before it can be inspected, and a process identifier is what
    // makes it so.
    host.controller->installed[1].processIdentifier = 77;
    const auto other = inspect("org.gnome.Calculator");
    EXPECT_EQ(click(other).text, TessalMacWorkError::staleSentence());
}

TEST_F(MacWorkSession, PlanModeInspectsButNeverActs) {
    // Creates the session in plan mode; inspect() and click() then get this same session, whatever
    // default they pass.
    session(false);
    const auto snapshot = inspect();
    EXPECT_EQ(click(snapshot), DevelopmentExternalResult(TessalMacWorkError::planModeSentence(), true));
    // The call lacks its application_id, yet the answer is the plan mode sentence and not the
    // argument sentence, so the mode is tested before the arguments are read.
    EXPECT_EQ(session().execute(call("tessal_mac_open_app", {})).text, TessalMacWorkError::planModeSentence());
    EXPECT_TRUE(host.controller->actions.empty());
}

TEST_F(MacWorkSession, KeepsEightSnapshotsEvictingTheEarliestThenTheFirstStored) {
    for (int index = 0; index < 9; ++index)
        host.controller->installed.push_back(
            {"app" + std::to_string(index), "App", "app" + std::to_string(index), 100 + index});
    // Equal capture times: the one stored first goes.
    for (int index = 8; index >= 0; --index) inspect("app" + std::to_string(index));
    // The snapshots were stored from app8 down to app0, so storing app0 makes nine entries and
    // pushes out app8, the first one stored. An eviction by name or by place in the installed list
    // would have removed app0 instead.
    auto cached = session().cachedApplicationIDs();
    EXPECT_EQ(cached.size(), 8u);
    EXPECT_FALSE(cached.count("app8"));
    // Re-inspecting keeps one entry per application.
    inspect("app0");
    EXPECT_EQ(session().cachedApplicationIDs().size(), 8u);
}

TEST_F(MacWorkSession, AStoppedRunThrowsInsteadOfAnswering) {
    host.live = false;
    EXPECT_THROW(session().execute(call("tessal_mac_apps")), CancellationError);
    // live is restored first, so that the second throw can come from the stop request alone.
    // Either signal ends the call by itself.
    host.live = true;
    host.stop.request_stop();
    EXPECT_THROW(session().execute(call("tessal_mac_apps")), CancellationError);
}

TEST_F(MacWorkSession, AsksForConsentOnceAndAllowTurnsTheBusOn) {
    // Starts with control not allowed and no permissions granted, so even listing the applications
    // has to ask first.
    host.consent->setControlAllowed(false);
    host.controller->granted = {false, false};
    host.answer = [](const MCPActionReview&) { return false; };
    EXPECT_EQ(session().execute(call("tessal_mac_apps")).text, TessalMacWorkError::declinedSentence());
    // Answered from the remembered refusal without asking again, which is why a single review is
    // recorded for two calls.
    EXPECT_EQ(session().execute(call("tessal_mac_apps")).text, TessalMacWorkError::alreadyDeclinedSentence());
    ASSERT_EQ(host.reviews.size(), 1u);
    EXPECT_EQ(host.reviews[0].toolName, "tessal_mac_apps");
    EXPECT_TRUE(host.controller->actions.empty()) << "the bus stays off";

    // The refusal belongs to the session: a new one over the same consent object asks the question
    // again.
    made.reset();
    host.reviews.clear();
    host.answer = [](const MCPActionReview&) { return true; };
    EXPECT_FALSE(session().execute(call("tessal_mac_apps")).isError);
    EXPECT_TRUE(host.consent->controlAllowed());
    // The list must hold this one request and nothing else, since listing applications does not
    // touch any of them.
    EXPECT_EQ(host.controller->actions, std::vector<std::string>{"requestAccessibility"});
    EXPECT_FALSE(session().execute(call("tessal_mac_apps")).isError);
    // Still one review after two calls, because the consent given on the first is kept and the
    // second finds it.
    EXPECT_EQ(host.reviews.size(), 1u);
}

TEST_F(MacWorkSession, TessalsOwnWindowsAreRefusedInOneSentenceBeforeAnyConsent) {
    // With consent off, a check made in the wrong order would show up as a recorded review.
    host.consent->setControlAllowed(false);
    // A well-formed id that no inspection returned. The check for Tessal's own windows has to come
    // before the snapshot lookup, or the acting tools would call it stale.
    const std::string snapshot = Uuid::random().text();
    const std::string own = std::to_string(::getpid());
    // Different spellings of the same target. For process 4242 they include pid:4242, pid:04242
    // and PID:004242, so neither leading zeros nor capitals change the answer, and a name that
    // continues after ai.tessal counts as well.
    for (const std::string& id :
         {"pid:" + own, std::string("ai.tessal"), std::string("AI.Tessal.desktop"), "pid:0" + own, "PID:00" + own}) {
        // Each call carries a full set of arguments, so a missing one cannot be the cause of the
        // error.
        for (const auto& tool : std::vector<DevelopmentToolCall>{
                 call("tessal_mac_inspect", {{"application_id", id}}),
                 call("tessal_mac_open_app", {{"application_id", id}}),
                 call("tessal_mac_click", {{"application_id", id}, {"snapshot_id", snapshot}, {"element_id", 1}}),
                 call("tessal_mac_type_text",
                      {{"application_id", id}, {"snapshot_id", snapshot}, {"element_id", 1}, {"text", "x"}}),
                 call("tessal_mac_press_key", {{"application_id", id}, {"snapshot_id", snapshot}, {"key", "return"}}),
             }) {
            EXPECT_EQ(session().execute(tool),
                      DevelopmentExternalResult(TessalMacWorkError::ownWindowsSentence(), true))
                << tool.name() << " " << id;
        }
    }
    EXPECT_TRUE(host.reviews.empty()) << "no consent is asked for what no answer could allow";
    EXPECT_TRUE(host.controller->actions.empty());
    // Another app that is not running keeps its own sentence.
    host.consent->setControlAllowed(true);
    EXPECT_EQ(session().execute(call("tessal_mac_inspect", {{"application_id", "pid:1"}})).text,
              TessalMacWorkError::notRunningSentence());
    // A number that would wrap to Tessal's own process names none.
    const std::string wrapped =
        "pid:" + std::to_string(static_cast<std::int64_t>(::getpid()) + (std::int64_t{1} << 32));
    // For process 4242 the id reads pid:4294971538, which is 4242 + 2^32 and would be 4242 again
    // if cut to 32 bits. The identifier is widened to 64 bits before the addition, so the sum
    // itself does not overflow.
    EXPECT_EQ(session().execute(call("tessal_mac_inspect", {{"application_id", wrapped}})).text,
              TessalMacWorkError::notRunningSentence());
}

// The policy's three answers and what happens around a review.
TEST_F(MacWorkSession, AuthorizesAutomaticReviewedDeclinedAndRefusedActions) {
    // A calculator's digit is automatic.
    host.controller->installed[1].processIdentifier = 77;
    host.controller->element = {0, "org.gnome.Calculator", "AXButton", "", "2", "", "", {"click"}, false, {}};
    EXPECT_FALSE(click(inspect("org.gnome.Calculator"), 1, "org.gnome.Calculator").isError);
    EXPECT_TRUE(host.reviews.empty());
    EXPECT_EQ(host.controller->actions.back(), "click 1");
    ASSERT_EQ(host.feedback.size(), 1u);
    // The badge names the control and the application.
    EXPECT_EQ(host.feedback[0].title, "Clicked \u201C2\u201D in Calculator");
    EXPECT_EQ(host.feedback[0].targetFrame, (ScreenRect{100, 100, 50, 20}));
    // Another control needs review, which names it.
    host.controller->element = {0, "org.example.Target", "AXButton", "", "Press me", "", "", {"click"}, false, {}};
    // host.answer has not been set in this test, so the fake's default lets this review through.
    EXPECT_FALSE(click(inspect()).isError);
    ASSERT_EQ(host.reviews.size(), 1u);
    EXPECT_EQ(json::parse(host.reviews[0].arguments).at("native_target").at("title"), "Press me");
    // The accessibility role AXButton reaches the reader of the review as the plain word button.
    EXPECT_EQ(json::parse(host.reviews[0].arguments).at("native_target").at("role"), "button");
    // Led by one plain question.
    EXPECT_EQ(host.reviews[0].summary, "Click \u201CPress me\u201D in Target?");
    host.reviews.clear();

    // A key press that sends needs review: declined once, never asked again.
    host.answer = [](const MCPActionReview&) { return false; };
    // Each press inspects anew and so sends a different snapshot id. That the second one is still
    // recognised as declined shows that the refusal does not depend on the snapshot.
    const auto press = [&] {
        return session().execute(
            call("tessal_mac_press_key",
                 {{"application_id", "org.example.Target"}, {"snapshot_id", inspect()}, {"key", "return"}}));
    };
    EXPECT_EQ(press().text, TessalMacWorkError::declinedSentence());
    EXPECT_EQ(press().text, TessalMacWorkError::alreadyDeclinedSentence());
    EXPECT_EQ(host.reviews.size(), 1u);
    const auto document = json::parse(host.reviews[0].arguments);
    EXPECT_EQ(document.at("application"), "Target");
    EXPECT_EQ(document.at("request").at("key"), "return");
    // A key goes to the application and not to a numbered element, so there is no control to
    // describe.
    EXPECT_FALSE(document.contains("native_target"));
    EXPECT_EQ(host.reviews[0].connectionName, "Computer & browser");
    EXPECT_EQ(host.reviews[0].summary, "Press return in Target?");

    // Allowed: the key goes out after a fresh snapshot matched.
    host.answer = [](const MCPActionReview&) { return true; };
    host.controller->actions.clear();
    EXPECT_FALSE(
        session()
            .execute(call("tessal_mac_press_key",
                          {{"application_id", "org.example.Target"}, {"snapshot_id", inspect()}, {"key", "space"}}))
            .isError);
    // Just the last action is compared, because raising the window puts activations in front of
    // it.
    EXPECT_EQ(host.controller->actions.back(), "key space org.example.Target");

    // A volatile screen between inspection and key press: nothing is sent.
    host.controller->actions.clear();
    const auto snapshot = inspect();
    // The hook is set after the inspection, so the extra line appears when the key press raises
    // the window. The text read then no longer matches the snapshot.
    host.controller->onActivate = [this] { host.controller->screenText += "\n[3] label \"Now\""; };
    EXPECT_EQ(session()
                  .execute(call("tessal_mac_press_key",
                                {{"application_id", "org.example.Target"}, {"snapshot_id", snapshot}, {"key", "tab"}}))
                  .text,
              TessalMacWorkError::controlsChangedSentence());
    // Two activations and no key entry show that the comparison comes after the window is raised
    // and before the key goes out.
    EXPECT_EQ(host.controller->actions,
              (std::vector<std::string>{"activate org.example.Target", "activate org.example.Target"}));
    // Left in place, the hook would go on adding lines to the screen text in the steps below.
    host.controller->onActivate = nullptr;

    // Refused with the policy's reason: a password field.
    host.controller->element = {0, "org.example.Target", "text", "", "Password", "", "", {"typeText"}, true, {}};
    const auto refused = session().execute(call(
        "tessal_mac_type_text",
        {{"application_id", "org.example.Target"}, {"snapshot_id", inspect()}, {"element_id", 2}, {"text", "secret"}}));
    EXPECT_TRUE(refused.isError);
    // The policy's wording is not fixed here. Ruling out the argument sentence shows that the
    // refusal is not about malformed input.
    EXPECT_NE(refused.text, TessalMacWorkError::argumentSentence());
}

TEST(MacWorkSessionText, LeadsEachActionReviewWithAPlainQuestion) {
    const DesktopApplication gedit{"org.gnome.gedit", "gedit", "org.gnome.gedit", 42};
    // A process identifier of 0 means not running, which turns the question from bringing the
    // application to the front into opening it.
    auto closed = gedit;
    closed.processIdentifier = 0;
    // The four elements cover the choice of name: the title wins where both texts are set, then
    // the description, and with neither the role is spoken, so AXTextArea becomes "text area".
    const NativeElementInfo named{0, "org.gnome.gedit", "AXButton", "", "New", "Create a new document", "", {}, false,
                                  {}};
    const NativeElementInfo described{0, "org.gnome.gedit", "AXButton", "", "", "Close", "", {}, false, {}};
    const NativeElementInfo bare{0, "org.gnome.gedit", "AXTextArea", "", "", "", "", {}, false, {}};
    // U+202E reverses the display direction of the text after it. The expected question shows it
    // as a visible escape, while the angle brackets stay as they are because the sentence is plain
    // text.
    const NativeElementInfo hostile{0, "org.gnome.gedit", "AXButton", "", "<b>Pay</b>\u202Eexe.txt", "", "", {}, false,
                                    {}};
    struct Row {
        std::string tool;
        DevelopmentJSONObject arguments;
        DesktopApplication application;
        std::optional<NativeElementInfo> element;
        std::string sentence;
    };
    // The row with 80 letters shows the cut: the first 60 remain, followed by an ellipsis inside
    // the quotation marks. The element id is not part of any sentence.
    const std::vector<Row> rows{
        {"tessal_mac_click", {{"element_id", 6}}, gedit, named, "Click \u201CNew\u201D in gedit?"},
        {"tessal_mac_click", {{"element_id", 6}}, gedit, described, "Click \u201CClose\u201D in gedit?"},
        {"tessal_mac_click",
         {{"element_id", 6}},
         gedit,
         hostile,
         "Click \u201C<b>Pay</b>\\u{202E}exe.txt\u201D in gedit?"},
        {"tessal_mac_type_text",
         {{"text", "hello"}},
         gedit,
         bare,
         "Type \u201Chello\u201D into \u201Ctext area\u201D in gedit?"},
        {"tessal_mac_type_text",
         {{"text", std::string(80, 'a')}},
         gedit,
         named,
         "Type \u201C" + std::string(60, 'a') + "\u2026\u201D into \u201CNew\u201D in gedit?"},
        {"tessal_mac_press_key", {{"key", "tab"}}, gedit, std::nullopt, "Press tab in gedit?"},
        {"tessal_mac_open_app", {}, gedit, std::nullopt, "Bring gedit to the front?"},
        {"tessal_mac_open_app", {}, closed, std::nullopt, "Open gedit?"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(TessalMacWorkSessionText::reviewSentence(call(row.tool, row.arguments), row.application, row.element),
                  row.sentence)
            << row.tool;
}

TEST_F(MacWorkSession, ReChecksTheRunAndTheTargetAfterTheReview) {
    // The run stops while the user decides: a cancellation, nothing sent.
    host.answer = [this](const MCPActionReview&) {
        // The callback runs while the review is open, so the run ends between the question and the
        // sending, although the answer itself is yes.
        host.live = false;
        return true;
    };
    const auto snapshot = inspect();
    EXPECT_THROW(session().execute(
                     call("tessal_mac_press_key",
                          {{"application_id", "org.example.Target"}, {"snapshot_id", snapshot}, {"key", "return"}})),
                 CancellationError);
    EXPECT_EQ(host.controller->actions, std::vector<std::string>{"activate org.example.Target"})
        << "the window was raised for reading, nothing was sent";

    // The element's title changes during the review: the argument sentence.
    host.live = true;
    // This is the title at the time of inspection and review. The callback then renames the
    // control, so what the user allowed is no longer what would be clicked.
    host.controller->element.title = "Delete everything";
    host.answer = [this](const MCPActionReview&) {
        host.controller->element.title = "Pay";
        return true;
    };
    const auto result = click(inspect());
    EXPECT_EQ(result.text, TessalMacWorkError::argumentSentence());
    // rfind with position 0 tests for a prefix; activations may be in the list, clicks may not.
    EXPECT_TRUE(std::none_of(host.controller->actions.begin(), host.controller->actions.end(),
                             [](const std::string& action) { return action.rfind("click", 0) == 0; }));

    // After an action the snapshot is gone.
    host.controller->element.title = "Press me";
    // The callback is replaced along with the title, or it would rename the control during this
    // review too.
    host.answer = [](const MCPActionReview&) { return true; };
    const auto fresh = inspect();
    EXPECT_FALSE(click(fresh).isError);
    EXPECT_EQ(click(fresh).text, TessalMacWorkError::staleSentence());
}

TEST_F(MacWorkSession, DeclinedKeyAndReviewDocumentAreStable) {
    const auto pressed = call("tessal_mac_click", {{"application_id", "a"}, {"snapshot_id", "s"}, {"element_id", 3}});
    NativeElementInfo element{3, "a", "button", "sub", "<b>Pay</b>\u202E", "desc", "", {}, false, {}};
    // The key is the Base64 form of a JSON array with the tool, the application id, the element's
    // texts joined by line breaks, and a last entry that is empty for a click. Snapshot id and
    // element number are absent, so a refusal still matches after a new inspection. The expected
    // text is split because a raw literal would not turn the escape into the character U+202E.
    EXPECT_EQ(TessalMacWorkSessionText::declinedKey(pressed, "a", element),
              json::base64Encode(R"(["tessal_mac_click","a","button\nsub\n<b>Pay<\/b>)"
                                 "\u202E"
                                 R"(\ndesc",""])"));
    DesktopApplication application{"a", "App", "a", 3};
    const auto document = TessalMacWorkSessionText::reviewDocument(pressed, application, "why", element);
    // The document spells U+202E out as a visible escape, where the key keeps the raw character.
    EXPECT_NE(document.find("\"title\": \"<b>Pay</b>\\u{202E}\""), std::string::npos) << document;
    // Checked by position in the raw text, since a parsed object no longer shows how the document
    // was laid out.
    EXPECT_LT(document.find("\"application\""), document.find("\"native_target\""));
    // A line break followed by two spaces shows that the document is indented for reading and not
    // written compactly.
    EXPECT_NE(document.find("\n  "), std::string::npos);
}

}  // namespace
}  // namespace tessal::test
