/*
 * Takes the key's remaining limit from the answer, using the parsed tree for structure and types
 * and the original text for the digits. Both arguments must therefore come from the same document.
 */
#include "TessalModelData/Balances/TessalOpenRouterKeyBalanceResponse.h"

#include "ModelDomain/Connections/TessalConnectionBalanceError.h"
#include "Platform/Json.h"
#include "TessalModelData/Balances/TessalConnectionBalanceDecimal.h"
#include "TessalModelData/Balances/TessalJSONNumberTexts.h"

namespace tessal {

namespace {

[[noreturn]] void refuseResponse() {
    throw TessalConnectionBalanceError(TessalConnectionBalanceError::Kind::invalidResponse);
}

}  // namespace

void from_json(const Json& json, TessalOpenRouterKeyBalanceResponse& response, std::string_view text) {
    json::requireObject(json);
    const Json& data = json::requireObject(json::requiredValue(json, "data"), "data");
    auto limit = data.find("limit_remaining");
    if (limit == data.end()) {
        refuseResponse();
    }
    // Null is a valid answer: the response is reset, so no earlier limit survives in it.
    if (limit->is_null()) {
        response = TessalOpenRouterKeyBalanceResponse{};
        return;
    }
    if (!limit->is_number()) {
        throw DecodingError("data.limit_remaining", "Expected a number.");
    }
    // The tree may hold a fraction as a rounded double, so the text is walked again and the number
    // looked up by its path.
    const auto numbers = jsonNumberTexts(text);
    if (!numbers) {
        refuseResponse();
    }
    auto written = numbers->find("/data/limit_remaining");
    if (written == numbers->end()) {
        refuseResponse();
    }
    TessalOpenRouterKeyBalanceResponse decoded;
    decoded.data.limitRemaining = TessalConnectionBalanceDecimal::parse(written->second);
    response = std::move(decoded);
}

}  // namespace tessal
