#pragma once

// Reads JSON text straight into DevelopmentJSONValues without a tree of the whole text: a
// visitor says, value by value from the outside in, which values to build, which to look
// into and which to pass over, so that a large text can be taken in parts (an MCP tool
// list one tool at a time). For one whole value use parseDevelopmentJSON. Either accepts
// exactly what json::parse accepts and, like from_json, no value deeper than
// DevelopmentJSONValue::maximumDepth, also where it passes over.

#include <cstddef>
#include <limits>
#include <string_view>

#include "ModelDomain/Development/DevelopmentJSONValue.h"

namespace tessal {

class DevelopmentJSONVisitor {
public:
    using Kind = DevelopmentJSONValue::Kind;

    // Where a value is: the member `key` or the element `index` of the object or array
    // entered last; depth 0 is the whole text.
    struct Place {
        std::size_t depth = 0;
        std::string_view key;
        std::size_t index = 0;
    };

    struct Take {
        enum class Action { build, enter, skip };
        Action action = Action::skip;
        // For build: the most bytes of its compact encoding (json::writeCompact) that the
        // value may have. They are counted as read (a key written twice counts twice), and a
        // longer value is passed over, never held whole, and reported to tooLarge().
        std::size_t limit = std::numeric_limits<std::size_t>::max();
    };
    static Take build(std::size_t limit = std::numeric_limits<std::size_t>::max()) {
        return {Take::Action::build, limit};
    }
    static Take enter() { return {Take::Action::enter}; }
    static Take skip() { return {Take::Action::skip}; }

    virtual ~DevelopmentJSONVisitor() = default;
    // A value of `kind` begins. Entering a string, number, Boolean or null builds it.
    virtual Take begin(const Place& place, Kind kind) = 0;
    // A value taken with build, whole.
    virtual void value(const Place& place, DevelopmentJSONValue value) = 0;
    // A value taken with build whose encoding is longer than its limit.
    virtual void tooLarge(const Place&, Kind) {}
    // An entered object or array ends.
    virtual void end(const Place&, Kind) {}
};

// Throws DecodingError for text that json::parse refuses or that nests too deeply, and
// whatever the visitor throws (reading then stops).
void readDevelopmentJSON(std::string_view text, DevelopmentJSONVisitor& visitor);

// The whole text as one value, equal to json::decode<DevelopmentJSONValue>(json::parse(text)).
DevelopmentJSONValue parseDevelopmentJSON(std::string_view text);
// The same for text that must be one object (DecodingError otherwise).
DevelopmentJSONObject parseDevelopmentJSONObject(std::string_view text);

}  // namespace tessal
