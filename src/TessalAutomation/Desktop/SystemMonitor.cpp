#include "TessalAutomation/Desktop/SystemMonitor.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace tessal {

namespace fs = std::filesystem;

namespace {

fs::path homeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) {
        return home;
    }
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir) {
        return found->pw_dir;
    }
    return "/";
}

}  // namespace

SystemMonitor::SystemMonitor() : SystemMonitor(Sources{}) {}

SystemMonitor::SystemMonitor(Sources sources) : sources_(std::move(sources)) {}

std::optional<double> SystemMonitor::utilization(const ProcessorTicks& previous, const ProcessorTicks& current) {
    std::uint64_t total = 0;
    std::uint64_t idle = 0;
    for (std::size_t index = 0; index < current.counters.size(); ++index) {
        std::uint64_t delta = current.counters[index] - previous.counters[index];
        total += delta;
        if (index == ProcessorTicks::idleIndex) {
            idle = delta;
        }
    }
    if (total == 0) {
        return std::nullopt;
    }
    double busy = static_cast<double>(total - idle) / static_cast<double>(total);
    return std::clamp(busy, 0.0, 1.0);
}

std::string SystemMonitor::thermalState(const std::vector<ThermalZone>& zones) {
    // 0 Normal, 1 Warm, 2 Hot, 3 Very hot; -1 when no zone has a trip point to judge by.
    int worst = -1;
    for (const auto& zone : zones) {
        int level = -1;
        for (const auto& trip : zone.trips) {
            int tripLevel = trip.type == "passive" ? 1 : trip.type == "hot" ? 2 : trip.type == "critical" ? 3 : -1;
            if (tripLevel < 0) {
                continue;
            }
            level = std::max(level, 0);
            if (zone.milliCelsius >= trip.milliCelsius) {
                level = std::max(level, tripLevel);
            }
        }
        worst = std::max(worst, level);
    }
    switch (worst) {
        case 0:
            return "Normal";
        case 1:
            return "Warm";
        case 2:
            return "Hot";
        case 3:
            return "Very hot";
        default:
            // No zone, or none with a trip point: the system offers nothing to judge by.
            return "Unavailable";
    }
}

SystemStatus SystemMonitor::sample() {
    std::lock_guard lock(mutex_);
    auto meminfo = SystemStats::readSmallFile(sources_.procFolder / "meminfo");
    auto memory = meminfo ? SystemStats::parseMemoryFigures(*meminfo) : std::nullopt;
    if (!memory) {
        throw SystemMonitorError();
    }

    SystemStatus status;
    auto stat = SystemStats::readSmallFile(sources_.procFolder / "stat");
    if (auto ticks = stat ? SystemStats::parseProcessorTicks(*stat) : std::nullopt) {
        if (previousCPU_) {
            status.cpuUtilization = utilization(*previousCPU_, *ticks);
        }
        previousCPU_ = *ticks;
    }

    // The processor baseline stays replaced even when this fails.
    auto disk = SystemStats::diskFigures(sources_.dataFolder.value_or(homeFolder()));
    if (!disk) {
        throw SystemMonitorError();
    }
    status.memoryTotalBytes = memory->totalBytes;
    status.memoryFreeBytes = std::min(memory->availableBytes, memory->totalBytes);
    status.thermalState = thermalState(SystemStats::readThermalZones(sources_.thermalClass));
    status.sampledAt = sources_.clock->now();
    status.diskTotalBytes = disk->totalBytes;
    status.diskFreeBytes = disk->availableBytes;
    return status;
}

}  // namespace tessal
