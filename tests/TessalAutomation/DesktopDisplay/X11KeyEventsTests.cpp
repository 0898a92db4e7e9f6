#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include "TessalAutomation/DesktopDisplay/X11KeyEvents.h"

namespace tessal {
namespace {

TEST(X11KeyEventsTest, ReadsKeyPressesAndReleasesOnly) {
    struct Row {
        const char* what;
        std::uint8_t responseType;
        bool key;
        bool press;
    };
    const Row rows[] = {
        {"press", XCB_KEY_PRESS, true, true},
        {"release", XCB_KEY_RELEASE, true, false},
        {"a press another program sent", XCB_KEY_PRESS | 0x80, true, true},
        {"a button press", XCB_BUTTON_PRESS, false, false},
        {"an exposure", XCB_EXPOSE, false, false},
        {"focus in", XCB_FOCUS_IN, false, false},
    };
    for (const auto& row : rows) {
        xcb_key_press_event_t event{};
        event.response_type = row.responseType;
        event.detail = 9;
        event.event = 0x1200007;
        event.state = XCB_MOD_MASK_SHIFT;
        const auto key = X11KeyEvents::read(&event);
        ASSERT_EQ(key.has_value(), row.key) << row.what;
        if (!key) continue;
        EXPECT_EQ(key->isPress(), row.press) << row.what;
        EXPECT_EQ(key->window(), 0x1200007u) << row.what;
        EXPECT_EQ(key->keycode(), 9) << row.what;
    }
    EXPECT_FALSE(X11KeyEvents::read(nullptr));
}

TEST(X11KeyEventsTest, ResendingWithoutAConnectionFails) {
    xcb_key_press_event_t event{};
    event.response_type = XCB_KEY_PRESS;
    EXPECT_FALSE(X11KeyEvents::resend(nullptr, 1, {*X11KeyEvents::read(&event)}));
}

}  // namespace
}  // namespace tessal
