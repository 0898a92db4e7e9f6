#pragma once

// Automatic setup of the shipped trusted skills for one request: whether it is on, the
// request's mode, where the trusted catalogue lies (share/tessal/TrustedSkills beside the
// executable) and the user's skill folder it installs into, and the setup's two errors.
// The catalogue file is TessalSkillSetupCatalog.h; the setup itself TessalAutomaticSkillSetup.h.

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "Platform/Error.h"
#include "TessalApp/Basics/ComposerMode.h"
#include "TessalCore/Skills/TessalSkillInstaller.h"
#include "TessalCore/Skills/TessalSkillRoot.h"

namespace tessal {

class UserDefaults;

enum class TessalSkillSetupMode { work, plan, chat };

struct TessalSkillSetupLocations {
    std::filesystem::path catalogDirectory;       // standardised
    std::filesystem::path installationDirectory;  // standardised

    bool operator==(const TessalSkillSetupLocations&) const = default;
};

struct TessalSkillSetupConfiguration {
    static constexpr std::string_view preferenceKey = "automaticallySetUpSkills";

    bool isEnabled = false;
    TessalSkillSetupMode mode = TessalSkillSetupMode::chat;
    std::optional<TessalSkillSetupLocations> locations;  // none: nothing is ever set up
    std::shared_ptr<TessalSkillInstaller> installer = std::make_shared<TessalSkillInstaller>();

    // The configuration of a request in `mode`: the shipped catalogue when the installation
    // holds one, the storage root's "Skills" folder, the preference of `defaults`.
    static TessalSkillSetupConfiguration current(ComposerMode mode, const UserDefaults& defaults);
    // The shipped catalogue folder beside the executable, when present.
    static std::optional<std::filesystem::path> shippedCatalogDirectory();
    // Absent or not a Boolean counts as on.
    static bool isEnabledIn(const UserDefaults& defaults);

    // Automatic setup applies: switched on, Work mode, and a catalogue to set up from.
    bool applies() const { return isEnabled && mode == TessalSkillSetupMode::work && locations.has_value(); }
    // `roots` with the installation folder in front when it is not among them.
    std::vector<TessalSkillRoot> discoveryRoots(const std::vector<TessalSkillRoot>& roots) const;
};

TessalSkillSetupMode skillSetupMode(ComposerMode mode);

class TessalSkillSetupError : public Error {
public:
    enum class Kind { failed, nameConflict };

    explicit TessalSkillSetupError(Kind kind);
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

}  // namespace tessal
