/*
 * Holds the text and decision rules an automation run leans on, from reading "[n]" element numbers
 * to choosing what the action policy is asked. Snapshot texts are handled line by line: one path
 * looks up elements by number, another strips the numbers so that two reads can be compared, and a
 * third lists the lines that differ. Typed input is parsed strictly and comes back empty when it
 * does not fit. The functions keep nothing between calls; wording comes from the application's
 * text bundle.
 */
#include "TessalApp/Automation/TessalAutomationText.h"

#include <QUrl>
#include <charconv>
#include <unordered_set>

#include "ModelDomain/Development/TessalTaskPromptLimits.h"
#include "ModelDomain/Planning/AgentPlanningError.h"
#include "ModelDomain/Planning/ControlPlanningError.h"
#include "Platform/Json.h"
#include "Platform/Text.h"
#include "TessalApp/Basics/TessalAppText.h"

namespace tessal::TessalAutomationText {
namespace {

constexpr std::size_t descriptionCharacters = 500;
constexpr std::size_t changeLineCharacters = 160;
constexpr std::size_t addedLines = 3;
constexpr std::size_t removedLines = 2;

// ASCII digits only, whatever the locale, which is also the set std::from_chars reads.
bool isDigit(char character) { return character >= '0' && character <= '9'; }

// Gives at least one entry, even for empty text, and a final newline adds an empty last line. With
// anyNewline, "\r\n" counts as two breaks and leaves an empty line between them, which normalized
// drops.
std::vector<std::string> lines(std::string_view text, bool anyNewline) {
    std::vector<std::string> result;
    std::string current;
    for (const char character : text) {
        if (character == '\n' || (anyNewline && (character == '\r' || character == '\v' || character == '\f'))) {
            result.push_back(std::move(current));
            // A moved-from string has unspecified content, so it is cleared before the next line
            // is collected.
            current.clear();
        } else {
            current += character;
        }
    }
    result.push_back(std::move(current));
    return result;
}

std::string trimmedSpacesAndTabs(std::string_view line) {
    const auto first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = line.find_last_not_of(" \t");
    return std::string(line.substr(first, last - first + 1));
}

// "^\s*\[\d+\]\s*" removed.
std::string withoutElementNumber(const std::string& line) {
    std::size_t at = 0;
    while (at < line.size() && std::isspace(static_cast<unsigned char>(line[at]))) ++at;
    if (at >= line.size() || line[at] != '[') return line;
    std::size_t digits = at + 1;
    while (digits < line.size() && isDigit(line[digits])) ++digits;
    // Without at least one digit and a closing bracket the line comes back whole, leading white
    // space included: "[]", "[12" and "[a]" all stay as they are.
    if (digits == at + 1 || digits >= line.size() || line[digits] != ']') return line;
    std::size_t rest = digits + 1;
    while (rest < line.size() && std::isspace(static_cast<unsigned char>(line[rest]))) ++rest;
    return line.substr(rest);
}

}  // namespace

std::string lowercased(std::string_view text) {
    std::string result(text);
    // Changes A to Z only; the bytes of other UTF-8 letters pass through untouched.
    for (auto& character : result)
        if (character >= 'A' && character <= 'Z') character = static_cast<char>(character - 'A' + 'a');
    return result;
}

std::string capitalized(std::string_view text) {
    const auto words = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    QString result;
    bool startOfWord = true;
    // Only white space begins a new word, so "page down" reads "Page Down" but "page-down" reads
    // "Page-down".
    for (const QChar character : words) {
        result += startOfWord ? character.toUpper() : character.toLower();
        startOfWord = character.isSpace();
    }
    return result.toStdString();
}

std::string format(std::string_view key, std::string_view fallback,
                   const std::vector<TessalFormatArgument>& arguments) {
    return TessalAppText::bundle().format(key, fallback, arguments);
}

std::string promptLimit(std::string_view key, std::string_view fallback) {
    return format(key, fallback,
                  {TessalTaskPromptLimits::formattedMaximumCharacters(tessalResourceLanguageSelection())});
}

std::string reviewFormat(std::string_view key, std::string_view fallback,
                         const std::vector<TessalFormatArgument>& arguments) {
    // Element numbers and key names only: ungrouped digits read alike in every language.
    return fillTextTemplate(TessalAppText::string(key, fallback), arguments, "en");
}

std::string accessibilitySettingsLocation() {
    return TessalAppText::string("appAutomationAccessibilitySettings", "Settings → Accessibility");
}

// The 30 in this sentence is written out and not taken from freshSeconds, so a change to that
// constant needs a change to the text as well.
TessalShownText snapshotTooOld() {
    return TessalShownText::key("controlSnapshotTooOld",
                                "This snapshot is older than 30 seconds. Inspect the app again, then review or plan "
                                "the action again.");
}

std::set<std::int64_t> elementIDs(std::string_view snapshotText) {
    std::set<std::int64_t> found;
    // The search resumes one character after each bracket, so in "[[5]" the first is skipped and 5
    // is still found. "[12] Save [x] [7]" gives 7 and 12; a number that appears twice is kept
    // once.
    for (std::size_t at = snapshotText.find('['); at != std::string_view::npos; at = snapshotText.find('[', at + 1)) {
        std::size_t end = at + 1;
        while (end < snapshotText.size() && isDigit(snapshotText[end])) ++end;
        if (end == at + 1 || end >= snapshotText.size() || snapshotText[end] != ']') continue;
        std::int64_t value = 0;
        const auto* first = snapshotText.data() + at + 1;
        const auto [stop, error] = std::from_chars(first, snapshotText.data() + end, value);
        // A number too large for 64 bits makes from_chars report an error, and it is left out
        // instead of being stored as 0.
        if (error == std::errc() && stop == snapshotText.data() + end) found.insert(value);
    }
    return found;
}

std::string elementDescription(const std::optional<std::string>& snapshotText, std::int64_t elementID) {
    if (snapshotText) {
        // The closing bracket and the space belong to the prefix, so that looking for 1 does not
        // stop at "[12] ".
        const auto prefix = "[" + std::to_string(elementID) + "] ";
        for (const auto& line : lines(*snapshotText, false)) {
            const auto trimmed = text::trimmed(line);
            if (trimmed.rfind(prefix, 0) == 0) return text::graphemePrefix(trimmed, descriptionCharacters);
        }
    }
    return format("controlElementFromSnapshot", "Element [%d] from the current inspection.", {elementID});
}

std::optional<std::int64_t> parseElementID(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::string_view digits = text;
    bool negative = false;
    if (digits.front() == '+' || digits.front() == '-') {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty()) return std::nullopt;
    for (const char character : digits)
        if (!isDigit(character)) return std::nullopt;
    std::int64_t value = 0;
    // from_chars accepts a leading minus but not a plus, so the sign is rebuilt: "+7" is read as
    // "7" and "-7" stays "-7". A sign alone was turned away above, and a number that overflows
    // gives no value below.
    const auto signedText = (negative ? "-" : "") + std::string(digits);
    const auto [stop, error] = std::from_chars(signedText.data(), signedText.data() + signedText.size(), value);
    if (error != std::errc() || stop != signedText.data() + signedText.size()) return std::nullopt;
    return value;
}

std::optional<std::string> webAddress(std::string_view typed) {
    auto address = text::trimmed(typed);
    if (address.find("://") == std::string::npos) address = "https://" + address;
    const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
    if (!url.isValid()) return std::nullopt;
    const auto scheme = url.scheme().toLower();
    if (scheme != "http" && scheme != "https") return std::nullopt;
    if (url.host().isEmpty() || !url.userName().isEmpty() || !url.password().isEmpty()) return std::nullopt;
    // The encoded form is returned, so characters outside ASCII come back escaped and the result
    // can differ from what was typed.
    return url.toString(QUrl::FullyEncoded).toStdString();
}

bool snapshotIsFresh(const std::optional<AutomationSnapshot>& snapshot,
                     const std::optional<std::string>& selectedApplicationID, Date now) {
    if (!snapshot || !selectedApplicationID || snapshot->applicationID != *selectedApplicationID) return false;
    const auto age = now.secondsSince(snapshot->capturedAt);
    // A negative age means the capture time lies after now, for instance once the clock was set
    // back. Age 0 is fresh and exactly 30 seconds is not.
    return age >= 0 && age < freshSeconds;
}

std::string normalized(std::string_view snapshotText) {
    std::string result;
    for (const auto& line : lines(snapshotText, true)) {
        // The number goes first, since the spaces after its bracket would otherwise remain: "  [4]
        // Save " becomes "Save". A line holding only "[4]" ends up empty and is dropped, so two
        // reads that differ just in numbering come out equal.
        const auto kept = trimmedSpacesAndTabs(withoutElementNumber(line));
        if (kept.empty()) continue;
        if (!result.empty()) result += '\n';
        result += kept;
    }
    return result;
}

std::string changeSummary(std::string_view before, std::string_view after) {
    const auto beforeLines = lines(before, false);
    const auto afterLines = lines(after, false);
    const std::unordered_set<std::string> beforeSet(beforeLines.begin(), beforeLines.end());
    const std::unordered_set<std::string> afterSet(afterLines.begin(), afterLines.end());
    std::vector<std::string> output;
    std::size_t added = 0;
    for (const auto& line : afterLines)
        if (!beforeSet.contains(line) && added++ < addedLines)
            output.push_back("+ " + text::graphemePrefix(line, changeLineCharacters));
    // The counter runs only for lines missing from the other text, so unchanged lines do not use
    // up the limit.
    std::size_t removed = 0;
    for (const auto& line : beforeLines)
        if (!afterSet.contains(line) && removed++ < removedLines)
            output.push_back("\u2212 " + text::graphemePrefix(line, changeLineCharacters));
    // Identical texts end here too, so this result alone does not prove that anything changed.
    if (output.empty()) return TessalAppText::string("controlStructureChanged", "The visible app structure changed.");
    std::string joined;
    for (const auto& line : output) joined += (joined.empty() ? "" : "\n") + line;
    return joined;
}

int stepBudget(AgentEffort resolvedEffort) {
    switch (resolvedEffort) {
        case AgentEffort::quick:
            return 6;
        case AgentEffort::automatic:
        case AgentEffort::balanced:
            return 12;
        case AgentEffort::deep:
        case AgentEffort::extraHigh:
        case AgentEffort::maximum:
        case AgentEffort::ultra:
            return 20;
    }
    // Reached only by a value that matches no enumerator; it gets the balanced budget.
    return 12;
}

bool isRecoverablePlanningError(const std::exception_ptr& error) {
    try {
        // Rethrowing is how the stored exception's type can be matched. std::rethrow_exception
        // must not be given a null pointer, so a null one skips it and counts as not recoverable.
        if (error) std::rethrow_exception(error);
    } catch (const DecodingError&) {
        return true;
    } catch (const AgentPlanningError& planning) {
        return planning.kind() == AgentPlanningError::Kind::invalidDecision;
    } catch (const ControlPlanningError& control) {
        return control.kind() == ControlPlanningError::Kind::invalidProposal;
    } catch (...) {
    }
    return false;
}

PolicyQuestion policyQuestion(const ReviewedMacAction& action) {
    using Kind = ReviewedMacAction::Kind;
    PolicyQuestion question;
    // Settled here, before the application is read, so an inspection needs none. When decided is
    // set, the question's other fields keep their defaults.
    if (action.kind == Kind::inspect) {
        question.decided = AutomationDecision::automatic(
            TessalAppText::string("controlReadOnlyInspection", "Read-only app inspection."));
        return question;
    }
    if (action.kind == Kind::openURL && !action.application) {
        question.decided = AutomationDecision::review(
            TessalAppText::string("controlDefaultBrowserReview", "Opening the default browser requires your review."));
        return question;
    }
    // Precondition: from here on the action carries an application. Only inspect and openURL may
    // come without one, and both have returned by now in that case.
    const auto& application = *action.application;
    question.applicationID = application.bundleIdentifier.value_or(application.id);
    switch (action.kind) {
        case Kind::launch:
            question.kind = "launch";
            break;
        case Kind::activate:
            question.kind = "activate";
            break;
        case Kind::openURL:
            question.kind = "openURL";
            question.url = action.url;
            break;
        case Kind::click:
            question.kind = "click";
            question.needsElement = true;
            break;
        case Kind::type:
            question.kind = "typeText";
            question.needsElement = true;
            question.text = action.text;
            break;
        case Kind::key:
            question.kind = "pressKey";
            question.key = action.keyName;
            break;
        // Already answered above; the label lets the switch name each kind.
        case Kind::inspect:
            break;
    }
    return question;
}

}  // namespace tessal::TessalAutomationText
