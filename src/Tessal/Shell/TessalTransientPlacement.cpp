#include "Tessal/Shell/TessalTransientPlacement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <algorithm>

namespace tessal {
namespace {

// Set on a window once placed: a window shown again stays where the user moved it.
constexpr const char* kPlaced = "tessalTransientPlaced";

}  // namespace

TessalTransientPlacement::TessalTransientPlacement(QObject* parent) : QObject(parent) {
    if (QCoreApplication::instance()) QCoreApplication::instance()->installEventFilter(this);
}

QPoint TessalTransientPlacement::centredOver(const QRect& parent, const QSize& size, const QRect& available) {
    QPoint corner(parent.x() + (parent.width() - size.width()) / 2, parent.y() + (parent.height() - size.height()) / 2);
    if (available.isValid()) {
        // The far edge first, then the near one: a window larger than the area keeps its
        // top-left corner (and its title bar) on screen.
        corner.setX(std::max(available.left(), std::min(corner.x(), available.right() + 1 - size.width())));
        corner.setY(std::max(available.top(), std::min(corner.y(), available.bottom() + 1 - size.height())));
    }
    return corner;
}

// The Show event comes before the platform window is mapped, so the window manager
// sees the position as the program's own.
bool TessalTransientPlacement::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Show || !watched->isWindowType()) return false;
    auto* window = static_cast<QWindow*>(watched);
    QWindow* parent = window->transientParent();
    if (!parent || window->property(kPlaced).toBool()) return false;
    window->setProperty(kPlaced, true);
    QScreen* screen = parent->screen() ? parent->screen() : QGuiApplication::primaryScreen();
    window->setPosition(
        centredOver(parent->frameGeometry(), window->size(), screen ? screen->availableGeometry() : QRect()));
    return false;
}

}  // namespace tessal
