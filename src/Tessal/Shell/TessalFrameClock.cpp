#include "Tessal/Shell/TessalFrameClock.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTimerEvent>
#include <algorithm>

namespace tessal {

TessalFramePacing::TessalFramePacing(std::int64_t interval, std::int64_t margin)
    : interval_(interval), margin_(margin) {
    restart();
}

void TessalFramePacing::restart() {
    lastTick_ = 0;
    next_ = interval_;
    awaitingPresentation_ = false;
    latencies_.fill(0);
    nextLatency_ = 0;
}

void TessalFramePacing::ticked(std::int64_t now) {
    // A late tick counts from when it was due, by half an interval at most: a stall's
    // lateness says nothing of the next frame's, and the ticks after it are not to come
    // one right after another to catch up.
    lastTick_ = std::max(now - interval_ / 2, std::min(now, next_));
    next_ = now + interval_;
    awaitingPresentation_ = true;
}

void TessalFramePacing::presented(std::int64_t now) {
    if (!awaitingPresentation_) return;
    awaitingPresentation_ = false;
    latencies_[nextLatency_] = std::max<std::int64_t>(0, now - lastTick_);
    nextLatency_ = (nextLatency_ + 1) % latencies_.size();
    // The next frame is to be on screen one interval after this one, if its tick takes as
    // long to get there as the last few did.
    next_ = std::min(lastTick_ + interval_, now + interval_ - latency());
}

std::int64_t TessalFramePacing::latency() const {
    std::int64_t recent = 0;
    std::int64_t lightest = interval_;
    for (std::size_t back = 1; back <= kRecentFrames; ++back) {
        const std::int64_t took = latencies_[(nextLatency_ + latencies_.size() - back) % latencies_.size()];
        recent = std::max(recent, took);
        lightest = std::min(lightest, took);
    }
    // While every frame has work of its own (a view drawing rows as it scrolls), a frame as
    // late as the slowest of the last second comes again, by what delays one now and then (a
    // busy X server or processor): that one counts, so that the next lands within the
    // margin. Light frames among them (a mark turning, a reply's text now and then) keep to
    // the last few, drawing no more frames than they need; a stall of an interval or more
    // says nothing of the frames after it.
    if (lightest > margin_)
        for (const std::int64_t took : latencies_)
            if (took < interval_) recent = std::max(recent, took);
    return std::min(recent, interval_ / 2);
}

void TessalFrameIncubation::beforeTick() {
    if (incubatingObjectCount() > 0) incubateFor(kTickSlice);
}

int TessalFrameIncubation::frameSlice(std::int64_t untilTick) {
    return static_cast<int>(std::clamp<std::int64_t>(untilTick - kFrameSliceMargin, 0, kFrameSlice));
}

bool TessalFrameIncubation::afterFrame(std::int64_t untilTick) {
    const int slice = frameSlice(untilTick);
    if (slice == 0) return false;
    if (incubatingObjectCount() == 0) return true;
    afterFrameEnd_ = QDeadlineTimer(slice, Qt::PreciseTimer);
    // Not within the frame's own event, which is still drawing.
    afterFrame_.start(0, this);
    return true;
}

void TessalFrameIncubation::setTicking(bool ticking) {
    ticking_ = ticking;
    if (ticking) {
        idle_.stop();
    } else {
        afterFrame_.stop();
        resumeIdle();
    }
}

void TessalFrameIncubation::incubatingObjectCountChanged(int count) {
    if (count > 0) resumeIdle();
}

void TessalFrameIncubation::resumeIdle() {
    // Without the application object there is no event loop left to build in.
    if (ticking_ || idle_.isActive() || incubatingObjectCount() == 0 || !QCoreApplication::instance()) return;
    idle_.start(5, this);
}

void TessalFrameIncubation::timerEvent(QTimerEvent* event) {
    if (event->timerId() == afterFrame_.timerId()) {
        afterFrame_.stop();
        const qint64 left = afterFrameEnd_.remainingTime();
        if (ticking_ && left > 0 && incubatingObjectCount() > 0) incubateFor(static_cast<int>(left));
        return;
    }
    if (event->timerId() != idle_.timerId()) {
        QObject::timerEvent(event);
        return;
    }
    idle_.stop();
    if (ticking_ || incubatingObjectCount() == 0) return;
    incubateFor(10);
    resumeIdle();
}

TessalFrameClock::TessalFrameClock(std::int64_t interval, QObject* parent)
    : QAnimationDriver(parent), pacing_(interval) {}

TessalFrameClock::~TessalFrameClock() = default;

qint64 TessalFrameClock::elapsed() const { return clock_.isValid() ? clock_.elapsed() : 0; }

void TessalFrameClock::start() {
    clock_.start();
    pacing_.restart();
    builtAfterFrame_ = false;
    watchWindows();
    schedule();
    incubation_.setTicking(true);
    QAnimationDriver::start();
}

void TessalFrameClock::stop() {
    timer_.stop();
    incubation_.setTicking(false);
    QAnimationDriver::stop();
}

void TessalFrameClock::timerEvent(QTimerEvent* event) {
    if (event->timerId() != timer_.timerId()) {
        QAnimationDriver::timerEvent(event);
        return;
    }
    // A window shown since the start has not been watched yet.
    if (pacing_.awaitingPresentation()) watchWindows();
    // A tick may come up to a millisecond early, the timer counting whole ones.
    pacing_.ticked(clock_.nsecsElapsed());
    schedule();
    // No slice since the last tick: it drew nothing, or its frame left no time for one.
    if (!builtAfterFrame_) incubation_.beforeTick();
    builtAfterFrame_ = false;
    advance();
}

void TessalFrameClock::watchWindows() {
    for (QWindow* window : QGuiApplication::topLevelWindows())
        if (auto* quick = qobject_cast<QQuickWindow*>(window))
            connect(quick, &QQuickWindow::frameSwapped, this, &TessalFrameClock::presented, Qt::UniqueConnection);
}

void TessalFrameClock::presented() {
    // Only the tick's first presentation counts, and builds.
    if (!isRunning() || !pacing_.awaitingPresentation()) return;
    pacing_.presented(clock_.nsecsElapsed());
    schedule();
    builtAfterFrame_ = incubation_.afterFrame((pacing_.nextTick() - clock_.nsecsElapsed()) / 1'000'000);
}

void TessalFrameClock::schedule() {
    // An animation started while the application object goes has no event loop left.
    if (!QCoreApplication::instance()) return;
    const std::int64_t wait = std::max<std::int64_t>(0, pacing_.nextTick() - clock_.nsecsElapsed());
    timer_.start(static_cast<int>(wait / 1'000'000), Qt::PreciseTimer, this);
}

namespace {

TessalFrameClock* installed = nullptr;

}  // namespace

bool TessalFrameClock::buildsFor(QQmlEngine& engine) {
    if (!installed) return false;
    QPointer<QQmlEngine>& served = installed->served_;
    if (served && served != &engine) return false;
    served = &engine;
    engine.setIncubationController(&installed->incubation_);
    return true;
}

bool TessalFrameClock::installForSoftwareRenderer() {
    if (installed) return false;
    installed = new TessalFrameClock(kInterval);
    installed->install();
    // Gone while the application object still has its event loop, where Qt's own timer,
    // which takes over, may start again for an animation still running.
    qAddPostRoutine([] {
        delete installed;
        installed = nullptr;
    });
    return true;
}

}  // namespace tessal
