/*
 * Turns an activity log into what a reply shows of it, in one pass over the entries. Tool entries
 * collect in a pending group until an explanation or the end of the log closes it, and the closed
 * group becomes a block. The explanation that the reply already repeats is worked out first, since
 * it decides which entries are skipped; the trail's list of indexes asks the same function, so
 * both views hide the same entry. A group's sentence is built separately, from the categories of
 * its entries, through a phrase cache that the caller may share between groups.
 */
#include "TessalApp/Activity/TessalActivityPresentation.h"

#include <algorithm>

#include "Platform/Text.h"
#include "TessalApp/Basics/TessalAppText.h"

namespace tessal {
namespace {

using Entry = ResponseActivity::Entry;
using Kind = ResponseActivityEntryKind;

// The phrase of a mapped category.
std::string lookUpPhrase(TessalActivityCategory category) {
    // There is no default branch: general leaves the switch and takes the phrase after it, as
    // would a value without a case of its own.
    switch (category) {
        case TessalActivityCategory::files:
        case TessalActivityCategory::read:
            return TessalAppText::string("trackingReadFiles", "read files");
        case TessalActivityCategory::search:
            return TessalAppText::string("trackingSearchedFiles", "searched files");
        case TessalActivityCategory::edit:
            return TessalAppText::string("trackingEditedFiles", "edited files");
        case TessalActivityCategory::command:
            return TessalAppText::string("trackingRanCommands", "ran commands");
        case TessalActivityCategory::integration:
            return TessalAppText::string("trackingUsedIntegrations", "used integrations");
        case TessalActivityCategory::question:
            return TessalAppText::string("trackingAskedQuestions", "asked questions");
        case TessalActivityCategory::agents:
            return TessalAppText::string("trackingParallelStarted", "Running parallel helpers");
        case TessalActivityCategory::general:
            break;
    }
    return TessalAppText::string("appActivityTools", "Used tools");
}

// Folding files into read before anything is compared or cached makes the two count as one
// category, so a files entry followed by a read entry gives "Read files" once. An entry without a
// category is treated as general.
TessalActivityCategory mapped(std::optional<TessalActivityCategory> category) {
    const auto value = category.value_or(TessalActivityCategory::general);
    return value == TessalActivityCategory::files ? TessalActivityCategory::read : value;
}

}  // namespace

const std::string& TessalActivityPhrases::phrase(std::optional<TessalActivityCategory> category) {
    const TessalActivityCategory value = mapped(category);
    // The category's numeric value is the index, so the enumerators must run from zero without
    // gaps and stay below the size of allTessalActivityCategories.
    auto& slot = phrases_[static_cast<std::size_t>(value)];
    // A filled slot is not looked up again, so one object keeps the language of its first lookups;
    // a change of language needs a new object. The returned reference points into this object and
    // must not outlive it.
    if (!slot) slot = lookUpPhrase(value);
    return *slot;
}

const std::string& TessalActivityPhrases::usedTools() { return phrase(TessalActivityCategory::general); }

// Without a shared cache the phrases live for this one call, which suits a single group; a caller
// with several groups should pass its own.
std::string tessalActivityToolSummary(const std::vector<Entry>& entries) {
    TessalActivityPhrases phrases;
    return tessalActivityToolSummary(entries, phrases);
}

// Entries of the categories read, command and files are joined as "read files, ran commands", the
// third being a duplicate of the first after mapping, and come back as "Read files, ran commands".
std::string tessalActivityToolSummary(const std::vector<Entry>& entries, TessalActivityPhrases& phrases) {
    std::vector<TessalActivityCategory> seen;
    std::string joined;
    for (const Entry& entry : entries) {
        const TessalActivityCategory category = mapped(entry.category());
        // A linear search is enough, because the list holds distinct categories and so stays short
        // however long the log is.
        if (std::find(seen.begin(), seen.end(), category) != seen.end()) continue;
        seen.push_back(category);
        if (!joined.empty()) joined += ", ";
        joined += phrases.phrase(category);
    }
    if (joined.empty()) return phrases.usedTools();
    return tessalUpperCasingFirstCharacter(joined);
}

// The cut uses the byte length of the original first character, not of its upper-cased form,
// because upper-casing can change the length. Empty text gives an empty prefix and comes back
// empty.
std::string tessalUpperCasingFirstCharacter(std::string_view text) {
    const std::string first = text::graphemePrefix(text, 1);
    return text::uppercased(first) + std::string(text.substr(first.size()));
}

std::string TessalActivityToolGroup::summary() const { return tessalActivityToolSummary(entries); }

std::string TessalActivityToolGroup::summary(TessalActivityPhrases& phrases) const {
    return tessalActivityToolSummary(entries, phrases);
}

Uuid tessalActivityBlockID(const TessalActivityBlock& block) {
    // Each alternative of the variant must have an id member, otherwise this visitor does not
    // compile.
    return std::visit([](const auto& payload) { return payload.id; }, block);
}

// Gives the id of the explanation to hide, or nothing at the first test that fails. A run that is
// not completed hides nothing, whatever its reply says.
std::optional<Uuid> TessalActivityPresentation::finalExplanationID(const ResponseActivity& activity,
                                                                   std::string_view response) {
    if (activity.state() != ResponseActivity::State::completed) return std::nullopt;
    const auto& entries = activity.entries();
    // The search runs from the end, so tools and statuses logged after the last explanation do not
    // matter. If that explanation has no detail, an earlier one is not tried.
    const auto last = std::find_if(entries.rbegin(), entries.rend(),
                                   [](const Entry& entry) { return entry.kind() == Kind::explanation; });
    if (last == entries.rend() || !last->detail()) return std::nullopt;
    const std::string detail = text::trimmed(*last->detail());
    // Empty text is a prefix of any reply, so without this test an explanation with a blank detail
    // would be hidden every time.
    if (detail.empty()) return std::nullopt;
    // A prefix is enough: the detail "Done." matches the reply "Done. Two files changed." Both
    // sides are trimmed, so surrounding blanks do not prevent the match.
    if (!text::startsWith(text::trimmed(response), detail)) return std::nullopt;
    return last->id;
}

TessalActivityPresentation::TessalActivityPresentation(const ResponseActivity& activity, std::string_view response,
                                                       bool isStreaming) {
    const auto& entries = activity.entries();
    const std::optional<Uuid> hidden = finalExplanationID(activity, response);

    std::vector<Entry> pending;
    const auto closeGroup = [&] {
        if (pending.empty()) return;
        // The id is copied before the entries are moved away, as the vector can no longer be
        // relied on to have a first entry afterwards.
        const Uuid id = pending.front().id;
        blocks.emplace_back(TessalActivityToolGroup{id, std::move(pending)});
        // A moved-from vector has unspecified contents; clearing it gives the next group a known
        // empty start.
        pending.clear();
    };
    for (const Entry& entry : entries) {
        switch (entry.kind()) {
            case Kind::status:
                // A status neither makes a block nor closes the group, so tool, status, tool
                // becomes one group of two.
                break;
            case Kind::tool:
                pending.push_back(entry);
                break;
            case Kind::explanation: {
                // Leaving before closeGroup keeps the tools on both sides of the hidden
                // explanation in one group, instead of splitting them at a place where nothing is
                // shown.
                if (hidden && entry.id == *hidden) break;
                closeGroup();
                // The title stands in when the detail is absent or blank after trimming.
                std::string text = entry.title();
                if (entry.detail()) {
                    std::string detail = text::trimmed(*entry.detail());
                    if (!detail.empty()) text = std::move(detail);
                }
                blocks.emplace_back(TessalActivityExplanation{entry.id, std::move(text)});
                break;
            }
        }
    }
    // Tools at the end of the log have no explanation after them to close their group; without
    // this call they would be lost.
    closeGroup();

    const auto state = activity.state();
    const bool statusPossible = state == ResponseActivity::State::stopped || state == ResponseActivity::State::failed ||
                                (isStreaming && state == ResponseActivity::State::working);
    // Only the last entry can be the current status: one followed by a tool or an explanation is
    // out of date. The test for an empty log must come before back().
    if (statusPossible && !entries.empty() && entries.back().kind() == Kind::status) currentStatus = entries.back();
    // A status that only repeats the answer (a scheduled run's stop or failure writes the
    // same sentence as both) is shown once, as the answer.
    if (currentStatus && text::trimmed(currentStatus->detail().value_or("")).empty() &&
        text::trimmed(currentStatus->title()) == text::trimmed(response))
        currentStatus.reset();

    if (!isStreaming && state != ResponseActivity::State::working) {
        const bool usedTools =
            std::any_of(entries.begin(), entries.end(), [](const Entry& entry) { return entry.kind() == Kind::tool; });
        // Explanations alone earn no link, since the blocks already show them; it takes a tool use
        // or a subagent's activity.
        showsDetailsLink = usedTools || !activity.subagentActivities().empty();
    }
}

std::vector<std::size_t> tessalActivityTrailEntries(const ResponseActivity& activity,
                                                    const std::optional<std::string_view>& summary) {
    const auto& entries = activity.entries();
    std::optional<Uuid> hidden;
    // Without a summary nothing is compared and the trail lists every entry.
    if (summary) hidden = TessalActivityPresentation::finalExplanationID(activity, *summary);
    // Positions in activity.entries() are returned, not copies, so they hold only as long as that
    // log is unchanged.
    std::vector<std::size_t> visible;
    visible.reserve(entries.size());
    for (std::size_t index = 0; index < entries.size(); ++index)
        if (!hidden || entries[index].id != *hidden) visible.push_back(index);
    return visible;
}

}  // namespace tessal
