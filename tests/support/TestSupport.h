#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tessal::test {

// A private folder that is removed with everything in it when the object goes away.
class TemporaryDirectory {
public:
    TemporaryDirectory();
    ~TemporaryDirectory();
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// The folder of committed test fixtures (tests/fixtures).
std::filesystem::path fixturesDirectory();

// A loopback TCP port that was free a moment ago (bound to port 0, then released).
int freeLoopbackPort();

// The absolute path of `program` in the folders of $PATH, as a shell would find it;
// nullopt when none holds it. Subprocess (Platform/Subprocess.h) starts programs by
// absolute path only.
std::optional<std::string> programOnPath(const std::string& program);

// This process's environment ("NAME=value" entries) with `set` in place of any value it
// inherited, for a child process: a name given twice would leave the child the first.
std::vector<std::string> environmentWith(const std::vector<std::pair<std::string, std::string>>& set);

std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::string& bytes);

}  // namespace tessal::test
