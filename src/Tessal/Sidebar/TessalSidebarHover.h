#pragma once

// A project row's popover timing for the view: the hover machine on Qt timers. The
// row's delegate owns one; its destruction cancels what is pending.

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <memory>

#include "TessalApp/Sidebar/TessalSidebarHoverMachine.h"

namespace tessal {

class TessalSidebarHover : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(SidebarHover)
    Q_PROPERTY(bool showsInfo READ showsInfo NOTIFY showsInfoChanged)
    Q_PROPERTY(bool showsEditor READ showsEditor WRITE setShowsEditor NOTIFY showsInfoChanged)
public:
    explicit TessalSidebarHover(QObject* parent = nullptr);
    ~TessalSidebarHover() override;

    bool showsInfo() const { return machine_->showsInfo(); }
    bool showsEditor() const { return machine_->showsEditor(); }
    void setShowsEditor(bool shows);

    Q_INVOKABLE void titleEntered() { machine_->titleEntered(); }
    Q_INVOKABLE void titleExited() { machine_->titleExited(); }
    Q_INVOKABLE void popoverEntered() { machine_->popoverEntered(); }
    Q_INVOKABLE void popoverExited() { machine_->popoverExited(); }
    Q_INVOKABLE void dismissInfo() { machine_->dismissInfo(); }
    Q_INVOKABLE void popoverClosed() { machine_->popoverClosed(); }

signals:
    void showsInfoChanged();

private:
    std::unique_ptr<TessalSidebarHoverMachine> machine_;
};

}  // namespace tessal
