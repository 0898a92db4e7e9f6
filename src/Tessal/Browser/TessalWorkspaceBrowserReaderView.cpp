/*
 * Shows a reader-driven tab's frames one at a time. A new frame wakes the main thread, where
 * pump() takes it and hands it to a pool thread for decoding; decoded(), on the main thread again,
 * stores the picture and announces its address. The next frame is taken only after the view has
 * called frameShown(), so a slow view holds back the decoding instead of gathering a queue. Apart
 * from the listener and the decoding, everything runs on the main thread.
 */
#include "Tessal/Browser/TessalWorkspaceBrowserReaderView.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <atomic>

#include "Platform/Uuid.h"
#include "Tessal/Browser/TessalReaderFrameImages.h"
#include "Tessal/Workspace/TessalAttachmentImageProvider.h"
#include "TessalApp/Browser/TessalReaderFrames.h"
#include "TessalApp/Browser/TessalWorkspaceBrowserModel.h"

namespace tessal {
namespace {

// Runs `work` on the main thread unless `view` has gone by then.
void onMain(QPointer<TessalWorkspaceBrowserReaderView> view,
            std::function<void(TessalWorkspaceBrowserReaderView&)> work) {
    // The call is posted to the application object because the view may be gone by then; the
    // pointer is tested on the main thread, just before use.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [view = std::move(view), work = std::move(work)] {
            if (view) work(*view);
        },
        Qt::QueuedConnection);
}

}  // namespace

TessalWorkspaceBrowserReaderView::TessalWorkspaceBrowserReaderView(QObject* parent)
    : QObject(parent),
      tabID_(QString::fromStdString(Uuid::random().text())),
      wakePosted_(std::make_shared<std::atomic<bool>>(false)) {}

TessalWorkspaceBrowserReaderView::~TessalWorkspaceBrowserReaderView() {
    stopListening();
    TessalReaderFrameImages::remove(tabID_);
}

QObject* TessalWorkspaceBrowserReaderView::browserObject() const { return browser_; }

void TessalWorkspaceBrowserReaderView::setBrowser(QObject* browser) {
    auto* model = qobject_cast<TessalWorkspaceBrowserModel*>(browser);
    if (model == browser_) return;
    if (browser_) disconnect(browser_, nullptr, this, nullptr);
    browser_ = model;
    listen();
    // The reader hands the tab back once: the picture stops with it.
    if (browser_)
        connect(browser_, &TessalWorkspaceBrowserModel::changed, this, &TessalWorkspaceBrowserReaderView::listen);
    emit browserChanged();
}

void TessalWorkspaceBrowserReaderView::setTabID(const QString& tabID) {
    if (tabID.isEmpty() || tabID == tabID_) return;
    TessalReaderFrameImages::remove(tabID_);
    tabID_ = tabID;
    // The old address names a picture that has just been removed, so it is cleared until a frame
    // is decoded under the new ID.
    if (!source_.isEmpty()) {
        source_.clear();
        emit sourceChanged();
    }
    emit tabIDChanged();
}

void TessalWorkspaceBrowserReaderView::listen() {
    std::shared_ptr<TessalReaderFrames> frames;
    if (browser_ && browser_->isReaderDriven() && browser_->renderedReader())
        frames = browser_->renderedReader()->frames();
    // The browser's changed signal also comes when the frames are the same; subscribing again each
    // time would discard a wake already posted.
    if (frames != frames_) setFrames(std::move(frames));
}

void TessalWorkspaceBrowserReaderView::setFrames(std::shared_ptr<TessalReaderFrames> frames) {
    stopListening();
    frames_ = std::move(frames);
    if (!frames_) return;
    // Each subscription gets its own flag. A wake still queued from the earlier frames carries the
    // old flag, fails the comparison below and does nothing.
    wakePosted_ = std::make_shared<std::atomic<bool>>(false);
    frames_->setListener([view = QPointer<TessalWorkspaceBrowserReaderView>(this), posted = wakePosted_] {
        // Wakes are merged: if five frames arrive before the main thread runs, the first posts a
        // call and the other four return here.
        if (posted->exchange(true)) return;
        onMain(view, [posted](TessalWorkspaceBrowserReaderView& self) {
            if (posted != self.wakePosted_) return;
            // Lowered before pump(), so that a frame arriving while it runs posts a new wake.
            posted->store(false);
            self.pump();
        });
    });
}

void TessalWorkspaceBrowserReaderView::stopListening() {
    if (frames_) frames_->setListener(nullptr);
    frames_.reset();
}

void TessalWorkspaceBrowserReaderView::frameShown() {
    if (!waitingForShow_) return;
    waitingForShow_ = false;
    pump();
}

void TessalWorkspaceBrowserReaderView::pump() {
    // At most one frame is being decoded or waiting to be shown. One that arrives meanwhile stays
    // with the frames until decoded() or frameShown() pumps again.
    if (!frames_ || decoding_ || waitingForShow_) return;
    auto frame = frames_->take();
    if (!frame) return;
    decoding_ = true;
    QThreadPool::globalInstance()->start([view = QPointer<TessalWorkspaceBrowserReaderView>(this),
                                          serial = frame->serial, data = std::move(frame->data)] {
        QImage image = decode(data);
        onMain(view, [serial, image = std::move(image)](TessalWorkspaceBrowserReaderView& self) {
            self.decoded(serial, image);
        });
    });
}

void TessalWorkspaceBrowserReaderView::decoded(quint64 serial, const QImage& image) {
    decoding_ = false;
    // A picture whose frames went away during the decoding is dropped, so a tab that was handed
    // back shows no late one.
    if (frames_ && !image.isNull()) {
        TessalReaderFrameImages::put(tabID_, image);
        shownSerial_ = serial;
        source_ = QUrl(QStringLiteral("image://%1/%2/%3")
                           .arg(QLatin1String(TessalReaderFrameImages::providerName), tabID_)
                           .arg(serial));
        // Set before the signal, since a view may answer with frameShown() from within it; set
        // afterwards, the flag would stay up and stop the pictures.
        waitingForShow_ = true;
        emit sourceChanged();
        return;
    }
    // A broken frame is skipped; a newer one may already wait.
    pump();
}

QImage TessalWorkspaceBrowserReaderView::decode(const std::string& base64) {
    // The raw data is not copied, so `base64` must outlive this call. A character that is not
    // Base64 gives no bytes, and the null image makes decoded() skip the frame.
    const auto bytes = QByteArray::fromBase64Encoding(QByteArray::fromRawData(base64.data(), qsizetype(base64.size())),
                                                      QByteArray::AbortOnBase64DecodingErrors);
    if (!bytes) return {};
    QString error;
    return workspace::TessalAttachmentImageProvider::decode(*bytes, QSize(maximumWidth, maximumHeight), &error);
}

}  // namespace tessal
