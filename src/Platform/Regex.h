#pragma once

// ICU regular expressions with a time limit, for patterns and rule tables whose cost no
// one can bound in advance. A fixed search of the code's own is a scan or one of
// Text.h's helpers instead.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Error.h"

namespace tessal {

class RegexError : public Error {
public:
    using Error::Error;
};

// ICU regular expressions with a time limit on every match, so that a pathological
// pattern cannot hang the caller. Meant for patterns that come from outside; a search
// the code itself needs is written as a scan whose cost follows the input's length.
// Running out of time is a failure (RegexError) to report, never an answer.
class Regex {
public:
    struct Options {
        bool caseInsensitive = false;
        bool multiline = false;  // ^ and $ at line ends
        bool dotMatchesNewlines = false;
        std::chrono::milliseconds timeLimit{1000};
    };

    struct Match {
        // Byte offsets into the UTF-8 subject; groups that did not take part are nullopt.
        struct Range {
            std::size_t begin = 0;
            std::size_t end = 0;
        };
        std::vector<std::optional<Range>> groups;  // groups[0] is the whole match
    };

    // Throws RegexError for an invalid pattern.
    explicit Regex(std::string_view pattern);
    Regex(std::string_view pattern, Options options);
    ~Regex();
    Regex(Regex&&) noexcept;
    Regex& operator=(Regex&&) noexcept;

    // Throws RegexError when the time limit is hit.
    std::optional<Match> firstMatch(std::string_view subject) const;
    std::vector<Match> allMatches(std::string_view subject, std::size_t limit = SIZE_MAX) const;
    bool matches(std::string_view subject) const;  // whole-subject match
    bool search(std::string_view subject) const;   // a match anywhere

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace tessal
