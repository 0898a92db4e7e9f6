#pragma once

// The on-screen feedback of the agent's native actions on X11: three small windows, the
// badge, the outline and the pointer marker, made anew for every show and closed 1.2 s
// later. They stay above every window, bypass the window manager (whose frame would
// take the click), never take the focus and let every click through. Each is shaped to
// what it draws, so that without a compositor nothing around it shows black.

#include <QObject>
#include <QTimer>
#include <QUrl>
#include <QVariantMap>
#include <memory>

#include "TessalApp/AgentTools/TessalComputerActionOverlaying.h"

class QQmlEngine;
class QQuickWindow;
class QRegion;

namespace tessal {

class TessalComputerActionOverlayWindows : public QObject, public TessalComputerActionOverlaying {
    Q_OBJECT
public:
    explicit TessalComputerActionOverlayWindows(QQmlEngine& engine, QObject* parent = nullptr);
    ~TessalComputerActionOverlayWindows() override;

    void show(const std::string& title, const std::optional<ScreenRect>& targetFrame,
              const std::optional<Uuid>& owner) override;
    void clear() override;
    bool clear(const Uuid& owner) override;

    // The windows shown now, badge, outline and pointer (tests).
    QQuickWindow* badgeWindow() const { return badge_.get(); }
    QQuickWindow* highlightWindow() const { return panel_.get(); }
    QQuickWindow* pointerWindow() const { return pointer_.get(); }

private:
    std::unique_ptr<QQuickWindow> window(const QUrl& content, const QRect& frame, const QRegion& mask,
                                         const QVariantMap& properties);
    void showBadge(const std::string& title);
    void showTarget(const ScreenRect& target);

    QQmlEngine& engine_;
    std::unique_ptr<QQuickWindow> panel_;
    std::unique_ptr<QQuickWindow> pointer_;
    std::unique_ptr<QQuickWindow> badge_;
    QTimer dismissal_;
    std::optional<Uuid> owner_;
};

}  // namespace tessal
