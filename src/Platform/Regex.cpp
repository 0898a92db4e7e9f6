/*
 * Runs ICU regular expressions directly over UTF-8 subjects and reports matches as byte offsets. A
 * Regex keeps the compiled pattern and its options; each matching call builds a Matching of its
 * own, which ties a matcher to the subject and sets the time limit. ICU's status is checked after
 * each search and before its result is used, so a search that was cut short throws and does not
 * pass for "no match".
 */
#include "Platform/Regex.h"

#include <unicode/regex.h>
#include <unicode/utext.h>

namespace tessal {

struct Regex::Impl {
    std::unique_ptr<icu::RegexPattern> pattern;
    Options options;
};

namespace {

uint32_t flagsFor(const Regex::Options& options) {
    uint32_t flags = 0;
    if (options.caseInsensitive) flags |= UREGEX_CASE_INSENSITIVE;
    if (options.multiline) flags |= UREGEX_MULTILINE;
    if (options.dotMatchesNewlines) flags |= UREGEX_DOTALL;
    return flags;
}

// Owns a UText over UTF-8 bytes and a matcher reading it.
class Matching {
public:
    Matching(const icu::RegexPattern& pattern, std::string_view subject, std::chrono::milliseconds limit) {
        UErrorCode status = U_ZERO_ERROR;
        // The text is read in place, not copied, so the subject must outlive this object.
        text_ = utext_openUTF8(nullptr, subject.data(), static_cast<int64_t>(subject.size()), &status);
        matcher_.reset(pattern.matcher(status));
        if (U_FAILURE(status) || !matcher_) {
            throw RegexError("The regular expression could not be used.");
        }
        matcher_->reset(text_);
        // ICU takes 0 as no limit at all, so a limit of zero or less becomes 1.
        matcher_->setTimeLimit(static_cast<int32_t>(std::max<long long>(1, limit.count())), status);
    }
    ~Matching() {
        // The matcher reads the text and has to go first. Left to the member destructors, it would
        // still exist when the text is closed.
        matcher_.reset();
        utext_close(text_);
    }

    icu::RegexMatcher& matcher() { return *matcher_; }

    static void check(UErrorCode status) {
        // The two specific codes are also failures, so they must be tested before the general
        // case.
        if (status == U_REGEX_TIME_OUT) throw RegexError("The regular expression took too long.");
        if (status == U_REGEX_STACK_OVERFLOW) throw RegexError("The regular expression is too complex.");
        if (U_FAILURE(status)) throw RegexError("The regular expression could not be used.");
    }

    Regex::Match current() {
        Regex::Match match;
        UErrorCode status = U_ZERO_ERROR;
        int32_t count = matcher_->groupCount();
        for (int32_t group = 0; group <= count; ++group) {
            int64_t begin = matcher_->start64(group, status);
            int64_t end = matcher_->end64(group, status);
            check(status);
            // ICU gives -1 for a group that took no part. Matching "(a)|(b)" against "b" yields 0
            // to 1, nothing, 0 to 1, so the group numbers keep their places.
            if (begin < 0) {
                match.groups.emplace_back(std::nullopt);
            } else {
                match.groups.emplace_back(
                    Regex::Match::Range{static_cast<std::size_t>(begin), static_cast<std::size_t>(end)});
            }
        }
        return match;
    }

private:
    UText* text_ = nullptr;
    std::unique_ptr<icu::RegexMatcher> matcher_;
};

}  // namespace

Regex::Regex(std::string_view pattern) : Regex(pattern, Options{}) {}

Regex::Regex(std::string_view pattern, Options options) : impl_(std::make_unique<Impl>()) {
    impl_->options = options;
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError;
    // Only the pattern is converted to UTF-16; offsets always refer to the subject's bytes.
    auto source = icu::UnicodeString::fromUTF8(icu::StringPiece(pattern.data(), static_cast<int32_t>(pattern.size())));
    impl_->pattern.reset(icu::RegexPattern::compile(source, flagsFor(options), parseError, status));
    if (U_FAILURE(status) || !impl_->pattern) {
        throw RegexError("The regular expression is not valid.");
    }
}

// Defined here because Impl is incomplete in the header. A Regex that was moved from has no Impl
// left and may only be assigned to or destroyed.
Regex::~Regex() = default;
Regex::Regex(Regex&&) noexcept = default;
Regex& Regex::operator=(Regex&&) noexcept = default;

std::optional<Regex::Match> Regex::firstMatch(std::string_view subject) const {
    Matching matching(*impl_->pattern, subject, impl_->options.timeLimit);
    UErrorCode status = U_ZERO_ERROR;
    bool found = matching.matcher().find(status);
    // A timeout also makes find answer false, so the status comes before the result.
    Matching::check(status);
    if (!found) return std::nullopt;
    return matching.current();
}

std::vector<Regex::Match> Regex::allMatches(std::string_view subject, std::size_t limit) const {
    std::vector<Match> matches;
    Matching matching(*impl_->pattern, subject, impl_->options.timeLimit);
    // A limit of 0 returns without searching. Empty matches do not stall the loop, as ICU moves on
    // after each: "x*" on "ab" matches at 0, 1 and 2.
    while (matches.size() < limit) {
        UErrorCode status = U_ZERO_ERROR;
        bool found = matching.matcher().find(status);
        Matching::check(status);
        if (!found) break;
        matches.push_back(matching.current());
    }
    return matches;
}

bool Regex::matches(std::string_view subject) const {
    Matching matching(*impl_->pattern, subject, impl_->options.timeLimit);
    UErrorCode status = U_ZERO_ERROR;
    bool result = matching.matcher().matches(status);
    Matching::check(status);
    return result;
}

bool Regex::search(std::string_view subject) const { return firstMatch(subject).has_value(); }

}  // namespace tessal
