/*
 * Turns proposals into JSON and back, and holds the fixed sets of kinds, keys and application IDs
 * that the proposal rules consult. Decoding settles just the shape: known keys, a known kind, and
 * fields read as strings or integers. Whether the fields suit the kind is left to validated(), so
 * a decoded proposal must still pass that before it is acted on. The sets are built on first use
 * and then shared by reference.
 */
#include "ModelDomain/Planning/ControlProposal.h"

#include <array>
#include <nlohmann/json.hpp>

#include "ModelDomain/Planning/ControlPlanningError.h"
#include "Platform/Immortal.h"

namespace tessal {

namespace {

// Position is meaning here: the index of a name is cast to and from the enum value, so the order
// must equal that of Kind. For example "click" sits at index 4 and Kind::click has the value 4; a
// kind inserted in one list alone would shift every later name.
constexpr std::array<std::string_view, 9> kindNames{
    "inspect", "launch", "activate", "openURL", "click", "typeText", "pressKey", "complete", "wait",
};

// Must list each key that to_json writes; one left out would make from_json refuse this program's
// own output.
constexpr std::array<std::string_view, 8> proposalKeys{
    "kind", "applicationID", "elementID", "text", "url", "key", "seconds", "explanation",
};

}  // namespace

const std::vector<ControlProposal::Kind>& ControlProposal::allKinds() {
    static const auto& kinds =
        immortal<std::vector<Kind>>({Kind::inspect, Kind::launch, Kind::activate, Kind::openURL, Kind::click,
                                     Kind::typeText, Kind::pressKey, Kind::complete, Kind::wait});
    return kinds;
}

std::optional<ControlProposal::Kind> controlProposalKindFromRaw(std::string_view raw) {
    for (std::size_t index = 0; index < kindNames.size(); ++index) {
        if (kindNames[index] == raw) {
            return static_cast<ControlProposal::Kind>(index);
        }
    }
    return std::nullopt;
}

// at() throws std::out_of_range for a value beyond the nine names instead of reading past the
// array.
std::string_view toRaw(ControlProposal::Kind kind) { return kindNames.at(static_cast<std::size_t>(kind)); }

const ControlProposal::IdentifierSet& ControlProposal::allowedKeys() {
    static const auto& keys = immortal<IdentifierSet>(
        {"return", "escape", "tab", "space", "up", "down", "left", "right", "back", "forward", "reload"});
    return keys;
}

const ControlProposal::IdentifierSet& ControlProposal::browserApplicationIDs() {
    // Desktop-entry IDs of distribution packages, vendor packages and Flatpaks.
    static const auto& ids = immortal<IdentifierSet>({
        "firefox",
        "firefox-esr",
        "firefox-nightly",
        "org.mozilla.firefox",
        "chromium",
        "chromium-browser",
        "org.chromium.Chromium",
        "google-chrome",
        "google-chrome-beta",
        "google-chrome-unstable",
        "com.google.Chrome",
        "brave-browser",
        "brave-browser-beta",
        "com.brave.Browser",
        "microsoft-edge",
        "microsoft-edge-beta",
        "com.microsoft.Edge",
        "vivaldi-stable",
        "com.vivaldi.Vivaldi",
        "opera",
        "com.opera.Opera",
        "org.gnome.Epiphany",
    });
    return ids;
}

const ControlProposal::IdentifierSet& ControlProposal::terminalApplicationIDs() {
    static const auto& ids = immortal<IdentifierSet>({
        "org.gnome.Terminal",
        "org.gnome.Console",
        "org.gnome.Ptyxis",
        "org.kde.konsole",
        "org.kde.yakuake",
        "xterm",
        "uxterm",
        "kitty",
        "Alacritty",
        "org.wezfurlong.wezterm",
        "com.gexperts.Tilix",
        "com.mitchellh.ghostty",
        "dev.warp.Warp",
        "xfce4-terminal",
        "org.xfce.terminal",
        "mate-terminal",
        "lxterminal",
        "terminator",
        "io.elementary.terminal",
        "foot",
        "hyper",
    });
    return ids;
}

void to_json(Json& json, const ControlProposal& proposal) {
    json = Json::object();
    json["kind"] = std::string(toRaw(proposal.kind));
    // An unset field is left out rather than written as null, while a set but empty string is
    // still written.
    if (proposal.applicationID) {
        json["applicationID"] = *proposal.applicationID;
    }
    if (proposal.elementID) {
        json["elementID"] = *proposal.elementID;
    }
    if (proposal.text) {
        json["text"] = *proposal.text;
    }
    if (proposal.url) {
        json["url"] = *proposal.url;
    }
    if (proposal.key) {
        json["key"] = *proposal.key;
    }
    if (proposal.seconds) {
        json["seconds"] = *proposal.seconds;
    }
    json["explanation"] = proposal.explanation;
}

void from_json(const Json& json, ControlProposal& proposal) {
    json::requireObject(json);
    // All keys are checked before a value is read, so an extra key outranks a bad kind: an object
    // with kind "fly" and a key "speed" fails as unsupportedFields, not as a DecodingError.
    for (const auto& item : json.items()) {
        bool known = false;
        for (const auto key : proposalKeys) {
            known = known || item.key() == key;
        }
        if (!known) {
            throw ControlPlanningError::rejected(TessalControlProposalRejection::unsupportedFields);
        }
    }
    const std::string kindText = json::requiredString(json, "kind");
    const auto kind = controlProposalKindFromRaw(kindText);
    if (!kind) {
        throw DecodingError("kind", "unknown action kind \"" + kindText + "\"");
    }
    // Decoding fills a local object that is moved out at the end, so a throw halfway leaves the
    // caller's proposal as it was.
    ControlProposal decoded;
    decoded.kind = *kind;
    decoded.applicationID = json::optionalString(json, "applicationID");
    decoded.elementID = json::optionalInt(json, "elementID");
    decoded.text = json::optionalString(json, "text");
    decoded.url = json::optionalString(json, "url");
    decoded.key = json::optionalString(json, "key");
    decoded.seconds = json::optionalInt(json, "seconds");
    decoded.explanation = json::requiredString(json, "explanation");
    proposal = std::move(decoded);
}

}  // namespace tessal
