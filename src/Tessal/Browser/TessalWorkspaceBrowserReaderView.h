#pragma once

// The picture of a reading tab: while the agent's reader drives the tab's browser model,
// the reader's screencast frames become the tab's image (TessalReaderFrameImages, read by
// an Image through `source`). The newest frame wins; each is decoded on a worker, and the
// next decode waits until the view has shown the last picture, so at most one new picture
// comes per frame shown. A frame that is no picture is dropped. It takes no input: the
// live web view takes the tab back when the user reloads or navigates. Main thread only.

#include <QtQml/qqmlregistration.h>

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <atomic>
#include <memory>
#include <string>

namespace tessal {

class TessalReaderFrames;
class TessalWorkspaceBrowserModel;

class TessalWorkspaceBrowserReaderView : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(WorkspaceBrowserReaderView)
    Q_PROPERTY(QObject* browser READ browserObject WRITE setBrowser NOTIFY browserChanged)
    Q_PROPERTY(QString tabID READ tabID WRITE setTabID NOTIFY tabIDChanged)
    // The newest picture's address, empty until the first one.
    Q_PROPERTY(QUrl source READ source NOTIFY sourceChanged)
public:
    explicit TessalWorkspaceBrowserReaderView(QObject* parent = nullptr);
    ~TessalWorkspaceBrowserReaderView() override;

    QObject* browserObject() const;
    void setBrowser(QObject* browser);
    QString tabID() const { return tabID_; }
    void setTabID(const QString& tabID);
    QUrl source() const { return source_; }

    // Listens to `frames` directly (the views' tests drive it with their own).
    void setFrames(std::shared_ptr<TessalReaderFrames> frames);
    // The view has drawn the last picture: the next frame may be decoded.
    Q_INVOKABLE void frameShown();

    // The largest picture kept: the reader's window, with room to spare.
    static constexpr int maximumWidth = 2048;
    static constexpr int maximumHeight = 2048;
    // The picture in `base64` (as the browser sends it), within the largest size; null
    // when it is none.
    static QImage decode(const std::string& base64);

signals:
    void browserChanged();
    void tabIDChanged();
    void sourceChanged();

private:
    void listen();
    void stopListening();
    void pump();
    void decoded(quint64 serial, const QImage& image);

    QPointer<TessalWorkspaceBrowserModel> browser_;
    std::shared_ptr<TessalReaderFrames> frames_;
    QString tabID_;
    QUrl source_;
    quint64 shownSerial_ = 0;
    bool decoding_ = false;
    bool waitingForShow_ = false;
    // Set by the listener, cleared by the main thread; coalesces the wake-ups.
    std::shared_ptr<std::atomic<bool>> wakePosted_;
};

}  // namespace tessal
