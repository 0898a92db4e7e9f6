#pragma once

// One folder searched for skills, with the convention it follows and whose skills it holds.

#include <filesystem>
#include <optional>
#include <vector>

#include "TessalCore/Skills/TessalSkillSource.h"

namespace tessal {

struct TessalSkillRoot {
    std::filesystem::path directoryURL;  // absolute and standardised
    TessalSkillSource source = TessalSkillSource::agents;
    TessalSkillScope scope = TessalSkillScope::personal;

    TessalSkillRoot() = default;
    // Stores the folder with "." and ".." resolved textually, without touching the disk.
    TessalSkillRoot(const std::filesystem::path& directoryURL, TessalSkillSource source, TessalSkillScope scope);

    // The application's skills folder (in the storage root), the personal and plug-in
    // folders of the home folder and, with a project, its three skill folders, in search
    // order. Home and project are taken through realpath first, so a linked /home does not
    // make every root look like a link; when that fails the path is used as given.
    static std::vector<TessalSkillRoot> local(const std::filesystem::path& homeDirectory,
                                              const std::optional<std::filesystem::path>& projectDirectory);

    bool operator==(const TessalSkillRoot&) const = default;
};

// "." and ".." components resolved textually, repeated and trailing slashes dropped;
// ".." above "/" stays at "/". A relative path stays relative.
std::filesystem::path standardizedSkillPath(const std::filesystem::path& path);
// The components of an absolute standardised path, "/" first.
std::vector<std::string> skillPathComponents(const std::filesystem::path& path);

}  // namespace tessal
