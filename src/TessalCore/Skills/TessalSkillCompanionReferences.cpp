/*
 * Resolves a link written in one skill's SKILL.md to a file of that skill or of another one in the
 * catalog. A path is accepted only if destinations finds it, spelled the same, in the document of
 * the skill it comes from. resolve then decodes it, walks it from that skill's folder by
 * components and hands it to the deepest catalog skill whose folder contains the result.
 */
#include "TessalCore/Skills/TessalSkillCompanionReferences.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "Platform/Immortal.h"
#include "Platform/Regex.h"
#include "Platform/Text.h"
#include "Platform/URLComponents.h"
#include "TessalCore/Skills/TessalSkillResourceReader.h"

namespace tessal {
namespace {

// A leading RFC 3986 scheme: a letter, then letters, digits, "+", "-" or ".", then ":".
bool hasScheme(std::string_view reference) {
    if (reference.empty() || !std::isalpha(static_cast<unsigned char>(reference[0]))) return false;
    // A character such as "/" before any colon ends the search, so "docs/a:b.md" has no scheme but
    // "mailto:x" has one.
    for (std::size_t i = 1; i < reference.size(); ++i) {
        char c = reference[i];
        if (c == ':') return true;
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
    }
    return false;
}

// Applied before and after percent-decoding, because "%5C" and "%00" show their backslash and null
// character only once decoded.
bool holdsForbidden(std::string_view path) {
    return path.find('\\') != std::string_view::npos || path.find('\0') != std::string_view::npos;
}

std::vector<std::string> folderComponents(const TessalSkillCommand& command) {
    return skillPathComponents(standardizedSkillPath(command.skill.fileURL).parent_path());
}

}  // namespace

std::vector<std::string> TessalSkillCompanionReferences::destinations(std::string_view document) {
    static const auto& link =
        immortal<Regex>(R"(!?\[[^\]\n]*\]\(\s*(?:<([^>\n]+)>|([^\s()]+))(?:\s+["'][^\n]*["'])?\s*\))");
    std::vector<std::string> result;
    for (const auto& match : link.allMatches(document)) {
        // Group 1 is the form in angle brackets, which may hold spaces, as in [a](<my file.md>);
        // group 2 is the bare form. Destinations stay undecoded, image links count too, and
        // repeats are kept.
        const auto& group = match.groups[1] ? match.groups[1] : match.groups[2];
        if (group) result.emplace_back(document.substr(group->begin, group->end - group->begin));
    }
    return result;
}

std::optional<TessalSkillResourceReference> TessalSkillCompanionReferences::resolve(
    std::string_view path, const TessalSkillCommand& from, const std::vector<TessalSkillCommand>& catalog) {
    if (path.size() > TessalSkillResourceReader::maximumPathBytes || text::startsWith(path, "/") ||
        holdsForbidden(path) || hasScheme(path)) {
        return std::nullopt;
    }
    auto base = folderComponents(from);
    auto document =
        TessalSkillResourceReader::read("SKILL.md", standardizedSkillPath(from.skill.fileURL).parent_path());
    auto links = destinations(document);
    if (std::find(links.begin(), links.end(), path) == links.end()) return std::nullopt;

    // The fragment is cut before decoding, so an encoded "%23" stays part of the file name. A path
    // that is only "#top" becomes empty and is refused below.
    auto decoded = percentDecoded(path.substr(0, path.find('#')));
    // Decoding can bring out what the first checks could not see, for example "%2Fnotes" turning
    // into "/notes", so they are repeated.
    if (!decoded || !text::isValidUtf8(*decoded) || decoded->empty() || text::startsWith(*decoded, "/") ||
        decoded->find('?') != std::string::npos || holdsForbidden(*decoded) || hasScheme(*decoded)) {
        return std::nullopt;
    }

    auto resolved = base;
    for (const auto& piece : text::split(*decoded, "/")) {
        if (piece.empty() || piece == ".") continue;
        if (piece == "..") {
            resolved.pop_back();
            // Requiring two remaining components stops the climb near the root, and leaves the
            // next ".." something to remove.
            if (resolved.size() < 2) return std::nullopt;
            continue;
        }
        resolved.push_back(piece);
    }

    std::vector<const TessalSkillCommand*> ordered;
    for (const auto& entry : catalog) ordered.push_back(&entry);
    // Deepest folder first, so a skill nested inside another skill's folder owns its own files.
    // Equal depths keep catalog order.
    std::stable_sort(ordered.begin(), ordered.end(), [](const TessalSkillCommand* a, const TessalSkillCommand* b) {
        return skillPathComponents(a->skill.fileURL).size() > skillPathComponents(b->skill.fileURL).size();
    });
    for (const auto* entry : ordered) {
        auto folder = folderComponents(*entry);
        // The result must lie below the folder; the folder itself does not match. The size test
        // also keeps std::equal within resolved.
        if (resolved.size() <= folder.size() || !std::equal(folder.begin(), folder.end(), resolved.begin())) continue;
        std::string relative;
        for (std::size_t i = folder.size(); i < resolved.size(); ++i) {
            if (!relative.empty()) relative += "/";
            relative += resolved[i];
        }
        return TessalSkillResourceReference{*entry, relative};
    }
    return std::nullopt;
}

}  // namespace tessal
