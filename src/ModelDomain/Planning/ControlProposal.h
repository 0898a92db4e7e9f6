#pragma once

#include <cstdint>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Json.h"

namespace tessal {

class Clock;
struct AgentApplication;
struct AgentSnapshot;

// One action on a desktop application proposed by the local model.
struct ControlProposal {
    enum class Kind { inspect, launch, activate, openURL, click, typeText, pressKey, complete, wait };
    static const std::vector<Kind>& allKinds();

    using IdentifierSet = std::set<std::string, std::less<>>;

    Kind kind = Kind::inspect;
    std::optional<std::string> applicationID;
    std::optional<std::int64_t> elementID;
    std::optional<std::string> text;
    std::optional<std::string> url;
    std::optional<std::string> key;
    std::optional<std::int64_t> seconds;
    std::string explanation;

    bool operator==(const ControlProposal&) const = default;

    // Key names a proposal may press; "back", "forward" and "reload" need a browser.
    static const IdentifierSet& allowedKeys();
    // Desktop-entry IDs of the browsers that may open addresses and navigate.
    static const IdentifierSet& browserApplicationIDs();

    // Checks the proposal on its own (and against the expected target and the element
    // numbers of the reviewed snapshot when given). Returns it unchanged or throws
    // ControlPlanningError::invalidProposal with the English sentence of the first
    // rejection met.
    ControlProposal validated(const std::optional<std::string>& expectedApplicationID = std::nullopt,
                              const std::optional<std::set<std::int64_t>>& availableElementIDs = std::nullopt) const;

    // A desktop-entry ID: dot-separated labels of ASCII letters, digits and hyphens,
    // at most 200 bytes (single labels such as "firefox" are accepted).
    static bool validApplicationID(std::string_view text);
    // A complete http(s) address with a host and no credentials.
    static bool validWebURL(std::string_view text);

private:
    static const IdentifierSet& terminalApplicationIDs();
    // A control or format character other than tab and line feed.
    static bool hasUnsafeControls(std::string_view text);
};

std::string_view toRaw(ControlProposal::Kind kind);
// Exactly one of the nine raw values (case-sensitive).
std::optional<ControlProposal::Kind> controlProposalKindFromRaw(std::string_view raw);

// Decoding throws ControlPlanningError (unknown key) or DecodingError.
void to_json(Json& json, const ControlProposal& proposal);
void from_json(const Json& json, ControlProposal& proposal);

// Checks a proposal against the applications offered to the model and the snapshot it
// was shown. Throws ControlPlanningError or AgentPlanningError.
ControlProposal validatedAgentProposal(const ControlProposal& proposal,
                                       const std::vector<AgentApplication>& applications,
                                       const std::optional<AgentSnapshot>& snapshot);
// The same with the time source that decides whether the snapshot is fresh.
ControlProposal validatedAgentProposal(const ControlProposal& proposal,
                                       const std::vector<AgentApplication>& applications,
                                       const std::optional<AgentSnapshot>& snapshot, const Clock& clock);

}  // namespace tessal
