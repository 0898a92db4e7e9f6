#include "Tessal/Shell/TessalPointerMotion.h"

#include <QCoreApplication>
#include <QMouseEvent>

namespace tessal {

TessalPointerMotion::TessalPointerMotion(QObject* parent) : QObject(parent) {
    if (QCoreApplication::instance()) QCoreApplication::instance()->installEventFilter(this);
}

// Only what the window system sent to a window: the moves the user made.
bool TessalPointerMotion::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseMove && event->spontaneous() && watched->isWindowType()) {
        const QPointF position = static_cast<QMouseEvent*>(event)->globalPosition();
        if (position != last_) {
            last_ = position;
            ++moves_;
            // Hover follows within this delivery; the queued call runs after it.
            delivering_ = true;
            QMetaObject::invokeMethod(
                this, [this] { delivering_ = false; }, Qt::QueuedConnection);
            emit movesChanged();
        }
    }
    return false;
}

}  // namespace tessal
