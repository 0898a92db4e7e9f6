#include "Tessal/Shell/TessalModalKeyHandover.h"

#include <QCoreApplication>
#include <QGuiApplication>

namespace tessal {
namespace {

QWindow* above(const QWindow* window) { return window->parent(QWindow::IncludeTransients); }

// Whether `window` or one of its ancestors is an ancestor of `modal`.
bool isOwnerOf(const QWindow* window, const QWindow* modal) {
    for (const QWindow* owner = window; owner; owner = above(owner))
        for (const QWindow* chain = above(modal); chain; chain = above(chain))
            if (chain == owner) return true;
    return false;
}

// Whether `modal`, or a window of its own, has the keyboard.
bool hasKeyboard(const QWindow* modal) {
    const QWindow* focus = QGuiApplication::focusWindow();
    return focus && (focus == modal || modal->isAncestorOf(focus, QWindow::IncludeTransients));
}

// The application's window with this X11 id; never makes a platform window.
QWindow* windowWithID(std::uint32_t id) {
    for (QWindow* window : QGuiApplication::allWindows())
        if (window->handle() && static_cast<std::uint32_t>(window->winId()) == id) return window;
    return nullptr;
}

TessalModalKeyHandover::Resend ownConnection() {
    return [](std::uint32_t window, const std::vector<X11KeyEvents::KeyEvent>& keys) {
        if (auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr)
            X11KeyEvents::resend(x11->connection(), window, keys);
    };
}

}  // namespace

TessalModalKeyHandover::TessalModalKeyHandover(QObject* parent, Resend resend)
    : QObject(parent), resend_(resend ? std::move(resend) : ownConnection()) {
    if (QCoreApplication::instance()) QCoreApplication::instance()->installNativeEventFilter(this);
}

TessalModalKeyHandover::~TessalModalKeyHandover() {
    if (QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool TessalModalKeyHandover::blocks(const QWindow& modal, const QWindow& window) {
    if (&window == &modal || modal.isAncestorOf(&window, QWindow::IncludeTransients)) return false;
    if (modal.modality() == Qt::ApplicationModal) return true;
    return modal.modality() == Qt::WindowModal && isOwnerOf(&window, &modal);
}

bool TessalModalKeyHandover::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") return false;
    const auto key = X11KeyEvents::read(message);
    if (!key) return false;
    QWindow* modal = QGuiApplication::modalWindow();
    if (!modal || !modal->isVisible() || hasKeyboard(modal)) return false;
    const QWindow* target = windowWithID(key->window());
    if (!target || !blocks(*modal, *target)) return false;
    if (modal != modal_) holdFor(modal);
    // A release goes with its press; one whose press came before is dropped, as Qt drops it.
    bool typedHere = true;
    if (key->isPress())
        pressed_.insert(key->keycode());
    else
        typedHere = pressed_.erase(key->keycode()) > 0;
    if (typedHere && held_.size() < maximumHeldKeys) held_.push_back(*key);
    return true;
}

void TessalModalKeyHandover::holdFor(QWindow* modal) {
    release();
    modal_ = modal;
    focusChanged_ = connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this] {
        if (modal_ && hasKeyboard(modal_)) deliver();
    });
    visibleChanged_ = connect(modal, &QWindow::visibleChanged, this, [this](bool visible) {
        if (!visible) release();
    });
}

// Once Qt has moved the keyboard to the window, the keys sent to it come back to it.
void TessalModalKeyHandover::deliver() {
    const auto window = static_cast<std::uint32_t>(modal_->winId());
    const auto keys = std::move(held_);
    release();
    resend_(window, keys);
}

void TessalModalKeyHandover::release() {
    QObject::disconnect(focusChanged_);
    QObject::disconnect(visibleChanged_);
    held_.clear();
    pressed_.clear();
    modal_.clear();
}

}  // namespace tessal
