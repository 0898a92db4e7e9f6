#include "Tessal/Shell/TessalAppDelegate.h"

#include <unistd.h>

#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QSessionManager>
#include <QWindow>
#include <cstdio>

#include "Platform/Log.h"
#include "TessalApp/Core/AppModelFeatures.h"

namespace tessal {
namespace {

// Workers that are still running (a stuck request, a reply that ignored its stop) are
// never joined: the history is saved by now, so the process leaves without running
// destructors, which would wait for them or free what they still use.
void leaveProcess() {
    std::fflush(nullptr);
    ::_exit(0);
}

}  // namespace

TessalAppDelegate::TessalAppDelegate(ExitProcess exitProcess, QObject* parent)
    : QObject(parent), exitProcess_(exitProcess ? std::move(exitProcess) : ExitProcess(leaveProcess)) {}

void TessalAppDelegate::setModel(AppModel* model) { model_ = model; }

void TessalAppDelegate::watch(QGuiApplication& application) {
    connect(&application, &QGuiApplication::lastWindowClosed, this, &TessalAppDelegate::requestQuit);
    // Asked when the session ends; the shut-down saves what there is to save, and the
    // session manager's "die" that follows arrives as a Quit event.
    connect(&application, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) {
        manager.setRestartHint(QSessionManager::RestartNever);
        requestQuit();
    });
    application.installEventFilter(this);
}

bool TessalAppDelegate::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Quit && watched == QCoreApplication::instance()) {
        requestQuit();
        return true;
    }
    // Ctrl+Q reaches a window as a key press only when no shortcut took it: a modal
    // sheet or alert blocks the window's shortcuts, and quitting declines it on the way.
    if (event->type() == QEvent::KeyPress && watched->isWindowType()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Q && key->modifiers() == Qt::ControlModifier) {
            requestQuit();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void TessalAppDelegate::requestQuit() {
    if (isTerminating_) return;
    AppModel* model = model_.data();
    if (!model) {
        log::info("Application", "Quit before start-up; leaving at once");
        emit aboutToLeave();
        exitProcess_();
        return;
    }
    isTerminating_ = true;
    log::info("Application", "Quit requested; shutting down");
    // What already waits for the main thread is handled first: a menu's choice or an
    // accessibility action that came in just before the Ctrl+Q, which the shut-down would
    // refuse, is carried out and saved with the rest.
    QMetaObject::invokeMethod(
        this,
        [this, weak = QPointer<AppModel>(model)] {
            AppModel* current = weak.data();
            if (!current) {
                emit aboutToLeave();
                exitProcess_();
                return;
            }
            current->shutdownAsync([self = QPointer<TessalAppDelegate>(this), exit = exitProcess_] {
                log::info("Application", "Shut-down finished");
                if (self) emit self->aboutToLeave();
                exit();
            });
        },
        Qt::QueuedConnection);
}

}  // namespace tessal
