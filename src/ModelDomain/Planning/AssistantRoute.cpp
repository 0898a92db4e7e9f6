/*
 * Decodes a proposed route and settles it against the user's own request. from_json checks only
 * the shape: known keys, a known mode and a known effort. validated then needs the request text
 * and returns a new route, which may differ in mode, goal or effort from the proposal, or throws
 * when the fields contradict the mode. Callers should act on the returned route, since the object
 * it is called on stays unchanged.
 */
#include "ModelDomain/Planning/AssistantRoute.h"

#include <array>
#include <nlohmann/json.hpp>

#include "ModelDomain/Development/TessalTaskPromptLimits.h"
#include "ModelDomain/Planning/IntentRoutingError.h"
#include "ModelDomain/Planning/TessalIntentRoutingLimits.h"
#include "Platform/Text.h"
#include "TessalLocalization/TessalModelDomainText.h"

namespace tessal {

namespace {

// Indexed by the numeric value of Mode, so the order must match the enumerators.
constexpr std::array<std::string_view, 3> modeNames{"conversation", "computerTask", "clarify"};
constexpr std::array<std::string_view, 4> routeKeys{"mode", "goal", "clarification", "effort"};

// Largest request, in UTF-8 bytes, that routing accepts at all.
constexpr std::size_t maximumRequestUTF8Bytes = 12000;

// Questions and code requests that read like commands but ask for an answer.
constexpr std::array<std::string_view, 23> conversationPrefixes{
    "how do i ",        "how can i ",
    "how would one ",   "how to ",
    "show me how ",     "tell me how ",
    "what if ",         "what happens ",
    "what would ",      "explain ",
    "can i ",           "could i ",
    "is it possible ",  "would it ",
    "can you explain ", "can you tell me ",
    "write swift code", "write a swift function",
    "write a swiftui",  "write swiftui",
    "generate swift",   "write a python function",
    "nasıl ",
};

// Bare confirmations that name no task.
constexpr std::array<std::string_view, 10> confirmationPhrases{
    "do it", "do that", "do this", "go ahead", "continue", "proceed", "yes", "ok", "okay", "please do",
};

// Checked before the balanced words, so a request to debug a python script gets deep effort.
constexpr std::array<std::string_view, 7> deepKeywords{
    "debug", "refactor", "troubleshoot", "compiler error", "compilation error", "stack trace", "crash",
};

constexpr std::array<std::string_view, 10> balancedKeywords{
    "swift",      "swiftui",       "python",   "javascript", "typescript",
    "write code", "generate code", "function", "algorithm",  "programming",
};

// Matches anywhere in the text, even inside longer words: "crash" is also found in "crashed".
template <std::size_t N>
bool mentionsAny(std::string_view text, const std::array<std::string_view, N>& words) {
    for (const auto word : words) {
        if (text.find(word) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

bool isPunctuationOrSpace(char32_t scalar) { return text::isPunctuation(scalar) || text::isWhitespace(scalar); }

// `text` without punctuation, white space and line breaks at both ends.
std::string withoutSurroundingPunctuation(std::string_view text) {
    // Works on whole scalars, not bytes, so a multi-byte character is never cut. Text made up only
    // of punctuation becomes empty.
    const auto scalars = text::scalars(text);
    std::size_t begin = 0;
    std::size_t end = scalars.size();
    while (begin < end && isPunctuationOrSpace(scalars[begin])) {
        ++begin;
    }
    while (end > begin && isPunctuationOrSpace(scalars[end - 1])) {
        --end;
    }
    return text::fromScalars(std::vector<char32_t>(scalars.begin() + static_cast<std::ptrdiff_t>(begin),
                                                   scalars.begin() + static_cast<std::ptrdiff_t>(end)));
}

// A keyword in the request replaces the proposed effort, whether that was lower or higher; the
// fallback counts only when no keyword is found.
AgentEffort conversationEffort(std::string_view request, AgentEffort fallback) {
    const std::string lower = text::lowercased(request);
    if (mentionsAny(lower, deepKeywords)) {
        return AgentEffort::deep;
    }
    if (mentionsAny(lower, balancedKeywords)) {
        return AgentEffort::balanced;
    }
    return fallback;
}

AssistantRoute conversationRoute(std::string_view request, AgentEffort fallback) {
    return {AssistantRoute::Mode::conversation, std::nullopt, std::nullopt, conversationEffort(request, fallback)};
}

// The byte test comes first because it needs no pass over the text; graphemes are counted only if
// it succeeds.
bool exceedsTaskPromptLimits(std::string_view text) {
    return text.size() > TessalTaskPromptLimits::maximumUTF8Bytes ||
           text::graphemeCount(text) > TessalTaskPromptLimits::maximumCharacters;
}

}  // namespace

std::string_view toRaw(AssistantRoute::Mode mode) { return modeNames.at(static_cast<std::size_t>(mode)); }

// The match is exact, including letter case; an unknown name gives nullopt and leaves the choice
// of error to the caller.
std::optional<AssistantRoute::Mode> assistantRouteModeFromRaw(std::string_view raw) {
    for (std::size_t index = 0; index < modeNames.size(); ++index) {
        if (modeNames[index] == raw) {
            return static_cast<AssistantRoute::Mode>(index);
        }
    }
    return std::nullopt;
}

AssistantRoute AssistantRoute::validated(std::string_view requestText) const {
    // Trimming comes first so that blank text counts as empty and the prefix tests below start at
    // the first real character.
    const std::string request = text::trimmed(requestText);
    if (request.empty() || request.size() > maximumRequestUTF8Bytes) {
        throw IntentRoutingError::invalidText();
    }
    switch (mode) {
        case Mode::conversation:
            // A conversation carries neither field, so a proposal that fills one contradicts
            // itself and is refused, not repaired.
            if (goal || clarification) {
                throw IntentRoutingError::invalidRoute();
            }
            return conversationRoute(request, effort);
        case Mode::clarify: {
            if (goal || !clarification) {
                throw IntentRoutingError::invalidRoute();
            }
            const std::string& question = *clarification;
            // The question must contain something visible and stay within both limits, as few
            // characters can still take many bytes.
            if (text::isWhitespaceOrEmpty(question) ||
                text::graphemeCount(question) >
                    static_cast<std::size_t>(TessalIntentRoutingLimits::maximumClarificationCharacters) ||
                question.size() > static_cast<std::size_t>(TessalIntentRoutingLimits::maximumClarificationUTF8Bytes)) {
                throw IntentRoutingError::invalidRoute();
            }
            return {Mode::clarify, std::nullopt, question, effort};
        }
        case Mode::computerTask: {
            // The request is tested before the proposed fields, so a question or a bare
            // confirmation is rerouted even when the goal or clarification would have been
            // refused.
            const std::string lower = text::lowercased(request);
            for (const auto prefix : conversationPrefixes) {
                // Most prefixes end in a space, so "explain this" matches but "explained" does
                // not. A match turns the task into a conversation, and its effort is chosen again
                // from the keywords.
                if (text::startsWith(lower, prefix)) {
                    return conversationRoute(request, effort);
                }
            }
            // Comparing the whole remaining text keeps real tasks out: "Go ahead!" becomes "go
            // ahead" and matches, while "yes, open the editor" does not.
            const std::string core = withoutSurroundingPunctuation(lower);
            for (const auto phrase : confirmationPhrases) {
                if (core == phrase) {
                    // The question comes from the localized texts, not from the proposal, and the
                    // proposed effort is dropped for automatic.
                    return {Mode::clarify, std::nullopt, TessalModelDomainText::routingClarification(),
                            AgentEffort::automatic};
                }
            }
            // A missing goal is accepted, because the goal is replaced by the request anyway. The
            // request has already passed its byte limit above, so only its characters are counted
            // here.
            if (clarification || text::graphemeCount(request) > TessalTaskPromptLimits::maximumCharacters ||
                (goal && exceedsTaskPromptLimits(*goal))) {
                throw IntentRoutingError::invalidRoute();
            }
            // The user's own words are the task; the model's wording is only checked.
            return {Mode::computerTask, request, std::nullopt, effort};
        }
    }
    // Reached only when mode holds a value outside its enumerators.
    throw IntentRoutingError::invalidRoute();
}

void to_json(Json& json, const AssistantRoute& route) {
    json = Json::object();
    json["mode"] = std::string(toRaw(route.mode));
    // Absent fields are left out instead of being written as null.
    if (route.goal) {
        json["goal"] = *route.goal;
    }
    if (route.clarification) {
        json["clarification"] = *route.clarification;
    }
    json["effort"] = std::string(toRaw(route.effort));
}

void from_json(const Json& json, AssistantRoute& route) {
    json::requireObject(json);
    // Extra keys are refused before any value is read, so a proposal cannot carry fields that
    // would go unnoticed.
    for (const auto& item : json.items()) {
        bool known = false;
        for (const auto key : routeKeys) {
            known = known || item.key() == key;
        }
        if (!known) {
            throw IntentRoutingError::invalidRoute();
        }
    }
    const std::string modeText = json::requiredString(json, "mode");
    const auto mode = assistantRouteModeFromRaw(modeText);
    if (!mode) {
        throw DecodingError("mode", "unknown route mode \"" + modeText + "\"");
    }
    const std::string effortText = json::requiredString(json, "effort");
    const auto effort = agentEffortFromRaw(effortText);
    if (!effort) {
        throw DecodingError("effort", "unknown effort \"" + effortText + "\"");
    }
    // Filled separately and moved over at the end, so a read that throws leaves the caller's route
    // as it was.
    AssistantRoute decoded;
    decoded.mode = *mode;
    decoded.goal = json::optionalString(json, "goal");
    decoded.clarification = json::optionalString(json, "clarification");
    decoded.effort = *effort;
    route = std::move(decoded);
}

}  // namespace tessal
