/*
 * Decides from a connection profile alone whether the Responses client serves it, testing the
 * provider kind, then the parsed endpoint, then the selected model. The model name is compared
 * with each family in turn, either whole or with a dated suffix. No state is kept, and a mismatch
 * gives false or no family, not an error.
 */
#include "TessalModelData/Responses/TessalOpenAIResponsesRoute.h"

#include <array>

#include "Platform/URLComponents.h"

namespace tessal {
namespace {

// The lookup sees only what is listed here, so a new family needs an entry here as well as in the
// enum and toRaw.
constexpr std::array<TessalOpenAIResponsesModelFamily, 5> families{
    TessalOpenAIResponsesModelFamily::gpt6Astra, TessalOpenAIResponsesModelFamily::gpt6Sol,
    TessalOpenAIResponsesModelFamily::gpt6Luna, TessalOpenAIResponsesModelFamily::gpt61Sol,
    TessalOpenAIResponsesModelFamily::gpt61Terra};

// True for empty text; the caller passes pieces of fixed length.
bool allDigits(std::string_view text) {
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

}  // namespace

std::string_view toRaw(TessalOpenAIResponsesModelFamily family) {
    switch (family) {
        case TessalOpenAIResponsesModelFamily::gpt6Astra:
            return "gpt-6-astra";
        case TessalOpenAIResponsesModelFamily::gpt6Sol:
            return "gpt-6-sol";
        case TessalOpenAIResponsesModelFamily::gpt6Luna:
            return "gpt-6-luna";
        case TessalOpenAIResponsesModelFamily::gpt61Sol:
            return "gpt-6.1-sol";
        case TessalOpenAIResponsesModelFamily::gpt61Terra:
            return "gpt-6.1-terra";
    }
    return "gpt-6-astra";
}

bool TessalOpenAIResponsesRoute::isSnapshotDate(std::string_view text) {
    // The length test comes first, which keeps the fixed positions below in range.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    std::string_view year = text.substr(0, 4);
    std::string_view month = text.substr(5, 2);
    std::string_view day = text.substr(8, 2);
    if (!allDigits(year) || !allDigits(month) || !allDigits(day)) return false;
    int monthValue = (month[0] - '0') * 10 + (month[1] - '0');
    int dayValue = (day[0] - '0') * 10 + (day[1] - '0');
    return monthValue >= 1 && monthValue <= 12 && dayValue >= 1 && dayValue <= 31;
}

std::optional<TessalOpenAIResponsesModelFamily> TessalOpenAIResponsesRoute::modelFamily(std::string_view model) {
    for (TessalOpenAIResponsesModelFamily family : families) {
        std::string_view name = toRaw(family);
        if (model == name) return family;
        // For "gpt-6-sol-2026-01-15" the name takes 9 characters, position 9 is the hyphen and the
        // date starts at 10. "gpt-6-sol-mini" has the hyphen but no date, so it is not matched.
        // The size test ensures that the position after the name exists.
        if (model.size() > name.size() + 1 && model.substr(0, name.size()) == name && model[name.size()] == '-' &&
            isSnapshotDate(model.substr(name.size() + 1))) {
            return family;
        }
    }
    return std::nullopt;
}

bool TessalOpenAIResponsesRoute::matches(const ModelConnectionProfile& connection) {
    if (connection.kind != ModelProviderKind::openAICompatible) return false;
    auto url = URLComponents::parse(connection.endpoint);
    if (!url || url->scheme != "https" || url->host != host) return false;
    if (url->port && *url->port != 443) return false;
    // The path is compared whole, so "/v1/responses" does not match.
    if (url->percentEncodedPath != "/v1") return false;
    return modelFamily(connection.selectedModel).has_value();
}

}  // namespace tessal
