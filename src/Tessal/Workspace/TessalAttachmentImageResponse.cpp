#include "Tessal/Workspace/TessalAttachmentImageResponse.h"

#include <QQuickTextureFactory>

namespace tessal::workspace {

TessalAttachmentImageDelivery::TessalAttachmentImageDelivery() {
    // Emitted from the main thread or a worker and released wherever the last holder is.
    moveToThread(nullptr);
}

TessalAttachmentImageResponse::TessalAttachmentImageResponse()
    : delivery_(std::make_shared<TessalAttachmentImageDelivery>()) {
    // Queued onto this response's thread, and dropped with the response.
    connect(delivery_.get(), &TessalAttachmentImageDelivery::delivered, this, &TessalAttachmentImageResponse::finish);
}

QQuickTextureFactory* TessalAttachmentImageResponse::textureFactory() const {
    return image_.isNull() ? nullptr : QQuickTextureFactory::textureFactoryForImage(image_);
}

void TessalAttachmentImageResponse::finish(const QImage& image, const QString& error) {
    image_ = image;
    error_ = image.isNull() && error.isEmpty() ? QStringLiteral("The image could not be read.") : error;
    emit finished();
}

}  // namespace tessal::workspace
