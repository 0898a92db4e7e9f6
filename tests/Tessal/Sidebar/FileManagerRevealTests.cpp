/*
 * Plays the desktop's file manager on the real session bus to see what a reveal sends, and then
 * reveals with no such service to see the fallback. The bus connection is shared by the whole
 * process, so a name or object left registered would reach the next test.
 */
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <cstdlib>

#include "Tessal/Sidebar/TessalFileManagerReveal.h"
#include "Tessal/Support/ShellTestSupport.h"

namespace tessal::test {
namespace {

// A file manager on the session bus that records what it is asked to show.
class RecordingFileManager : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override {
        return QStringLiteral(
            "<interface name=\"org.freedesktop.FileManager1\"><method name=\"ShowItems\">"
            "<arg type=\"as\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/></method></interface>");
    }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        // False leaves the message unhandled, so another method is neither recorded nor answered
        // here.
        if (message.member() != QLatin1String("ShowItems")) return false;
        calls.push_back(message.arguments());
        connection.send(message.createReply());
        return true;
    }
    std::vector<QList<QVariant>> calls;
};

class FileManagerReveal : public ::testing::Test {
protected:
    void SetUp() override {
        ensureGuiApplication();
        // The address is tested first, so without one no connection is attempted.
        if (!std::getenv("DBUS_SESSION_BUS_ADDRESS") || !QDBusConnection::sessionBus().isConnected())
            GTEST_SKIP() << "no session bus";
    }
    QObject context;
};

TEST_F(FileManagerReveal, TheFileManagerGetsEveryFolderInOneCall) {
    auto bus = QDBusConnection::sessionBus();
    RecordingFileManager manager;
    ASSERT_TRUE(bus.registerVirtualObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager));
    // The object is registered before the name, so whoever finds the service also finds something
    // answering at its path.
    ASSERT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.FileManager1")));
    std::vector<QUrl> opened;
    bool failed = false;
    TessalFileManagerReveal::reveal(
        {"/work/a b", "/work/lib"}, bus, [&](const QUrl& url, auto) { opened.push_back(url); }, [&] { failed = true; },
        &context);
    EXPECT_TRUE(processEventsUntil([&] { return !manager.calls.empty(); }));
    // Nothing marks a second call that must not come: a turn gives it its chance.
    processEventsFor(50);
    // Taken off the bus before the assertions that can return early, because the manager lives on
    // this test's stack.
    bus.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
    bus.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
    ASSERT_EQ(manager.calls.size(), 1u);
    // The folders travel as file URLs, so the space in "a b" arrives as %20.
    EXPECT_EQ(manager.calls[0][0].toStringList(),
              (QStringList{QStringLiteral("file:///work/a%20b"), QStringLiteral("file:///work/lib")}));
    EXPECT_EQ(manager.calls[0][1].toString(), QString());
    EXPECT_TRUE(opened.empty());
    EXPECT_FALSE(failed);
}

TEST_F(FileManagerReveal, WithoutAFileManagerTheParentFolderOpensAndAFailedOpenIsTold) {
    auto bus = QDBusConnection::sessionBus();
    if (bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.FileManager1")))
        GTEST_SKIP() << "a file manager runs on this bus";
    for (const bool opens : {true, false}) {
        std::vector<QUrl> opened;
        int failures = 0;
        TessalFileManagerReveal::reveal(
            {"/work/app", "/work/lib"}, bus,
            [&](const QUrl& url, std::function<void(bool)> done) {
                opened.push_back(url);
                // Reports the outcome of the open. The failure count is read without a further
                // wait for it, so a false here has to reach the failure handler promptly.
                done(opens);
            },
            [&] { ++failures; }, &context);
        EXPECT_TRUE(processEventsUntil([&] { return !opened.empty(); }));
        // Both folders lie in /work, so two items lead to a single open, of the parent and not of
        // the folders themselves.
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0], QUrl::fromLocalFile(QStringLiteral("/work")));
        EXPECT_EQ(failures, opens ? 0 : 1) << opens;
    }
}

}  // namespace
}  // namespace tessal::test
