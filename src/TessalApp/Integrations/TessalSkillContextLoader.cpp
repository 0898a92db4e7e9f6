/*
 * Builds the skill context that goes with one prompt. request() gathers the inputs and load() does
 * the work: it discovers skills, lets automatic setup choose and perhaps install shipped ones,
 * appends those to a copy of the prompt as slash commands, and resolves everything in one pass.
 * Cancellation is checked at the start, after setup and before returning.
 */
#include "TessalApp/Integrations/TessalSkillContextLoader.h"

#include <algorithm>
#include <memory>

#include "Platform/Error.h"
#include "Platform/StoragePaths.h"
#include "Platform/Task.h"
#include "Platform/Text.h"
#include "TessalApp/Integrations/TessalAutomaticSkillSetup.h"
#include "TessalApp/Integrations/TessalSkillContextError.h"
#include "TessalCore/Skills/TessalSkillActivationError.h"
#include "TessalCore/Skills/TessalSkillCommands.h"
#include "TessalCore/Skills/TessalSkillDiscovery.h"
#include "TessalCore/Skills/TessalSkillRoot.h"

namespace tessal::TessalSkillContextLoader {
namespace {

bool isSlashCommandCharacter(char32_t scalar) {
    return (scalar >= U'a' && scalar <= U'z') || (scalar >= U'A' && scalar <= U'Z') ||
           (scalar >= U'0' && scalar <= U'9') || scalar == U'-' || scalar == U'_' || scalar == U'.' || scalar == U':';
}

}  // namespace

TessalSkillContextRequest request(const std::string& prompt, ComposerMode mode,
                                  std::optional<std::filesystem::path> projectDirectory, bool hasDevelopmentWorkspace,
                                  const UserDefaults& defaults) {
    TessalSkillContextRequest result;
    result.prompt = prompt;
    result.homeDirectory = StoragePaths::homeDirectory();
    result.projectDirectory = std::move(projectDirectory);
    result.mode = mode;
    // Without a development workspace the setup is given Chat, for which applies() is false, while
    // result.mode keeps the real mode. An agent prompt then has mode agent but setup mode chat.
    result.setup =
        TessalSkillSetupConfiguration::current(hasDevelopmentWorkspace ? mode : ComposerMode::chat, defaults);
    return result;
}

bool isLeadingSlashCommand(std::string_view prompt) {
    std::vector<char32_t> word;
    for (char32_t scalar : text::scalars(text::sanitizeUtf8(prompt))) {
        if (text::isWhitespace(scalar)) {
            // Leading whitespace is skipped, and the first whitespace after the word ends it: "
            // /review now" yields "/review".
            if (word.empty()) continue;
            break;
        }
        word.push_back(scalar);
    }
    // A lone "/" is too short to be a command. A path such as "/usr/bin" fails in the loop below,
    // because a second slash is not a command character.
    if (word.size() < 2 || word.front() != U'/') return false;
    for (std::size_t index = 1; index < word.size(); ++index)
        if (!isSlashCommandCharacter(word[index])) return false;
    return true;
}

TessalLoadedSkillContext load(const TessalSkillContextRequest& request) {
    task::checkCancellation();
    // A prompt without slash syntax still goes on when setup applies, since setup can choose a
    // skill the prompt does not name.
    if (!TessalSkillCommands::mightInvoke(request.prompt) && !request.setup.applies()) return {};
    try {
        const auto roots =
            request.setup.discoveryRoots(TessalSkillRoot::local(request.homeDirectory, request.projectDirectory));
        const TessalSkillDiscovery discovery(TessalSkillDiscoveryLimits::standard());
        auto inventory = discovery.discover(roots);
        auto commands = std::make_unique<TessalSkillCommands>(inventory.skills);
        const auto selection = TessalAutomaticSkillSetup::prepare(request, *commands, inventory.skills);
        task::checkCancellation();
        // The first inventory predates the installation, so a newly installed skill is missing
        // from it. Without a second discovery the lookup below would throw.
        if (selection.installedAny) {
            inventory = discovery.discover(roots);
            commands = std::make_unique<TessalSkillCommands>(inventory.skills);
        }
        // The chosen shipped skills are invoked as if the prompt named them.
        std::string text = request.prompt;
        if (request.setup.locations)
            for (const auto& identifier : selection.identifiers) {
                const auto location = TessalAutomaticSkillSetup::expectedLocation(*request.setup.locations, identifier);
                const auto& entries = commands->entries();
                // Matched by location and not by name, so a skill of the same name in another
                // folder is not taken for the shipped one.
                const auto found = std::find_if(entries.begin(), entries.end(), [&](const TessalSkillCommand& command) {
                    return standardizedSkillPath(command.skill.fileURL) == location;
                });
                if (found == entries.end()) throw TessalSkillSetupError(TessalSkillSetupError::Kind::failed);
                // The newline keeps the command a word of its own: "fix it" becomes "fix it", a
                // line break, then "/name". Only the local copy grows; request.prompt is left as
                // typed.
                text += "\n/" + found->name;
            }
        TessalLoadedSkillContext context;
        context.commands = commands->invoked(text);
        // Tests the typed prompt, not the extended text. If nothing was invoked, "/nosuch do it"
        // throws, while "see /nosuch" continues without commands.
        if (context.commands.empty() && isLeadingSlashCommand(request.prompt))
            throw TessalSkillContextError(TessalSkillContextError::Kind::unavailable);
        context.text = commands->context(text);
        context.catalog = commands->entries();
        context.didInstallSkills = selection.installedAny;
        task::checkCancellation();
        return context;
    } catch (const TessalSkillActivationError& error) {
        // Only activation errors are translated; setup errors and cancellation reach the caller
        // unchanged.
        throw TessalSkillContextError(error.kind() == TessalSkillActivationError::Kind::truncatedDocument
                                          ? TessalSkillContextError::Kind::documentTooLarge
                                          : TessalSkillContextError::Kind::unavailable);
    }
}

}  // namespace tessal::TessalSkillContextLoader
