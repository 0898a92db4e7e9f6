#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "support/TestSupport.h"

namespace tessal::skilltest {

// A temporary folder taken through realpath, so that a linked temporary folder does not
// look like a link to code that refuses them.
class SkillFolder {
public:
    SkillFolder() : path_(std::filesystem::canonical(temporary_.path())) {}
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    test::TemporaryDirectory temporary_;
    std::filesystem::path path_;
};

inline std::string skillDocument(const std::string& name, const std::string& description,
                                 const std::string& body = "Body.\n") {
    return "---\nname: " + name + "\ndescription: " + description + "\n---\n" + body;
}

inline void writeSkill(const std::filesystem::path& folder, const std::string& name, const std::string& description,
                       const std::string& body = "Body.\n") {
    test::writeFile(folder / "SKILL.md", skillDocument(name, description, body));
}

inline void makePipe(const std::filesystem::path& path) {
    std::filesystem::create_directories(path.parent_path());
    ::mkfifo(path.c_str(), 0600);
}

}  // namespace tessal::skilltest
