#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QWindow>
#include <optional>

#include "Tessal/Shell/TessalAppDelegate.h"
#include "Tessal/Support/ShellTestSupport.h"

namespace tessal::test {
namespace {

class AppDelegate : public ::testing::Test {
protected:
    void SetUp() override { ensureGuiApplication(); }

    int exits = 0;
    TessalAppDelegate delegate{[this] { ++exits; }};
};

TEST_F(AppDelegate, QuitWithoutAModelLeavesAtOnce) {
    int leaving = 0;
    QObject::connect(&delegate, &TessalAppDelegate::aboutToLeave, [&leaving] { ++leaving; });
    delegate.requestQuit();
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(leaving, 1);
    EXPECT_FALSE(delegate.isTerminating());
}

TEST_F(AppDelegate, QuitRunsTheShutDownOnceAndLeavesWhenItHasFinished) {
    ShellModel shell;
    delegate.setModel(shell.model.get());
    delegate.requestQuit();
    EXPECT_TRUE(delegate.isTerminating());
    ASSERT_TRUE(processEventsUntil([&shell] { return shell.model->isShuttingDown(); }));
    EXPECT_EQ(exits, 0) << "the process waits for the shut-down";
    delegate.requestQuit();
    ASSERT_TRUE(processEventsUntil([this] { return exits > 0; }));
    EXPECT_EQ(exits, 1);
    EXPECT_TRUE(std::filesystem::exists(shell.folder / "conversations.json")) << "the history is saved before leaving";
    // Nothing marks a second exit that must not come: a turn gives it its chance.
    processEventsFor(50);
    EXPECT_EQ(exits, 1);
}

// A choice the user made just before the quit (a menu's entry, an accessibility action
// queued for the main thread) is handled before the shut-down begins, which would refuse it.
TEST_F(AppDelegate, WhatIsQueuedBeforeTheQuitRunsBeforeTheShutDown) {
    ShellModel shell;
    delegate.setModel(shell.model.get());
    std::optional<bool> shuttingDownWhenRun;
    QMetaObject::invokeMethod(
        qGuiApp, [&] { shuttingDownWhenRun = shell.model->isShuttingDown(); }, Qt::QueuedConnection);
    delegate.requestQuit();
    ASSERT_TRUE(processEventsUntil([this] { return exits > 0; }));
    ASSERT_TRUE(shuttingDownWhenRun);
    EXPECT_FALSE(*shuttingDownWhenRun);
}

TEST_F(AppDelegate, AModelThatIsGoneLeavesAtOnce) {
    auto shell = std::make_unique<ShellModel>();
    delegate.setModel(shell->model.get());
    shell.reset();
    delegate.requestQuit();
    EXPECT_EQ(exits, 1);
}

// Every way the application is asked to quit ends in the one shut-down.
TEST_F(AppDelegate, TheApplicationsQuitRequestsComeHere) {
    const std::vector<std::pair<const char*, std::function<void()>>> requests = {
        {"last window closed", [] { emit qGuiApp->lastWindowClosed(); }},
        {"quit event",
         [] {
             QEvent quit(QEvent::Quit);
             QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
         }},
        // What a window gets when a modal alert blocked its shortcuts.
        {"Ctrl+Q in a window",
         [] {
             QWindow window;
             QKeyEvent press(QEvent::KeyPress, Qt::Key_Q, Qt::ControlModifier, QStringLiteral("q"));
             QCoreApplication::sendEvent(&window, &press);
         }},
    };
    for (const auto& [name, request] : requests) {
        int localExits = 0;
        TessalAppDelegate watcher{[&localExits] { ++localExits; }};
        watcher.watch(*qGuiApp);
        request();
        EXPECT_EQ(localExits, 1) << name;
    }
    // A plain Q, or Ctrl+Shift+Q, quits nothing.
    int localExits = 0;
    TessalAppDelegate watcher{[&localExits] { ++localExits; }};
    watcher.watch(*qGuiApp);
    QWindow window;
    for (const auto modifiers : {Qt::KeyboardModifiers(Qt::NoModifier), Qt::ControlModifier | Qt::ShiftModifier}) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Q, modifiers);
        QCoreApplication::sendEvent(&window, &press);
    }
    EXPECT_EQ(localExits, 0);
}

}  // namespace
}  // namespace tessal::test
