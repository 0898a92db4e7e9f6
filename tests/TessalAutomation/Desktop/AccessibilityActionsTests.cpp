/*
 * Drives clicks, text entry and key presses against an accessibility tree held in memory, and
 * checks which are refused, with which error, and what a refusal leaves behind. A test builds the
 * fixture, inspects it to store a snapshot whose numbers name the elements, changes the tree, the
 * clock or the desktop, and then acts through the snapshot's id. Key presses take the running
 * application instead of an id. The fixture hands its own store, session and clock to the actions,
 * so a change made after the inspection shows up in the next action.
 */
#include <gtest/gtest.h>

#include <functional>

#include "TessalAutomation/Desktop/AccessibilityActions.h"
#include "TessalAutomation/Desktop/MacControlError.h"
#include "TessalAutomation/Desktop/support/MemoryAccessibilityTree.h"

namespace tessal {
namespace {

using test::MemoryNode;
using ErrorKind = MacControlError::Kind;

// Desktop whose answers are plain fields, so a test changes what the actions see by assigning to
// them.
class MemoryDesktopSession : public DesktopSession {
public:
    bool accessibilityEnabled() override { return enabled; }
    std::optional<int> frontmostProcess() override {
        // The hook runs before the answer is read, so a hook that changes frontmost alters the
        // very call that triggered it. An empty hook is skipped, since calling an empty
        // std::function throws.
        if (onFrontmost) {
            onFrontmost();
        }
        return frontmost;
    }
    AccessibilityNode::Node applicationElement(int pid) override {
        auto found = applications.find(pid);
        // A process without an entry gives a null element, not an error.
        return found == applications.end() ? nullptr : found->second;
    }
    bool keyboardAvailable() override { return keyboard; }
    bool sendKey(const KeyStroke& key) override {
        // Each stroke is recorded and reported as sent, so an empty list proves that an action
        // stopped before it reached the keyboard.
        sent.push_back(key);
        return true;
    }

    bool enabled = true;
    // The fixture uses the same number for its running application and as its key in applications,
    // so it starts out in front.
    std::optional<int> frontmost = 42;
    std::map<int, MemoryNode::Pointer> applications;
    bool keyboard = true;
    std::vector<KeyStroke> sent;
    std::function<void()> onFrontmost;
};

// One inspected application with a window holding a button, a field and a password field.
struct ActionFixture {
    MemoryNode::Pointer application = MemoryNode::make("AXApplication", "Counter");
    MemoryNode::Pointer window = application->add(MemoryNode::make("AXWindow", "Main"));
    // The order of these additions decides the numbers: the button becomes 1 and the field 2. The
    // password field is secure and gets none.
    MemoryNode::Pointer button = window->add(MemoryNode::button("Add"));
    MemoryNode::Pointer field = window->add(MemoryNode::field("Search", "old"));
    MemoryNode::Pointer secret = window->add(MemoryNode::field("Password", ""));
    std::shared_ptr<test::MemoryRunningApplication> running = std::make_shared<test::MemoryRunningApplication>(42);
    ManualClock clock{Date::fromReferenceSeconds(100)};
    SnapshotStore store;
    MemoryDesktopSession session;
    // Members are initialised in declaration order, so store, session and clock have to stand
    // above the actions built from them.
    AccessibilityActions actions{store, session, clock};

    explicit ActionFixture(std::string applicationID = "org.example.Counter")
        : applicationID(std::move(applicationID)) {
        // With a press action besides its settable value, the field offers both click and
        // typeText.
        field->actions = {"AXPress"};
        secret->strings["AXSubrole"] = "AXSecureTextField";
        // A target has to belong to this window to be clicked. The focused element set below is
        // what matters to pressKey, which has no numbered target.
        application->elements["AXFocusedWindow"] = window;
        application->elements["AXFocusedUIElement"] = field;
        session.applications[42] = application;
    }

