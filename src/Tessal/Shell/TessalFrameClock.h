#pragma once

// The animation timer of windows drawn by Qt Quick's software renderer, which has no
// display rate to wait for: Qt's own timer ticks every 16 ms, so that each frame comes
// 16 ms after the last one's tick plus whatever its own drawing costs more than the
// last's, over 16 ms for about half of them. This one ticks so that a frame is on screen
// one interval after the last one was: the next tick comes that interval after the last
// presentation, less the time a tick took to reach the screen in the last few frames
// (counted from when it was due, so that the event loop's lateness counts too; while each
// of them had work, the slowest of the last second, whose like comes again), and never
// later than one interval after the last tick (a tick that changed nothing visible). It
// runs only while an animation does.

#include <QAnimationDriver>
#include <QBasicTimer>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlIncubationController>
#include <array>
#include <cstdint>

class QQuickWindow;
class QTimerEvent;

namespace tessal {

// When the ticks come, on a clock of nanoseconds given by the caller.
class TessalFramePacing {
public:
    // How many of the last ticks' ways to the screen always count.
    static constexpr std::size_t kRecentFrames = 8;

    // The time between two presented frames it aims for, and by how much a frame may come
    // later than that.
    explicit TessalFramePacing(std::int64_t interval, std::int64_t margin = 2'000'000);

    // The clock restarted at 0 with no tick yet; the first is due one interval later.
    void restart();
    // A tick at `now`; one that came late counts from when it was due, by half an interval
    // at most.
    void ticked(std::int64_t now);
    // A window presented a frame at `now`; only the first presentation after a tick counts.
    void presented(std::int64_t now);
    // Whether the last tick has not reached any window's screen yet.
    bool awaitingPresentation() const { return awaitingPresentation_; }
    // When the next tick is due.
    std::int64_t nextTick() const { return next_; }
    // How long the slowest of the last eight ticks took from when it was due to the screen,
    // or, while each of them took longer than the margin, the slowest of the last 64 (about
    // a second) that took less than an interval; at most half an interval.
    std::int64_t latency() const;

private:
    std::int64_t interval_;
    std::int64_t margin_;
    std::int64_t lastTick_ = 0;
    std::int64_t next_ = 0;
    bool awaitingPresentation_ = false;
    std::array<std::int64_t, 64> latencies_{};
    std::size_t nextLatency_ = 0;
};

// Builds what the views make asynchronously (a list's rows beyond its screen) in slices:
// while animations run, one right after each presented frame, ending well before the next
// tick, so that neither the slice nor a row that takes longer than it holds up the tick's
// frame (a row it built nearer than the screen is drawn in a frame of its own, with only
// that row to draw); before a tick only when the last one drew nothing or left no time
// for one; else, as Qt's own does, a slice of 10 ms every 5 ms.
class TessalFrameIncubation : public QObject, public QQmlIncubationController {
public:
    // How long the slice before a tick may take.
    static constexpr int kTickSlice = 2;
    // How long the slice after a frame may take, and how long before the next tick it ends.
    static constexpr int kFrameSlice = 6;
    static constexpr int kFrameSliceMargin = 4;

    // The slice before a tick, when anything is being built.
    void beforeTick();
    // The slice after a frame, when anything is being built, soon after the frame's event:
    // until `untilTick` milliseconds from now, the next tick's time, less the margin; false
    // when that leaves no time for one.
    bool afterFrame(std::int64_t untilTick);
    // Milliseconds the slice after a frame may take when the next tick is `untilTick` away.
    static int frameSlice(std::int64_t untilTick);
    // Whether the clock ticks: else the slices come on their own timer.
    void setTicking(bool ticking);

protected:
    void incubatingObjectCountChanged(int count) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void resumeIdle();

    QBasicTimer idle_;
    QBasicTimer afterFrame_;
    QDeadlineTimer afterFrameEnd_;
    bool ticking_ = false;
};

class TessalFrameClock : public QAnimationDriver {
public:
    // 14 ms: two under the 16 ms a frame may take, for a frame that takes longer than the
    // slowest of the last few (the event loop's lateness is counted in those).
    static constexpr std::int64_t kInterval = 14'000'000;

    explicit TessalFrameClock(std::int64_t interval = kInterval, QObject* parent = nullptr);
    ~TessalFrameClock() override;

    // Milliseconds since the clock last started.
    qint64 elapsed() const override;
    // The clock for this process's animations, installed once; whether it was.
    static bool installForSoftwareRenderer();
    // Has `engine` build its asynchronous pieces by the installed clock's slices, unless
    // there is no clock (each engine keeps its first window's builder) or they build
    // another engine's already (a builder serves one); whether it does.
    static bool buildsFor(QQmlEngine& engine);

protected:
    void start() override;
    void stop() override;
    void timerEvent(QTimerEvent* event) override;

private:
    // Follows the presentations of every window there is.
    void watchWindows();
    void presented();
    void schedule();

    TessalFramePacing pacing_;
    TessalFrameIncubation incubation_;
    // The engine whose pieces it builds.
    QPointer<QQmlEngine> served_;
    QBasicTimer timer_;
    QElapsedTimer clock_;
    // Whether the last tick's frame was followed by a slice (or had nothing to build).
    bool builtAfterFrame_ = false;
};

}  // namespace tessal
