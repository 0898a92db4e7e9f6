/*
 * Hands each wait to a Qt single-shot timer bound to the context object, so pending continuations
 * are dropped when that object is destroyed.
 */
#include "TessalApp/Basics/TessalAppSleeper.h"

#include <QPointer>
#include <QTimer>

namespace tessal {
namespace {

class QtTimers : public TessalAppSleeper {
public:
    explicit QtTimers(QObject* context) : context_(context) {}

    void after(std::chrono::milliseconds delay, std::function<void()> then) override {
        // QPointer turns null once the context is destroyed; from then on the continuation is
        // discarded, not run.
        if (!context_) return;
        QTimer::singleShot(delay, Qt::PreciseTimer, context_.data(), std::move(then));
    }

private:
    QPointer<QObject> context_;
};

}  // namespace

std::shared_ptr<TessalAppSleeper> TessalAppSleeper::timers(QObject* context) {
    return std::make_shared<QtTimers>(context);
}

}  // namespace tessal
