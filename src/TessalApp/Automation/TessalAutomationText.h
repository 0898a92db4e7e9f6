#pragma once

// The automation centre's pure rules: snapshot text (element numbers, descriptions,
// the normalised form and what changed between two reads), the manual inputs' checks,
// snapshot freshness, the agent's step budget, which planning
// failures a run survives, and how an action is put to the action policy. No state.

#include <cstdint>
#include <exception>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "ModelDomain/Basics/AgentEffort.h"
#include "Platform/Date.h"
#include "TessalApp/Automation/AutomationRecords.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalAutomation/Desktop/AutomationDecision.h"
#include "TessalAutomation/Desktop/AutomationSnapshot.h"
#include "TessalLocalization/TessalFormatArgument.h"

namespace tessal::TessalAutomationText {

inline constexpr double freshSeconds = 30;

std::string lowercased(std::string_view text);
// The first letter of every word upper case, the others lower case.
std::string capitalized(std::string_view text);
// The key's text in the interface language, filled in order.
std::string format(std::string_view key, std::string_view fallback, const std::vector<TessalFormatArgument>& arguments);
// The key's text with the longest description a goal may have filled in, written as the
// interface language writes numbers ("3,000", "3.000").
std::string promptLimit(std::string_view key, std::string_view fallback);
// A review's details: the template filled with its arguments as they are, never isolated,
// since the review shows every control and format character of them as an escape.
std::string reviewFormat(std::string_view key, std::string_view fallback,
                         const std::vector<TessalFormatArgument>& arguments);
// Where the user turns on accessibility support, as the texts name it.
std::string accessibilitySettingsLocation();
// The stale-snapshot sentence of reviews and plans, made when shown.
TessalShownText snapshotTooOld();

// Every "[n]" of the text that fits a whole number.
std::set<std::int64_t> elementIDs(std::string_view snapshotText);
// The first line that, trimmed, begins "[n] ", cut to 500 characters; else the
// "from the current inspection" text.
std::string elementDescription(const std::optional<std::string>& snapshotText, std::int64_t elementID);
// An optional sign and decimal digits, nothing else, that fit a whole number.
std::optional<std::int64_t> parseElementID(std::string_view text);
// The address trimmed, with "https://" put in front when it has no "://"; only an
// http or https address with a host and without user or password passes.
std::optional<std::string> webAddress(std::string_view typed);
// Captured under 30 s before `now`, not in the future, of the selected application.
bool snapshotIsFresh(const std::optional<AutomationSnapshot>& snapshot,
                     const std::optional<std::string>& selectedApplicationID, Date now);

// Element numbers and indentation removed, lines trimmed of spaces and tabs, empty
// lines dropped.
std::string normalized(std::string_view snapshotText);
// Up to 3 added ("+ ") and 2 removed ("− ") lines of 160 characters, or the
// structure-changed text when only order or repetition differ.
std::string changeSummary(std::string_view before, std::string_view after);

// The agent's steps for an effort resolved for the goal.
int stepBudget(AgentEffort resolvedEffort);
// Decoding errors, invalid decisions and invalid proposals.
bool isRecoverablePlanningError(const std::exception_ptr& error);

// What the action policy is asked about one action; `decided` when no question is asked.
struct PolicyQuestion {
    std::optional<AutomationDecision> decided;
    std::string kind;
    std::string applicationID;
    bool needsElement = false;
    std::optional<std::string> text;
    std::optional<std::string> key;
    std::optional<std::string> url;
};
PolicyQuestion policyQuestion(const ReviewedMacAction& action);

}  // namespace tessal::TessalAutomationText
