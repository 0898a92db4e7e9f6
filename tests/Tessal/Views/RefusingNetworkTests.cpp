/*
 * Sends a GET, a POST and a HEAD through the manager the factory creates and checks that each
 * reply ends in ContentAccessDenied with no body, while a loopback listener counts connections. An
 * ordinary manager then reaches the same listener, which shows that its count of zero meant
 * something.
 */
#include <gtest/gtest.h>

#include <QNetworkReply>
#include <QNetworkRequest>

#include "Tessal/Shell/TessalRefusingNetworkAccess.h"
#include "Tessal/Support/ShellTestSupport.h"

namespace tessal::test {
namespace {

TEST(RefusingNetworkAccess, FailsEveryRequestWithoutConnecting) {
    LoopbackListener listener;
    TessalRefusingNetworkAccessFactory factory;
    std::unique_ptr<QNetworkAccessManager> manager(factory.create(nullptr));
    const QUrl address(QStringLiteral("http://127.0.0.1:%1/x").arg(listener.port()));
    std::vector<QNetworkReply*> replies = {
        manager->get(QNetworkRequest(address)), manager->post(QNetworkRequest(address), QByteArray("body")),
        manager->head(QNetworkRequest(QUrl(QStringLiteral("https://example.com/"))))};
    int finished = 0;
    // Connected before the wait below turns the event loop, so refusals delivered there are
    // counted.
    for (QNetworkReply* reply : replies) QObject::connect(reply, &QNetworkReply::finished, [&finished] { ++finished; });
    EXPECT_TRUE(processEventsUntil([&finished] { return finished == 3; }));
    for (QNetworkReply* reply : replies) {
        EXPECT_EQ(reply->error(), QNetworkReply::ContentAccessDenied);
        EXPECT_TRUE(reply->readAll().isEmpty());
    }
    // Nothing marks a connection that must not come: a turn gives a stray one its chance.
    processEventsFor(100);
    EXPECT_EQ(listener.connections(), 0);

    // The listener itself hears an ordinary manager.
    QNetworkAccessManager ordinary;
    QNetworkReply* reply = ordinary.get(QNetworkRequest(address));
    EXPECT_TRUE(processEventsUntil([&listener] { return listener.connections() > 0; }));
    // The connection was all that mattered, so the request is dropped without an answer.
    reply->abort();
}

}  // namespace
}  // namespace tessal::test
