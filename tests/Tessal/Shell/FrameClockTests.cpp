#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlIncubator>
#include <QVariantAnimation>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "Tessal/Shell/TessalFrameClock.h"
#include "Tessal/Support/ShellTestSupport.h"

namespace tessal::test {
namespace {

constexpr std::int64_t ms = 1'000'000;

// Without a presentation the ticks come one interval apart; with one, the next tick comes
// so that the next frame is on screen one interval after it, by the last few ticks' way
// to the screen, at most half an interval of it and never later than one interval after
// the last tick.
TEST(FrameClock, PacesTheNextTickByTheLastPresentation) {
    TessalFramePacing pacing(15 * ms);
    EXPECT_EQ(pacing.nextTick(), 15 * ms);

    pacing.ticked(15 * ms);
    EXPECT_EQ(pacing.nextTick(), 30 * ms);
    EXPECT_TRUE(pacing.awaitingPresentation());
    // Drawn in 3 ms: the next tick 12 ms after the presentation.
    pacing.presented(18 * ms);
    EXPECT_FALSE(pacing.awaitingPresentation());
    EXPECT_EQ(pacing.latency(), 3 * ms);
    EXPECT_EQ(pacing.nextTick(), 30 * ms);
    // A second window's presentation of the same tick changes nothing.
    pacing.presented(20 * ms);
    EXPECT_EQ(pacing.nextTick(), 30 * ms);

    // A slower frame: the next tick earlier, by the slowest of the last few.
    pacing.ticked(30 * ms);
    pacing.presented(37 * ms);
    EXPECT_EQ(pacing.latency(), 7 * ms);
    EXPECT_EQ(pacing.nextTick(), 45 * ms);
    pacing.ticked(45 * ms);
    pacing.presented(47 * ms);
    EXPECT_EQ(pacing.latency(), 7 * ms);
    EXPECT_EQ(pacing.nextTick(), 55 * ms);

    // A tick that drew nothing: the next one interval later.
    pacing.ticked(55 * ms);
    EXPECT_EQ(pacing.nextTick(), 70 * ms);

    // A stall counts for half an interval at most.
    pacing.ticked(70 * ms);
    pacing.presented(130 * ms);
    EXPECT_EQ(pacing.latency(), 7'500'000);
    EXPECT_EQ(pacing.nextTick(), 85 * ms);

    // The slow frames age out after eight ticks on time.
    pacing.ticked(200 * ms);
    pacing.presented(201 * ms);
    for (int tick = 0; tick < 8; ++tick) {
        const std::int64_t at = pacing.nextTick();
        pacing.ticked(at);
        pacing.presented(at + 1 * ms);
    }
    EXPECT_EQ(pacing.latency(), 1 * ms);

    // A tick that came late counts from when it was due: the event loop's lateness is part
    // of a tick's way to the screen.
    const std::int64_t due = pacing.nextTick();
    pacing.ticked(due + 2 * ms);
    pacing.presented(due + 5 * ms);
    EXPECT_EQ(pacing.latency(), 5 * ms);
    EXPECT_EQ(pacing.nextTick(), due + 15 * ms);
    // A stall counts for half an interval of lateness at most, so that the ticks after it
    // do not come one right after another to catch up.
    const std::int64_t stalled = pacing.nextTick() + 40 * ms;
    pacing.ticked(stalled);
    pacing.presented(stalled + 1 * ms);
    EXPECT_EQ(pacing.nextTick(), stalled + 7'500'000);

    pacing.restart();
    EXPECT_EQ(pacing.nextTick(), 15 * ms);
    EXPECT_EQ(pacing.latency(), 0);
    EXPECT_FALSE(pacing.awaitingPresentation());
}

// While each of the last few frames takes longer than the margin, the slowest of the last
// 64 counts too, so that a frame as late as it lands within the margin again; light frames
// and stalls count for the last few only.
TEST(FrameClock, LeavesRoomForTheLastSecondsSlowestFrameWhileEveryFrameHasWork) {
    TessalFramePacing pacing(15 * ms, 2 * ms);
    std::int64_t presented = 0;
    const auto frames = [&](int count, std::int64_t took) {
        for (int frame = 0; frame < count; ++frame) {
            const std::int64_t at = pacing.nextTick();
            pacing.ticked(at);
            presented = at + took;
            pacing.presented(presented);
        }
    };
    const struct {
        const char* what;
        std::int64_t usual;
        std::int64_t late;
        int after;
        std::int64_t latency;
    } rows[] = {
        {"a late frame among frames with work, eight frames on", 3 * ms, 6 * ms, 8, 6 * ms},
        {"the same a second on", 3 * ms, 6 * ms, 63, 6 * ms},
        {"aged out", 3 * ms, 6 * ms, 64, 3 * ms},
        {"a late frame among light frames", 1 * ms, 6 * ms, 8, 1 * ms},
        {"a stall among frames with work", 3 * ms, 40 * ms, 8, 3 * ms},
    };
    for (const auto& row : rows) {
        pacing.restart();
        frames(8, row.usual);
        frames(1, row.late);
        frames(row.after, row.usual);
        EXPECT_EQ(pacing.latency(), row.latency) << row.what;
        EXPECT_EQ(pacing.nextTick(), presented + 15 * ms - row.latency) << row.what;
    }
}

// The slice after a frame ends the margin before the next tick and takes at most its
// length; none when the tick is nearer than the margin.
TEST(FrameClock, SlicesAfterAFrameEndBeforeTheNextTick) {
    const struct {
        std::int64_t untilTick;
        int slice;
    } rows[] = {{15, 6}, {10, 6}, {8, 4}, {5, 1}, {4, 0}, {1, 0}, {-3, 0}};
    for (const auto& row : rows)
        EXPECT_EQ(TessalFrameIncubation::frameSlice(row.untilTick), row.slice) << row.untilTick;
}

// While the clock ticks, what is being built waits for a slice after a frame with time
// left before the next tick (or one before a tick); once it stops, idle slices build it.
TEST(FrameClock, BuildsAfterAFrameThatLeavesTimeBeforeTheNextTick) {
    ensureGuiApplication();
    QQmlEngine engine;
    TessalFrameIncubation incubation;
    engine.setIncubationController(&incubation);
    QQmlComponent component(&engine);
    component.setData("import QtQml\nQtObject { }", QUrl(QStringLiteral("qrc:/FrameIncubation.qml")));
    ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();

    incubation.setTicking(true);
    QQmlIncubator first(QQmlIncubator::Asynchronous);
    component.create(first);
    EXPECT_TRUE(first.isLoading());
    // The next tick too near: no slice, nothing built between frames.
    EXPECT_FALSE(incubation.afterFrame(3));
    // Nothing marks a slice that must not run: a turn gives a stray one its chance.
    processEventsFor(30);
    EXPECT_TRUE(first.isLoading());
    EXPECT_TRUE(incubation.afterFrame(12));
    EXPECT_TRUE(processEventsUntil([&] { return first.isReady(); }));

    QQmlIncubator second(QQmlIncubator::Asynchronous);
    component.create(second);
    incubation.beforeTick();
    EXPECT_TRUE(second.isReady());

    QQmlIncubator third(QQmlIncubator::Asynchronous);
    component.create(third);
    // Nothing marks a slice that must not run: a turn gives a stray one its chance.
    processEventsFor(30);
    EXPECT_TRUE(third.isLoading());
    incubation.setTicking(false);
    EXPECT_TRUE(processEventsUntil([&] { return third.isReady(); }));

    delete first.object();
    delete second.object();
    delete third.object();
}

// Installed, the clock ticks the animations no sooner than its interval when no window
// presents, its time only grows while it runs and starts again from 0, and it stops with
// the last animation.
TEST(FrameClock, TicksAnimationsAtItsIntervalAndStopsWithThem) {
    ensureGuiApplication();
    auto clock = std::make_unique<TessalFrameClock>(8 * ms);
    clock->install();

    const auto run = [&clock] {
        std::vector<qint64> ticks;
        QVariantAnimation animation;
        animation.setStartValue(0.0);
        animation.setEndValue(1.0);
        animation.setDuration(120);
        QObject::connect(&animation, &QVariantAnimation::valueChanged, [&] {
            // The start's own value comes before the clock runs.
            if (clock->isRunning()) ticks.push_back(clock->elapsed());
        });
        animation.start();
        EXPECT_TRUE(processEventsUntil([&] { return animation.state() == QAbstractAnimation::Stopped; }));
        return ticks;
    };

    const std::vector<qint64> first = run();
    ASSERT_GE(first.size(), 3u);
    EXPECT_TRUE(std::is_sorted(first.begin(), first.end()));
    // The timer counts whole milliseconds. A tick's time is read as the animation moves,
    // after the clock took its own: a tick preempted in between reads late, and the one
    // after it early by as much, so the ticks are checked on the whole run.
    EXPECT_GE(first.back() - first.front(), 7 * static_cast<qint64>(first.size() - 1));
    EXPECT_TRUE(processEventsUntil([&] { return !clock->isRunning(); }));

    const std::vector<qint64> second = run();
    ASSERT_FALSE(second.empty());
    EXPECT_LT(second.front(), first.back());
    EXPECT_TRUE(std::is_sorted(second.begin(), second.end()));
    EXPECT_TRUE(processEventsUntil([&] { return !clock->isRunning(); }));

    clock->uninstall();
}

}  // namespace
}  // namespace tessal::test