    // Each call walks the tree as it stands now and stores a new snapshot stamped with the clock's
    // time, 100 at the start.
    Uuid inspect() { return inspectApplication(*application, "Counter", applicationID, running, clock, store).id; }

    std::string applicationID;
};

// The detail is compared in each call, so leaving it out demands an empty detail. An exception of
// another type is not caught here and fails the test by itself.
void expectError(ErrorKind kind, const std::function<void()>& action, const std::string& detail = {}) {
    try {
        action();
        ADD_FAILURE() << "no error";
    } catch (const MacControlError& error) {
        EXPECT_EQ(error.kind(), kind) << error.message();
        EXPECT_EQ(error.detail(), detail);
    }
}

TEST(AccessibilityActionsTest, ClickUsesTheSnapshotUpOnlyWhenItSucceeds) {
    ActionFixture fixture;
    auto id = fixture.inspect();
    // The press now fails with code 5, which has to turn up in the detail text. The failure keeps
    // the snapshot, so the same id works once the code is back to 0.
    fixture.button->actionError = 5;
    expectError(
        ErrorKind::actionFailed, [&] { fixture.actions.click(1, id); }, "Accessibility error 5.");
    fixture.button->actionError = 0;
    fixture.actions.click(1, id);
    // There is one entry for two clicks: the failed press does not count as performed.
    EXPECT_EQ(fixture.button->performed, std::vector<std::string>{"AXPress"});
    expectError(ErrorKind::snapshotExpired, [&] { fixture.actions.click(1, id); });
}

TEST(AccessibilityActionsTest, ValidationRefusesWhatChanged) {
    // One change made between inspection and click, and the error it must lead to. The target is
    // 1, the button, unless a row gives another number.
    struct ChangeCase {
        std::string name;
        std::function<void(ActionFixture&)> change;
        ErrorKind expected;
        std::int64_t element = 1;
    };
    // The capture is at 100. Advancing by 31 seconds gives an age of 31, and setting the clock to
    // 99 gives an age of -1, which counts as expired too. Number 9 was not handed out, as the
    // fixture has two numbered elements.
    const std::vector<ChangeCase> cases{
        {"accessibility off", [](ActionFixture& f) { f.session.enabled = false; }, ErrorKind::accessibilityRequired},
        {"31 seconds later", [](ActionFixture& f) { f.clock.advance(std::chrono::seconds(31)); },
         ErrorKind::snapshotExpired},
        {"clock went back", [](ActionFixture& f) { f.clock.set(Date::fromReferenceSeconds(99)); },
         ErrorKind::snapshotExpired},
        {"application ended", [](ActionFixture& f) { f.running->terminated = true; }, ErrorKind::snapshotExpired},
        {"another application in front", [](ActionFixture& f) { f.session.frontmost = 7; },
         ErrorKind::targetNotFrontmost},
        {"nothing in front", [](ActionFixture& f) { f.session.frontmost.reset(); }, ErrorKind::targetNotFrontmost},
        {"unknown number", [](ActionFixture&) {}, ErrorKind::elementUnavailable, 9},
        {"title changed", [](ActionFixture& f) { f.button->strings["AXTitle"] = "Add 2"; },
         ErrorKind::elementUnavailable},
        {"value changed", [](ActionFixture& f) { f.field->text = "new"; }, ErrorKind::elementUnavailable, 2},
        {"disabled", [](ActionFixture& f) { f.button->flags["AXEnabled"] = false; }, ErrorKind::elementUnavailable},
        {"other process", [](ActionFixture& f) { f.button->pid = 43; }, ErrorKind::elementUnavailable},
        {"another window focused",
         [](ActionFixture& f) {
             // Being static, the window outlives this lambda and is still there when the click
             // reads the focused window.
             static auto other = MemoryNode::make("AXWindow", "Other");
             f.application->elements["AXFocusedWindow"] = other;
         },
         ErrorKind::elementUnavailable},
        {"no longer pressable", [](ActionFixture& f) { f.button->actions.clear(); }, ErrorKind::unsupportedAction},
        {"became secure", [](ActionFixture& f) { f.button->flags["AXProtectedContent"] = true; },
         ErrorKind::secureField},
        {"switched away just before pressing",
         [](ActionFixture& f) {
             // The hook runs after this lambda has returned, so the counter is shared and captured
             // by value; a reference to a local would dangle.
             auto calls = std::make_shared<int>(0);
             f.session.onFrontmost = [&f, calls] {
                 // The first query still answers 42 and passes. The second one sets 7 before the
                 // session answers, so a click that asked only once would press in the wrong
                 // application.
                 if (++*calls == 2) {
                     f.session.frontmost = 7;
                 }
             };
         },
         ErrorKind::targetNotFrontmost},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        // A new fixture for each row keeps one change from leaking into the next case.
        ActionFixture fixture;
        auto id = fixture.inspect();
        item.change(fixture);
        expectError(item.expected, [&] { fixture.actions.click(item.element, id); });
        EXPECT_TRUE(fixture.button->performed.empty());
    }
}

// Whether the last time-out given to the node's reads was the longer one of a second read.
bool givenLonger(const MemoryNode& node) {
    // The emptiness test comes first because back() on an empty vector is undefined.
    return !node.messagingTimeouts.empty() && node.messagingTimeouts.back() == std::chrono::milliseconds(1000);
}

// A read that times out under load answers empty: the target is read once more, given
// longer, and a title that reads as shown then is the same control.
TEST(AccessibilityActionsTest, AReadCutShortIsReadAgainBeforeTheTargetCountsAsChanged) {
    ActionFixture fixture;
    auto id = fixture.inspect();
    // The snapshot holds the title "Add", so an empty title looks like a changed control on the
    // first read.
    fixture.button->strings["AXTitle"] = "";
    // The title comes back once the longer time-out is in force, so the click can succeed only
    // through a second read.
    fixture.button->onRead = [&] {
        if (givenLonger(*fixture.button)) fixture.button->strings["AXTitle"] = "Add";
    };
    fixture.actions.click(1, id);
    EXPECT_EQ(fixture.button->performed, std::vector<std::string>{"AXPress"});

    // The counterpart: here the title stays empty under the longer time-out as well, and the
    // target counts as changed.
    ActionFixture changed;
    auto again = changed.inspect();
    changed.button->strings["AXTitle"] = "";
    bool readAgain = false;
    // The flag latches, so a shorter time-out set after the second read cannot clear it again.
    changed.button->onRead = [&] { readAgain = readAgain || givenLonger(*changed.button); };
    expectError(ErrorKind::elementUnavailable, [&] { changed.actions.click(1, again); });
    EXPECT_TRUE(readAgain);
    EXPECT_TRUE(changed.button->performed.empty());
}

// The application's focused window is read again the same way: a window that answers only
// when given longer is still the target's own.
TEST(AccessibilityActionsTest, AFocusedWindowReadCutShortIsReadAgain) {
    ActionFixture fixture;
    auto id = fixture.inspect();
    fixture.application->elements.erase("AXFocusedWindow");
    // The hook sits on the application but looks at the button's time-out. The retry therefore has
    // to give the button the longer one before it asks the application for its focused window.
    fixture.application->onRead = [&] {
        if (givenLonger(*fixture.button)) fixture.application->elements["AXFocusedWindow"] = fixture.window;
    };
    fixture.actions.click(1, id);
    EXPECT_EQ(fixture.button->performed, std::vector<std::string>{"AXPress"});

    ActionFixture unfocused;
    auto again = unfocused.inspect();
    unfocused.application->elements.erase("AXFocusedWindow");
    expectError(ErrorKind::elementUnavailable, [&] { unfocused.actions.click(1, again); });
    // Shows that the refusal came after the second read and not straight from the first.
    EXPECT_TRUE(givenLonger(*unfocused.button));
    EXPECT_TRUE(unfocused.button->performed.empty());
}

TEST(AccessibilityActionsTest, ExpiredSnapshotsAreRemovedAndOthersStay) {
    ActionFixture fixture;
    auto id = fixture.inspect();
    fixture.clock.advance(std::chrono::seconds(31));
    expectError(ErrorKind::snapshotExpired, [&] { fixture.actions.click(1, id); });
    // The refused click itself took the expired snapshot out of the store. Asking for element info
    // with that id then reports the same error as an aged one.
    EXPECT_EQ(fixture.store.find(id), nullptr);
    expectError(ErrorKind::snapshotExpired, [&] { fixture.actions.elementInfo(1, id); });

    // Captured at 131 on the moved clock, so this snapshot has an age of 0 and the refusal below
    // comes from the front process alone.
    auto fresh = fixture.inspect();
    fixture.session.frontmost = 7;
    expectError(ErrorKind::targetNotFrontmost, [&] { fixture.actions.click(1, fresh); });
    EXPECT_NE(fixture.store.find(fresh), nullptr) << "a failed action keeps its snapshot";
    EXPECT_EQ(fixture.actions.elementInfo(1, fresh).title, "Add") << "describing needs no focus";
}

TEST(AccessibilityActionsTest, AnApplicationBehindAnotherIsDescribedButNotActedOn) {
    // The desktop names no focused window in an application that is not in front.
    ActionFixture fixture;
    auto id = fixture.inspect();
    fixture.application->elements.erase("AXFocusedWindow");
    fixture.session.frontmost = 7;
    // A missing focused window is tolerated here only because process 7 is in front. The click is
    // refused for the front process first, not for the window.
    EXPECT_EQ(fixture.actions.elementInfo(1, id).title, "Add");
    expectError(ErrorKind::targetNotFrontmost, [&] { fixture.actions.click(1, id); });
    // In front without a focused window, or with another one focused, it is not described.
    fixture.session.frontmost = 42;
    expectError(ErrorKind::elementUnavailable, [&] { fixture.actions.elementInfo(1, id); });
    static auto other = MemoryNode::make("AXWindow", "Other");
    // Being behind does not excuse a mismatch: when the application does name a focused window, it
    // has to be the target's own.
    fixture.application->elements["AXFocusedWindow"] = other;
    fixture.session.frontmost = 7;
    expectError(ErrorKind::elementUnavailable, [&] { fixture.actions.elementInfo(1, id); });
    EXPECT_TRUE(fixture.button->performed.empty());
}

// The menu bar is numbered before the windows and File has no press action, so number 1 is Quit
// here, not the Add button.
TEST(AccessibilityActionsTest, ClosedMenuItemsAreUnavailable) {
    ActionFixture fixture;
    auto menuBar = MemoryNode::make("AXMenuBar");
    fixture.application->menuBar = menuBar;
    auto file = menuBar->add(MemoryNode::make("AXMenuBarItem", "File"));
    auto menu = file->add(MemoryNode::make("AXMenu"));
    auto quit = menu->add(MemoryNode::button("Quit"));
    // The button helper supplies the press action that earns a number; only the role is changed to
    // that of a menu item.
    quit->strings["AXRole"] = "AXMenuItem";
    file->flags["AXExpanded"] = true;
    auto id = fixture.inspect();
    // Must not throw: while File is expanded, the item can be described. This shows that the
    // refusal below comes from closing the menu.
    fixture.actions.elementInfo(1, id);
    file->flags["AXExpanded"] = false;
    expectError(ErrorKind::elementUnavailable, [&] { fixture.actions.click(1, id); });
}

TEST(AccessibilityActionsTest, TypeTextReplacesTheValue) {
    ActionFixture fixture;
    auto id = fixture.inspect();
    // The limit lies between 12000, accepted below, and 12001. These refusals leave the snapshot
    // in place, so one id serves all four calls.
    expectError(ErrorKind::textTooLong, [&] { fixture.actions.typeText(std::string(12001, 'a'), 2, id); });
    // The explicit length of 3 keeps the NUL inside the string; without it the text would end
    // after "a" and be accepted for its length. An embedded NUL is reported with the same kind as
    // excess length.
    expectError(ErrorKind::textTooLong, [&] { fixture.actions.typeText(std::string("a\0b", 3), 2, id); });
    expectError(ErrorKind::unsupportedAction, [&] { fixture.actions.typeText("x", 1, id); });
    fixture.actions.typeText(std::string(12000, 'a'), 2, id);
    EXPECT_EQ(fixture.field->text, std::string(12000, 'a'));
    EXPECT_EQ(fixture.store.find(id), nullptr);
}

// The refusal hangs on the application's id: the tree is the one in which typing works under the
// default id.
TEST(AccessibilityActionsTest, TerminalsAndPasswordManagersTakeNoText) {
    for (const char* application : {"org.gnome.Terminal", "org.keepassxc.KeePassXC"}) {
        SCOPED_TRACE(application);
        ActionFixture fixture(application);
        auto id = fixture.inspect();
        expectError(ErrorKind::unsupportedAction, [&] { fixture.actions.typeText("ls", 2, id); });
        expectError(ErrorKind::unsupportedAction,
                    [&] { fixture.actions.pressKey("tab", *fixture.running, application); });
        // Pressing stays allowed in these applications, and the refused typing has not used the
        // snapshot up.
        fixture.actions.click(1, id);
    }
}

TEST(AccessibilityActionsTest, ElementInfoDescribesTheReference) {
    ActionFixture fixture;
    auto id = fixture.inspect();
    auto info = fixture.actions.elementInfo(2, id);
    EXPECT_EQ(info.elementID, 2);
    EXPECT_EQ(info.applicationID, "org.example.Counter");
    EXPECT_EQ(info.role, "AXTextField");
    EXPECT_EQ(info.title, "Search");
    EXPECT_EQ(info.value, "old");
    // These are the names of the operations, not the wording "click, set text" that the snapshot
    // text prints.
    EXPECT_EQ(info.actions, (std::vector<std::string>{"click", "typeText"}));
    EXPECT_FALSE(info.isSecure);
}

TEST(AccessibilityActionsTest, ElementFrameNeedsAPositiveSize) {
    ActionFixture fixture;
    fixture.button->bounds = ScreenRect{10, 20, 0, 30};
    // Without this flag the zero width would keep the button out of the snapshot, and number 1
    // would go to the field.
    fixture.button->flags["AXHidden"] = false;  // shown, though its extent is empty
    auto id = fixture.inspect();
    EXPECT_EQ(fixture.actions.elementFrame(1, id), std::nullopt);
    // The frame is read from the element at the time of the call, so the new bounds appear under
    // the old id, and moving or resizing does not make the target count as changed.
    fixture.button->bounds = ScreenRect{10, 20, 40, 30};
    EXPECT_EQ(fixture.actions.elementFrame(1, id), (ScreenRect{10, 20, 40, 30}));
}

TEST(AccessibilityActionsTest, KeyNames) {
    struct KeyCase {
        std::string name;
        std::optional<KeyStroke> stroke;
    };
    // Names are trimmed and matched without regard to case, so " Return\n" and "ENTER" give the
    // same stroke. Combinations are not parsed: "cmd+r" is unknown although "reload" yields
    // Control with r.
    const std::vector<KeyCase> cases{
        {" Return\n", KeyStroke{"Return", {}}},
        {"ENTER", KeyStroke{"Return", {}}},
        {"Esc", KeyStroke{"Escape", {}}},
        {"arrowUp", KeyStroke{"Up", {}}},
        {"space", KeyStroke{"space", {}}},
        {"back", KeyStroke{"Left", {"Alt"}}},
        {"forward", KeyStroke{"Right", {"Alt"}}},
        {"reload", KeyStroke{"r", {"Control"}}},
        {"f5", std::nullopt},
        {"cmd+r", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        auto entry = AccessibilityActions::key(item.name);
        // A mismatch ends the test here, so the optional stroke below is dereferenced only when
        // both sides hold one.
        ASSERT_EQ(entry.has_value(), item.stroke.has_value());
        if (entry) {
            EXPECT_EQ(entry->stroke, *item.stroke);
        }
    }
}

TEST(AccessibilityActionsTest, PressKeySendsToTheFrontApplicationOnly) {
    ActionFixture fixture;
    auto own = fixture.inspect();
    auto otherRunning = std::make_shared<test::MemoryRunningApplication>(50);
    // The same tree is inspected again under another process and id, which gives the store a
    // second snapshot that the key press must not touch.
    auto other = inspectApplication(*fixture.application, "Other", "org.example.Other", otherRunning, fixture.clock,
                                    fixture.store)
                     .id;

    // The name is a known key, but it is accepted only for a browser's id; "f5" is no known key at
    // all, hence the different kind.
    expectError(ErrorKind::browserRequired,
                [&] { fixture.actions.pressKey("reload", *fixture.running, "org.example.Counter"); });
    expectError(ErrorKind::unsupportedAction,
                [&] { fixture.actions.pressKey("f5", *fixture.running, "org.example.Counter"); });
    fixture.actions.pressKey(" TAB ", *fixture.running, "org.example.Counter");
    // A single stroke in the list shows that the two refused presses sent nothing.
    EXPECT_EQ(fixture.session.sent, (std::vector<KeyStroke>{KeyStroke{"Tab", {}}}));
    EXPECT_EQ(fixture.store.find(own), nullptr);
    EXPECT_NE(fixture.store.find(other), nullptr);

    // The process is the same as before; only the id passed in makes it a browser.
    fixture.actions.pressKey("reload", *fixture.running, "firefox-esr");
    EXPECT_EQ(fixture.session.sent.back(), (KeyStroke{"r", {"Control"}}));
}

// No inspection takes place in these cases, since pressKey works without a snapshot. An ended
// application is therefore applicationUnavailable here, not snapshotExpired as for a click.
TEST(AccessibilityActionsTest, PressKeyRefusals) {
    struct PressCase {
        std::string name;
        std::function<void(ActionFixture&)> change;
        ErrorKind expected;
        std::string detail;
    };
    const std::vector<PressCase> cases{
        {"password field focused", [](ActionFixture& f) { f.application->elements["AXFocusedUIElement"] = f.secret; },
         ErrorKind::secureField, ""},
        {"nothing focused", [](ActionFixture& f) { f.application->elements.erase("AXFocusedUIElement"); },
         ErrorKind::elementUnavailable, ""},
        {"another application in front", [](ActionFixture& f) { f.session.frontmost = 9; },
         ErrorKind::targetNotFrontmost, ""},
        {"application ended", [](ActionFixture& f) { f.running->terminated = true; }, ErrorKind::applicationUnavailable,
         ""},
        {"no keyboard (Wayland)", [](ActionFixture& f) { f.session.keyboard = false; }, ErrorKind::actionFailed,
         "Keyboard events are unavailable."},
        {"password field focused just before the key",
         [](ActionFixture& f) {
             auto calls = std::make_shared<int>(0);
             // The first query still finds the ordinary field focused. The second moves the focus
             // to the password field, so pressKey has to look at the focus again after it and
             // before sending, or the key would land there.
             f.session.onFrontmost = [&f, calls] {
                 if (++*calls == 2) {
                     f.application->elements["AXFocusedUIElement"] = f.secret;
                 }
             };
         },
         ErrorKind::secureField, ""},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        ActionFixture fixture;
        item.change(fixture);
        expectError(
            item.expected, [&] { fixture.actions.pressKey("tab", *fixture.running, "org.example.Counter"); },
            item.detail);
        EXPECT_TRUE(fixture.session.sent.empty());
    }
}

}  // namespace
}  // namespace tessal
