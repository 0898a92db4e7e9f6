#pragma once

// The images that chats carry, for views as "image://attachment/<id>": the encoded bytes
// are looked up on the main thread, then decoded on a worker at the size the view asks
// for, so that neither a large image nor a broken one holds up a frame. A failure ends
// the request with an error (Image.Error), never with a half image. Images that ship with
// the application need none of this: load them as resources.

#include <QByteArray>
#include <QImage>
#include <QQuickAsyncImageProvider>
#include <QSize>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace tessal {

class AppModel;

namespace workspace {

class TessalAttachmentImageProvider : public QQuickAsyncImageProvider {
public:
    // Runs on the main thread: the encoded bytes of the image named `id`, if there is one.
    using Lookup = std::function<std::optional<QByteArray>(const QString& id)>;
    // The most a decoded image may take, in megabytes.
    static constexpr int allocationLimitMegabytes = 64;

    explicit TessalAttachmentImageProvider(Lookup lookup);

    // The composer's draft images, then the images attached to the messages of `model`'s
    // chats, the selected chat's first; nothing once the model is gone.
    static Lookup chatImages(AppModel* model);

    QQuickImageResponse* requestImageResponse(const QString& id, const QSize& requestedSize) override;

    // Decodes `bytes` to fit within `requestedSize` (a side of 0 or less leaves it free),
    // keeping the aspect ratio and never enlarging; a null image with `error` set when the
    // bytes are no image or would take more than the allocation limit.
    static QImage decode(const QByteArray& bytes, const QSize& requestedSize, QString* error);

private:
    std::shared_ptr<const Lookup> lookup_;
};

}  // namespace workspace
}  // namespace tessal
