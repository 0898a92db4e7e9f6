/*
 * Decides whether and from where shipped skills can be set up for a request. current() combines
 * the stored preference, the composer mode and the two folders into one configuration, and
 * discoveryRoots() then makes sure the installation folder is among those searched. Both folders
 * are standardised first, because paths are later compared for plain equality.
 */
#include "TessalApp/Integrations/TessalSkillSetup.h"

#include <algorithm>

#include "Platform/ResourceBundle.h"
#include "Platform/StoragePaths.h"
#include "Platform/UserDefaults.h"
#include "TessalApp/Basics/TessalAppText.h"

namespace tessal {
namespace {

std::string setupSentence(TessalSkillSetupError::Kind kind) {
    switch (kind) {
        case TessalSkillSetupError::Kind::failed:
            return TessalAppText::string(
                "skillsAutomaticSetupFailed",
                "The required skill could not be set up. Check access to the skill folder and try again.");
        case TessalSkillSetupError::Kind::nameConflict:
            return TessalAppText::string(
                "skillsAutomaticSetupConflict",
                "A local skill already uses this name. Select it explicitly or rename it before automatic setup.");
    }
    return {};
}

}  // namespace

TessalSkillSetupError::TessalSkillSetupError(Kind kind) : Error(setupSentence(kind)), kind_(kind) {}

// The composer's agent mode is the setup's work mode, the only one for which applies() can be
// true. A value outside the enumeration falls back to chat and so installs nothing.
TessalSkillSetupMode skillSetupMode(ComposerMode mode) {
    switch (mode) {
        case ComposerMode::agent:
            return TessalSkillSetupMode::work;
        case ComposerMode::plan:
            return TessalSkillSetupMode::plan;
        case ComposerMode::chat:
            return TessalSkillSetupMode::chat;
    }
    return TessalSkillSetupMode::chat;
}

std::optional<std::filesystem::path> TessalSkillSetupConfiguration::shippedCatalogDirectory() {
    // Installed and build-tree runs alike: ../share/tessal beside the executable. Never
    // taken from the environment, so that nothing outside the installation is trusted.
    const auto folder = ResourceBundle::executableDirectory() / ".." / "share" / "tessal" / "TrustedSkills";
    // With the error code, a missing or unreadable folder gives no catalogue instead of an
    // exception.
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) return std::nullopt;
    return standardizedSkillPath(folder);
}

bool TessalSkillSetupConfiguration::isEnabledIn(const UserDefaults& defaults) {
    // Only a stored false switches setup off; a preference that was never set counts as on.
    return defaults.boolForKey(preferenceKey).value_or(true);
}

TessalSkillSetupConfiguration TessalSkillSetupConfiguration::current(ComposerMode mode, const UserDefaults& defaults) {
    TessalSkillSetupConfiguration configuration;
    configuration.isEnabled = isEnabledIn(defaults);
    configuration.mode = skillSetupMode(mode);
    // Locations are filled in whatever the preference and mode say. Skills installed earlier are
    // therefore still discovered when setup is switched off or the request is a plan or chat.
    if (const auto catalog = shippedCatalogDirectory())
        configuration.locations =
            TessalSkillSetupLocations{*catalog, standardizedSkillPath(StoragePaths::storageRoot() / "Skills")};
    return configuration;
}

std::vector<TessalSkillRoot> TessalSkillSetupConfiguration::discoveryRoots(
    const std::vector<TessalSkillRoot>& roots) const {
    // Without a shipped catalogue the installation folder is not added; it is searched only if the
    // caller's roots already hold it.
    if (!locations) return roots;
    const auto& installation = locations->installationDirectory;
    // Exact path equality, so a root spelled differently would not be recognised and the folder
    // would be listed twice. With installation folder S, {A, B} becomes {S, A, B}, while {A, S} is
    // returned unchanged.
    if (std::any_of(roots.begin(), roots.end(),
                    [&](const TessalSkillRoot& root) { return root.directoryURL == installation; }))
        return roots;
    std::vector<TessalSkillRoot> result{
        TessalSkillRoot(installation, TessalSkillSource::agents, TessalSkillScope::personal)};
    result.insert(result.end(), roots.begin(), roots.end());
    return result;
}

}  // namespace tessal
