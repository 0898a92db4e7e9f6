#include "TessalApp/Integrations/TessalSkillContextLoader.h"

#include "Platform/Error.h"
#include "Platform/Task.h"
#include "Platform/Text.h"
#include "TessalApp/Sending/TessalSkillContextError.h"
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

bool isLeadingSlashCommand(std::string_view prompt) {
    std::vector<char32_t> word;
    for (char32_t scalar : text::scalars(text::sanitizeUtf8(prompt))) {
        if (text::isWhitespace(scalar)) {
            if (word.empty()) continue;
            break;
        }
        word.push_back(scalar);
    }
    if (word.size() < 2 || word.front() != U'/') return false;
    for (std::size_t index = 1; index < word.size(); ++index)
        if (!isSlashCommandCharacter(word[index])) return false;
    return true;
}

TessalLoadedSkillContext load(const TessalSkillContextRequest& request) {
    task::checkCancellation();
    if (!TessalSkillCommands::mightInvoke(request.prompt)) return {};
    try {
        const auto roots = TessalSkillRoot::local(request.homeDirectory, request.projectDirectory);
        const auto inventory = TessalSkillDiscovery(TessalSkillDiscoveryLimits::standard()).discover(roots);
        const TessalSkillCommands commands(inventory.skills);
        task::checkCancellation();
        TessalLoadedSkillContext context;
        context.commands = commands.invoked(request.prompt);
        if (context.commands.empty() && isLeadingSlashCommand(request.prompt))
            throw TessalSkillContextError(TessalSkillContextError::Kind::unavailable);
        context.text = commands.context(request.prompt);
        context.catalog = commands.entries();
        task::checkCancellation();
        return context;
    } catch (const TessalSkillActivationError& error) {
        throw TessalSkillContextError(error.kind() == TessalSkillActivationError::Kind::truncatedDocument
                                          ? TessalSkillContextError::Kind::documentTooLarge
                                          : TessalSkillContextError::Kind::unavailable);
    }
}

}  // namespace tessal::TessalSkillContextLoader
