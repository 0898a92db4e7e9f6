/*
 * Answers a folder request from a portal played on the session bus, then repeats the request with
 * no portal so that the fallback has to answer. The portal's answer comes in two parts, a reply
 * naming a request object and a signal from that object, and the chooser must join them. Both
 * routes end in the same callback, which takes plain local paths.
 */
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QDir>
#include <cstdlib>

#include "Tessal/Sidebar/TessalFolderChooser.h"
#include "Tessal/Support/ShellTestSupport.h"

namespace tessal::test {
namespace {

// A desktop portal whose FileChooser answers with two folders.
class FakePortal : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() != QLatin1String("OpenFile")) return false;
        // The options arrive as a marshalled D-Bus map, which qdbus_cast unpacks.
        options = qdbus_cast<QVariantMap>(message.arguments().at(2));
        title = message.arguments().at(1).toString();
        // The request path is built from the caller's unique name and token: ":1.42" loses its
        // colon and becomes "1_42", giving .../request/1_42/token. The portal's own name serves as
        // the caller's because both sides share one connection.
        QString sender = connection.baseService().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        const QString request = QStringLiteral("/org/freedesktop/portal/desktop/request/") + sender + QLatin1Char('/') +
                                options.value(QStringLiteral("handle_token")).toString();
        connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
        // Sent straight after the reply, so a chooser that began listening only once it had read
        // the reply could miss it.
        auto signal = QDBusMessage::createSignal(request, QStringLiteral("org.freedesktop.portal.Request"),
                                                 QStringLiteral("Response"));
        // The code must be unsigned to match the signal's signature; 0 means the user went through
        // with the choice.
        signal << 0u
               << QVariantMap{{QStringLiteral("uris"),
                               QStringList{QStringLiteral("file:///work/a%20b"), QStringLiteral("file:///work/lib")}}};
        connection.send(signal);
        return true;
    }
    QVariantMap options;
    QString title;
};

class FolderChooser : public ::testing::Test {
protected:
    void SetUp() override {
        ensureGuiApplication();
        if (!std::getenv("DBUS_SESSION_BUS_ADDRESS") || !QDBusConnection::sessionBus().isConnected())
            GTEST_SKIP() << "no session bus";
    }
    QObject context;
};

TEST_F(FolderChooser, ThePortalChoosesSeveralFoldersInOrder) {
    auto bus = QDBusConnection::sessionBus();
    FakePortal portal;
    ASSERT_TRUE(bus.registerVirtualObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal));
    ASSERT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
    // Empty until the callback runs, which tells no answer yet from an answer with no folders.
    std::optional<std::vector<std::string>> chosen;
    bool fellBack = false;
    TessalFolderChooser::choose(
        bus, [&](std::vector<std::string> folders) { chosen = folders; },
        [&](TessalFolderChooser::Answer) { fellBack = true; }, &context, {}, QDir::tempPath());
    EXPECT_TRUE(processEventsUntil([&] { return chosen.has_value(); }));
    // Name and object go before the checks, so the next test does not find this portal and skip
    // itself.
    bus.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
    bus.unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"));
    EXPECT_FALSE(fellBack);
    // The URLs come back decoded, %20 as a space, and in the order the portal gave them.
    EXPECT_EQ(chosen, (std::vector<std::string>{"/work/a b", "/work/lib"}));
    EXPECT_EQ(portal.title, QStringLiteral("Add folder"));
    EXPECT_TRUE(portal.options.value(QStringLiteral("directory")).toBool());
    EXPECT_TRUE(portal.options.value(QStringLiteral("multiple")).toBool());
    // It opens in the project's folder; without one, or when it is gone, in the home folder.
    EXPECT_EQ(portal.options.value(QStringLiteral("current_folder")).toByteArray(), QDir::tempPath().toUtf8() + '\0');
    EXPECT_EQ(TessalFolderChooser::startFolder(QStringLiteral("/no/such/folder")), QDir::homePath());
    EXPECT_EQ(TessalFolderChooser::startFolder({}), QDir::homePath());
}

TEST_F(FolderChooser, WithoutAPortalTheFallbackAnswers) {
    auto bus = QDBusConnection::sessionBus();
    if (bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.portal.Desktop")))
        GTEST_SKIP() << "a portal runs on this bus";
    std::optional<std::vector<std::string>> chosen;
    TessalFolderChooser::choose(
        bus, [&](std::vector<std::string> folders) { chosen = folders; },
        [](TessalFolderChooser::Answer answer) { answer({"/picked"}); }, &context);
    EXPECT_TRUE(processEventsUntil([&] { return chosen.has_value(); }));
    EXPECT_EQ(chosen, (std::vector<std::string>{"/picked"}));
}

}  // namespace
}  // namespace tessal::test
