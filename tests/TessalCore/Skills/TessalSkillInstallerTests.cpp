/*
 * Installs small skill packages built in a scratch folder and checks what lands on disk, which
 * error kind each refused package gives, and that no staging folder stays behind. Most tests write
 * a package folder, hand a request to the installer through installFailure, and compare the error
 * kind, where nullopt means the install succeeded. The tests share no state beyond the fixture's
 * folder and installer, and gtest builds a new fixture for each test. The last two tests add
 * threads: two installers racing for one destination, and a cancellation sent while files are
 * being written.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Error.h"
#include "Platform/Task.h"
#include "SkillTestSupport.h"
#include "TessalCore/Skills/TessalSkillInstallError.h"
#include "TessalCore/Skills/TessalSkillInstaller.h"

namespace tessal {
namespace {

using InstallErrorKind = TessalSkillInstallError::Kind;

// The name here has to equal the identifier in the request, or the installer reports
// invalidPackage. For "demo" the document is 55 bytes long, which the size tests below read back
// or subtract rather than hard-code.
std::string packageDocument(const std::string& identifier) {
    return "---\nname: " + identifier + "\ndescription: Installs cleanly.\n---\nBody\n";
}

void writePackage(const std::filesystem::path& folder, const std::string& identifier) {
    test::writeFile(folder / "SKILL.md", packageDocument(identifier));
}

// Turns the outcome into a value, so success and every error kind can be compared with one
// EXPECT_EQ. Only TessalSkillInstallError is caught; any other exception leaves the helper and
// fails the test.
std::optional<InstallErrorKind> installFailure(TessalSkillInstaller& installer,
                                               const TessalSkillInstallRequest& request) {
    try {
        installer.install(request);
        return std::nullopt;
    } catch (const TessalSkillInstallError& error) {
        return error.kind();
    }
}

std::vector<std::string> stagingLeftIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    // directory_iterator throws on a missing folder, and a refused install may never have created
    // its installation folder. A missing folder therefore counts as holding no staging.
    if (!std::filesystem::exists(folder)) return names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        auto name = entry.path().filename().string();
        // Searching backwards from position 0 can only match at the very start, so this is a
        // prefix test that doesn't scan the rest of the name.
        if (name.rfind(TessalSkillInstaller::stagingPrefix, 0) == 0) names.push_back(name);
    }
    return names;
}

// Uses lstat, so a link would report its own mode and not its target's. If the call fails, the
// zeroed struct gives mode 0, which matches neither 0700 nor 0600 and so fails the expectation.
mode_t modeOf(const std::filesystem::path& path) {
    struct stat status {};
    ::lstat(path.c_str(), &status);
    // Keeps the permission bits together with setuid, setgid and sticky, and drops the file type
    // bits. An unexpected special bit therefore also breaks the comparison.
    return status.st_mode & 07777;
}

class SkillInstallerTest : public ::testing::Test {
protected:
    // Builds a request for a package folder under folder_, always installing into
    // folder_/installed. Tests that need another destination fill in the request themselves, in
    // the order package, installation folder, identifier.
    TessalSkillInstallRequest request(const std::string& identifier, const std::string& package = "package") const {
        return {folder_ / package, folder_ / "installed", identifier};
    }

    skilltest::SkillFolder folder_;
    TessalSkillInstaller installer_;
};

TEST_F(SkillInstallerTest, InstallsAPackage) {
    writePackage(folder_ / "package", "demo");
    test::writeFile(folder_ / "package/.gitignore", "*.tmp\n");
    test::writeFile(folder_ / "package/references/guide.md", "Guide");
    // An empty folder has no file that would cause it to be created, so it reaches the result only
    // if folders are copied as entries of their own.
    std::filesystem::create_directories(folder_ / "package/empty");
    // None of these three levels exists yet, so the installer has to create them. The mode check
    // on deep/parents below covers the created parents as well as the skill folder.
    auto installation = folder_ / "deep/parents/installed";
    auto url = installer_.install({folder_ / "package", installation, "demo"});
    EXPECT_EQ(url, installation / "demo");
    EXPECT_EQ(test::readFile(url / "SKILL.md"), packageDocument("demo"));
    EXPECT_EQ(test::readFile(url / ".gitignore"), "*.tmp\n");
    EXPECT_EQ(test::readFile(url / "references/guide.md"), "Guide");
    EXPECT_TRUE(std::filesystem::is_directory(url / "empty"));
    EXPECT_EQ(modeOf(folder_ / "deep/parents"), 0700u);
    EXPECT_EQ(modeOf(url), 0700u);
    EXPECT_EQ(modeOf(url / "references"), 0700u);
    EXPECT_EQ(modeOf(url / "SKILL.md"), 0600u);
    EXPECT_TRUE(stagingLeftIn(installation).empty());
}

TEST_F(SkillInstallerTest, Identifiers) {
    // The last value is one letter plus 63, so 64 characters, the longest accepted; the refused
    // list ends with 65. Doubled and trailing hyphens pass, while a leading hyphen or digit
    // doesn't.
    const std::string accepted[] = {"a", "a-1", "a--b-", "a" + std::string(63, 'b')};
    for (const auto& identifier : accepted) {
        writePackage(folder_ / ("p-" + identifier), identifier);
        EXPECT_EQ(installFailure(installer_, request(identifier, "p-" + identifier)), std::nullopt) << identifier;
    }
    // The package is named "x", which matches none of the refused identifiers. Getting
    // invalidIdentifier and not invalidPackage shows that the identifier is reported ahead of the
    // name mismatch.
    writePackage(folder_ / "package", "x");
    const std::string refused[] = {"", "1a", "-a", "A", "a_b", "a.b", "a" + std::string(64, 'b')};
    for (const auto& identifier : refused) {
        EXPECT_EQ(installFailure(installer_, request(identifier)), InstallErrorKind::invalidIdentifier) << identifier;
    }
}

TEST_F(SkillInstallerTest, SamePackageTwiceAndAChangedByte) {
    writePackage(folder_ / "package", "demo");
    test::writeFile(folder_ / "package/data.txt", "abc");
    auto first = installer_.install(request("demo"));
    struct stat before {};
    ::stat((first / "data.txt").c_str(), &before);
    // Installing an identical package again succeeds and returns the same path. The unchanged
    // inode and modification time below show that the installed file was neither replaced nor
    // rewritten.
    EXPECT_EQ(installer_.install(request("demo")), first);
    struct stat after {};
    ::stat((first / "data.txt").c_str(), &after);
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);

    // The new content has the same length as the old, so comparing sizes alone would miss the
    // change. The conflict must leave the installed "abc" untouched.
    test::writeFile(folder_ / "package/data.txt", "abd");
    EXPECT_EQ(installFailure(installer_, request("demo")), InstallErrorKind::destinationConflict);
    EXPECT_EQ(test::readFile(first / "data.txt"), "abc");
    EXPECT_TRUE(stagingLeftIn(folder_ / "installed").empty());
}

// Each obstacle inside the package or at the destination is removed before the next one is set up,
// so every expected error has a single cause. The package itself is valid throughout.
TEST_F(SkillInstallerTest, RefusesLinksAndSpecialFiles) {
    writePackage(folder_ / "package", "demo");
    std::filesystem::create_symlink(folder_ / "package/SKILL.md", folder_ / "package/inside");
    EXPECT_EQ(installFailure(installer_, request("demo")), InstallErrorKind::unsafePath);
    std::filesystem::remove(folder_ / "package/inside");

    // The same link is tried as the package folder and then as a parent of the installation
    // folder. If it were followed in the second case, the install would write into the package it
    // is copying from.
    std::filesystem::create_directory_symlink(folder_ / "package", folder_ / "alias");
    EXPECT_EQ(installFailure(installer_, request("demo", "alias")), InstallErrorKind::unsafePath);
    EXPECT_EQ(installFailure(installer_, {folder_ / "package", folder_ / "alias/installed", "demo"}),
              InstallErrorKind::unsafePath);
    // This path leads back to the real package folder, so it is refused for containing ".." and
    // not for where it ends.
    EXPECT_EQ(installFailure(installer_, {folder_ / "package/../package", folder_ / "installed", "demo"}),
              InstallErrorKind::unsafePath);

    // The next two checks occupy the destination itself, first with a link to a folder and then
    // with a regular file. Both give unsafePath and not destinationConflict, which is the answer
    // for an installed folder with different content.
    std::filesystem::create_directories(folder_ / "installed");
    std::filesystem::create_directory_symlink(folder_ / "package", folder_ / "installed/demo");
    EXPECT_EQ(installFailure(installer_, request("demo")), InstallErrorKind::unsafePath);
    std::filesystem::remove(folder_ / "installed/demo");
    test::writeFile(folder_ / "installed/demo", "a file");
    EXPECT_EQ(installFailure(installer_, request("demo")), InstallErrorKind::unsafePath);
    std::filesystem::remove(folder_ / "installed/demo");

    // A pipe inside the package is reported as invalidPackage, whereas a link inside it gives
    // unsafePath. Callers that tell the kinds apart depend on this difference.
    skilltest::makePipe(folder_ / "package/pipe");
    EXPECT_EQ(installFailure(installer_, request("demo")), InstallErrorKind::invalidPackage);
    EXPECT_TRUE(stagingLeftIn(folder_ / "installed").empty());
    EXPECT_FALSE(std::filesystem::exists(folder_ / "installed/demo"));
}

TEST_F(SkillInstallerTest, Documents) {
    struct DocumentCase {
        const char* label;
        std::optional<std::string> document;  // nullopt: no SKILL.md at the top
        std::optional<InstallErrorKind> expected;
    };
    // The installer is stricter than the metadata parser, whose own tests accept a byte order
    // mark, a document without front matter and an empty description. In the "nul" case the
    // explicit length of 35 matters: built from a plain C string, the document would stop at the
    // zero byte after 29 characters.
    const DocumentCase cases[] = {
        {"crlf after the fence", "---\r\nname: demo\r\ndescription: d\r\n---\r\n", std::nullopt},
        {"blank first line", "\n---\nname: demo\ndescription: d\n---\n", InstallErrorKind::invalidPackage},
        {"byte order mark", "\xEF\xBB\xBF---\nname: demo\ndescription: d\n---\n", InstallErrorKind::invalidPackage},
        {"text first", "Demo\n---\nname: demo\ndescription: d\n---\n", InstallErrorKind::invalidPackage},
        {"another name", "---\nname: other\ndescription: d\n---\n", InstallErrorKind::invalidPackage},
        {"empty description", "---\nname: demo\n---\n", InstallErrorKind::invalidPackage},
        {"unclosed", "---\nname: demo\ndescription: d\n", InstallErrorKind::invalidPackage},
        {"not utf-8", "---\nname: demo\ndescription: \xFF\n---\n", InstallErrorKind::invalidPackage},
        {"nul", std::string("---\nname: demo\ndescription: d\0\n---\n", 35), InstallErrorKind::invalidPackage},
        {"missing", std::nullopt, InstallErrorKind::invalidPackage},
    };
    int index = 0;
    for (const auto& testCase : cases) {
        std::string package = "case" + std::to_string(index++);
        // Without a document, a valid SKILL.md is placed one folder down, so the case fails only
        // if the installer insists on one at the top.
        if (testCase.document)
            test::writeFile(folder_ / package / "SKILL.md", *testCase.document);
        else
            test::writeFile(folder_ / package / "sub/SKILL.md", packageDocument("demo"));
        // Each case installs into its own folder, so a success in one can't turn into a
        // destinationConflict in a later one.
        TessalSkillInstallRequest caseRequest{folder_ / package, folder_ / ("installed" + package), "demo"};
        EXPECT_EQ(installFailure(installer_, caseRequest), testCase.expected) << testCase.label;
    }
}

TEST_F(SkillInstallerTest, LimitsAtTheirBoundaries) {
    struct LimitCase {
        const char* label;
        std::function<void(const std::filesystem::path&)> fill;
        bool fits;
    };
    // SKILL.md is already in the package and counts as an entry, so 1,023 files reach the limit of
    // 1,024 exactly.
    auto files = [](int count) {
        return [count](const std::filesystem::path& package) {
            for (int i = 0; i < count; ++i) test::writeFile(package / ("f" + std::to_string(i)), "");
        };
    };
    // The loop starts at 1 because the leaf is a component too: depth(10) makes nine "d" folders
    // plus the file.
    auto depth = [](int components) {
        return [components](const std::filesystem::path& package) {
            std::filesystem::path path = package;
            for (int i = 1; i < components; ++i) path /= "d";
            test::writeFile(path / "leaf", "x");
        };
    };
    // Every folder name takes 250 bytes plus a separator, so eight give 2,008 and a 40-byte file
    // name makes 2,048. The nine components stay within the depth limit, which leaves path length
    // as the only limit tested.
    auto longPath = [](std::size_t fileName) {
        return [fileName](const std::filesystem::path& package) {
            std::filesystem::path path = package;
            for (int i = 0; i < 8; ++i) path /= std::string(250, static_cast<char>('a' + i));
            test::writeFile(path / std::string(fileName, 'z'), "x");  // 8 * 251 + name bytes
        };
    };
    auto sized = [](const std::string& name, std::size_t bytes) {
        return [name, bytes](const std::filesystem::path& package) {
            test::writeFile(package / name, std::string(bytes, 'x'));
        };
    };
    // Reaches the total without any file passing 8 MiB. Three full files leave 8,388,608 bytes: 55
    // for SKILL.md, 8,388,552 for "rest" and 1 for "tail", together exactly 32 MiB. An extra of 1
    // makes the tail two bytes and goes over.
    auto total = [](std::size_t extra) {
        return [extra](const std::filesystem::path& package) {
            auto document = test::readFile(package / "SKILL.md").size();
            const std::size_t mib8 = 8388608;
            for (int i = 0; i < 3; ++i) test::writeFile(package / ("big" + std::to_string(i)), std::string(mib8, 'x'));
            test::writeFile(package / "rest", std::string(mib8 - document - 1, 'x'));
            test::writeFile(package / "tail", std::string(1 + extra, 'x'));
        };
    };
    const std::string header = packageDocument("demo");
    const LimitCase cases[] = {
        {"1,024 entries", files(1023), true},
        {"1,025 entries", files(1024), false},
        {"depth 10", depth(10), true},
        {"depth 11", depth(11), false},
        {"path of 2,048 bytes", longPath(40), true},
        {"path of 2,049 bytes", longPath(41), false},
        {"8 MiB file", sized("big", 8388608), true},
        {"8 MiB and a byte", sized("big", 8388609), false},
        {"32 MiB in all", total(0), true},
        {"32 MiB and a byte", total(1), false},
    };
    int index = 0;
    for (const auto& testCase : cases) {
        auto package = folder_ / ("limit" + std::to_string(index));
        writePackage(package, "demo");
        // The fill has to run after writePackage, since total() reads the size of SKILL.md from
        // the package.
        testCase.fill(package);
        TessalSkillInstallRequest caseRequest{package, folder_ / ("installed" + std::to_string(index)), "demo"};
        ++index;
        EXPECT_EQ(installFailure(installer_, caseRequest),
                  testCase.fits ? std::nullopt : std::optional(InstallErrorKind::packageTooLarge))
            << testCase.label;
        EXPECT_TRUE(stagingLeftIn(caseRequest.installationDirectory).empty());
        // Removed after every case so that packages of up to 32 MiB, and their installed copies,
        // don't pile up on disk.
        std::filesystem::remove_all(package);
        std::filesystem::remove_all(caseRequest.installationDirectory);
    }

    for (std::size_t size : {std::size_t{65536}, std::size_t{65537}}) {
        auto package = folder_ / ("document" + std::to_string(size));
        // Pads the 55-byte header to the exact size, for example with 65,481 characters to reach
        // 65,536. The nested SKILL.md is plain filler without front matter, so the successful case
        // also shows that only the top one must be a valid document.
        test::writeFile(package / "SKILL.md", header + std::string(size - header.size(), 'x'));
        test::writeFile(package / "sub/SKILL.md", std::string(size, 'x'));
        EXPECT_EQ(installFailure(installer_, {package, folder_ / "documents", "demo"}),
                  size == 65536 ? std::nullopt : std::optional(InstallErrorKind::packageTooLarge));
        // Both sizes install as "demo" into this folder, so the first result has to go before the
        // second attempt.
        std::filesystem::remove_all(folder_ / "documents");
    }
}

TEST_F(SkillInstallerTest, TwoThreadsInstallOneIdentifier) {
    writePackage(folder_ / "package", "demo");
    test::writeFile(folder_ / "package/data.bin", std::string(200000, 'd'));
    // A second installer object means the two threads share no member state and meet only at the
    // destination on disk. Whichever finishes second must accept the identical package already
    // there.
    TessalSkillInstaller other;
    std::filesystem::path first;
    std::filesystem::path second;
    std::thread a([&] { first = installer_.install(request("demo")); });
    std::thread b([&] { second = other.install(request("demo")); });
    // The paths are written by the threads without a lock, so they may be read only after both
    // joins.
    a.join();
    b.join();
    EXPECT_EQ(first, folder_ / "installed/demo");
    EXPECT_EQ(second, first);
    EXPECT_EQ(test::readFile(first / "data.bin").size(), 200000u);
    EXPECT_TRUE(stagingLeftIn(folder_ / "installed").empty());
}

TEST_F(SkillInstallerTest, CancellationWhileWritingLeavesNothing) {
    writePackage(folder_ / "package", "demo");
    for (int i = 0; i < 3; ++i)
        test::writeFile(folder_ / "package" / ("big" + std::to_string(i)), std::string(8000000, 'x'));
    auto installation = folder_ / "installed";
    // The folder must exist beforehand, because inotify can only watch an existing path.
    std::filesystem::create_directories(installation);

    // Cancel as soon as the staging folder appears; retry in the unlikely case that the
    // whole package was written before the cancellation arrived.
    bool cancelled = false;
    for (int attempt = 0; attempt < 5 && !cancelled; ++attempt) {
        // If an earlier attempt ran to completion, its result would make the next install a repeat
        // of an identical package, with nothing left to cancel.
        std::filesystem::remove_all(installation / "demo");
        int watch = ::inotify_init1(IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        // The watch is added before the worker starts, so a folder created at once is still queued
        // as an event and can't be missed.
        ASSERT_GE(::inotify_add_watch(watch, installation.c_str(), IN_CREATE), 0);
        std::stop_source source;
        std::thread worker([&] {
            try {
                task::withStopToken(source.get_token(), [&] { installer_.install(request("demo")); });
            } catch (const CancellationError&) {
                cancelled = true;
            }
        });
        // Waits at most ten seconds for the first entry created in the installation folder. On a
        // timeout the stop is requested anyway, so the join isn't left waiting for an event.
        pollfd event{watch, POLLIN, 0};
        ::poll(&event, 1, 10000);
        source.request_stop();
        worker.join();
        ::close(watch);
    }
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(stagingLeftIn(installation).empty());
    EXPECT_FALSE(std::filesystem::exists(installation / "demo"));
}

}  // namespace
}  // namespace tessal
