/*
 * Turns saved connection profiles into plain display values and keeps no state of its own. The row
 * builder puts the built-in engine first and then asks the helpers for each profile's detail text,
 * location and billing flag. The detail text and the row's local flag both come from the same
 * endpoint test, so the two agree.
 */
#include "TessalApp/Models/TessalModelConnectionRows.h"

#include "Platform/Text.h"
#include "Platform/URLComponents.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalModelData/Balances/TessalConnectionBalancePolicy.h"
#include "TessalModelData/Connections/ModelEndpoint.h"

namespace tessal {

namespace {

constexpr std::string_view detailSeparator = " \u00B7 ";

std::string providerLabel(ModelProviderKind kind) {
    switch (kind) {
        case ModelProviderKind::ollama:
            return "Ollama";
        case ModelProviderKind::anthropic:
            return "Anthropic";
        case ModelProviderKind::openAICompatible:
            break;
    }
    // Reached by the compatible kind through its `break`, so only this label is looked up as app
    // text; the other two are fixed names.
    return TessalAppText::string("appSettingsCompatibleAPI", "OpenAI-compatible API");
}

// A connection for which only a dashboard is supported counts as well, so true does not mean that
// a balance can be fetched.
bool offersBilling(const ModelConnectionProfile& profile) {
    switch (TessalConnectionBalancePolicy::support(profile)) {
        case TessalConnectionBalanceSupport::dashboardOnly:
        case TessalConnectionBalanceSupport::openRouter:
        case TessalConnectionBalanceSupport::deepSeek:
            return true;
        case TessalConnectionBalanceSupport::local:
        case TessalConnectionBalanceSupport::unsupported:
            break;
    }
    return false;
}

}  // namespace

bool TessalModelConnectionRows::isLocalEndpoint(std::string_view endpoint) {
    const auto url = URLComponents::parse(endpoint);
    // Text that does not parse, or a URL without a host, counts as remote, so a bad endpoint is
    // never labelled "Local server".
    if (!url || !url->host) return false;
    return TessalModelEndpointPolicy::isLoopbackHost(text::lowercased(*url->host));
}

std::string TessalModelConnectionRows::detail(const ModelConnectionProfile& profile) {
    const std::string location = isLocalEndpoint(profile.endpoint)
                                     ? TessalAppText::string("appSettingsLocalServer", "Local server")
                                     : TessalAppText::string("appSettingsRemoteServer", "Remote server");
    return providerLabel(profile.kind) + std::string(detailSeparator) + location + std::string(detailSeparator) +
           profile.selectedModel;
}

std::vector<TessalModelConnectionRows::Row> TessalModelConnectionRows::rows(
    const std::vector<ModelConnectionProfile>& profiles, const std::optional<Uuid>& activeConnectionID) {
    std::vector<Row> rows;
    rows.reserve(profiles.size() + 1);
    rows.push_back({std::nullopt, TessalAppText::string("appSettingsThisMac", "On this computer"),
                    TessalAppText::string("appSettingsBuiltinDetail", "Built-in Ollama · local inference"), true,
                    !activeConnectionID.has_value(), false});
    // An active id that matches no profile leaves every row inactive, the built-in one too,
    // because that row only asks whether an id is present.
    for (const auto& profile : profiles)
        rows.push_back({profile.id, profile.name, detail(profile), isLocalEndpoint(profile.endpoint),
                        activeConnectionID == profile.id, offersBilling(profile)});
    return rows;
}

}  // namespace tessal
