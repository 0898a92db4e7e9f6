/*
 * Drives the real screenshot picker QML against two fake desktops, one that refuses to list its
 * sources and one that offers two windows. Each test hands its fake to a
 * TessalScreenshotPickerState, passes that state to the QML as `pickerState`, and then acts on the
 * interface alone. Results come back two ways: through the state's properties and through what the
 * fake recorded. Listing and capturing finish in their own time, so the tests pump events until a
 * condition holds before they look at the outcome.
 */
#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest/QTest>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "Tessal/Support/ShellTestSupport.h"
#include "TessalApp/Attachments/TessalScreenshotPickerState.h"

// The screenshot picker when the X11 display could not be opened: nothing grants a
// permission there, so its one button tries the display again.

namespace tessal::test {
namespace {

// A desktop whose display opens only once the test lets it.
class ClosedDisplay : public TessalScreenshotCapturing {
public:
    std::vector<TessalScreenshotSource> sources(std::stop_token) override {
        // Counted before the throw, so a refused attempt shows up in `lists` as well as a
        // successful one.
        ++lists;
        if (!opens) throw TessalScreenshotCaptureError(TessalScreenshotCaptureError::Kind::permissionRequired);
        // An empty list is still a success: the permission state has to clear even with no window
        // to offer.
        return {};
    }
    std::string capture(const TessalScreenshotSource&, std::stop_token) override { return {}; }
    bool requestPermission() override { return true; }
    bool openPermissionSettings() override { return false; }

    // Both members are atomic because the test body reads and sets them while the picker state may
    // be listing on another thread.
    std::atomic<int> lists = 0;
    std::atomic<bool> opens = false;
};

TEST(ScreenshotPickerView, ADisplayThatDidNotOpenIsTriedAgainFromItsOneButton) {
    ScopedLocalization localization;
    ShellModel shell;
    ViewHarness views(*shell.model, localization.get());
    // Shared ownership lets the test keep its own handle on the fake, to flip `opens` and read
    // `lists` after the state has received it.
    auto display = std::make_shared<ClosedDisplay>();
    TessalScreenshotPickerState state(display, shell.model->executor());
    QQmlComponent component(&views.engine(), QUrl(QStringLiteral("qrc:/Tessal/qml/Attachments/ScreenshotPicker.qml")));
    // The QML gets a bare pointer to `state`. `picker` is declared after it and so is destroyed
    // first, which keeps the pointer valid for the picker's whole life.
    std::unique_ptr<QObject> picker(
        component.createWithInitialProperties({{"pickerState", QVariant::fromValue<QObject*>(&state)}}));
    ASSERT_TRUE(picker) << component.errorString().toStdString();
    // The test asks for no listing itself; creating the state and the picker is enough to bring
    // about the first, refused one.
    ASSERT_TRUE(processEventsUntil([&] { return state.needsPermission(); }));
    auto* tryAgain = qobject_cast<QQuickItem*>(findNamed(picker.get(), QStringLiteral("screenshotTryAgain")));
    ASSERT_NE(tryAgain, nullptr);
    EXPECT_TRUE(tryAgain->isVisible());
    EXPECT_EQ(tryAgain->property("text").toString(), QStringLiteral("Try again"));
    // Must come before the click: a retry that still found the display closed would throw again
    // and leave the permission state set.
    display->opens = true;
    // Emits the button's signal by name, so the handler runs without the window being shown or the
    // button having a place on it.
    QMetaObject::invokeMethod(tryAgain, "clicked");
    // Two listings are the refused one and the retry. Asking for the count as well as the cleared
    // flag proves that the display was really tried again, not just that the message went away.
    ASSERT_TRUE(processEventsUntil([&] { return !state.needsPermission() && display->lists == 2; }));
    EXPECT_FALSE(tryAgain->isVisible());
}

// A desktop with two windows that records what it captures.
class TwoWindows : public TessalScreenshotCapturing {
public:
    std::vector<TessalScreenshotSource> sources(std::stop_token) override {
        // Terminal stands second on purpose: a picker that simply captured its first row would
        // record "window-1-1" and fail.
        return {{"window-1-1", "Editor", TessalScreenshotWindowTarget{1, 1, "editor"}},
                {"window-2-2", "Terminal", TessalScreenshotWindowTarget{2, 2, "terminal"}}};
    }
    std::string capture(const TessalScreenshotSource& source, std::stop_token) override {
        std::lock_guard lock(mutex);
        captured.push_back(source.id);
        return {};
    }
    bool requestPermission() override { return true; }
    bool openPermissionSettings() override { return false; }

    // Returns a copy made under the lock, so the caller can compare it while a capture adds to the
    // original.
    std::vector<std::string> taken() {
        std::lock_guard lock(mutex);
        return captured;
    }

private:
    // Guards `captured`, which `capture` may append to from another thread while the test polls
    // `taken`.
    std::mutex mutex;
    std::vector<std::string> captured;
};

// A double-click on a row chooses it and captures it, as Capture would.
TEST(ScreenshotPickerView, ADoubleClickOnARowCapturesThatRow) {
    ScopedLocalization localization;
    ShellModel shell;
    ViewHarness views(*shell.model, localization.get());
    auto desktop = std::make_shared<TwoWindows>();
    TessalScreenshotPickerState state(desktop, shell.model->executor());
    QQmlComponent component(&views.engine(), QUrl(QStringLiteral("qrc:/Tessal/qml/Attachments/ScreenshotPicker.qml")));
    std::unique_ptr<QObject> picker(
        component.createWithInitialProperties({{"pickerState", QVariant::fromValue<QObject*>(&state)}}));
    ASSERT_TRUE(picker) << component.errorString().toStdString();
    // The root of this QML file is itself a window, so it is shown and clicked directly, with no
    // host around it.
    auto* window = qobject_cast<QQuickWindow*>(picker.get());
    ASSERT_NE(window, nullptr);
    window->show();
    ASSERT_TRUE(ViewHarness::render(*window));
    QQuickItem* terminal = nullptr;
    // Walks the visual tree through childItems, since rows made by a view need not be QObject
    // children of the window. It is a std::function so that the lambda can call itself by name.
    // All rows share one object name, so the text tells them apart.
    const std::function<void(QQuickItem*)> find = [&](QQuickItem* item) {
        if (item->objectName() == QLatin1String("screenshotSource") &&
            item->property("text").toString() == QStringLiteral("Terminal"))
            terminal = item;
        for (QQuickItem* child : item->childItems()) find(child);
    };
    // The search is repeated on each poll because rows exist only after the listing has arrived. A
    // width above zero shows that the row has been laid out and can be hit.
    ASSERT_TRUE(processEventsUntil([&] {
        find(window->contentItem());
        return terminal && terminal->isVisible() && terminal->width() > 0;
    }));
    ASSERT_TRUE(ViewHarness::render(*window));
    // Aims 20 units in from the row's left edge at half its height: in a row 40 high that is (20,
    // 20), then mapped to window coordinates, which mouseDClick expects.
    QTest::mouseDClick(window, Qt::LeftButton, {}, terminal->mapToScene({20, terminal->height() / 2}).toPoint());
    ASSERT_TRUE(processEventsUntil([&] { return !desktop->taken().empty(); }));
    // Compares the whole list, so a second capture already recorded from the same double-click
    // would fail here too.
    EXPECT_EQ(desktop->taken(), std::vector<std::string>{"window-2-2"});
    EXPECT_EQ(state.selectedSourceID(), std::optional<std::string>("window-2-2"));
}

}  // namespace
}  // namespace tessal::test
