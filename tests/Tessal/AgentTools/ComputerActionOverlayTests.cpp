#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QRasterWindow>
#include <QScreen>
#include <algorithm>
#include <cstdlib>
#include <memory>

#include "Platform/Subprocess.h"
#include "Tessal/AgentTools/TessalComputerActionOverlayWindows.h"
#include "Tessal/Support/ShellTestSupport.h"
#include "TessalAutomation/DesktopDisplay/X11Display.h"

// The agent's action marks on a real X11 display, as its own test entry runs them
// (tests/support/run-on-private-display: Xvfb with openbox), once as they stand and once
// under a compositing manager: a click goes through the marks to the window below, the
// active window stays active, the outline's stroke sits on the element's edge with the
// window showing inside and around it, and all three windows go after 1.2 s. Elsewhere
// (the offscreen entries) it skips.

namespace tessal::test {
namespace {

const QColor background(32, 64, 96);

// A managed window of one known colour that counts the presses it receives.
class ClickTarget : public QRasterWindow {
public:
    int presses = 0;

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(QRect(QPoint(0, 0), size()), background); }
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

struct XcbFree {
    void operator()(void* reply) const { std::free(reply); }
};

// The display's own view: XTest clicks, mapped windows and the compositor's selection.
class Server {
public:
    Server() : connection_(xcb_connect(nullptr, nullptr)) {}
    ~Server() { xcb_disconnect(connection_); }
    bool connected() const { return !xcb_connection_has_error(connection_); }
    void click(const QPoint& point) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        xcb_test_fake_input(connection_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root,
                            static_cast<std::int16_t>(point.x()), static_cast<std::int16_t>(point.y()), 0);
        xcb_test_fake_input(connection_, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(connection_, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(connection_);
    }
    bool viewable(xcb_window_t window) {
        std::unique_ptr<xcb_get_window_attributes_reply_t, XcbFree> attributes(
            xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window), nullptr));
        return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    }
    // A compositing manager holds _NET_WM_CM_S0.
    bool composited() {
        const char name[] = "_NET_WM_CM_S0";
        std::unique_ptr<xcb_intern_atom_reply_t, XcbFree> atom(
            xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, sizeof name - 1, name), nullptr));
        if (!atom) return false;
        std::unique_ptr<xcb_get_selection_owner_reply_t, XcbFree> owner(
            xcb_get_selection_owner_reply(connection_, xcb_get_selection_owner(connection_, atom->atom), nullptr));
        return owner && owner->owner != XCB_NONE;
    }

private:
    xcb_connection_t* connection_;
};

QColor screenPixel(const QPoint& point) {
    return QGuiApplication::primaryScreen()->grabWindow(0, point.x(), point.y(), 1, 1).toImage().pixelColor(0, 0);
}

class ComputerActionOverlayOnX11 : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        if (qEnvironmentVariable("QT_QPA_PLATFORM") != QLatin1String("xcb") || qEnvironmentVariableIsEmpty("DISPLAY"))
            GTEST_SKIP() << "needs the X11 display of its own entry";
        ensureGuiApplication();
        ASSERT_TRUE(server.connected());
        if (GetParam()) {
            SubprocessOptions options;
            options.executable = "/usr/bin/xcompmgr";
            options.standardOutput = SubprocessOptions::Stream::null;
            options.standardError = SubprocessOptions::Stream::null;
            compositor = Subprocess::spawn(options);
            ASSERT_TRUE(processEventsUntil([&] { return server.composited(); }, 20000)) << "xcompmgr did not start";
        }
        ASSERT_EQ(server.composited(), GetParam());
    }
    void TearDown() override {
        if (!compositor) return;
        compositor.reset();
        EXPECT_TRUE(processEventsUntil([&] { return !server.composited(); }, 20000));
    }

    Server server;
    std::unique_ptr<X11Display> display = X11Display::open();
    std::unique_ptr<Subprocess> compositor;
};

