#pragma once

// One reading of the machine's load: processor, memory, disk space and thermal state.

#include <cstdint>
#include <optional>
#include <string>

#include "Platform/Date.h"

namespace tessal {

struct SystemStatus {
    Date sampledAt;
    std::optional<double> cpuUtilization;  // 0...1 since the previous reading of the same monitor
    std::uint64_t memoryTotalBytes = 0;
    std::uint64_t memoryFreeBytes = 0;
    std::uint64_t diskTotalBytes = 0;
    std::uint64_t diskFreeBytes = 0;
    std::string thermalState;  // "Normal", "Warm", "Hot", "Very hot" or "Unknown"

    bool operator==(const SystemStatus&) const = default;
};

}  // namespace tessal
