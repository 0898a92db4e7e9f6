#pragma once

// Reads the machine's processor tick counters, memory, disk space and thermal zones
// from /proc, /sys and statvfs. The parsers take text, so they work on any copy.
// For one small file below /proc or /sys elsewhere use AtomicFile.h's read.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessal {

struct ProcessorTicks {
    // user, nice, system (with irq and softirq), idle (with iowait)
    std::array<std::uint64_t, 4> counters{};
    static constexpr std::size_t idleIndex = 3;

    bool operator==(const ProcessorTicks&) const = default;
};

struct MemoryFigures {
    std::uint64_t totalBytes = 0;
    std::uint64_t availableBytes = 0;  // MemAvailable

    bool operator==(const MemoryFigures&) const = default;
};

struct DiskFigures {
    std::uint64_t totalBytes = 0;
    std::uint64_t availableBytes = 0;  // what an unprivileged user may still write

    bool operator==(const DiskFigures&) const = default;
};

struct ThermalZone {
    struct TripPoint {
        std::string type;  // "active", "passive", "hot", "critical"
        std::int64_t milliCelsius = 0;
    };
    std::int64_t milliCelsius = 0;
    std::vector<TripPoint> trips;
};

namespace SystemStats {

// The aggregate "cpu" line of /proc/stat; nullopt when it is missing or malformed.
std::optional<ProcessorTicks> parseProcessorTicks(std::string_view procStat);

// MemTotal and MemAvailable of /proc/meminfo (kB); nullopt when either is missing.
std::optional<MemoryFigures> parseMemoryFigures(std::string_view procMeminfo);

// Reads thermal_zone* below `thermalClass` (/sys/class/thermal); unreadable zones are skipped.
std::vector<ThermalZone> readThermalZones(const std::filesystem::path& thermalClass);

// Reads a whole small file below /proc or /sys (at most 1 MiB); nullopt when unreadable.
std::optional<std::string> readSmallFile(const std::filesystem::path& path);

// statvfs of `folder`, blocks times the fragment size; nullopt on failure.
std::optional<DiskFigures> diskFigures(const std::filesystem::path& folder);

}  // namespace SystemStats

}  // namespace tessal
