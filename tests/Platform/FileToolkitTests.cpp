/*
 * Checks the file helpers on real temporary folders: walking a path without following links,
 * replacing or creating a file in one step, clearing temporaries that an interrupted write left,
 * and preparing private folders. The tests build a tree, often with a link planted where following
 * it would do harm, run one operation and then look at contents, permission bits and the sorted
 * folder listing. The listing matters as much as the contents, since it shows that neither success
 * nor failure left a temporary file behind. Operations ending in At take an open folder's
 * descriptor, whose owner must outlive the call.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>

#include "Platform/AtomicFile.h"
#include "Platform/SafeFile.h"
#include "support/TestSupport.h"

using namespace tessal;

namespace {

std::vector<std::string> namesIn(const std::filesystem::path& folder) {
    auto opened = safe_file::openDirectory(folder);
    auto names = safe_file::entryNames(opened.get());
    // Folder order is up to the file system, so the names are sorted to compare with fixed lists.
    // The order is by byte, which puts upper case before lower case.
    std::sort(names.begin(), names.end());
    return names;
}

mode_t modeOf(const std::filesystem::path& path) {
    // lstat reads the entry itself, so a link is not mistaken for what it leads to; the mask keeps
    // just the permission bits.
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return info.st_mode & 0777;
}

}  // namespace

// a/b/c below the temporary folder; the component at `depth` is replaced by a link to
// a real folder of the same shape, so that following it would succeed.
TEST(SafeFileWalk, RefusesALinkAtEveryDepth) {
    const std::vector<std::string> components{"a", "b", "c"};
    for (std::size_t depth = 0; depth < components.size(); ++depth) {
        // Creating has to refuse as well: at depth 0, a walk that followed the link would make b
        // and c inside its target, which the empty listing at the end rules out.
        for (bool create : {false, true}) {
            SCOPED_TRACE("depth " + std::to_string(depth) + (create ? ", creating" : ""));
            // Each round gets a new tree, because the link left by one depth would stand in the
            // way of the next.
            test::TemporaryDirectory directory;
            std::filesystem::create_directories(directory / "elsewhere/a/b/c");
            std::filesystem::path real = directory.path();
            // The components above the link are real folders. At depth 1 this gives a, and the
            // link becomes a/b; at depth 0 the link lies directly in the temporary folder.
            for (std::size_t index = 0; index < depth; ++index) real /= components[index];
            std::filesystem::create_directories(real);
            std::filesystem::create_directory_symlink(directory / "elsewhere/a/b/c", real / components[depth]);
            const auto target = directory / "a/b/c";
            const std::string relative = "a/b/c";

            safe_file::WalkOptions options;
            options.create = create;
            try {
                safe_file::walk(target, options);
                FAIL() << "the walk followed a link";
            } catch (const WalkError& error) {
                EXPECT_TRUE(error.refusedLink()) << error.message();
                // The error names the path up to and including the link, not the whole target: a/b
                // for depth 1, although a/b/c was asked for.
                EXPECT_EQ(error.walked(), (real / components[depth]).string());
            }
            // The same path is walked again from an open folder, which must refuse the link just
            // as the absolute walk does.
            auto base = safe_file::openDirectory(directory.path());
            try {
                safe_file::walkAt(base.get(), relative, options);
                FAIL() << "the walk followed a link";
            } catch (const WalkError& error) {
                EXPECT_TRUE(error.refusedLink()) << error.message();
            }
            // Nothing was made through the link.
            EXPECT_EQ(namesIn(directory / "elsewhere/a/b/c"), std::vector<std::string>{});
        }
    }
}

TEST(SafeFileWalk, OpensCreatesAndReportsMissingFolders) {
    test::TemporaryDirectory directory;
    const auto target = directory / "x/y";
    try {
        safe_file::walk(target);
        FAIL() << "a missing folder was opened";
    } catch (const WalkError& error) {
        EXPECT_TRUE(error.missing());
        // The walk stops at the first component that is missing, so x is reported and not x/y.
        EXPECT_EQ(error.walked(), (directory / "x").string());
    }
    safe_file::WalkOptions options;
    options.create = true;
    options.mode = 0750;
    auto made = safe_file::walk(target, options);
    EXPECT_TRUE(made.createdLast);
    EXPECT_TRUE(S_ISDIR(safe_file::status(made.folder.get()).st_mode));
    // The folder above the last one gets the requested mode too, less what the process's umask
    // takes away: 0750 stays 0750 under 022 but becomes 0700 under 077.
    EXPECT_EQ(
        modeOf(directory / "x"), 0750 & ~[] {
            // A umask can be read only by setting it, so it is set to 0 and put back at once.
            mode_t mask = ::umask(0);
            ::umask(mask);
            return mask;
        }());
    // Doubled and trailing slashes count for nothing, and as the folder exists by now, createdLast
    // is false.
    auto again = safe_file::walk(directory.path().string() + "//x//y/", {});
    EXPECT_FALSE(again.createdLast);
    // A path with .. is refused although x/../x leads to a folder that exists, and so is a path
    // that does not start at the root.
    EXPECT_THROW(safe_file::walk(directory / "x/../x"), WalkError);
    EXPECT_THROW(safe_file::walk("relative/path"), WalkError);
}

TEST(AtomicFileReplace, InterruptedBeforeTheRenameLeavesTheOldFileWhole) {
    test::TemporaryDirectory directory;
    test::writeFile(directory / "store.json", "old contents");
    auto folder = safe_file::openDirectory(directory.path());
    atomic_file::Writing writing;
    // Throwing from this hook stands in for an interruption at the last moment before the new
    // contents take the name.
    writing.beforeRename = [](int) { throw std::runtime_error("interrupted"); };
    EXPECT_THROW(atomic_file::replaceAt(folder.get(), "store.json", "new contents", writing), std::runtime_error);
    EXPECT_EQ(test::readFile(directory / "store.json"), "old contents");
    // The exception has to remove the temporary file on its way out; the old contents alone would
    // not show that.
    EXPECT_EQ(namesIn(directory.path()), std::vector<std::string>{"store.json"});

    atomic_file::replaceAt(folder.get(), "store.json", "new contents");
    EXPECT_EQ(test::readFile(directory / "store.json"), "new contents");
    // With no mode given, the replacement is readable and writable by its owner alone.
    EXPECT_EQ(modeOf(directory / "store.json"), 0600);
    EXPECT_EQ(namesIn(directory.path()), std::vector<std::string>{"store.json"});
}

TEST(AtomicFileCreate, RefusesAnExistingName) {
    test::TemporaryDirectory directory;
    test::writeFile(directory / "taken", "first");
    // The link's target does not exist, so a check that followed links would take the name for
    // free and then create "nowhere" through it.
    std::filesystem::create_symlink(directory / "nowhere", directory / "dangling");
    auto folder = safe_file::openDirectory(directory.path());
    atomic_file::Writing writing;
    writing.mode = 0644;
    EXPECT_FALSE(atomic_file::createAt(folder.get(), "taken", "second", writing));
    EXPECT_FALSE(atomic_file::createAt(folder.get(), "dangling", "second", writing));
    EXPECT_EQ(test::readFile(directory / "taken"), "first");
    EXPECT_FALSE(std::filesystem::exists(directory / "nowhere"));

    EXPECT_TRUE(atomic_file::createAt(folder.get(), "fresh", "second", writing));
    EXPECT_EQ(test::readFile(directory / "fresh"), "second");
    EXPECT_EQ(modeOf(directory / "fresh"), 0644);
    // The refused attempts must leave no temporary beside the three names.
    EXPECT_EQ(namesIn(directory.path()), (std::vector<std::string>{"dangling", "fresh", "taken"}));
}

TEST(AtomicFileChosen, ReplacesALinkItselfAndKeepsARegularFilesPermissions) {
    test::TemporaryDirectory directory;
    test::TemporaryDirectory elsewhere;
    std::filesystem::create_directories(directory / "Documents");
    test::writeFile(elsewhere / "notes.txt", "the user's notes");
    std::filesystem::create_symlink(elsewhere / "notes.txt", directory / "Documents/Planted export.md");
    // A link above the name is the user's own folder and is followed.
    std::filesystem::create_directory_symlink(directory / "Documents", directory / "Docs");
    // The path holds two links that are treated differently: Docs, above the name, is followed
    // into Documents, while the link at the name itself is replaced, so the file it led to keeps
    // its text.
    atomic_file::replaceChosenFile(directory / "Docs/Planted export.md", "# Export");
    EXPECT_EQ(test::readFile(elsewhere / "notes.txt"), "the user's notes");
    EXPECT_FALSE(std::filesystem::is_symlink(directory / "Documents/Planted export.md"));
    EXPECT_EQ(test::readFile(directory / "Documents/Planted export.md"), "# Export");

    // The umask belongs to the whole process, so it is fixed for the two writes and then restored.
    // Under 022 a new file is expected to be 0644, which is 0666 without the write bits of group
    // and others.
    const auto umask = ::umask(022);
    atomic_file::replaceChosenFile(directory / "Documents/new.md", "new");
    EXPECT_EQ(modeOf(directory / "Documents/new.md"), 0644);
    ::chmod((directory / "Documents/new.md").c_str(), 0640);
    // The 0640 set just before tells a kept mode from a fresh one, which would be 0644 again under
    // this umask.
    atomic_file::replaceChosenFile(directory / "Documents/new.md", "again");
    ::umask(umask);
    EXPECT_EQ(modeOf(directory / "Documents/new.md"), 0640);
    EXPECT_EQ(test::readFile(directory / "Documents/new.md"), "again");
    EXPECT_EQ(namesIn(directory / "Documents"), (std::vector<std::string>{"Planted export.md", "new.md"}));

    try {
        // The name has 300 + 3 = 303 bytes, over the 255 that Linux file systems commonly allow,
        // and the system's error code must reach the caller.
        atomic_file::replaceChosenFile(directory / "Documents" / (std::string(300, 'x') + ".md"), "long");
        ADD_FAILURE() << "a name over the limit was written";
    } catch (const AtomicWriteError& error) {
        EXPECT_EQ(error.code(), ENAMETOOLONG);
    }
    // A folder at the chosen name is refused, and the listing after it shows that neither failure
    // left anything behind.
    EXPECT_THROW(atomic_file::replaceChosenFile(directory / "Documents", "folder"), FileError);
    EXPECT_EQ(namesIn(directory / "Documents"), (std::vector<std::string>{"Planted export.md", "new.md"}));
}

TEST(AtomicFileTemporaries, TheirNamesAreOursAlone) {
    const std::string uuid = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";
    // Taken together, the cases ask for some name, then a dot or hyphen, an upper-case UUID and
    // .tmp as the very end. A lone dot is no name, so "." + uuid fails while ".a." + uuid passes.
    // The near misses include a UUID one character short and one whose first hyphen is an
    // underscore. This strictness matters because files with a matching name may be deleted.
    const struct {
        std::string name;
        bool temporary;
    } cases[] = {
        {".conversations.json." + uuid + ".tmp", true},
        {".scheduled-tasks-" + uuid + ".tmp", true},
        {"pending-removals." + uuid + ".tmp", true},
        {".a." + uuid + ".tmp", true},
        {"conversations.json", false},
        {".conversations.json." + uuid + ".tmp.bak", false},
        {".conversations.json." + uuid + ".tmpx", false},
        {".conversations.json." + uuid + ".TMP", false},
        {".x.e621e1f8-c36c-495a-93fc-0c247a3e6e5f.tmp", false},
        {".x." + uuid.substr(0, 35) + ".tmp", false},
        {".x." + uuid.substr(0, 8) + "_" + uuid.substr(9) + ".tmp", false},
        {".x_" + uuid + ".tmp", false},
        {uuid + ".tmp", false},
        {"." + uuid + ".tmp", false},
        {"", false},
    };
    for (const auto& item : cases) EXPECT_EQ(atomic_file::isTemporaryName(item.name), item.temporary) << item.name;
}

// What a kill between a write and its rename leaves goes at the next start; what was made
// since, what is not ours and what a link leads to stays.
TEST(AtomicFileTemporaries, StaleOnesAreRemovedAndNothingElse) {
    test::TemporaryDirectory directory;
    const auto root = directory / "data";
    const auto outside = directory / "outside";
    std::filesystem::create_directories(root / "Tasks" / "Deeper");
    std::filesystem::create_directories(outside);
    // An hour is far more than any rounding of file times, so these files are clearly older than
    // the start read below.
    const auto old = std::chrono::system_clock::now() - std::chrono::hours(1);
    const auto make = [&](const std::filesystem::path& path, std::chrono::system_clock::time_point changed) {
        atomic_file::write(path, "contents");
        const auto since = changed.time_since_epoch();
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
        // The time is split into whole seconds and the nanoseconds left over, so 10.25 s becomes
        // 10 and 250000000. The first entry is the access time, the second the modification time.
        const timespec times[2] = {
            {seconds.count(), 0},
            {seconds.count(), static_cast<long>((since - seconds) / std::chrono::nanoseconds(1))}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
    };
    const std::string id = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";
    const std::vector<std::filesystem::path> stale = {
        root / (".conversations.json." + id + ".tmp"),
        root / "Tasks" / "Deeper" / (".task.json." + id + ".tmp"),
        root / (".scheduled-tasks-" + id + ".tmp"),
    };
    for (const auto& path : stale) make(path, old);
    // These are as old as the stale ones, so it is not age that spares them: one has a further
    // ending, one a lower-case UUID, one no temporary name at all, and one lies outside the root.
    const std::vector<std::filesystem::path> kept = {
        root / "conversations.json",
        root / (".conversations.json." + id + ".tmp.bak"),
        root / ".conversations.json.e621e1f8-c36c-495a-93fc-0c247a3e6e5f.tmp",
        outside / (".linked.json." + id + ".tmp"),
    };
    for (const auto& path : kept) make(path, old);
    // A link named as a temporary is not removed, nor is what it or a linked folder leads to.
    std::filesystem::create_symlink(outside / (".linked.json." + id + ".tmp"), root / (".link.json." + id + ".tmp"));
    std::filesystem::create_directory_symlink(outside, root / "Linked");
    // A folder is left alone too, even with a name that would condemn a file.
    std::filesystem::create_directory(root / (".folder." + id + ".tmp"));

    // The reading must come after the old files and before the fresh one, as it divides what may
    // go from what stays. On Linux, file stamps come from a coarser clock that can lag behind
    // system_clock::now(), so a limit read from the latter could fall after a file made later.
    const auto started = atomic_file::fileClockNow();
    // Made by the running copy after its start: stamped no earlier than the reading.
    const auto fresh = root / (".conversations.json.0C247A3E-C36C-495A-93FC-E621E1F86E5F.tmp");
    atomic_file::write(fresh, "new");
    struct stat info {};
    ASSERT_EQ(::stat(fresh.c_str(), &info), 0);
    EXPECT_GE(std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
                  std::chrono::seconds(info.st_mtim.tv_sec) + std::chrono::nanoseconds(info.st_mtim.tv_nsec))),
              started);

    // The count returned covers just the three stale files, including the one two folders down.
    EXPECT_EQ(atomic_file::removeStaleTemporaries(root, started), stale.size());
    for (const auto& path : stale) EXPECT_FALSE(std::filesystem::exists(path)) << path;
    for (const auto& path : kept) EXPECT_TRUE(std::filesystem::exists(path)) << path;
    EXPECT_TRUE(std::filesystem::exists(fresh));
    EXPECT_TRUE(std::filesystem::is_symlink(root / (".link.json." + id + ".tmp")));
    EXPECT_TRUE(std::filesystem::is_directory(root / (".folder." + id + ".tmp")));
    EXPECT_EQ(*atomic_file::read(root / "conversations.json", 100), "contents");
    // A folder that is not there removes nothing.
    EXPECT_EQ(atomic_file::removeStaleTemporaries(directory / "missing", started), 0u);
}

TEST(SafeFilePrivateFolder, CreatesNarrowsAndRefuses) {
    test::TemporaryDirectory directory;
    auto parent = safe_file::openDirectory(directory.path());
    safe_file::preparePrivateFolderAt(parent.get(), "made");
    EXPECT_EQ(modeOf(directory / "made"), 0700);
    std::filesystem::create_directory(directory / "open");
    // Permissions are opened to 0777 first, so that the 0700 below shows an existing folder being
    // narrowed and not merely left alone.
    std::filesystem::permissions(directory / "open", std::filesystem::perms::all);
    safe_file::preparePrivateFolder(directory / "open");
    EXPECT_EQ(modeOf(directory / "open"), 0700);
    // The link leads to a folder that would pass by itself, so a refusal can only be due to the
    // link.
    std::filesystem::create_directory_symlink(directory / "made", directory / "link");
    test::writeFile(directory / "file", "x");
    for (const char* name : {"link", "file"}) {
        SCOPED_TRACE(name);
        try {
            safe_file::preparePrivateFolderAt(parent.get(), name);
            FAIL() << "accepted";
        } catch (const SafeFileError& error) {
            // Either code is accepted for both names, since opening a link as a folder without
            // following it can give ENOTDIR on Linux.
            EXPECT_TRUE(error.code() == ELOOP || error.code() == ENOTDIR) << error.message();
        }
    }
}
