#include <gtest/gtest.h>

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

    // The slow frames age out after eight.
    for (std::int64_t at = 200; at < 320; at += 15) {
        pacing.ticked(at * ms);
        pacing.presented((at + 1) * ms);
    }
    EXPECT_EQ(pacing.latency(), 1 * ms);

    pacing.restart();
    EXPECT_EQ(pacing.nextTick(), 15 * ms);
    EXPECT_EQ(pacing.latency(), 0);
    EXPECT_FALSE(pacing.awaitingPresentation());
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
    // The timer counts whole milliseconds.
    for (std::size_t i = 1; i < first.size(); ++i) EXPECT_GE(first[i] - first[i - 1], 7) << i;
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
