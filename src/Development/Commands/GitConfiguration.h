#pragma once

// What a project's Git repository is configured to start as a program, found without
// running Git: the repository's own configuration files and the files they include
// are read with a size limit, never through a link at their last component, and parsed
// by the rules Git uses. Anything that cannot be read or parsed that way counts as
// naming a program.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tessal {

class GitConfiguration {
public:
    // The configuration of the repository Git finds from `folder`: its ".git" folder, or
    // the first one above it. Without a repository the configuration is empty.
    static GitConfiguration ofRepositoryAt(const std::filesystem::path& folder);

    // Parses one configuration text; `includes` are not followed (a text that includes
    // another names a program, since what it includes is not known).
    static GitConfiguration parse(std::string_view text);

    // True when Git could start a program named by this configuration (or when it could
    // not be read safely).
    bool namesProgram() const { return !readable_ || !programKeys_.empty(); }
    bool isReadable() const { return readable_; }
    // The keys that name a program, as Git writes them ("filter.lfs.clean").
    const std::vector<std::string>& programKeys() const { return programKeys_; }
    // The names of the filter drivers and diff drivers it defines.
    const std::vector<std::string>& filterDrivers() const { return filterDrivers_; }
    const std::vector<std::string>& diffDrivers() const { return diffDrivers_; }

private:
    class Reader;

    bool readable_ = true;
    std::vector<std::string> programKeys_;
    std::vector<std::string> filterDrivers_;
    std::vector<std::string> diffDrivers_;
};

}  // namespace tessal
