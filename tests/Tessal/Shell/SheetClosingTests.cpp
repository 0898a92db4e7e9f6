#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QGuiApplication>
#include <QWindow>
#include <memory>

#include "Tessal/Shell/TessalSheetClosing.h"
#include "Tessal/Support/ShellTestSupport.h"

// The close of a window that has the keyboard, over windows of the offscreen platform.

namespace tessal::test {
namespace {

// A window that counts the closes it accepts, and refuses them while asked to.
class CountingWindow : public QWindow {
public:
    int closes = 0;
    bool refuses = false;

protected:
    void closeEvent(QCloseEvent* event) override {
        if (refuses) {
            event->ignore();
            return;
        }
        ++closes;
        QWindow::closeEvent(event);
    }
};

class SheetClosing : public ::testing::Test {
protected:
    void SetUp() override { ensureGuiApplication(); }

    static void show(QWindow& window) {
        window.resize(200, 100);
        window.show();
        window.requestActivate();
        ASSERT_TRUE(processEventsUntil([&window] { return QGuiApplication::focusWindow() == &window; }));
    }

    TessalSheetClosing closing;
    CountingWindow owner;
    CountingWindow sheet;
};

// Closing the window that has the keyboard hides it at once and keeps its native window, so
// that keys already on their way to it are read; it closes once another window has the
// keyboard.
TEST_F(SheetClosing, TheFocusedWindowHidesAtOnceAndClosesOnceTheKeyboardLeft) {
    show(owner);
    show(sheet);
    EXPECT_TRUE(sheet.close()) << "the caller sees it closed";
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_NE(sheet.handle(), nullptr) << "its native window still takes the keys sent to it";
    EXPECT_EQ(sheet.closes, 0);
    EXPECT_EQ(closing.waiting(), 1);

    owner.requestActivate();
    ASSERT_TRUE(processEventsUntil([this] { return sheet.closes == 1; }));
    EXPECT_EQ(sheet.handle(), nullptr);
    EXPECT_EQ(closing.waiting(), 0);
    EXPECT_EQ(owner.closes, 0);
}

// A close the window refuses (a question waits for an answer) shows it again; a window
// without the keyboard, and the last one shown, close at once.
TEST_F(SheetClosing, ARefusedCloseShowsTheWindowAgainAndOthersCloseAtOnce) {
    show(owner);
    show(sheet);
    sheet.refuses = true;
    sheet.close();
    EXPECT_FALSE(sheet.isVisible());
    owner.requestActivate();
    ASSERT_TRUE(processEventsUntil([this] { return sheet.isVisible(); }));
    EXPECT_EQ(sheet.closes, 0);

    sheet.refuses = false;
    ASSERT_TRUE(processEventsUntil([this] { return QGuiApplication::focusWindow() == &sheet; }));
    owner.requestActivate();
    ASSERT_TRUE(processEventsUntil([this] { return QGuiApplication::focusWindow() == &owner; }));
    EXPECT_TRUE(sheet.close()) << "without the keyboard";
    EXPECT_EQ(sheet.closes, 1);
    EXPECT_EQ(closing.waiting(), 0);

    EXPECT_TRUE(owner.close()) << "the last window shown";
    EXPECT_EQ(owner.closes, 1);
}

}  // namespace
}  // namespace tessal::test
