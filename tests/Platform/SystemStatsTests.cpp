/*
 * Feeds the SystemStats parsers fixed text in the form of /proc/stat and /proc/meminfo, and its
 * thermal reader a folder built for the test, so those results do not depend on the machine; the
 * disk figures come from the real file system. Text that lacks a needed figure must give nullopt
 * rather than a partly filled result.
 */
#include <gtest/gtest.h>

#include "Platform/SystemStats.h"
#include "support/TestSupport.h"

namespace tessal {
namespace {

TEST(SystemStatsTest, ProcessorTicksFoldInterruptsIntoSystemAndIowaitIntoIdle) {
    struct TicksCase {
        std::string name;
        std::string text;
        std::optional<ProcessorTicks> expected;
    };
    // In the first row system is 40 + 3 + 7 = 50, with both interrupt counts added, and idle is
    // 800 + 20 = 820 with iowait; the 9 of steal time is left out. Four fields are enough, three
    // are not.
    const std::vector<TicksCase> cases{
        {"current kernel", "cpu  100 5 40 800 20 3 7 9 0 0\ncpu0 1 2 3 4 5 6 7 8 0 0\nintr 1\n",
         ProcessorTicks{{100, 5, 50, 820}}},
        {"aggregate line after others", "intr 5\ncpu  1 2 3 4\n", ProcessorTicks{{1, 2, 3, 4}}},
        {"64-bit counters", "cpu 18446744073709551615 0 0 1\n", ProcessorTicks{{UINT64_MAX, 0, 0, 1}}},
        {"only per-processor lines", "cpu0 1 2 3 4\n", std::nullopt},
        {"too few fields", "cpu 1 2 3\n", std::nullopt},
        {"not a number", "cpu 1 2 x 4\n", std::nullopt},
        {"negative", "cpu 1 2 -3 4\n", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        EXPECT_EQ(SystemStats::parseProcessorTicks(item.text), item.expected);
    }
}

TEST(SystemStatsTest, MemoryIsTotalAndAvailableInBytes) {
    // The kB figures count 1024 bytes each, and MemFree is passed over.
    EXPECT_EQ(SystemStats::parseMemoryFigures("MemTotal:       2048 kB\nMemFree:   10 kB\nMemAvailable:   1024 kB\n"),
              (MemoryFigures{2048 * 1024, 1024 * 1024}));
    // Kernels before 3.14 have no MemAvailable; free pages alone would overstate nothing.
    EXPECT_EQ(SystemStats::parseMemoryFigures("MemTotal: 2048 kB\nMemFree: 10 kB\n"), std::nullopt);
    EXPECT_EQ(SystemStats::parseMemoryFigures("MemTotal: lots kB\nMemAvailable: 1 kB\n"), std::nullopt);
}

TEST(SystemStatsTest, ReadsThermalZonesWithTheirTripPoints) {
    test::TemporaryDirectory folder;
    test::writeFile(folder / "thermal_zone0/temp", "45000\n");
    test::writeFile(folder / "thermal_zone0/trip_point_0_type", "passive\n");
    test::writeFile(folder / "thermal_zone0/trip_point_0_temp", "80000\n");
    test::writeFile(folder / "thermal_zone0/trip_point_1_type", "critical\n");
    test::writeFile(folder / "thermal_zone0/trip_point_1_temp", "105000\n");
    test::writeFile(folder / "thermal_zone1/temp", "not a number\n");
    test::writeFile(folder / "cooling_device0/cur_state", "0\n");

    auto zones = SystemStats::readThermalZones(folder.path());
    // One zone remains of three folders: thermal_zone1 has no readable temperature and
    // cooling_device0 is not a zone.
    ASSERT_EQ(zones.size(), 1u);
    EXPECT_EQ(zones[0].milliCelsius, 45000);
    ASSERT_EQ(zones[0].trips.size(), 2u);
    EXPECT_EQ(zones[0].trips[1].type, "critical");
    EXPECT_EQ(zones[0].trips[1].milliCelsius, 105000);
    EXPECT_TRUE(SystemStats::readThermalZones(folder / "missing").empty());
}

TEST(SystemStatsTest, DiskFiguresOfAFolder) {
    test::TemporaryDirectory folder;
    auto disk = SystemStats::diskFigures(folder.path());
    ASSERT_TRUE(disk);
    EXPECT_GT(disk->totalBytes, 0u);
    // Available space may be 0 on a full disk, so it has just an upper bound here.
    EXPECT_LE(disk->availableBytes, disk->totalBytes);
    EXPECT_EQ(SystemStats::diskFigures(folder / "missing"), std::nullopt);
}

}  // namespace
}  // namespace tessal
