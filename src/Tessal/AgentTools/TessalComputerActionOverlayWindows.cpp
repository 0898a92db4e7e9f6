/*
 * Shows short-lived feedback windows for an action, each show replacing the one before. The badge
 * needs only a title; the outline and the pointer marker also need a target that can be placed on
 * a screen. Targets arrive in device pixels and are turned into logical pixels before any window
 * is laid out. Each window comes from one factory that loads a QML item and cuts the window to a
 * mask. A single-shot timer takes everything down, unless a new show or the recorded owner does so
 * sooner.
 */
#include "Tessal/AgentTools/TessalComputerActionOverlayWindows.h"

#include <QGuiApplication>
#include <QPainterPath>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegion>
#include <QScreen>

#include "Platform/Immortal.h"
#include "Platform/Log.h"
#include "TessalApp/AgentTools/TessalComputerPointerGeometry.h"

namespace tessal {
namespace {

namespace Geometry = TessalComputerPointerGeometry;

// Logical pixels, like the screen geometry they are combined with.
constexpr int badgeWidth = 280;
constexpr int badgeHeight = 44;
constexpr int badgeInset = 20;
constexpr int badgeRadius = 14;
constexpr int highlightStroke = 3;
constexpr int pointerRing = 4;

const QUrl& badgeContent = immortal<QUrl>(QStringLiteral("qrc:/Tessal/qml/AgentTools/ComputerActionBadge.qml"));
const QUrl& highlightContent = immortal<QUrl>(QStringLiteral("qrc:/Tessal/qml/AgentTools/ComputerActionHighlight.qml"));
const QUrl& pointerContent = immortal<QUrl>(QStringLiteral("qrc:/Tessal/qml/AgentTools/ComputerPointer.qml"));

ScreenRect screenRect(const QRectF& rect) { return {rect.x(), rect.y(), rect.width(), rect.height()}; }

// Grows outward to whole pixels, so nothing is cut off: x 10.4 with width 20 becomes 10 to 31, a
// width of 21.
QRect rounded(const ScreenRect& rect) { return QRectF(rect.x, rect.y, rect.width, rect.height).toAlignedRect(); }

QRegion roundedRegion(const QSize& size, int radius) {
    QPainterPath path;
    path.addRoundedRect(QRectF(QPointF(0, 0), size), radius, radius);
    // A region holds whole pixels only, so the curve is flattened to a polygon and its points are
    // rounded.
    return QRegion(path.toFillPolygon().toPolygon());
}

// The screen's device pixels, where the accessibility bus reports element frames.
ScreenRect deviceRect(const QScreen& screen) {
    const auto logical = screen.geometry();
    const double ratio = screen.devicePixelRatio();
    // The origin is scaled as well as the size: at ratio 2, a 1920 wide screen at x 1920 covers
    // device pixels 3840 to 7680.
    return {logical.x() * ratio, logical.y() * ratio, logical.width() * ratio, logical.height() * ratio};
}

// The target in the logical pixels of the screen that holds its centre.
std::optional<ScreenRect> logicalTarget(const ScreenRect& target) {
    const double centerX = target.x + target.width / 2;
    const double centerY = target.y + target.height / 2;
    // The fallback for a centre that lies on no screen; it is null only when there is no screen at
    // all.
    QScreen* chosen = QGuiApplication::primaryScreen();
    for (QScreen* screen : QGuiApplication::screens()) {
        const auto device = deviceRect(*screen);
        // The right and bottom edges are excluded, so a centre on the border of two adjoining
        // screens counts for just one of them.
        if (centerX >= device.x && centerX < device.x + device.width && centerY >= device.y &&
            centerY < device.y + device.height)
            chosen = screen;
    }
    if (!chosen) return std::nullopt;
    return Geometry::logicalRect(target, deviceRect(*chosen), screenRect(chosen->geometry()),
                                 chosen->devicePixelRatio());
}

}  // namespace

TessalComputerActionOverlayWindows::TessalComputerActionOverlayWindows(QQmlEngine& engine, QObject* parent)
    : QObject(parent), engine_(engine) {
    dismissal_.setSingleShot(true);
    dismissal_.setInterval(dismissalMilliseconds);
    // The lambda picks the clear() without arguments; the name is overloaded, so a bare member
    // pointer would be ambiguous.
    connect(&dismissal_, &QTimer::timeout, this, [this] { clear(); });
}

TessalComputerActionOverlayWindows::~TessalComputerActionOverlayWindows() { clear(); }

void TessalComputerActionOverlayWindows::show(const std::string& title, const std::optional<ScreenRect>& targetFrame,
                                              const std::optional<Uuid>& owner) {
    // Comes first because it resets the owner and stops the timer; otherwise the earlier show's
    // timeout could cut this one short.
    clear();
    owner_ = owner;
    showBadge(title);
    if (targetFrame) showTarget(*targetFrame);
    dismissal_.start();
}

// Can be called at any time, also with nothing shown: empty pointers are skipped.
void TessalComputerActionOverlayWindows::clear() {
    owner_.reset();
    dismissal_.stop();
    for (auto* shown : {&panel_, &pointer_, &badge_})
        if (*shown) {
            (*shown)->close();
            shown->reset();
        }
}

bool TessalComputerActionOverlayWindows::clear(const Uuid& owner) {
    // False when the timer or a newer show has already replaced the caller's windows, so a late
    // call cannot take down another's feedback. A show without an owner is never matched here.
    if (!owner_ || *owner_ != owner) return false;
    clear();
    return true;
}

// Returns null, after logging the component's error, when the content cannot be made into an item;
// the caller then just has no window.
std::unique_ptr<QQuickWindow> TessalComputerActionOverlayWindows::window(const QUrl& content, const QRect& frame,
                                                                         const QRegion& mask,
                                                                         const QVariantMap& properties) {
    QQmlComponent component(&engine_, content);
    auto* item = qobject_cast<QQuickItem*>(component.createWithInitialProperties(properties));
    if (!item) {
        log::error("overlay", component.errorString().toStdString());
        return nullptr;
    }
    // The shape, not an alpha channel, makes it see-through: it draws the same with and
    // without a compositor, and the root window stays readable by screen readers of pixels.
    auto shown = std::make_unique<QQuickWindow>();
    shown->setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowTransparentForInput |
                    Qt::WindowDoesNotAcceptFocus | Qt::X11BypassWindowManagerHint);
    shown->setColor(Qt::transparent);
    shown->setGeometry(frame);
    // Keeps the QML engine's garbage collector from deleting the item while the window still shows
    // it.
    QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
    // Two different parents: this one deletes the item with the window, the next one places it in
    // the scene so that it is drawn.
    item->setParent(shown.get());
    item->setParentItem(shown->contentItem());
    item->setSize(frame.size());
    // Set before show(), so the full rectangle is never on screen unshaped.
    shown->setMask(mask);
    shown->show();
    return shown;
}