TEST_P(ComputerActionOverlayOnX11, ClicksPassTheFocusStaysAndTheMarksGoAfterTheirTime) {
    ASSERT_NE(display, nullptr);
    ShellModel shell;
    ScopedLocalization localization;
    ViewHarness views(*shell.model, localization.get());
    ClickTarget target;
    target.setGeometry(300, 240, 420, 280);
    target.show();
    ASSERT_TRUE(processEventsUntil([&] { return display->activeWindow() == target.winId(); }, 20000));
    // The element: a 160 × 48 button in the middle of the window, in root pixels.
    const QRect element(target.mapToGlobal(QPoint(130, 116)), QSize(160, 48));
    ASSERT_TRUE(processEventsUntil([&] { return screenPixel(element.center()) == background; }, 20000));

    TessalComputerActionOverlayWindows overlay(views.engine());
    const auto showsAll = [&] {
        return overlay.badgeWindow() && overlay.highlightWindow() && overlay.pointerWindow() &&
               server.viewable(overlay.badgeWindow()->winId()) && server.viewable(overlay.highlightWindow()->winId()) &&
               server.viewable(overlay.pointerWindow()->winId());
    };
    // Shows the marks anew until `seen` holds while they show: a loaded machine may map or
    // draw them only after their 1.2 s, and then they are shown once more. `shown` counts
    // from the last show.
    QElapsedTimer shown;
    const auto showUntil = [&](const std::function<bool()>& seen) {
        for (int attempt = 0; attempt < 5; ++attempt) {
            shown.start();
            overlay.show(
                "Clicked a control",
                ScreenRect{double(element.x()), double(element.y()), double(element.width()), double(element.height())},
                std::nullopt);
            processEventsUntil([&] { return !overlay.badgeWindow() || (showsAll() && seen()); }, 20000);
            if (overlay.badgeWindow() && seen()) return true;
        }
        return false;
    };
    const auto show = [&] { return showUntil([] { return true; }); };

    // A click on the element's middle, under the pointer marker, reaches the window below
    // while the marks show; nothing took the focus.
    ASSERT_TRUE(show());
    // Where each show puts the pointer marker; the marks may have gone by the next look.
    const QRect pointerFrame = overlay.pointerWindow()->geometry();
    EXPECT_TRUE(pointerFrame.contains(element.center()));
    server.click(element.center());
    ASSERT_TRUE(processEventsUntil([&] { return target.presses == 1; }, 20000));
    EXPECT_EQ(display->activeWindow(), target.winId());

    // The stroke on the element's edge; inside and around it the window itself shows,
    // never black. Marks shown anew, so that each check has their whole 1.2 s.
    const QPoint stroke(element.center().x(), element.top() + 1);
    const QPoint inside(element.center().x(), element.top() + 8);
    const QPoint around(element.center().x(), element.top() - 3);
    // The pointer marker is a ring: the element shows through its middle.
    const QPoint marker = pointerFrame.center();
    const QPoint ring = marker + QPoint(pointerFrame.width() / 2 - 2, 0);
    ASSERT_TRUE(showUntil([&] {
        const QColor drawn = screenPixel(stroke);
        const QColor marked = screenPixel(ring);
        return drawn != background && drawn != QColor(Qt::black) && screenPixel(inside) == background &&
               screenPixel(around) == background && screenPixel(marker) == background && marked != background &&
               marked != QColor(Qt::black);
    })) << "stroke "
        << screenPixel(stroke).name().toStdString() << ", inside " << screenPixel(inside).name().toStdString()
        << ", around " << screenPixel(around).name().toStdString() << ", marker "
        << screenPixel(marker).name().toStdString() << ", ring " << screenPixel(ring).name().toStdString();
    EXPECT_EQ(screenPixel(QPoint(element.left() + 1, element.center().y())), screenPixel(stroke));
    EXPECT_EQ(display->activeWindow(), target.winId());

    // All three go after 1.2 s, from Qt and from the display; a loaded machine may run the
    // timer late, so only their going is waited for.
    constexpr int goneBy = 20000;
    const std::vector<std::uint32_t> windows{static_cast<std::uint32_t>(overlay.badgeWindow()->winId()),
                                             static_cast<std::uint32_t>(overlay.highlightWindow()->winId()),
                                             static_cast<std::uint32_t>(overlay.pointerWindow()->winId())};
    ASSERT_TRUE(processEventsUntil([&] { return !overlay.badgeWindow(); }, goneBy));
    EXPECT_GE(shown.elapsed(), 1100);
    EXPECT_FALSE(overlay.highlightWindow());
    EXPECT_FALSE(overlay.pointerWindow());
    EXPECT_TRUE(display->waitUntilUnmapped(windows, std::chrono::milliseconds(goneBy)));
    EXPECT_TRUE(processEventsUntil([&] { return screenPixel(stroke) == background; }, goneBy));
    EXPECT_EQ(display->activeWindow(), target.winId());
    EXPECT_EQ(target.presses, 1);
}

INSTANTIATE_TEST_SUITE_P(Plain, ComputerActionOverlayOnX11, ::testing::Values(false));
INSTANTIATE_TEST_SUITE_P(Composited, ComputerActionOverlayOnX11, ::testing::Values(true));

}  // namespace
}  // namespace tessal::test
