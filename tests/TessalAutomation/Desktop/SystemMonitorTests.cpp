/*
 * Feeds a SystemMonitor from temporary copies of the Linux proc, thermal and data folders and
 * checks the status it reports. MonitorFixture owns the folders and a manual clock and hands them
 * over through sources(); a test then rewrites a file and samples again. Processor load is a
 * difference between two samples, so the order of ticks() and sample() calls decides the expected
 * value. The utilization and thermal tables call the monitor's static functions with plain values
 * and touch no files.
 */
#include <gtest/gtest.h>

#include "TessalAutomation/Desktop/SystemMonitor.h"
#include "support/TestSupport.h"

namespace tessal {
namespace {

// A /proc and /sys copy that a test rewrites between samples.
struct MonitorFixture {
    test::TemporaryDirectory folder;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(Date::fromReferenceSeconds(1000));

    // Neither proc/stat nor the thermal folder is created here, so a new fixture has memory and
    // disk figures but no processor or thermal source. Tests that need those write them first.
    MonitorFixture() {
        std::filesystem::create_directories(folder / "proc");
        std::filesystem::create_directories(folder / "data");
        memory(4096, 1024);
    }

    // Replaces the whole file. The figures are in KiB, as in the kernel's meminfo, while the
    // monitor reports bytes: 4096 here is expected back as 4096 * 1024.
    void memory(std::uint64_t totalKiB, std::uint64_t availableKiB) {
        test::writeFile(folder / "proc/meminfo", "MemTotal: " + std::to_string(totalKiB) +
                                                     " kB\nMemAvailable: " + std::to_string(availableKiB) + " kB\n");
    }
    void ticks(const std::string& line) { test::writeFile(folder / "proc/stat", line + "\n"); }

