#pragma once

// The one failure of the system monitor: a required reading could not be taken.

#include "Platform/Error.h"

namespace tessal {

class SystemMonitorError : public Error {
public:
    enum class Kind { unavailable };

    explicit SystemMonitorError(Kind kind = Kind::unavailable)
        : Error("Computer performance information is temporarily unavailable."), kind_(kind) {}

    Kind kind() const { return kind_; }
    bool operator==(const SystemMonitorError& other) const { return kind_ == other.kind_; }

private:
    Kind kind_;
};

}  // namespace tessal
