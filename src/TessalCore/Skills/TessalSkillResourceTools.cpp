/*
 * Answers calls that read a file from a selected skill. commands_ holds the skills a call may
 * name, and catalog_ the wider set in which companion links are resolved. A path without ".." is
 * read from the named skill's folder; one with it goes through readCompanion, which may add the
 * companion to commands_ for later calls. One mutex guards both lists and is held during the file
 * reads too.
 */
#include "TessalCore/Skills/TessalSkillResourceTools.h"

#include <algorithm>

#include "Platform/Immortal.h"
#include "Platform/Task.h"
#include "Platform/Text.h"
#include "TessalCore/Skills/TessalSkillCompanionReferences.h"
#include "TessalCore/Skills/TessalSkillResourceReader.h"

namespace tessal {
namespace {

// The same text for each refusal and read error, so the result does not reveal which check failed.
DevelopmentExternalResult failure() { return {TessalSkillResourceTools::failureText(), true}; }

std::filesystem::path folderOf(const TessalSkillCommand& command) {
    return standardizedSkillPath(command.skill.fileURL).parent_path();
}

// Entries for the same file always go. byName also drops another skill with the same name, which
// commands_ needs because execute looks up by name.
void removeMatching(std::vector<TessalSkillCommand>& list, const TessalSkillCommand& added, bool byName) {
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const TessalSkillCommand& entry) {
                                  return entry.skill.fileURL == added.skill.fileURL ||
                                         (byName && entry.name == added.name);
                              }),
               list.end());
}

}  // namespace

const std::string& TessalSkillResourceTools::failureText() {
    static const auto& text = immortal<std::string>(
        "Skill resource could not be read. Use a selected skill command and a relative path to a regular UTF-8 text "
        "file inside its directory, at most 64 KiB. A ../ companion path must exactly match a local Markdown link in "
        "that skill's SKILL.md and target another discovered skill. Hidden paths, unreferenced traversal, symbolic "
        "links, and binary files are unavailable.");
    return text;
}

TessalSkillResourceTools::TessalSkillResourceTools(std::vector<TessalSkillCommand> commands,
                                                   std::vector<TessalSkillCommand> catalog)
    : commands_(std::move(commands)), catalog_(std::move(catalog)) {
    // Keeps the rule that each active command is also in the catalog, so companion links can
    // target it. Files are compared, not names, and the members are used because the parameters
    // have been moved from.
    std::vector<TessalSkillCommand> extra;
    for (const auto& command : commands_) {
        bool present = std::any_of(catalog_.begin(), catalog_.end(), [&](const TessalSkillCommand& entry) {
            return entry.skill.fileURL == command.skill.fileURL;
        });
        if (!present) extra.push_back(command);
    }
    catalog_.insert(catalog_.end(), extra.begin(), extra.end());
}

void TessalSkillResourceTools::include(const std::vector<TessalSkillCommand>& commands,
                                       const std::vector<TessalSkillCommand>& catalog) {
    std::lock_guard lock(mutex_);
    includeLocked(commands, catalog);
}

// The caller must hold mutex_: execute already does when readCompanion gets here, and std::mutex
// cannot be locked twice by one thread. The arguments must not be the member lists themselves,
// since those change during the loops.
void TessalSkillResourceTools::includeLocked(const std::vector<TessalSkillCommand>& commands,
                                             const std::vector<TessalSkillCommand>& catalog) {
    // Commands come after the catalog, so when both describe the same file the command's entry is
    // the one kept.
    for (const auto* list : {&catalog, &commands}) {
        for (const auto& entry : *list) {
            removeMatching(catalog_, entry, false);
            catalog_.push_back(entry);
        }
    }
    for (const auto& command : commands) {
        // The newest command takes over its name: adding a "charts" from another folder removes
        // the earlier "charts" from commands_, though catalog_ keeps both.
        removeMatching(commands_, command, true);
        commands_.push_back(command);
    }
}

