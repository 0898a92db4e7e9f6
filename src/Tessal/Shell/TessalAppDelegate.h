#pragma once

// The one way the application quits: the Quit command, the last window closing, SIGTERM
// and SIGINT, and the session manager all call `requestQuit`, which runs the application
// model's ordered shut-down once and ends the process when it has finished. Main thread
// only; it never waits.

#include <QObject>
#include <QPointer>
#include <functional>

class QGuiApplication;

namespace tessal {

class AppModel;

class TessalAppDelegate : public QObject {
    Q_OBJECT
public:
    // Ends the process; never returns in the application. Tests pass a recorder.
    using ExitProcess = std::function<void()>;

    // Without `exitProcess`: flush the standard streams and leave with _exit(0).
    explicit TessalAppDelegate(ExitProcess exitProcess = {}, QObject* parent = nullptr);

    // Handed over by the main window's start task; held weakly, never kept alive here.
    void setModel(AppModel* model);
    bool isTerminating() const { return isTerminating_; }

    // Routes the application's own quit requests here: the last window closing, a Quit
    // event (the session manager's "die", QCoreApplication::quit), the session
    // manager's request to commit data before the session ends, and Ctrl+Q in any
    // window, also while a modal sheet or alert blocks the window's shortcuts.
    void watch(QGuiApplication& application);

    // A request while one is under way returns at once; without a model the process
    // ends at once. The shut-down begins once the events already queued for the main
    // thread have been handled, so that what the user did just before the quit is kept.
    Q_INVOKABLE void requestQuit();

signals:
    // Right before the process ends; the socket and the like clean up here.
    void aboutToLeave();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ExitProcess exitProcess_;
    QPointer<AppModel> model_;
    bool isTerminating_ = false;
};

}  // namespace tessal
