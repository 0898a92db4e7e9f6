/*
 * Turns a model's relative path into an absolute project folder, or throws. The text is checked
 * first, then each folder from the root down, and last the resolved path as a whole.
 */
#include "TessalApp/AgentTools/TessalMacWorkProject.h"

#include <algorithm>
#include <string>
#include <system_error>

#include "Platform/Error.h"
#include "Platform/Text.h"
#include "TessalApp/AgentTools/TessalMacWorkError.h"

namespace tessal::TessalMacWorkProject {
namespace {

[[noreturn]] void refuse() { throw TessalMacWorkError(TessalMacWorkError::projectSentence()); }

}  // namespace

void requireDirectory(const std::filesystem::path& path) {
    std::error_code error;
    // Looks at the item itself, so a link to a folder has the type of a link and is refused.
    const auto status = std::filesystem::symlink_status(path, error);
    if (error) throw Error(error.message() + ".");
    if (status.type() == std::filesystem::file_type::not_found)
        throw Error(std::make_error_code(std::errc::no_such_file_or_directory).message() + ".");
    if (status.type() != std::filesystem::file_type::directory) refuse();
}

std::filesystem::path resolve(std::string_view path, const std::optional<std::filesystem::path>& root) {
    if (!root || !root->is_absolute()) refuse();
    if (path.empty() || path.size() > 4096) refuse();
    if (path.front() == '/' || path.front() == '~') refuse();
    // The explicit length 4 keeps the leading null character in the set; without it the set would
    // be empty.
    if (path.find_first_of(std::string_view("\0\\\n\r", 4)) != std::string_view::npos) refuse();
    std::vector<std::string_view> pieces;
    for (std::size_t start = 0;;) {
        const auto slash = path.find('/', start);
        pieces.push_back(path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    // An empty piece comes from a doubled or trailing slash: "a//b.xcodeproj" splits into "a", ""
    // and "b.xcodeproj" and is refused.
    for (const auto piece : pieces)
        if (piece.empty() || piece == "." || piece == "..") refuse();

    auto base = root->lexically_normal();
    // Drops a trailing slash, "/work/app/" becoming "/work/app"; otherwise the prefix below would
    // end in two slashes and match nothing.
    if (base.has_filename() == false && base != base.root_path()) base = base.parent_path();
    requireDirectory(base);
    auto candidate = base;
    for (const auto piece : pieces) {
        candidate /= std::string(piece);
        requireDirectory(candidate);
    }
    const auto extension = text::lowercased(candidate.extension().string());
    if (extension != ".xcodeproj" && extension != ".xcworkspace") refuse();
    const auto prefix = base.string() + "/";
    if (candidate.string().rfind(prefix, 0) != 0) refuse();
    std::error_code error;
    // Also catches links above the root, which the folder checks do not visit.
    const auto real = std::filesystem::canonical(candidate, error);
    if (error || real != candidate) refuse();
    return candidate;
}

}  // namespace tessal::TessalMacWorkProject
