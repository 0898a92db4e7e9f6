#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QJSValue>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QUrl>
#include <cstdio>
#include <cstdlib>

#include "Platform/StartHeap.h"
#include "Tessal/Shell/TessalClosedViews.h"
#include "Tessal/Shell/TessalWindowManager.h"
#include "Tessal/Support/ShellTestSupport.h"
#include "support/ResidentMemory.h"

namespace tessal::test {
namespace {

class ClosedViews : public ::testing::Test {
protected:
    // An object that only the engine's script heap holds, unreachable: it goes with the
    // next collection of that heap, which nothing else asks for while a test runs.
    QPointer<QObject> scriptGarbage() {
        QPointer<QObject> garbage = new QObject;
        { [[maybe_unused]] QJSValue wrapper = views.engine().newQObject(garbage.data()); }
        return garbage;
    }

    static void write(const QString& file, const QByteArray& text, int secondsAhead) {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(text);
        // A file's compiled form is reused while its time is the same.
        out.setFileTime(QDateTime::currentDateTime().addSecs(secondsAhead), QFileDevice::FileModificationTime);
    }

    ShellModel shell;
    ScopedLocalization localization;
    ViewHarness views{*shell.model, localization.get()};
};

// A sheet loaded on demand and closed leaves none of its types behind: opened again, it is
// built from its file as it is now. Its script garbage goes at the close.
TEST_F(ClosedViews, AClosedSheetsTypesAndScriptGarbageGo) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString sheet = folder.filePath(QStringLiteral("Sheet.qml"));
    write(sheet, "import QtQuick\nItem { objectName: \"asFirstWritten\" }\n", 0);
    write(folder.filePath(QStringLiteral("Host.qml")),
          "import QtQuick\nimport Tessal\nLazyViewLoader {\n    property bool shown: true\n    active: shown\n"
          "    viewFile: Qt.resolvedUrl(\"Sheet.qml\")\n}\n",
          0);
    QPointer<QQuickItem> host = views.load(QUrl::fromLocalFile(folder.filePath(QStringLiteral("Host.qml"))).toString());
    ASSERT_NE(host, nullptr);
    QPointer<QObject> shown = host->property("item").value<QObject*>();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->objectName(), QStringLiteral("asFirstWritten"));

    const QPointer<QObject> garbage = scriptGarbage();
    host->setProperty("shown", false);
    EXPECT_TRUE(processEventsUntil([&] { return shown.isNull() && garbage.isNull(); }));
    // The types go a turn after the collection.
    for (int turn = 0; turn < 2; ++turn) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    write(sheet, "import QtQuick\nItem { objectName: \"asWrittenSince\" }\n", 30);
    ASSERT_TRUE(host);
    host->setProperty("shown", true);
    ASSERT_TRUE(processEventsUntil([&] { return host->property("item").value<QObject*>() != nullptr; }));
    EXPECT_EQ(host->property("item").value<QObject*>()->objectName(), QStringLiteral("asWrittenSince"));
}

// A closed conversation window (a side chat's) leaves no script garbage: it goes once the
// window does, with no later work needed to set off a collection.
TEST_F(ClosedViews, AClosedConversationWindowsScriptGarbageGoes) {
    const QString id = QStringLiteral("6f9619ff-8b86-d011-b42d-00c04fc964ff");
    views.windows().openConversation(id);
    QPointer<QQuickWindow> window = views.windows().conversationWindow(id);
    ASSERT_NE(window, nullptr);
    const QPointer<QObject> garbage = scriptGarbage();
    window->close();
    EXPECT_TRUE(processEventsUntil([&] { return window.isNull() && garbage.isNull(); }));
}

// What the main thread freed (a closed sheet's objects) goes back to the system once the
// view is released, although the heap's trim limit (the application's, set at its start)
// keeps it otherwise. Run in a process of its own, so that the limits set here reach no
// other test.
TEST_F(ClosedViews, TheMainHeapsFreedPagesGoBackAfterAClose) {
    if (!start_heap::hasSystemHeap()) GTEST_SKIP() << "the sanitizer's allocator keeps no heap of its own";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setTheApplicationsHeapLimits();
            constexpr long kWork = 24L << 20;
            fillAndFreeSmallBlocks(kWork);
            const long held = residentBytes();
            closed_views::release(views.engine(), nullptr);
            const bool returned = processEventsUntil([&] { return residentBytes() < held - kWork / 2; });
            std::fprintf(stderr, "held %ld, left %ld\n", held, residentBytes());
            std::_Exit(returned ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace tessal::test
