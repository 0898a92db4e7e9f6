#pragma once

// One pending image of TessalAttachmentImageProvider: it lives on the engine's image
// thread and finishes when its delivery hands over the decoded image or the reason there
// is none. The delivery is what the main thread and the decoding worker hold, so that a
// response the engine has already dropped is never touched from another thread.

#include <QImage>
#include <QObject>
#include <QQuickImageResponse>
#include <QString>
#include <atomic>
#include <memory>

namespace tessal::workspace {

// The worker's side of a response: bound to no thread, so whoever holds it last may
// delete it, and its signal reaches the response only while the response exists.
class TessalAttachmentImageDelivery : public QObject {
    Q_OBJECT
public:
    TessalAttachmentImageDelivery();

    bool isCancelled() const { return cancelled_.load(); }
    void cancel() { cancelled_.store(true); }

signals:
    // A null image with `error` set when there is no image.
    void delivered(const QImage& image, const QString& error);

private:
    std::atomic_bool cancelled_{false};
};

class TessalAttachmentImageResponse : public QQuickImageResponse {
    Q_OBJECT
public:
    TessalAttachmentImageResponse();

    std::shared_ptr<TessalAttachmentImageDelivery> delivery() const { return delivery_; }

    QQuickTextureFactory* textureFactory() const override;
    QString errorString() const override { return error_; }
    void cancel() override { delivery_->cancel(); }

private:
    void finish(const QImage& image, const QString& error);

    std::shared_ptr<TessalAttachmentImageDelivery> delivery_;
    QImage image_;
    QString error_;
};

}  // namespace tessal::workspace
