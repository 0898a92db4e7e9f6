#pragma once

// The one failure of the scheduled-task records, schedule and store. It carries no
// sentence: the scheduled-task screens choose what they show for each case.

#include <string_view>

#include "Platform/Error.h"

namespace tessal {

class TessalScheduledTaskError : public Error {
public:
    enum class Kind { invalidSchedule, invalidTask, invalidStore, unsupportedVersion, storeUnavailable };

    explicit TessalScheduledTaskError(Kind kind) : kind_(kind) {}
    Kind kind() const { return kind_; }

    // No text of its own: callers map the kind to a sentence.
    std::string message() const override { return {}; }

    bool operator==(const TessalScheduledTaskError& other) const { return kind_ == other.kind_; }

private:
    Kind kind_;
};

}  // namespace tessal
