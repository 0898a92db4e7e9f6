/*
 * Supplies the time source and the cancellable one-shot waits behind the balance timers. Each wait
 * owns a QTimer parented to the context, re-arms it until no time remains, then calls back with
 * false; destroying the wait cancels it.
 */
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "Platform/Clock.h"
#include "TessalApp/Balances/TessalConnectionBalanceState.h"

namespace tessal {
namespace {

// A QTimer takes int milliseconds; a longer wait is re-armed in steps of one day.
constexpr double kStepMilliseconds = 86'400'000;

class TimerWait : public TessalConnectionBalanceWait {
public:
    TimerWait(QObject* context, double milliseconds, std::function<void(bool)> woke)
        : remaining_(std::make_shared<double>(milliseconds)) {
        timer_ = new QTimer(context);
        timer_->setSingleShot(true);
        timer_->setTimerType(Qt::PreciseTimer);
        // The lambda holds the timer and the shared remaining time, not the wait itself, so it
        // doesn't depend on the wait outliving the callback.
        QObject::connect(timer_, &QTimer::timeout, timer_,
                         [timer = timer_.data(), remaining = remaining_, woke = std::move(woke)] {
                             if (*remaining > 0) return arm(*timer, *remaining);
                             woke(false);
                         });
        arm(*timer_, *remaining_);
    }
    // A wait destroyed from its own callback must not delete the timer under it.
    ~TimerWait() override {
        if (!timer_) return;
        timer_->stop();
        timer_->deleteLater();
    }

private:
    // The rest is reduced before the timer starts: 100,000,000 ms runs as 86,400,000 and then
    // 13,600,000. Rounding up keeps a fraction of a millisecond from ending the wait early.
    static void arm(QTimer& timer, double& remaining) {
        const double step = std::min(remaining, kStepMilliseconds);
        remaining -= step;
        timer.start(static_cast<int>(std::ceil(step)));
    }

    // Turns null if the context deletes its child timer first, and the destructor then leaves it
    // alone.
    QPointer<QTimer> timer_;
    std::shared_ptr<double> remaining_;
};

}  // namespace

TessalConnectionBalanceClock TessalConnectionBalanceClock::continuous(std::shared_ptr<Clock> clock, QObject* context) {
    QPointer<QObject> owner(context);
    return {[clock] { return clock->now(); },
            [owner](std::chrono::duration<double> delay,
                    std::function<void(bool)> woke) -> std::unique_ptr<TessalConnectionBalanceWait> {
                if (!owner) return nullptr;
                return std::make_unique<TimerWait>(owner.data(), std::max(0.0, delay.count() * 1000), std::move(woke));
            }};
}

}  // namespace tessal