    SystemMonitor::Sources sources() { return {folder / "proc", folder / "thermal", folder / "data", clock}; }
};

TEST(SystemMonitorTest, MeasuresTheProcessorBetweenTwoSamples) {
    MonitorFixture fixture;
    SystemMonitor monitor(fixture.sources());
    // The first sample has counters but nothing to subtract them from, so no utilization is
    // expected yet.
    fixture.ticks("cpu 100 0 50 850");
    auto first = monitor.sample();
    EXPECT_EQ(first.cpuUtilization, std::nullopt);
    EXPECT_EQ(first.sampledAt, Date::fromReferenceSeconds(1000));
    EXPECT_EQ(first.memoryTotalBytes, 4096u * 1024);
    EXPECT_EQ(first.memoryFreeBytes, 1024u * 1024);
    EXPECT_GT(first.diskTotalBytes, 0u);
    EXPECT_EQ(first.thermalState, "Unavailable");

    // user 100→160, nice 0→10, system 50→70, idle 850→1010: 90 busy of 250.
    fixture.ticks("cpu 160 10 70 1010");
    // Presence is enough here; the same numbers are compared exactly in UtilizationTable.
    ASSERT_TRUE(monitor.sample().cpuUtilization);
    // Equal counters make the total difference zero, which leaves nothing to divide by, so the
    // answer is none and not 0.
    fixture.ticks("cpu 160 10 70 1010");
    EXPECT_EQ(monitor.sample().cpuUtilization, std::nullopt) << "no tick in between";

    SystemMonitor other(fixture.sources());
    EXPECT_EQ(other.sample().cpuUtilization, std::nullopt) << "monitors share no baseline";
}

TEST(SystemMonitorTest, UtilizationTable) {
    struct UtilizationCase {
        std::string name;
        ProcessorTicks previous;
        ProcessorTicks current;
        std::optional<double> expected;
    };
    // The expected share is the user, nice and system differences over the sum of all four. The
    // wrapped row relies on unsigned arithmetic: from UINT64_MAX - 5 to 4 is 10 steps, which with
    // 10 idle ticks gives 10 of 20.
    const std::vector<UtilizationCase> cases{
        {"spec example", {{100, 0, 50, 850}}, {{160, 10, 70, 1010}}, 90.0 / 250.0},
        {"wrapped counter", {{UINT64_MAX - 5, 0, 0, 0}}, {{4, 0, 0, 10}}, 10.0 / 20.0},
        {"no tick", {{1, 2, 3, 4}}, {{1, 2, 3, 4}}, std::nullopt},
        {"all idle", {{1, 2, 3, 4}}, {{1, 2, 3, 14}}, 0.0},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        auto value = SystemMonitor::utilization(item.previous, item.current);
        // A mismatch ends the test here, so the dereferences below run only when both sides hold a
        // value.
        ASSERT_EQ(value.has_value(), item.expected.has_value());
        if (value) {
            EXPECT_DOUBLE_EQ(*value, *item.expected);
        }
    }
}

TEST(SystemMonitorTest, FreeMemoryNeverExceedsTotal) {
    MonitorFixture fixture;
    // More memory available than installed: the free figure is expected to be capped at the total.
    fixture.memory(1000, 5000);
    SystemMonitor monitor(fixture.sources());
    auto status = monitor.sample();
    EXPECT_EQ(status.memoryFreeBytes, status.memoryTotalBytes);
}

TEST(SystemMonitorTest, FailsWithoutMemoryOrDiskButKeepsTheNewBaseline) {
    MonitorFixture fixture;
    SystemMonitor monitor(fixture.sources());
    fixture.ticks("cpu 100 0 50 850");
    monitor.sample();

    // The new counters are in place before the failure. Had the failed sample kept the old
    // baseline, the sample after it would report 90 of 250 instead of none.
    fixture.ticks("cpu 160 10 70 1010");
    std::filesystem::remove_all(fixture.folder / "data");
    try {
        monitor.sample();
        FAIL() << "expected unavailable";
    } catch (const SystemMonitorError& error) {
        EXPECT_EQ(error.kind(), SystemMonitorError::Kind::unavailable);
        EXPECT_EQ(error.message(), "Computer performance information is temporarily unavailable.");
    }
    std::filesystem::create_directories(fixture.folder / "data");
    // Measured from the failed attempt's counters, so nothing moved.
    EXPECT_EQ(monitor.sample().cpuUtilization, std::nullopt);

    // The data folder is back by now, so this failure comes from the memory file alone.
    std::filesystem::remove(fixture.folder / "proc/meminfo");
    EXPECT_THROW(monitor.sample(), SystemMonitorError);
}

TEST(SystemMonitorTest, ProcessorIsOptional) {
    MonitorFixture fixture;
    SystemMonitor monitor(fixture.sources());
    EXPECT_EQ(monitor.sample().cpuUtilization, std::nullopt);
}

TEST(SystemMonitorTest, ThermalStateFromTheWorstZone) {
    using Trip = ThermalZone::TripPoint;
    // Temperatures are in millidegrees Celsius, as in Linux's thermal zones: 80000 is 80 degrees.
    const std::vector<Trip> trips{{"active", 50000}, {"passive", 80000}, {"hot", 95000}, {"critical", 105000}};
    struct ThermalCase {
        std::string name;
        std::vector<ThermalZone> zones;
        std::string expected;
    };
    // Reaching a trip is enough: 80000 against the passive 80000 is already Warm. An active trip
    // alone gives no state, even though 70000 is past its 60000.
    const std::vector<ThermalCase> cases{
        {"no zones", {}, "Unavailable"},
        {"zone without trips", {{70000, {}}}, "Unavailable"},
        {"only an active trip", {{70000, {{"active", 60000}}}}, "Unavailable"},
        {"below all", {{60000, trips}}, "Normal"},
        {"passive", {{80000, trips}}, "Warm"},
        {"hot", {{99000, trips}}, "Hot"},
        {"critical", {{105000, trips}}, "Very hot"},
        {"worst zone wins", {{40000, trips}, {96000, trips}, {1000, {}}}, "Hot"},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        EXPECT_EQ(SystemMonitor::thermalState(item.zones), item.expected);
    }
}

TEST(SystemMonitorTest, ReadsThermalZonesOfTheSources) {
    MonitorFixture fixture;
    // Follows the kernel's layout, where the type and temperature of a trip share its number.
    // 90000 is past the passive 85000 and the zone has no higher trip, hence Warm.
    test::writeFile(fixture.folder / "thermal/thermal_zone0/temp", "90000\n");
    test::writeFile(fixture.folder / "thermal/thermal_zone0/trip_point_0_type", "passive\n");
    test::writeFile(fixture.folder / "thermal/thermal_zone0/trip_point_0_temp", "85000\n");
    SystemMonitor monitor(fixture.sources());
    EXPECT_EQ(monitor.sample().thermalState, "Warm");
}

}  // namespace
}  // namespace tessal
