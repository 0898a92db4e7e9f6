/*
 * Works in two stages: prepare() compares the slash commands of the prompt with the local ones and
 * often ends there, and choose() then reads the catalogue, picks entries, checks their names and
 * installs what is missing. An entry counts as installed when a local command points at its
 * expected path, so paths are compared in standardised form throughout. Errors leave prepare() in
 * just two types, whatever was thrown below.
 */
#include "TessalApp/Integrations/TessalAutomaticSkillSetup.h"

#include <algorithm>

#include "Platform/Task.h"
#include "Platform/Text.h"
#include "TessalApp/Integrations/TessalSkillSetupCatalog.h"
#include "TessalApp/Integrations/TessalSkillSetupIntent.h"
#include "TessalCore/Skills/TessalSkillRoot.h"

namespace tessal::TessalAutomaticSkillSetup {
namespace {

// Goes by path, not by name, and sees the commands as they were before this setup, not what it
// installs itself.
bool isInstalled(const TessalSkillCommands& commands, const std::filesystem::path& location) {
    return std::any_of(commands.entries().begin(), commands.entries().end(), [&](const TessalSkillCommand& command) {
        return standardizedSkillPath(command.skill.fileURL) == location;
    });
}

// Runs for the whole choice before the first install, so a name conflict leaves the skill folder
// as it was.
void validateNames(const std::vector<const TessalSkillSetupCatalogEntry*>& chosen,
                   const TessalSkillSetupLocations& locations, const std::vector<TessalLocalSkill>& discovered) {
    for (const auto* entry : chosen) {
        const auto location = expectedLocation(locations, entry->identifier);
        for (const auto& skill : discovered) {
            // The skill at the expected path is the catalogue entry itself, installed earlier, and
            // cannot conflict with it.
            if (standardizedSkillPath(skill.fileURL) == location) continue;
            bool conflict = skill.metadata.name == entry->identifier;
            if (!conflict) {
                // A command list built from this one skill gives the command name it has by
                // itself, which can differ from the name in its metadata.
                const TessalSkillCommands own({skill});
                conflict = !own.entries().empty() && own.entries().front().name == entry->identifier;
            }
            if (conflict) throw TessalSkillSetupError(TessalSkillSetupError::Kind::nameConflict);
        }
    }
}

// Needs setup.locations to be set, which prepare() has checked.
TessalSkillSetupSelection choose(const TessalSkillContextRequest& request, const TessalSkillCommands& commands,
                                 const std::vector<TessalLocalSkill>& discovered,
                                 const std::vector<std::string>& invoked, const std::vector<std::string>& unmatched) {
    const auto& setup = request.setup;
    const auto& locations = *setup.locations;
    const bool active = setup.isEnabled && setup.mode == TessalSkillSetupMode::work;
    task::checkCancellation();
    const auto catalog = TessalSkillSetupCatalog::read(locations.catalogDirectory);
    // Points into catalog.skills, so the catalogue must stay alive and unchanged until the loops
    // below are done.
    std::vector<const TessalSkillSetupCatalogEntry*> chosen;
    for (const auto& entry : catalog.skills) {
        // With slash commands in the prompt the intent is not consulted. For "/a /b" where a local
        // skill answers to a, only b is compared with the aliases; it arrives in lower case and
        // must equal one exactly.
        const bool matching =
            invoked.empty()
                ? TessalSkillSetupIntent::matches(request.prompt, entry)
                : std::any_of(unmatched.begin(), unmatched.end(), [&](const std::string& name) {
                      return std::find(entry.aliases.begin(), entry.aliases.end(), name) != entry.aliases.end();
                  });
        // When setup is off or the mode is not Work, a slash command can still select an entry,
        // but only one already installed, so nothing gets installed on this path.
        if (matching && (active || isInstalled(commands, expectedLocation(locations, entry.identifier))))
            chosen.push_back(&entry);
    }
    validateNames(chosen, locations, discovered);
    TessalSkillSetupSelection selection;
    for (const auto* entry : chosen) {
        task::checkCancellation();
        // Recorded before the installed test, so the selection names the entries already present
        // too.
        selection.identifiers.push_back(entry->identifier);
        if (isInstalled(commands, expectedLocation(locations, entry->identifier))) continue;
        setup.installer->install(TessalSkillInstallRequest(locations.catalogDirectory / entry->identifier,
                                                           locations.installationDirectory, entry->identifier));
        selection.installedAny = true;
        // Asked after the last install as well, so a cancelled request does not return a
        // selection.
        task::checkCancellation();
    }
    return selection;
}

}  // namespace

std::filesystem::path expectedLocation(const TessalSkillSetupLocations& locations, const std::string& identifier) {
    return standardizedSkillPath(locations.installationDirectory / identifier / "SKILL.md");
}

TessalSkillSetupSelection prepare(const TessalSkillContextRequest& request, const TessalSkillCommands& commands,
                                  const std::vector<TessalLocalSkill>& discoveredSkills) {
    const auto& setup = request.setup;
    if (!setup.locations) return {};
    std::vector<std::string> invoked;
    for (const auto& name : TessalSkillCommands::invokedNames(request.prompt))
        invoked.push_back(text::lowercased(name));
    std::vector<std::string> unmatched;
    if (!invoked.empty()) {
        for (const auto& name : invoked)
            if (std::none_of(commands.entries().begin(), commands.entries().end(),
                             [&](const TessalSkillCommand& command) { return command.name == name; }))
                unmatched.push_back(name);
        // Local skills answer every command, so there is nothing to set up, even with automatic
        // setup on.
        if (unmatched.empty()) return {};
    } else if (!(setup.isEnabled && setup.mode == TessalSkillSetupMode::work)) {
        return {};
    }
    try {
        return choose(request, commands, discoveredSkills, invoked, unmatched);
    } catch (const CancellationError&) {
        throw CancellationError();
    } catch (const TessalSkillSetupError& error) {
        // Passes on the kind alone, in a newly made error.
        throw TessalSkillSetupError(error.kind());
    } catch (const std::exception&) {
        // A cancelled task can fail in other ways, such as an interrupted file operation; this
        // reports it as a cancellation, not as a failed setup.
        if (task::isCancelled()) throw CancellationError();
        throw TessalSkillSetupError(TessalSkillSetupError::Kind::failed);
    }
}

}  // namespace tessal::TessalAutomaticSkillSetup
