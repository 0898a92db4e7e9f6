#include "Development/FileOperations/TessalProjectFileOperationResult.h"

#include <array>
#include <nlohmann/json.hpp>

#include "Platform/JsonCoding.h"
#include "Platform/URLComponents.h"

namespace tessal {
namespace {

constexpr std::array<std::pair<TessalProjectFileOperationPhase, std::string_view>, 4> kPhases = {{
    {TessalProjectFileOperationPhase::started, "started"},
    {TessalProjectFileOperationPhase::succeeded, "succeeded"},
    {TessalProjectFileOperationPhase::uncertain, "uncertain"},
    {TessalProjectFileOperationPhase::notPerformed, "notPerformed"},
}};

}  // namespace

std::string_view toRaw(TessalProjectFileOperationPhase phase) { return json::rawOf(kPhases, phase); }

std::optional<TessalProjectFileOperationPhase> phaseFromRaw(std::string_view raw) {
    return json::fromRawIn(kPhases, raw);
}

std::optional<std::string> optionalURL(const Json& object, std::string_view key) {
    auto text = json::optionalString(object, key);
    if (text && (text->empty() || !URLComponents::parse(*text))) json::fail(key, "The text is not a valid URL.");
    return text;
}

void to_json(Json& json, const TessalProjectFileOperationPhase& phase) { json = std::string(toRaw(phase)); }

void from_json(const Json& json, TessalProjectFileOperationPhase& phase) {
    phase = json::asEnum<TessalProjectFileOperationPhase>(json, "", phaseFromRaw);
}

void to_json(Json& json, const TessalProjectFileOperationResult& result) {
    json::ObjectWriter out(4);
    out.add("id", Json(result.id.text()));
    out.add("kind", json::encode(result.kind));
    out.add("impact", json::encode(result.impact));
    if (result.recoveryURL) out.add("recoveryURL", Json(*result.recoveryURL));
    json = out.take();
}

void from_json(const Json& json, TessalProjectFileOperationResult& result) {
    json::requireObject(json);
    result.id = json::requiredUuid(json, "id");
    result.kind = json::requiredMember<TessalProjectFileOperationKind>(json, "kind");
    result.impact = json::requiredMember<TessalProjectFileOperationImpact>(json, "impact");
    result.recoveryURL = optionalURL(json, "recoveryURL");
}

}  // namespace tessal
