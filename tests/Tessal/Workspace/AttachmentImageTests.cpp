/*
 * Checks how attachment bytes become images for Qt Quick, first through the static decode and then
 * through whole asynchronous requests. The decode tests feed it PNGs made in memory and compare
 * the resulting size or the error. The request tests give the provider a lookup callback, start a
 * response and run the event loop until it reports finished. Only then do they read its error
 * string and texture factory, since the result is not settled earlier.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QQuickImageResponse>
#include <QQuickTextureFactory>
#include <QSignalSpy>
#include <QThread>
#include <memory>

#include "Tessal/Support/ShellTestSupport.h"
#include "Tessal/Workspace/TessalAttachmentImageProvider.h"

// The chats' images for views: decoded to fit the asked size, and a request that ends
// with the image or with an error, never a half image.

namespace tessal::workspace {
namespace {

// Encodes a plain image of the given size into memory. The buffer writes straight into bytes, so
// no file is needed.
QByteArray png(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// One decode case: the source's size, the size asked for, where 0 leaves a side free, and the size
// expected back.
struct Fit {
    QSize image;
    QSize asked;
    QSize decoded;
};

class DecodeToFit : public ::testing::TestWithParam<Fit> {};

// The smaller of the two side ratios decides. For 300 by 600 into 528 by 360 these are 1.76 and
// 0.6, so 0.6 gives 180 by 360. For 1000 by 1 into 48 by 48 the height would be 0.048 and is held
// at 1.
TEST_P(DecodeToFit, KeepsTheAspectRatioAndNeverEnlarges) {
    QString error;
    const QImage image = TessalAttachmentImageProvider::decode(png(GetParam().image.width(), GetParam().image.height()),
                                                               GetParam().asked, &error);
    EXPECT_EQ(image.size(), GetParam().decoded);
    EXPECT_TRUE(error.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Sizes, DecodeToFit,
                         ::testing::Values(Fit{{400, 200}, {48, 48}, {48, 24}},      // wide, into a thumbnail
                                           Fit{{300, 600}, {528, 360}, {180, 360}},  // tall, into a preview
                                           Fit{{400, 200}, {100, 0}, {100, 50}},     // one side free
                                           Fit{{400, 200}, {0, 0}, {400, 200}},      // nothing asked
                                           Fit{{8, 8}, {48, 48}, {8, 8}},            // small stays small
                                           Fit{{1000, 1}, {48, 48}, {48, 1}}));      // never below one pixel

TEST(AttachmentImages, BytesThatAreNoImageGiveAnError) {
    QString error;
    EXPECT_TRUE(TessalAttachmentImageProvider::decode("not an image", {48, 48}, &error).isNull());
    EXPECT_FALSE(error.isEmpty());
    // Sixty bytes still hold the PNG signature and header, 33 bytes together, so the size is
    // readable while the pixel data is incomplete. This must count as a failure and not give a
    // partly filled image.
    EXPECT_TRUE(TessalAttachmentImageProvider::decode(png(40, 40).left(60), {48, 48}, &error).isNull()) << "cut short";
}

// Runs one request to its end: the response, once finished.
std::unique_ptr<QQuickImageResponse> request(TessalAttachmentImageProvider& provider, const QString& id) {
    std::unique_ptr<QQuickImageResponse> response(provider.requestImageResponse(id, {48, 48}));
    // Attached after the request has started, so this relies on finished arriving through the
    // event loop and not from inside requestImageResponse.
    QSignalSpy finished(response.get(), &QQuickImageResponse::finished);
    EXPECT_TRUE(test::processEventsUntil([&] { return finished.count() == 1; }));
    return response;
}

TEST(AttachmentImages, ARequestLooksTheBytesUpOnTheMainThreadAndEndsWithTheImageOrAnError) {
    test::ensureGuiApplication();
    std::vector<QString> lookedUp;
    // Covers the three outcomes of a lookup: A gives a real image, B gives bytes that do not
    // decode, and any other id gives no bytes at all.
    TessalAttachmentImageProvider provider([&](const QString& id) -> std::optional<QByteArray> {
        lookedUp.push_back(id);
        EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
        if (id == QLatin1String("A")) return png(400, 200);
        if (id == QLatin1String("B")) return QByteArray("<img src=x>");
        return std::nullopt;
    });
    const auto image = request(provider, QStringLiteral("A"));
    EXPECT_TRUE(image->errorString().isEmpty());
    // textureFactory hands its result to the caller, so the test takes ownership of it.
    std::unique_ptr<QQuickTextureFactory> texture(image->textureFactory());
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->textureSize(), QSize(48, 24));
    for (const char* id : {"B", "C"}) {
        const auto failed = request(provider, QString::fromLatin1(id));
        EXPECT_FALSE(failed->errorString().isEmpty()) << id;
        EXPECT_EQ(failed->textureFactory(), nullptr) << id;
    }
    // One lookup for each request, in the order asked; a repeated lookup would show up here as an
    // extra entry.
    EXPECT_EQ(lookedUp, (std::vector<QString>{"A", "B", "C"}));
}

TEST(AttachmentImages, ACancelledRequestStillFinishes) {
    test::ensureGuiApplication();
    TessalAttachmentImageProvider provider([](const QString&) { return std::optional<QByteArray>(png(40, 40)); });
    std::unique_ptr<QQuickImageResponse> response(provider.requestImageResponse(QStringLiteral("A"), {}));
    QSignalSpy finished(response.get(), &QQuickImageResponse::finished);
    // Cancelled before the event loop runs again. Qt Quick waits for finished before it lets go of
    // a response, so a cancelled one that stayed silent would never be released.
    response->cancel();
    EXPECT_TRUE(test::processEventsUntil([&] { return finished.count() == 1; }));
    EXPECT_EQ(response->textureFactory(), nullptr);
}

}  // namespace
}  // namespace tessal::workspace
