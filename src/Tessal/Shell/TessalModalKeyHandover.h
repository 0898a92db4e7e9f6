#pragma once

// Gives a modal window the keys typed for it before it had the keyboard. From its show
// until the window manager maps it and gives it the focus (a moment, or seconds while the
// manager works through a backlog), the keys go to the window it blocks, which Qt does
// not let take them: they were lost, an Escape that should close it among them. On X11 a
// native event filter holds the key events that the server sends to a window blocked by
// a shown modal window that has no keyboard yet, and sends them again, in order, to that
// window once it has the keyboard, where Qt takes them as typed (shortcuts first, then
// the focused item); they are dropped when the window hides first. A key let go that was
// pressed before (the Return that handed a goal over) is not sent on.

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPointer>
#include <QWindow>
#include <functional>
#include <set>
#include <vector>

#include "TessalAutomation/DesktopDisplay/X11KeyEvents.h"

namespace tessal {

class TessalModalKeyHandover : public QObject, public QAbstractNativeEventFilter {
public:
    // Sends held keys to a window (its X11 id) that has the keyboard.
    using Resend = std::function<void(std::uint32_t window, const std::vector<X11KeyEvents::KeyEvent>&)>;

    // On X11, filters the application's events until it is destroyed; `resend` defaults
    // to the application's own X11 connection.
    explicit TessalModalKeyHandover(QObject* parent = nullptr, Resend resend = {});
    ~TessalModalKeyHandover() override;

    // The key events held for one window at most; later ones are dropped, as before.
    static constexpr std::size_t maximumHeldKeys = 128;

    // Whether `modal` keeps `window` from taking keys, as Qt judges it: an application-
    // modal window blocks every window but its own, a window-modal one its owners.
    static bool blocks(const QWindow& modal, const QWindow& window);

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    void holdFor(QWindow* modal);
    void deliver();
    void release();

    Resend resend_;
    QPointer<QWindow> modal_;
    std::vector<X11KeyEvents::KeyEvent> held_;
    // The keys pressed while held, whose release goes with them.
    std::set<std::uint8_t> pressed_;
    QMetaObject::Connection focusChanged_;
    QMetaObject::Connection visibleChanged_;
};

}  // namespace tessal