void TessalComputerActionOverlayWindows::showBadge(const std::string& title) {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    // Leaves out the space the desktop reserves for panels and docks.
    const QRect visible = screen->availableGeometry();
    // QRect::right() is the last pixel inside, hence the + 1. On an area 1920 wide from 0 the
    // badge starts at 1920 - 280 - 20 = 1620 and ends 20 short of the edge.
    const QRect frame(visible.right() + 1 - badgeWidth - badgeInset, visible.top() + badgeInset, badgeWidth,
                      badgeHeight);
    badge_ = window(badgeContent, frame, roundedRegion(frame.size(), badgeRadius),
                    {{QStringLiteral("title"), QString::fromStdString(title)}});
}

void TessalComputerActionOverlayWindows::showTarget(const ScreenRect& target) {
    const auto logical = logicalTarget(target);
    if (!logical) return;
    std::vector<ScreenRect> screens;
    // The geometry helpers get every screen, not just the one that holds the target.
    for (QScreen* screen : QGuiApplication::screens()) screens.push_back(screenRect(screen->geometry()));
    // Windows and the accessibility bus both count y down from the top: no flip.
    const auto highlight = Geometry::highlightFrame(*logical, 0, screens, false);
    // Without an outline no pointer marker is tried either; the badge stays alone.
    if (!highlight) return;
    const QRect frame = rounded(*highlight);
    // Only the stroke, drawn on the element's edge: the margin around it would show
    // black where no compositor blends the window.
    const int margin = static_cast<int>(Geometry::highlightMargin);
    const int inner = margin + highlightStroke;
    // Masks are relative to the window, so the shapes start at 0, 0 whatever the frame's position.
    const QRect outer(QPoint(0, 0), frame.size());
    panel_ = window(highlightContent, frame,
                    QRegion(outer.adjusted(margin, margin, -margin, -margin))
                        .subtracted(QRegion(outer.adjusted(inner, inner, -inner, -inner))),
                    {});
    // The marker is placed on its own and may be missing while the outline is shown.
    if (const auto marker = Geometry::desktopFrame(*logical, 0, screens, false)) {
        const QRect markerFrame = rounded(*marker);
        // A ring, so that the control it marks shows through its middle.
        const QRect disc(QPoint(0, 0), markerFrame.size());
        // The mask is a full ellipse less one that is 4 pixels smaller on each side; the same
        // width goes to the QML item as `ring`, so drawing and mask share one value.
        pointer_ = window(pointerContent, markerFrame,
                          QRegion(disc, QRegion::Ellipse)
                              .subtracted(QRegion(disc.adjusted(pointerRing, pointerRing, -pointerRing, -pointerRing),
                                                  QRegion::Ellipse)),
                          {{QStringLiteral("ring"), pointerRing}});
    }
}

}  // namespace tessal
