#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QSignalSpy>
#include <memory>
#include <thread>

#include "Platform/Error.h"
#include "Tessal/Browser/TessalReaderFrameImages.h"
#include "Tessal/Browser/TessalWorkspaceBrowserReaderView.h"
#include "Tessal/Support/ShellTestSupport.h"
#include "TessalApp/Browser/TessalReaderFrames.h"
#include "TessalApp/Browser/TessalWorkspaceBrowserModel.h"

// The picture of a reading tab: the reader's screencast frames, newest first, one new
// picture per picture shown, nothing from a frame that is no picture, and nothing once
// the tab is closed or handed back to the live page.

namespace tessal::test {
namespace {

std::string jpeg(Qt::GlobalColor colour, QSize size = {64, 40}) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes.toBase64().toStdString();
}

// The colour in the middle of the tab's picture.
QColor shownColour(const TessalWorkspaceBrowserReaderView& view) {
    const QImage image = TessalReaderFrameImages::image(view.tabID());
    return image.isNull() ? QColor() : image.pixelColor(image.width() / 2, image.height() / 2);
}

bool near(const QColor& a, Qt::GlobalColor b) {
    const QColor c(b);
    return std::abs(a.red() - c.red()) < 24 && std::abs(a.green() - c.green()) < 24 &&
           std::abs(a.blue() - c.blue()) < 24;
}

// A reader that draws: its frames are the fake browser's screencast.
class DrawingReader : public TessalRenderedPageReader {
public:
    Uuid start(const std::string&, Completion completion) override {
        completion_ = std::move(completion);
        active_ = Uuid::random();
        return *active_;
    }
    void finish(const Uuid& id, std::exception_ptr error) override {
        if (active_ != id) return;
        active_.reset();
        if (auto done = std::move(completion_)) done(error);
    }
    std::optional<Uuid> activeID() const override { return active_; }
    std::shared_ptr<TessalReaderFrames> frames() const override { return frames_; }

private:
    std::shared_ptr<TessalReaderFrames> frames_ = std::make_shared<TessalReaderFrames>();
    std::optional<Uuid> active_;
    Completion completion_;
};

class ReaderPicture : public ::testing::Test {
protected:
    void SetUp() override {
        ensureGuiApplication();
        view.setTabID("tab-A");
        view.setFrames(frames);
    }
    // Offers `frame` from a thread of its own, as the reader's worker does.
    void offerFromWorker(std::string frame) {
        std::thread([this, frame = std::move(frame)]() mutable { frames->offer(std::move(frame)); }).join();
    }

