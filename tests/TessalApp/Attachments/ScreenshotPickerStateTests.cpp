/*
 * Drives TessalScreenshotPickerState through listing, selecting and capturing against a scripted
 * capture service, and checks TessalScreenshotCapture::isCovered on its own with a table of window
 * layouts. The picker tests start work, let the ManualExecutor run it through settle(), then read
 * the state. To test late answers they call hold() on the service, start a call, change the state,
 * and call release() before settling. The service ignores stop tokens, so a stale answer still
 * arrives and the picker itself has to drop it.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <condition_variable>
#include <mutex>

#include "TessalApp/AgentTools/TessalScreenshotCapture.h"
#include "TessalApp/Attachments/TessalScreenshotPickerState.h"
#include "TessalApp/Support/AppTestSupport.h"
#include "TessalAutomation/DesktopDisplay/X11Display.h"

namespace tessal::test {
namespace {

// The source ID joins a fixed prefix and the window id, so window("Notes 9", 9) is selected as
// "window-1-9".
TessalScreenshotSource window(const std::string& name, std::uint32_t id = 7) {
    return {"window-1-" + std::to_string(id), name, TessalScreenshotWindowTarget{id, 1, "app"}};
}

// A capture service whose answers the test scripts; each call may be held until released.
class FakeCapture : public TessalScreenshotCapturing {
public:
    std::vector<TessalScreenshotSource> sources(std::stop_token) override {
        // Waiting comes before the answer is read, so a test may change `listed` or the failures
        // while a call is held and the call then returns the new values.
        wait();
        std::lock_guard lock(mutex);
        if (listFailure) std::rethrow_exception(listFailure);
        return listed;
    }
    std::string capture(const TessalScreenshotSource&, std::stop_token) override {
        wait();
        std::lock_guard lock(mutex);
        // The failure stays set after it is thrown, so later captures fail too until the test
        // clears it.
        if (captureFailure) std::rethrow_exception(captureFailure);
        return "png";
    }
    bool requestPermission() override { return granted; }
    bool openPermissionSettings() override { return settingsOpen; }

    void hold() {
        std::lock_guard lock(mutex);
        held = true;
    }
    void release() {
        std::lock_guard lock(mutex);
        held = false;
        // Wakes all held calls, since a listing and a capture, or two listings, may be waiting
        // together.
        changed.notify_all();
    }

    std::mutex mutex;
    std::condition_variable changed;
    bool held = false;
    std::vector<TessalScreenshotSource> listed;
    std::exception_ptr listFailure;
    std::exception_ptr captureFailure;
    bool granted = true;
    bool settingsOpen = false;

private:
    void wait() {
        std::unique_lock lock(mutex);
        // Returns at once when nothing is held. The predicate also guards against spurious
        // wakeups, and the lock is given up on return, so callers take it again.
        changed.wait(lock, [this] { return !held; });
    }
};

class ScreenshotPicker : public ::testing::Test {
protected:
    void SetUp() override {
        ensureQtApplication();
        service->listed = {window("Notes 9", 9), window("Notes 10", 10)};
    }
    // Waits for listing and capturing alike. A held call must be released first, or the work it
    // belongs to cannot finish.
    void settle() {
        executor->runUntil([this] { return !state.isLoading() && !state.isCapturing(); });
    }
    std::string error() const { return state.errorMessage().value_or(""); }

    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    std::shared_ptr<FakeCapture> service = std::make_shared<FakeCapture>();
    // Declared last because it is built from `service` and `executor`; it is also destroyed before
    // the fixture lets go of them.
    TessalScreenshotPickerState state{service, executor};
};

// A window is covered when a viewable window stacked above it overlaps it.
TEST(ScreenshotCoverage, AViewableOverlappingWindowAboveCovers) {
    // Makes a 100 x 100 window with its corner at (x, y), so windows at (0, 0) and (50, 50) share
    // a 50 x 50 area.
    const auto at = [](std::uint32_t id, double x, double y, bool viewable = true) {
        X11Window window;
        window.id = id;
        window.viewable = viewable;
        window.frame = ScreenRect{x, y, 100, 100};
        return window;
    };
    struct Row {
        std::vector<std::uint32_t> stacking;  // bottom to top
        std::vector<X11Window> windows;
        bool covered;
    };
    // In turn: overlapped from above; the other window is below; the windows share only the edge
    // at x = 100; the upper one is not viewable; no other window; and window 1 missing from the
    // stacking order, which counts as not covered.
    const std::vector<Row> rows{
        {{1, 2}, {at(1, 0, 0), at(2, 50, 50)}, true},
        {{2, 1}, {at(1, 0, 0), at(2, 50, 50)}, false},
        {{1, 2}, {at(1, 0, 0), at(2, 100, 0)}, false},
        {{1, 2}, {at(1, 0, 0), at(2, 50, 50, false)}, false},
        {{1}, {at(1, 0, 0)}, false},
        {{2}, {at(1, 0, 0), at(2, 0, 0)}, false},
    };
    for (std::size_t index = 0; index < rows.size(); ++index)
        EXPECT_EQ(TessalScreenshotCapture::isCovered(1, rows[index].stacking, rows[index].windows), rows[index].covered)
            << index;
}

TEST_F(ScreenshotPicker, AnInactiveStateDoesNothing) {
    state.refresh();
    EXPECT_FALSE(state.isLoading());
    state.captureSelection();
    // Without a selection a capture does not start, but it does leave this message.
    EXPECT_EQ(error(), "Choose a window or display.");
}

TEST_F(ScreenshotPicker, AListingNeverSelectsAndKeepsAListedSelection) {
    state.activate();
    EXPECT_TRUE(state.isLoading());
    settle();
    EXPECT_EQ(state.sources().size(), 2u);
    EXPECT_FALSE(state.selectedSourceID());
    state.selectSource("window-1-10");
    state.refresh();
    settle();
    EXPECT_EQ(state.selectedSourceID(), "window-1-10");
    // Window 10 is gone from the next listing, so the selection must be cleared rather than left
    // on a source that cannot be captured.
    service->listed = {window("Notes 9", 9)};
    state.refresh();
    settle();
    EXPECT_FALSE(state.selectedSourceID());
    EXPECT_FALSE(state.canCapture());
}

TEST_F(ScreenshotPicker, ACaptureIsDeliveredOnlyWhileItsSourceStaysSelected) {
    QSignalSpy delivered(&state, &TessalScreenshotPickerState::captured);
    state.activate();
    settle();
    state.selectSource("window-1-9");
    ASSERT_TRUE(state.canCapture());
    state.captureSelection();
    EXPECT_TRUE(state.isCapturing());
    settle();
    ASSERT_EQ(delivered.count(), 1);
    // Argument 1 of the signal is the source's name.
    EXPECT_EQ(delivered.at(0).at(1).toString(), "Notes 9");
    // Deselected while it runs: dropped without a message.
    service->hold();
    // The source is still selected after the first delivery, so a second capture can start without
    // selecting again.
    state.captureSelection();
    state.selectSource("");
    service->release();
    settle();
    EXPECT_EQ(delivered.count(), 1);
    EXPECT_EQ(error(), "");
    // Closed while it runs: nothing is delivered.
    state.selectSource("window-1-9");
    service->hold();
    state.captureSelection();
    state.deactivate();
    EXPECT_FALSE(state.isCapturing());
    service->release();
    // isCapturing() is already false here, so settle() would have nothing to wait for. Running
    // until idle gives the late answer its chance to arrive, and the count shows that it is
    // ignored.
    executor->runUntilIdle();
    EXPECT_EQ(delivered.count(), 1);
}

TEST_F(ScreenshotPicker, ANewerListingReplacesTheOlder) {
    service->hold();
    state.activate();
    state.refresh();
    // Calls that are still held read this list once released. The single entry expected below
    // shows that a listing replaces the sources and does not add to them.
    service->listed = {window("Only", 3)};
    service->release();
    settle();
    EXPECT_EQ(state.sources(), (std::vector<TessalScreenshotSource>{window("Only", 3)}));
}

TEST_F(ScreenshotPicker, FailuresLeaveOneMessage) {
    service->listFailure =
        std::make_exception_ptr(TessalScreenshotCaptureError(TessalScreenshotCaptureError::Kind::permissionRequired));
    state.activate();
    settle();
    EXPECT_TRUE(state.needsPermission());
    EXPECT_TRUE(state.sources().empty());
    EXPECT_EQ(error(), "Screen capture needs an X11 session. Log in with an X11 session, then refresh.");
    // Cleared before permission is requested, because a further listing would otherwise fail in
    // the same way.
    service->listFailure = nullptr;
    state.requestPermission();
    settle();
    EXPECT_FALSE(state.needsPermission());
    state.selectSource("window-1-9");
    service->captureFailure =
        std::make_exception_ptr(TessalScreenshotCaptureError(TessalScreenshotCaptureError::Kind::sourceUnavailable));
    state.captureSelection();
    settle();
    // A source reported as unavailable also loses its selection, so the user has to choose again.
    EXPECT_FALSE(state.selectedSourceID());
    EXPECT_EQ(error(), "This window or display is no longer available. Refresh and choose it again.");
    service->granted = false;
    state.requestPermission();
    EXPECT_TRUE(state.needsPermission());
    // The fake reports that no settings could be opened, and the picker falls back to the
    // permission message.
    state.openPermissionSettings();
    EXPECT_EQ(error(), "Screen capture needs an X11 session. Log in with an X11 session, then refresh.");
}

}  // namespace
}  // namespace tessal::test
