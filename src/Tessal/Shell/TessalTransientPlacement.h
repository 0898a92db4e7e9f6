#pragma once

// Places every transient window of the application (the Models sheet, the connection
// editor) centred over its parent window the first time it is shown, kept on the
// parent's screen; left alone, the window manager put them at the screen's edge. One
// application event filter; windows without a transient parent are not touched.

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace tessal {

class TessalTransientPlacement : public QObject {
    Q_OBJECT
public:
    // Installs itself on the application; lives as long as `parent`.
    explicit TessalTransientPlacement(QObject* parent = nullptr);

    // The top-left corner of a window of `size` centred over `parent`, moved inside
    // `available` (a screen's free area) where it would stick out.
    static QPoint centredOver(const QRect& parent, const QSize& size, const QRect& available);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace tessal