    std::shared_ptr<TessalReaderFrames> frames = std::make_shared<TessalReaderFrames>();
    TessalWorkspaceBrowserReaderView view;
};

TEST_F(ReaderPicture, TheNewestFrameWinsAndWaitsForTheLastPictureToBeShown) {
    QSignalSpy pictures(&view, &TessalWorkspaceBrowserReaderView::sourceChanged);
    offerFromWorker(jpeg(Qt::red));
    ASSERT_TRUE(processEventsUntil([&] { return pictures.count() == 1; }));
    EXPECT_TRUE(near(shownColour(view), Qt::red));
    EXPECT_TRUE(view.source().toString().startsWith("image://readerframe/tab-A/"));

    // Three frames arrive before the picture is drawn: only the newest is decoded.
    for (auto colour : {Qt::green, Qt::yellow, Qt::blue}) offerFromWorker(jpeg(colour));
    // Nothing marks a picture that must not come: a turn gives an early one its chance.
    processEventsFor(100);
    EXPECT_EQ(pictures.count(), 1) << "a new picture before the last one was shown";
    view.frameShown();
    ASSERT_TRUE(processEventsUntil([&] { return pictures.count() == 2; }));
    EXPECT_TRUE(near(shownColour(view), Qt::blue));
    view.frameShown();
    // Nothing marks a picture that must not come: a turn gives a stray one its chance.
    processEventsFor(100);
    EXPECT_EQ(pictures.count(), 2) << "a dropped frame came back";

    // The provider hands the picture to an Image by the view's address.
    TessalReaderFrameImages provider;
    QSize size;
    const QImage served =
        provider.requestImage(view.source().toString().mid(QString("image://readerframe/").size()), &size, {});
    EXPECT_EQ(size, QSize(64, 40));
    EXPECT_FALSE(served.isNull());
}

TEST_F(ReaderPicture, AFrameThatIsNoPictureIsSkippedAndTheNextOneShows) {
    QSignalSpy pictures(&view, &TessalWorkspaceBrowserReaderView::sourceChanged);
    const std::string huge = [] {
        // A JPEG header that claims 60000 × 60000 pixels.
        QByteArray bytes = QByteArray::fromBase64(QByteArray::fromStdString(jpeg(Qt::red)));
        const int sof = bytes.indexOf("\xFF\xC0");
        if (sof >= 0) {
            bytes[sof + 5] = char(0xEA), bytes[sof + 6] = char(0x60);
            bytes[sof + 7] = char(0xEA), bytes[sof + 8] = char(0x60);
        }
        return bytes.toBase64().toStdString();
    }();
    for (const std::string& broken :
         {std::string("not base64 at all!"), QByteArray("no picture").toBase64().toStdString(),
          jpeg(Qt::red).substr(0, 80), huge, std::string(1, '\0')}) {
        offerFromWorker(broken);
        // Nothing marks a frame refused: a turn gives a wrong picture its chance.
        processEventsFor(50);
    }
    EXPECT_EQ(pictures.count(), 0);
    EXPECT_TRUE(view.source().isEmpty());
    offerFromWorker(jpeg(Qt::green));
    ASSERT_TRUE(processEventsUntil([&] { return pictures.count() == 1; }));
    EXPECT_TRUE(near(shownColour(view), Qt::green));
    // Larger than a frame may be: dropped unseen.
    frames->offer(std::string(TessalReaderFrames::maximumFrameSize + 1, 'A'));
    EXPECT_FALSE(frames->take());
}

TEST_F(ReaderPicture, AClosedTabListensNoMoreAndLeavesNoPicture) {
    auto closing = std::make_unique<TessalWorkspaceBrowserReaderView>();
    closing->setTabID("tab-B");
    auto own = std::make_shared<TessalReaderFrames>();
    closing->setFrames(own);
    QSignalSpy pictures(closing.get(), &TessalWorkspaceBrowserReaderView::sourceChanged);
    own->offer(jpeg(Qt::red));
    ASSERT_TRUE(processEventsUntil([&] { return pictures.count() == 1; }));
    ASSERT_FALSE(TessalReaderFrameImages::image("tab-B").isNull());

    // A frame decoded while the tab closes reaches nobody.
    own->offer(jpeg(Qt::blue));
    closing->frameShown();
    closing.reset();
    EXPECT_FALSE(own->hasListener());
    EXPECT_TRUE(TessalReaderFrameImages::image("tab-B").isNull());
    own->offer(jpeg(Qt::green));
    EXPECT_FALSE(own->take()) << "a frame was kept for a closed tab";
    // Nothing marks a picture that must not come: a turn gives a stray one its chance.
    processEventsFor(100);
    EXPECT_TRUE(TessalReaderFrameImages::image("tab-B").isNull());
}

TEST_F(ReaderPicture, ReloadingHandsTheTabToTheLivePageAndThePictureStops) {
    auto reader = std::make_shared<DrawingReader>();
    TessalWorkspaceBrowserModel browser("https://site.example.test/", reader);
    browser.readRenderedPage([](TessalWorkspaceBrowserModel::ReadResult) {});
    TessalWorkspaceBrowserReaderView reading;
    reading.setBrowser(&browser);
    ASSERT_TRUE(browser.isReaderDriven());
    EXPECT_TRUE(reader->frames()->hasListener());

    browser.reload();
    EXPECT_FALSE(browser.isReaderDriven());
    EXPECT_FALSE(reader->frames()->hasListener());
}

}  // namespace
}  // namespace tessal::test
