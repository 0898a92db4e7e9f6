/*
 * Turns the text of /proc and /sys files into figures, and asks statvfs for disk space. The
 * parsers cut text into lines and words that are views into the caller's string, then convert the
 * numbers strictly. What cannot be read or understood comes back as nullopt, or is left out of the
 * list of zones, rather than as a zero. No state is kept between calls.
 */
#include "Platform/SystemStats.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <system_error>

#include "Platform/Text.h"

namespace tessal::SystemStats {

namespace fs = std::filesystem;

namespace {

// Runs of blanks count as one separator, so "cpu  10 20" gives three words and no empty one. The
// views are valid only as long as the text behind `line`.
std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> result;
    std::size_t index = 0;
    while (index < line.size()) {
        while (index < line.size() && (line[index] == ' ' || line[index] == '\t')) {
            ++index;
        }
        std::size_t start = index;
        while (index < line.size() && line[index] != ' ' && line[index] != '\t') {
            ++index;
        }
        if (index > start) {
            result.push_back(line.substr(start, index - start));
        }
    }
    return result;
}

// The whole text has to be the number: "12a", " 12" and an empty text all give nullopt, as does a
// value too large for the type.
template <typename Number>
std::optional<Number> number(std::string_view text) {
    Number value{};
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// A newline at the end adds no empty line, but one in the middle does: "a\n\nb" gives "a", "" and
// "b".
std::vector<std::string_view> lines(std::string_view text) {
    std::vector<std::string_view> result;
    while (!text.empty()) {
        auto end = text.find('\n');
        result.push_back(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    return result;
}

std::optional<std::int64_t> readMilliCelsius(const fs::path& path) {
    auto content = readSmallFile(path);
    if (!content) {
        return std::nullopt;
    }
    // Trimmed first, because number() refuses a newline after the digits. The signed type lets
    // temperatures below zero through.
    return number<std::int64_t>(text::trimmed(*content));
}

}  // namespace

std::optional<ProcessorTicks> parseProcessorTicks(std::string_view procStat) {
    for (auto line : lines(procStat)) {
        auto fields = words(line);
        // The exact match passes over the lines of single processors, such as "cpu0".
        if (fields.empty() || fields[0] != "cpu") {
            continue;
        }
        // user nice system idle iowait irq softirq: older kernels stop after iowait or idle.
        std::array<std::uint64_t, 7> values{};
        if (fields.size() < 5) {
            return std::nullopt;
        }
        // The shift by one skips the name. Counters the line lacks stay 0, and those after the
        // seventh are ignored.
        for (std::size_t index = 0; index < values.size() && index + 1 < fields.size(); ++index) {
            auto value = number<std::uint64_t>(fields[index + 1]);
            if (!value) {
                return std::nullopt;
            }
            values[index] = *value;
        }
        ProcessorTicks ticks;
        // "cpu 10 20 30 40 5 6 7" becomes 10, 20, 43 (30 + 6 + 7) and 45 (40 + 5).
        ticks.counters = {values[0], values[1], values[2] + values[5] + values[6], values[3] + values[4]};
        return ticks;
    }
    return std::nullopt;
}

std::optional<MemoryFigures> parseMemoryFigures(std::string_view procMeminfo) {
    std::optional<std::uint64_t> total;
    std::optional<std::uint64_t> available;
    for (auto line : lines(procMeminfo)) {
        auto fields = words(line);
        // Lines without a unit, such as the huge page counts, have two words and drop out here.
        if (fields.size() != 3 || fields[2] != "kB") {
            continue;
        }
        auto value = number<std::uint64_t>(fields[1]);
        // Keeps the multiplication by 1024 from overflowing. A line skipped here leaves its figure
        // unset, so the result is nullopt if it was one of the two needed.
        if (!value || *value > UINT64_MAX / 1024) {
            continue;
        }
        if (fields[0] == "MemTotal:") {
            total = *value * 1024;
        } else if (fields[0] == "MemAvailable:") {
            available = *value * 1024;
        }
    }
    if (!total || !available) {
        return std::nullopt;
    }
    return MemoryFigures{*total, *available};
}

std::optional<std::string> readSmallFile(const fs::path& path) {
    std::ifstream stream(path, std::ios::binary);
    if (!stream) {
        return std::nullopt;
    }
    constexpr std::size_t limit = 1 << 20;
    std::string content;
    char buffer[4096];
    // The last, partly filled read makes the stream false but still has a gcount, so its bytes are
    // appended; the read after it gets none and ends the loop.
    while (stream.read(buffer, sizeof buffer) || stream.gcount() > 0) {
        content.append(buffer, static_cast<std::size_t>(stream.gcount()));
        // A file over the limit is refused as a whole, not cut short.
        if (content.size() > limit) {
            return std::nullopt;
        }
    }
    if (stream.bad()) {
        return std::nullopt;
    }
    return content;
}

std::vector<ThermalZone> readThermalZones(const fs::path& thermalClass) {
    std::vector<fs::path> folders;
    std::error_code error;
    // With the error code nothing is thrown: a missing folder gives no zones, and a failure midway
    // keeps those found so far.
    for (fs::directory_iterator it(thermalClass, error), end; !error && it != end; it.increment(error)) {
        if (it->path().filename().string().starts_with("thermal_zone")) {
            folders.push_back(it->path());
        }
    }
    // A directory has no fixed order. The names sort as text, so thermal_zone10 comes before
    // thermal_zone2.
    std::sort(folders.begin(), folders.end());
    std::vector<ThermalZone> zones;
    for (const auto& folder : folders) {
        auto temperature = readMilliCelsius(folder / "temp");
        if (!temperature) {
            continue;
        }
        ThermalZone zone;
        zone.milliCelsius = *temperature;
        // Trip points are numbered from 0, and the first one without a readable type ends the
        // list. One that lacks only its temperature is left out and the search goes on.
        for (int index = 0;; ++index) {
            std::string prefix = "trip_point_" + std::to_string(index) + "_";
            auto type = readSmallFile(folder / (prefix + "type"));
            if (!type) {
                break;
            }
            if (auto tripTemperature = readMilliCelsius(folder / (prefix + "temp"))) {
                zone.trips.push_back({text::trimmed(*type), *tripTemperature});
            }
        }
        zones.push_back(std::move(zone));
    }
    return zones;
}

std::optional<DiskFigures> diskFigures(const fs::path& folder) {
    struct statvfs figures {};
    if (::statvfs(folder.c_str(), &figures) != 0) {
        return std::nullopt;
    }
    // statvfs counts f_blocks and f_bavail in units of f_frsize, not f_bsize: 1000 blocks of 4096
    // are 4096000 bytes.
    std::uint64_t fragment = figures.f_frsize;
    return DiskFigures{static_cast<std::uint64_t>(figures.f_blocks) * fragment,
                       static_cast<std::uint64_t>(figures.f_bavail) * fragment};
}

}  // namespace tessal::SystemStats
