#pragma once

// The digest of one reply's activity log under the reply: explanation paragraphs and
// groups of consecutive tool uses, the status line of a stopped or failed run, and
// whether the full activity is worth a link. Also the two rules the activity views share:
// a tool group's sentence and the entries the full trail lists. A pure value; callers
// rebuild it when the log or the streaming flag changes (the reply text counts only for
// a completed run). The full trail with its unfolded entries is TessalActivityTrailModel.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "ModelDomain/Chat/ResponseActivity.h"
#include "Platform/Uuid.h"

namespace tessal {

struct TessalActivityExplanation {
    Uuid id;  // the entry it was made from
    std::string text;
    bool operator==(const TessalActivityExplanation&) const = default;
};

// The phrases of the groups' sentences in the interface language, each looked up at most
// once (a lookup reads the language setting and the table file's stamp, some 13 µs): one
// is shared by the groups of a digest, so that a log of twenty groups costs a handful of
// lookups rather than eighty.
class TessalActivityPhrases {
public:
    // The phrase of a category; files reads as read, none as general.
    const std::string& phrase(std::optional<TessalActivityCategory> category);
    // "Used tools".
    const std::string& usedTools();

private:
    std::array<std::optional<std::string>, allTessalActivityCategories.size()> phrases_;
};

struct TessalActivityToolGroup {
    Uuid id;  // the first entry's
    std::vector<ResponseActivity::Entry> entries;
    bool operator==(const TessalActivityToolGroup&) const = default;

    // "Read files, ran commands": one phrase per category in the order of first
    // occurrence, the first grapheme upper-cased; "Used tools" for no phrase.
    std::string summary() const;
    std::string summary(TessalActivityPhrases& phrases) const;
};

using TessalActivityBlock = std::variant<TessalActivityExplanation, TessalActivityToolGroup>;

Uuid tessalActivityBlockID(const TessalActivityBlock& block);

struct TessalActivityPresentation {
    std::vector<TessalActivityBlock> blocks;
    std::optional<ResponseActivity::Entry> currentStatus;
    bool showsDetailsLink = false;

    bool operator==(const TessalActivityPresentation&) const = default;

    TessalActivityPresentation() = default;
    TessalActivityPresentation(const ResponseActivity& activity, std::string_view response, bool isStreaming);

    // The last explanation of a completed run when the trimmed reply begins with its
    // trimmed detail; only that one explanation is ever compared.
    static std::optional<Uuid> finalExplanationID(const ResponseActivity& activity, std::string_view response);
};

// The sentence of a group of entries (TessalActivityToolGroup::summary).
std::string tessalActivityToolSummary(const std::vector<ResponseActivity::Entry>& entries);
std::string tessalActivityToolSummary(const std::vector<ResponseActivity::Entry>& entries,
                                      TessalActivityPhrases& phrases);

// The text with its first character fully upper-cased in the root locale ("i" gives "I"
// in every interface language); the rest unchanged.
std::string tessalUpperCasingFirstCharacter(std::string_view text);

// The indexes of the entries the full trail lists: all, except the final explanation
// that a completed run's `summary` (the reply text) already repeats.
std::vector<std::size_t> tessalActivityTrailEntries(const ResponseActivity& activity,
                                                    const std::optional<std::string_view>& summary);

}  // namespace tessal
