/*
 * Serves chat images to QML in two steps: a call queued to the main thread looks up and copies the
 * encoded bytes, then a detached worker decodes them. Both steps hold the shared delivery instead
 * of the response. Whether the image is found, missing, broken or cancelled, a step ends by
 * emitting delivered(), which is what lets the response finish.
 */
#include "Tessal/Workspace/TessalAttachmentImageProvider.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <QMetaObject>
#include <QPointer>
#include <algorithm>
#include <stop_token>

#include "Platform/MainExecutor.h"
#include "Tessal/Workspace/TessalAttachmentImageResponse.h"
#include "TessalApp/Core/AppModelFeatures.h"

namespace tessal::workspace {
namespace {

// Either list may be absent, so each is tested before it is read. The result is a deep copy, which
// stays valid on the worker if the chat changes meanwhile.
std::optional<QByteArray> imageIn(const Conversation& chat, const Uuid& id) {
    for (const auto& message : chat.messages)
        for (const auto* list : {&message.images, &message.capturedImages})
            if (*list)
                for (const auto& image : **list)
                    if (image.id == id) return QByteArray(image.data.data(), static_cast<qsizetype>(image.data.size()));
    return std::nullopt;
}

// `size` made to fit within `bounds` (a side of 0 or less is free), never larger.
QSize fitted(const QSize& size, const QSize& bounds) {
    // Also keeps a zero side out of the divisions below.
    if (size.isEmpty()) return size;
    // Starting at 1 means the scale can only shrink. For 4000x3000 within 800x0 it becomes 0.2,
    // giving 800x600.
    double scale = 1;
    if (bounds.width() > 0) scale = std::min(scale, double(bounds.width()) / size.width());
    if (bounds.height() > 0) scale = std::min(scale, double(bounds.height()) / size.height());
    // A very flat image keeps at least one pixel: 5000x2 within 100x0 would round to a height of 0
    // and becomes 100x1.
    return {std::max(1, qRound(size.width() * scale)), std::max(1, qRound(size.height() * scale))};
}

}  // namespace

// Shared, so that a request still queued keeps the lookup alive without the provider.
TessalAttachmentImageProvider::TessalAttachmentImageProvider(Lookup lookup)
    : lookup_(std::make_shared<const Lookup>(std::move(lookup))) {}

TessalAttachmentImageProvider::Lookup TessalAttachmentImageProvider::chatImages(AppModel* model) {
    // The guarded pointer turns null when the model is destroyed, so a lookup that runs later
    // finds nothing instead of reading a dead model.
    return [model = QPointer<AppModel>(model)](const QString& text) -> std::optional<QByteArray> {
        const auto id = Uuid::parse(text.toStdString());
        if (!model || !id) return std::nullopt;
        // The composer's images first, then the chats'.
        for (const auto& image : model->attachments()->state()->screenshotDraft().images)
            if (image.id == *id) return QByteArray(image.data.data(), static_cast<qsizetype>(image.data.size()));
        const Conversation* selected = model->selectedConversation();
        if (selected)
            if (auto data = imageIn(*selected, *id)) return data;
        for (const auto& chat : model->chatList()->chats())
            if (&chat != selected)
                if (auto data = imageIn(chat, *id)) return data;
        return std::nullopt;
    };
}

QQuickImageResponse* TessalAttachmentImageProvider::requestImageResponse(const QString& id,
                                                                         const QSize& requestedSize) {
    // The caller owns the response and may delete it at any time, so the lambdas below capture its
    // delivery and never this pointer.
    auto* response = new TessalAttachmentImageResponse;
    // The chats belong to the main thread: the bytes are copied there, decoded elsewhere.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [lookup = lookup_, delivery = response->delivery(), id, requestedSize] {
            // Cancelled requests skip the copy but still deliver, since the engine waits for
            // finished() even after a cancel.
            if (delivery->isCancelled()) {
                emit delivery->delivered({}, QStringLiteral("Cancelled."));
                return;
            }
            auto bytes = (*lookup)(id);
            if (!bytes) {
                emit delivery->delivered({}, QStringLiteral("No image is named %1.").arg(id));
                return;
            }
            // An empty stop token can never ask for a stop; cancelling goes through the delivery,
            // which is checked once more before decoding. A decode that has begun runs to its end.
            startDetachedWork(std::stop_token(), [delivery, bytes = std::move(*bytes), requestedSize] {
                QString error;
                QImage image;
                if (delivery->isCancelled())
                    error = QStringLiteral("Cancelled.");
                else
                    image = decode(bytes, requestedSize, &error);
                emit delivery->delivered(image, error);
            });
        },
        Qt::QueuedConnection);
    return response;
}

QImage TessalAttachmentImageProvider::decode(const QByteArray& bytes, const QSize& requestedSize, QString* error) {
    QBuffer buffer;
    // setData() has no effect on an open buffer, so it comes before open().
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAllocationLimit(allocationLimitMegabytes);
    reader.setAutoTransform(true);
    // Read from the image header before any pixels are decoded. If the format gives no size, the
    // image is decoded unscaled.
    const QSize size = reader.size();
    if (size.isValid() && (requestedSize.width() > 0 || requestedSize.height() > 0)) {
        // The scaled size applies before a turn that the file asks for.
        const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
        // For a stored 4000x3000 that is shown turned, a request of 300x0 becomes 0x300. The
        // target is then 400x300, which the turn makes 300x400.
        const QSize target = fitted(size, turned ? requestedSize.transposed() : requestedSize);
        if (target != size) reader.setScaledSize(target);
    }
    QImage image = reader.read();
    if (image.isNull() && error) *error = reader.errorString();
    return image;
}

}  // namespace tessal::workspace
