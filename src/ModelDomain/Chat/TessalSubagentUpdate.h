#pragma once

#include <variant>

#include "ModelDomain/Basics/DevelopmentEvent.h"
#include "ModelDomain/Chat/TessalSubagentCompletion.h"

namespace tessal {

// What happened to a sub-agent: it started, reported one development event, or ended.
class TessalSubagentUpdate {
public:
    enum class Kind { started, activity, finished };

    static TessalSubagentUpdate started() { return TessalSubagentUpdate(std::monostate{}); }
    static TessalSubagentUpdate activity(DevelopmentEvent event) { return TessalSubagentUpdate(std::move(event)); }
    static TessalSubagentUpdate finished(TessalSubagentCompletion completion) {
        return TessalSubagentUpdate(std::move(completion));
    }

    Kind kind() const { return static_cast<Kind>(value_.index()); }
    // The payload of an `activity` update, else null.
    const DevelopmentEvent* event() const { return std::get_if<DevelopmentEvent>(&value_); }
    // The payload of a `finished` update, else null.
    const TessalSubagentCompletion* completion() const { return std::get_if<TessalSubagentCompletion>(&value_); }

private:
    using Value = std::variant<std::monostate, DevelopmentEvent, TessalSubagentCompletion>;
    explicit TessalSubagentUpdate(Value value) : value_(std::move(value)) {}
    Value value_;
};

}  // namespace tessal
