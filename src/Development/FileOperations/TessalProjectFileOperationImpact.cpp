/*
 * Answers which paths a reviewed operation touches and where they end up, and converts the impact
 * and its disposition to and from JSON. Both path questions rest on one piece-by-piece containment
 * test, which the journal validation uses too. The case rule stored with the impact decides how
 * names are compared.
 */
#include "Development/FileOperations/TessalProjectFileOperationImpact.h"

#include <array>
#include <nlohmann/json.hpp>

#include "Development/FileOperations/FileOperationText.h"
#include "Platform/JsonCoding.h"
#include "Platform/Text.h"

namespace tessal {
namespace {

// Read in both directions, for writing and for parsing. Changing a string here would stop stored
// values from being recognised.
constexpr std::array<std::pair<TessalProjectFileOperationDisposition, std::string_view>, 3> kDispositions = {{
    {TessalProjectFileOperationDisposition::notPerformed, "notPerformed"},
    {TessalProjectFileOperationDisposition::succeeded, "succeeded"},
    {TessalProjectFileOperationDisposition::uncertain, "uncertain"},
}};

bool unusablePiece(const std::string& piece) { return piece.empty() || piece == "." || piece == ".."; }

}  // namespace

std::string_view toRaw(TessalProjectFileOperationDisposition disposition) {
    return json::rawOf(kDispositions, disposition);
}

std::optional<TessalProjectFileOperationDisposition> dispositionFromRaw(std::string_view raw) {
    return json::fromRawIn(kDispositions, raw);
}

// True when the path is the source itself or lies below it. Whole pieces are compared rather than
// a text prefix, so "src/a" contains "src/a/b" but not "src/ab". An empty, "." or ".." piece on
// either side gives false, because such a path could name something other than what its text
// suggests.
bool TessalProjectFileOperationImpact::contains(std::string_view source, std::string_view path, bool isCaseSensitive) {
    auto sourcePieces = text::split(source, "/");
    for (const auto& piece : sourcePieces) {
        if (unusablePiece(piece)) return false;
    }
    auto pathPieces = text::split(path, "/");
    // A shorter path cannot lie below the source, and this also keeps the index in the loop below
    // within both lists.
    if (pathPieces.size() < sourcePieces.size()) return false;
    for (const auto& piece : pathPieces) {
        if (unusablePiece(piece)) return false;
    }
    for (std::size_t i = 0; i < sourcePieces.size(); ++i) {
        bool same = isCaseSensitive ? file_operation_text::equal(sourcePieces[i], pathPieces[i])
                                    : file_operation_text::equalIgnoringCase(sourcePieces[i], pathPieces[i]);
        if (!same) return false;
    }
    return true;
}

bool TessalProjectFileOperationImpact::containsSource(std::string_view path) const {
    return contains(paths.sourcePath, path, isCaseSensitive);
}

// Swaps the source's pieces for the destination and keeps the rest. With source "src/old" and
// destination "lib/new", skip is 2 and "src/old/a/b.cpp" becomes "lib/new/a/b.cpp"; the source
// itself becomes "lib/new". Without a destination, or for a path outside the source, there is no
// answer.
std::optional<std::string> TessalProjectFileOperationImpact::relocatedPath(std::string_view path) const {
    if (!paths.destinationPath || !containsSource(path)) return std::nullopt;
    std::size_t skip = text::split(paths.sourcePath, "/").size();
    std::string result = *paths.destinationPath;
    std::size_t index = 0;
    for (const auto& piece : text::split(path, "/")) {
        if (piece.empty()) continue;
        // Pieces are counted instead of cutting off the source's length, since a match may be
        // spelled differently from the source.
        if (index++ < skip) continue;
        result += "/" + piece;
    }
    return result;
}

bool TessalProjectFileOperationImpact::operator==(const TessalProjectFileOperationImpact& other) const {
    if (!(paths == other.paths) || isCaseSensitive != other.isCaseSensitive) return false;
    // Sizes must agree before the loop indexes both lists; the order of the paths counts too.
    if (affectedFilePaths.size() != other.affectedFilePaths.size()) return false;
    for (std::size_t i = 0; i < affectedFilePaths.size(); ++i) {
        if (!file_operation_text::equal(affectedFilePaths[i], other.affectedFilePaths[i])) return false;
    }
    return true;
}

void to_json(Json& json, const TessalProjectFileOperationDisposition& disposition) {
    json = std::string(toRaw(disposition));
}

void from_json(const Json& json, TessalProjectFileOperationDisposition& disposition) {
    disposition = json::asEnum<TessalProjectFileOperationDisposition>(json, "", dispositionFromRaw);
}

void to_json(Json& json, const TessalProjectFileOperationImpact& impact) {
    json::ObjectWriter out(3);
    out.add("paths", json::encode(impact.paths));
    out.add("affectedFilePaths", Json(impact.affectedFilePaths));
    out.add("isCaseSensitive", Json(impact.isCaseSensitive));
    json = out.take();
}

void from_json(const Json& json, TessalProjectFileOperationImpact& impact) {
    json::requireObject(json);
    impact.paths = json::requiredMember<TessalProjectFileOperationPaths>(json, "paths");
    impact.affectedFilePaths = json::asStringArray(json::requiredValue(json, "affectedFilePaths"), "affectedFilePaths");
    // A missing key means case-sensitive, the stricter comparison, while the other two members are
    // required.
    impact.isCaseSensitive = json::optionalBool(json, "isCaseSensitive").value_or(true);
}

}  // namespace tessal
