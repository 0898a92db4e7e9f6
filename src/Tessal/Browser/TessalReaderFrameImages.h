#pragma once

// The decoded pictures of the reading tabs, for views as "image://readerframe/<tab>/<serial>"
// (the serial only makes each new picture a new address). One picture per tab, the newest;
// TessalWorkspaceBrowserReaderView puts them in and takes them out. Lookups are a map read
// under a short lock, so the provider answers on any thread without waiting on a decode.

#include <QHash>
#include <QImage>
#include <QMutex>
#include <QQuickImageProvider>
#include <QString>

namespace tessal {

class TessalReaderFrameImages : public QQuickImageProvider {
public:
    static constexpr const char* providerName = "readerframe";

    TessalReaderFrameImages();

    // The pictures of every engine's reading tabs.
    static void put(const QString& tabID, const QImage& image);
    static void remove(const QString& tabID);
    static QImage image(const QString& tabID);

    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
};

}  // namespace tessal
