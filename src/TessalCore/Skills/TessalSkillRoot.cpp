/*
 * Turns a home folder and an optional project folder into the ordered list of places to look for
 * skills, and holds the textual path helpers this rests on. local() resolves the two starting
 * folders once through the file system and then joins fixed subfolders on. The TessalSkillRoot
 * constructor passes each joined path through standardizedSkillPath, which never touches the disk,
 * so a link below home or project stays in the path as written.
 */
#include "TessalCore/Skills/TessalSkillRoot.h"

#include "Platform/SafeFile.h"
#include "Platform/StoragePaths.h"

namespace tessal {
namespace {

std::filesystem::path resolvedOrGiven(const std::filesystem::path& path) {
    if (auto resolved = safe_file::resolvedPath(path)) return *resolved;
    return standardizedSkillPath(path);
}

}  // namespace

// Splits at slashes and keeps a stack of names. For "/a/./b//../c/" the empty and "." parts are
// skipped, ".." takes b off again, and the result is "/a/c".
std::filesystem::path standardizedSkillPath(const std::filesystem::path& path) {
    const std::string& text = path.native();
    bool absolute = !text.empty() && text.front() == '/';
    std::vector<std::string> parts;
    std::size_t start = 0;
    // The test is <= so that the piece after the last slash is also visited; end + 1 then passes
    // the size and ends the loop.
    while (start <= text.size()) {
        std::size_t end = text.find('/', start);
        if (end == std::string::npos) end = text.size();
        std::string part = text.substr(start, end - start);
        if (part.empty() || part == ".") {
        } else if (part == "..") {
            // A ".." with no name before it is dropped in an absolute path but kept in a relative
            // one: "/../x" gives "/x", while "../../x" keeps both, because a kept ".." must not be
            // popped by the next.
            if (!parts.empty() && parts.back() != "..")
                parts.pop_back();
            else if (!absolute)
                parts.push_back(part);
        } else {
            parts.push_back(std::move(part));
        }
        start = end + 1;
    }
    std::string result = absolute ? "/" : "";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) result += "/";
        result += parts[i];
    }
    // Only a relative path can end up empty here, as "a/.." does; "." keeps it a usable path.
    if (result.empty()) result = ".";
    return result;
}

std::vector<std::string> skillPathComponents(const std::filesystem::path& path) {
    std::vector<std::string> components;
    const std::string& text = path.native();
    // The root becomes a component of its own, so "/a/b" gives "/", "a", "b" and differs from the
    // relative "a/b". Empty pieces are skipped below, but "." and ".." are not resolved.
    if (!text.empty() && text.front() == '/') components.emplace_back("/");
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('/', start);
        if (end == std::string::npos) end = text.size();
        if (end > start) components.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return components;
}

TessalSkillRoot::TessalSkillRoot(const std::filesystem::path& directoryURL, TessalSkillSource source,
                                 TessalSkillScope scope)
    : directoryURL(standardizedSkillPath(directoryURL)), source(source), scope(scope) {}

std::vector<TessalSkillRoot> TessalSkillRoot::local(const std::filesystem::path& homeDirectory,
                                                    const std::optional<std::filesystem::path>& projectDirectory) {
    using S = TessalSkillSource;
    using P = TessalSkillScope;
    auto home = resolvedOrGiven(homeDirectory);
    std::vector<TessalSkillRoot> roots{
        {StoragePaths::storageRoot() / "Skills", S::agents, P::personal},
        {home / ".codex/skills", S::codex, P::personal},
        {home / ".claude/skills", S::claude, P::personal},
        {home / ".agents/skills", S::agents, P::personal},
        {home / ".codex/plugins/cache", S::codex, P::plugin},
        {home / ".claude/plugins/cache", S::claude, P::plugin},
    };
    if (projectDirectory) {
        auto project = resolvedOrGiven(*projectDirectory);
        roots.emplace_back(project / ".codex/skills", S::codex, P::project);
        roots.emplace_back(project / ".claude/skills", S::claude, P::project);
        roots.emplace_back(project / ".agents/skills", S::agents, P::project);
    }
    return roots;
}

}  // namespace tessal
