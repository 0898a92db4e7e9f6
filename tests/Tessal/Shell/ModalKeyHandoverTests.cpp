/*
 * Feeds hand-made xcb key events into a TessalModalKeyHandover's native event filter and checks
 * which it holds back and which it passes on. The fixture's send function records each handover in
 * `sent`, so the tests can read what would go out. The order matters: a modal is shown while
 * `main` keeps the focus, keys are filtered, and only then is the modal activated, which releases
 * them. A table checks the static blocks() rule by itself, with windows that are never shown.
 */
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWindow>

#include "Tessal/Shell/TessalModalKeyHandover.h"
#include "Tessal/Support/ShellTestSupport.h"

namespace tessal::test {
namespace {

// A key event as the server sends it to `window`; `type` XCB_KEY_PRESS or _RELEASE.
xcb_key_press_event_t keyTo(const QWindow& window, std::uint8_t type, std::uint8_t keycode) {
    xcb_key_press_event_t event{};
    event.response_type = type;
    event.detail = keycode;
    // winId() creates the native window if there is none yet; X window ids have 32 bits, so the
    // cast loses nothing.
    event.event = static_cast<std::uint32_t>(window.winId());
    return event;
}

struct Sent {
    std::uint32_t window;
    std::vector<std::uint8_t> keycodes;
};

class ModalKeyHandoverTest : public ::testing::Test {
protected:
    // Before the fixture's windows are made.
    static void SetUpTestSuite() { ensureGuiApplication(); }

    void SetUp() override {
        main.resize(400, 300);
        main.show();
        activate(main);
    }

    // Focus comes back from the window system as an event, so this waits until Qt reports it.
    static void activate(QWindow& window) {
        window.requestActivate();
        ASSERT_TRUE(processEventsUntil([&] { return QGuiApplication::focusWindow() == &window; }));
    }

    // Shows `modal` over `main` while `main` keeps the keyboard, as when the window manager
    // has not mapped it yet.
    void showPending(QWindow& modal) {
        // Set before show(), because Qt registers a modal window as it becomes visible.
        modal.setTransientParent(&main);
        modal.setModality(Qt::WindowModal);
        modal.resize(200, 100);
        modal.show();
        activate(main);
    }

    bool filter(xcb_key_press_event_t event) {
        // True means the filter took the event and Qt does not see it.
        return handover.nativeEventFilter("xcb_generic_event_t", &event, nullptr);
    }

    // Declared before `handover`, whose callback writes to it, and so destroyed after it.
    std::vector<Sent> sent;
    TessalModalKeyHandover handover{nullptr, [this](std::uint32_t window, const auto& keys) {
                                        Sent one{window, {}};
                                        // Byte 1 of an X key event is its detail field, the
                                        // keycode.
                                        for (const auto& key : keys) one.keycodes.push_back(key.bytes[1]);
                                        sent.push_back(one);
                                    }};
    QWindow main;
};

TEST_F(ModalKeyHandoverTest, KeysForAWindowTheModalBlocksReachTheModalOnceItHasTheKeyboard) {
    QWindow centre;
    showPending(centre);
    QWindow other;
    other.show();
    activate(main);
    // The Return that handed over, let go now: not sent on.
    EXPECT_TRUE(filter(keyTo(main, XCB_KEY_RELEASE, 36)));
    EXPECT_TRUE(filter(keyTo(main, XCB_KEY_PRESS, 9)));
    EXPECT_TRUE(filter(keyTo(main, XCB_KEY_RELEASE, 9)));
    // A window the modal does not block takes its keys itself; other events pass.
    EXPECT_FALSE(filter(keyTo(other, XCB_KEY_PRESS, 24)));
    auto exposure = keyTo(main, XCB_EXPOSE, 0);
    EXPECT_FALSE(filter(exposure));
    // The top bit marks an event made by SendEvent; the type is in the other seven, so this still
    // counts as a press.
    EXPECT_TRUE(filter(keyTo(main, XCB_KEY_PRESS | 0x80, 36)));
    EXPECT_TRUE(sent.empty()) << "nothing goes out before the modal has the keyboard";

    activate(centre);
    // One call carries all the held keys, in the order they came.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].window, static_cast<std::uint32_t>(centre.winId()));
    EXPECT_EQ(sent[0].keycodes, (std::vector<std::uint8_t>{9, 9, 36}));
    // Once it has the keyboard, nothing more is held, and it is sent no second time.
    EXPECT_FALSE(filter(keyTo(main, XCB_KEY_PRESS, 9)));
    activate(main);
    activate(centre);
    EXPECT_EQ(sent.size(), 1u);
}

TEST_F(ModalKeyHandoverTest, KeysHeldForAModalThatHidesFirstAreDropped) {
    {
        QWindow centre;
        showPending(centre);
        EXPECT_TRUE(filter(keyTo(main, XCB_KEY_PRESS, 9)));
        centre.hide();
        activate(main);
    }
    // Without a modal window nothing is held.
    EXPECT_FALSE(filter(keyTo(main, XCB_KEY_PRESS, 9)));
    // A second modal getting the keyboard would bring out any key still held from the first.
    QWindow next;
    showPending(next);
    activate(next);
    EXPECT_TRUE(sent.empty());
}

TEST_F(ModalKeyHandoverTest, AtMostSoManyKeysAreHeld) {
    QWindow centre;
    showPending(centre);
    // The five presses beyond the limit are still filtered out, but not kept: they reach neither
    // window.
    for (std::size_t count = 0; count < TessalModalKeyHandover::maximumHeldKeys + 5; ++count)
        EXPECT_TRUE(filter(keyTo(main, XCB_KEY_PRESS, 38)));
    activate(centre);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].keycodes.size(), TessalModalKeyHandover::maximumHeldKeys);
}

// The transient chain runs from `ownChild` to `modal`, `parent` and `owner`. Window modality
// blocks upwards along it, application modality also reaches `unrelated`, and neither blocks
// `ownChild`.
TEST(ModalKeyHandover, BlocksTheWindowsQtKeepsFromTakingKeys) {
    ensureGuiApplication();
    QWindow owner;
    QWindow parent;
    parent.setTransientParent(&owner);
    QWindow modal;
    modal.setTransientParent(&parent);
    QWindow ownChild;
    ownChild.setTransientParent(&modal);
    QWindow unrelated;
    struct Row {
        const char* what;
        Qt::WindowModality modality;
        const QWindow* window;
        bool blocked;
    };
    const Row rows[] = {
        {"window modal: its parent", Qt::WindowModal, &parent, true},
        {"window modal: its parent's owner", Qt::WindowModal, &owner, true},
        {"window modal: a window of its own", Qt::WindowModal, &ownChild, false},
        {"window modal: another window", Qt::WindowModal, &unrelated, false},
        {"window modal: itself", Qt::WindowModal, &modal, false},
        {"application modal: another window", Qt::ApplicationModal, &unrelated, true},
        {"application modal: a window of its own", Qt::ApplicationModal, &ownChild, false},
        {"not modal: its parent", Qt::NonModal, &parent, false},
    };
    for (const auto& row : rows) {
        modal.setModality(row.modality);
        EXPECT_EQ(TessalModalKeyHandover::blocks(modal, *row.window), row.blocked) << row.what;
    }
}

}  // namespace
}  // namespace tessal::test
