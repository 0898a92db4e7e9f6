/*
 * Gives the hover machine a scheduler of single-shot timers, each handed back as a function that
 * cancels it, and passes the machine's changes on as showsInfoChanged.
 */
#include "Tessal/Sidebar/TessalSidebarHover.h"

#include <QPointer>
#include <QTimer>

namespace tessal {

TessalSidebarHover::TessalSidebarHover(QObject* parent) : QObject(parent) {
    machine_ = std::make_unique<TessalSidebarHoverMachine>(
        [this](std::chrono::milliseconds delay, std::function<void()> fire) -> std::function<void()> {
            auto* timer = new QTimer(this);
            timer->setSingleShot(true);
            connect(timer, &QTimer::timeout, this, [timer, fire = std::move(fire)] {
                timer->deleteLater();
                fire();
            });
            timer->start(delay);
            // A timer that has fired deletes itself, so a cancel called after that finds null here
            // and does nothing.
            QPointer<QTimer> guard(timer);
            return [guard] {
                if (!guard) return;
                guard->stop();
                guard->deleteLater();
            };
        });
    machine_->changed = [this] { emit showsInfoChanged(); };
}

TessalSidebarHover::~TessalSidebarHover() {
    // Cleared first, so that dismissInfo emits no signal from an object being destroyed.
    machine_->changed = nullptr;
    machine_->dismissInfo();
}

void TessalSidebarHover::setShowsEditor(bool shows) {
    machine_->setShowsEditor(shows);
    emit showsInfoChanged();
}

}  // namespace tessal
