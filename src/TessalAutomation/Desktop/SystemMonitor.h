#pragma once

// Samples the machine's load on request; the processor load is measured between two
// consecutive samples of the same monitor. Samples run one at a time.

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Clock.h"
#include "Platform/SystemStats.h"
#include "TessalAutomation/Desktop/SystemMonitorError.h"
#include "TessalAutomation/Desktop/SystemStatus.h"

namespace tessal {

class SystemMonitor {
public:
    // Where the readings come from; tests point them at copies.
    struct Sources {
        std::filesystem::path procFolder = "/proc";
        std::filesystem::path thermalClass = "/sys/class/thermal";
        std::optional<std::filesystem::path> dataFolder;  // the home folder when absent
        std::shared_ptr<Clock> clock = Clock::system();
    };

    SystemMonitor();
    explicit SystemMonitor(Sources sources);

    // Throws SystemMonitorError when memory or disk figures cannot be read.
    SystemStatus sample();

    // The worst zone against its trip points; "Unknown" when no zone has any.
    static std::string thermalState(const std::vector<ThermalZone>& zones);
    // Busy share of the ticks between two readings, counters compared modulo 2^64.
    static std::optional<double> utilization(const ProcessorTicks& previous, const ProcessorTicks& current);

private:
    std::mutex mutex_;
    Sources sources_;
    std::optional<ProcessorTicks> previousCPU_;
};

}  // namespace tessal
