#pragma once

// The one failure of the scheduled-task records, schedule and store. It carries no
// sentence: the scheduled-task screens choose what they show for each case.

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "Platform/Error.h"

namespace tessal {

class TessalScheduledTaskError : public Error {
public:
    enum class Kind { invalidSchedule, invalidTask, invalidStore, unsupportedVersion, storeUnavailable };

    explicit TessalScheduledTaskError(Kind kind) : kind_(kind) {}
    Kind kind() const { return kind_; }

    // An invalid schedule read from the file whose time zone this computer does not know:
    // the task's title and the zone as stored, so that the message can name both.
    static TessalScheduledTaskError unknownTimeZone(std::string taskTitle, std::string timeZone) {
        TessalScheduledTaskError error(Kind::invalidSchedule);
        error.unknownZone_ = {std::move(taskTitle), std::move(timeZone)};
        return error;
    }
    // The task's title and the zone, for an unknown zone read from the file.
    const std::optional<std::pair<std::string, std::string>>& unknownZone() const { return unknownZone_; }

    // No text of its own: callers map the kind to a sentence.
    std::string message() const override { return {}; }

    bool operator==(const TessalScheduledTaskError& other) const { return kind_ == other.kind_; }

private:
    Kind kind_;
    std::optional<std::pair<std::string, std::string>> unknownZone_;
};

}  // namespace tessal