const std::vector<DevelopmentExternalTool>& TessalSkillResourceTools::definitions() {
    static const auto& tools = immortal<std::vector<DevelopmentExternalTool>>(
        {{"read_skill_resource",
          "Read a UTF-8 supporting file from a selected local skill. Supply its command name and relative path, such "
          "as references/development.md. A ../ companion path is allowed only when it exactly matches a local Markdown "
          "link in that skill's SKILL.md and targets another discovered skill. Reading a companion SKILL.md enables "
          "its "
          "returned command for later support reads. Read-only, no execution, no symbolic links, at most 64 KiB.",
          DevelopmentJSONObject{
              {"type", "object"},
              {"properties", DevelopmentJSONObject{{"skill", DevelopmentJSONObject{{"type", "string"}}},
                                                   {"path", DevelopmentJSONObject{{"type", "string"}}}}},
              {"required", DevelopmentJSONArray{"skill", "path"}},
              {"additionalProperties", false}},
          true}});
    return tools;
}

bool TessalSkillResourceTools::handles(const DevelopmentToolCall& call) {
    return call.name() == definitions().front().name;
}

DevelopmentExternalResult TessalSkillResourceTools::execute(const DevelopmentToolCall& call) {
    task::checkCancellation();
    std::lock_guard lock(mutex_);
    // Checked again because waiting for the lock can last as long as another call's file read.
    task::checkCancellation();
    if (!handles(call)) return failure();
    const auto& arguments = call.arguments();
    // Two entries with both keys present leave no room for a third, matching the schema's
    // additionalProperties.
    if (arguments.size() != 2 || !arguments.count("skill") || !arguments.count("path")) return failure();
    const std::string* skill = arguments.at("skill").stringValue();
    const std::string* path = arguments.at("path").stringValue();
    if (skill == nullptr || path == nullptr) return failure();
    auto command = std::find_if(commands_.begin(), commands_.end(),
                                [&](const TessalSkillCommand& entry) { return entry.name == *skill; });
    if (command == commands_.end()) return failure();
    // A copy, because readCompanion may change commands_, which would invalidate the iterator.
    TessalSkillCommand named = *command;

    try {
        auto pieces = text::split(*path, "/");
        // Only a whole ".." component counts: "../charts/SKILL.md" is a companion path,
        // "notes..md" an ordinary one.
        if (std::find(pieces.begin(), pieces.end(), "..") != pieces.end()) return readCompanion(*path, named);
        auto content = TessalSkillResourceReader::read(*path, folderOf(named));
        task::checkCancellation();
        return {"Skill: /" + named.name + "\nResource: " + *path + "\n\n" + content, false};
    } catch (const CancellationError&) {
        // Caught ahead of the general handler so that cancellation leaves as an exception instead
        // of becoming a failure result.
        throw CancellationError();
    } catch (const std::exception&) {
        return failure();
    }
}

DevelopmentExternalResult TessalSkillResourceTools::readCompanion(const std::string& path,
                                                                  const TessalSkillCommand& from) {
    // Resolved against catalog_, so the companion need not be an active command yet.
    auto reference = TessalSkillCompanionReferences::resolve(path, from, catalog_);
    if (!reference) return failure();
    // The reader refuses "..", so it gets the resolved path and the companion's own folder instead
    // of the path from the call.
    auto content = TessalSkillResourceReader::read(reference->relativePath, folderOf(reference->command));
    task::checkCancellation();
    bool isDocument = reference->relativePath == "SKILL.md";
    // Enabled only after the read succeeded and cancellation was checked, so a failed call leaves
    // both lists unchanged. Other companion files do not enable their skill. The empty second list
    // is enough, since includeLocked puts commands into the catalog as well.
    if (isDocument) includeLocked({reference->command}, {});
    std::string text =
        "Referenced skill: /" + reference->command.name + "\nResource: " + reference->relativePath + "\n";
    // The next call must pass this name, because paths are then taken relative to the companion's
    // folder.
    if (isDocument) {
        text += "Use skill=\"" + reference->command.name + "\" for this companion's supporting files.\n";
    }
    return {text + "\n" + content, false};
}

}  // namespace tessal
