/*
 * Keeps the newest picture of each reading tab in one map for the whole process, guarded by one
 * mutex that every access takes. The static calls fill and empty the map, and requestImage() reads
 * it for a view, scaling its own copy after the lock is released.
 */
#include "Tessal/Browser/TessalReaderFrameImages.h"

#include "Platform/Immortal.h"

namespace tessal {
namespace {

struct Store {
    QMutex mutex;
    QHash<QString, QImage> images;
};

Store& store() {
    static auto& shared = immortal<Store>();
    return shared;
}

}  // namespace

TessalReaderFrameImages::TessalReaderFrameImages() : QQuickImageProvider(QQmlImageProviderBase::Image) {}

void TessalReaderFrameImages::put(const QString& tabID, const QImage& image) {
    QMutexLocker lock(&store().mutex);
    store().images.insert(tabID, image);
}

void TessalReaderFrameImages::remove(const QString& tabID) {
    QMutexLocker lock(&store().mutex);
    store().images.remove(tabID);
}

QImage TessalReaderFrameImages::image(const QString& tabID) {
    QMutexLocker lock(&store().mutex);
    return store().images.value(tabID);
}

QImage TessalReaderFrameImages::requestImage(const QString& id, QSize* size, const QSize& requestedSize) {
    // Only the part before the first slash is the key: "abc/7" looks up "abc". An unknown tab
    // gives a null image.
    QImage found = image(id.section(QLatin1Char('/'), 0, 0));
    // Shown as the browser drew it; a view may ask for a smaller copy.
    if (!found.isNull() && requestedSize.isValid() && !requestedSize.isEmpty())
        found = found.scaled(requestedSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (size) *size = found.size();
    return found;
}

}  // namespace tessal
