/*
 * Checks the file layer beneath the bridge: a directory handle that reads, writes, lists and opens
 * entries under rules on owner, mode and type, and the mailbox that arranges such directories into
 * a session. The tests create awkward entries with plain system calls in a fresh private folder,
 * then ask the handle for them and compare the kind of error. Here an entry or path of the wrong
 * sort gives invalidPath, content of a refused size gives invalidMessage, and a refused overwrite,
 * an overfull listing or an incomplete removal gives storage. The last tests cover how a session
 * is cancelled, removed, or swept away once its host is gone.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "TessalAutomation/ChromeBridge/ChromeBridgeTestSupport.h"
#include "TessalAutomation/ChromeBridge/TessalChromeBridgeDirectory.h"
#include "TessalAutomation/ChromeBridge/TessalChromeBridgeMailbox.h"

namespace tessal {
namespace {

namespace fs = std::filesystem;
using test::chrome::expectBridgeError;
using test::chrome::Kind;
using test::chrome::realPath;
using Directory = TessalChromeBridgeDirectory;

// Owner for the entries that must count as foreign. It has to differ from the user running the
// tests, and handing a file to another user takes privilege, normally root; without it the chown
// assertions fail.
constexpr uid_t kOtherUser = 65534;

class ChromeBridgeMailboxTest : public ::testing::Test {
protected:
    test::TemporaryDirectory temporary;
    fs::path base = realPath(temporary.path());
    fs::path folder = base / "box";

    // Mode 0700 is needed because open() below asks for a private folder and does not create one.
    void SetUp() override { ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0); }
    Directory open() const { return Directory::open(folder, false, true); }
    // The mode is set in a separate step because the umask could take bits away at creation, for
    // instance the group's write bit of 0775.
    void put(const std::string& name, const std::string& bytes, mode_t mode = 0600) const {
        test::writeFile(folder / name, bytes);
        ::chmod((folder / name).c_str(), mode);
    }
    // Reads the folder directly because the handle's own names() leaves out temporary files, and
    // those are what some tests look for. Sorted, as directory order is unspecified.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(ChromeBridgeMailboxTest, ReadAcceptsOnlyPrivateOrdinaryFiles) {
    put("plain", "{}");
    put("shared", "{}", 0640);
    put("foreign", "{}");
    ASSERT_EQ(::chown((folder / "foreign").c_str(), kOtherUser, kOtherUser), 0);
    put("linked", "{}");
    // The second name lies outside the folder, so nothing in the listing gives it away; the file's
    // link count of 2 does.
    ASSERT_EQ(::link((folder / "linked").c_str(), (base / "second-link").c_str()), 0);
    fs::create_symlink(folder / "plain", folder / "symlink");
    // A plain open of a pipe for reading waits for a writer, so a read that did not allow for this
    // would hang here instead of failing.
    ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
    put("empty", "");
    // The limit of 524288 bytes is inclusive: the largest file has exactly that size and is read,
    // the oversized one has a single byte more.
    put("oversized", std::string(524289, 'x'));
    put("largest", std::string(524288, 'x'));

    auto box = open();
    EXPECT_EQ(box.read("plain"), "{}");
    // Absence is a normal result and comes back empty; the entries below exist but are refused, so
    // they throw.
    EXPECT_FALSE(box.read("missing"));
    EXPECT_EQ(box.read("largest")->size(), 524288u);
    for (const char* name : {"shared", "foreign", "linked", "symlink", "pipe"}) {
        SCOPED_TRACE(name);
        expectBridgeError(Kind::invalidPath, [&] { box.read(name); });
    }
    for (const char* name : {"empty", "oversized"}) {
        SCOPED_TRACE(name);
        expectBridgeError(Kind::invalidMessage, [&] { box.read(name); });
    }
}

TEST_F(ChromeBridgeMailboxTest, WritesArePrivateWholeAndNeverReplaceUnlessAsked) {
    auto box = open();
    box.write("a.json", "first", false);
    EXPECT_EQ(fs::status(folder / "a.json").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    // Without leave to replace, a name already taken is an error and the first content stays.
    expectBridgeError(Kind::storage, [&] { box.write("a.json", "second", false); });
    EXPECT_EQ(test::readFile(folder / "a.json"), "first");
    box.write("a.json", "third", true);
    EXPECT_EQ(test::readFile(folder / "a.json"), "third");

    put("target", "kept");
    // Leave to replace reaches only as far as private ordinary files. The link and the 0644 file
    // are both refused, and the content behind each must be untouched.
    fs::create_symlink(folder / "target", folder / "link");
    expectBridgeError(Kind::invalidPath, [&] { box.write("link", "new", true); });
    put("readable", "kept", 0644);
    expectBridgeError(Kind::invalidPath, [&] { box.write("readable", "new", true); });
    EXPECT_EQ(test::readFile(folder / "target"), "kept");
    EXPECT_EQ(test::readFile(folder / "readable"), "kept");

    // The size rule of reading holds for writing too, so 0 and 524289 bytes are refused before
    // they could become files that read rejects.
    expectBridgeError(Kind::invalidMessage, [&] { box.write("empty", "", false); });
    expectBridgeError(Kind::invalidMessage, [&] { box.write("big", std::string(524289, 'x'), false); });
    // No temporary file is left behind by any of these.
    EXPECT_EQ(entries(), (std::vector<std::string>{"a.json", "link", "readable", "target"}));
}

TEST_F(ChromeBridgeMailboxTest, TwoWritersRacingForOneNameCannotBothWin) {
    auto box = open();
    std::atomic<int> written = 0;
    std::atomic<int> refused = 0;
    std::vector<std::thread> writers;
    // Eight writers want the same name without leave to replace. One must succeed and seven must
    // be told that it is taken; a refusal of another kind is not counted, so it would leave the
    // total short of eight.
    for (int i = 0; i < 8; ++i) {
        writers.emplace_back([&, i] {
            try {
                box.write("R.json", "writer " + std::to_string(i), false);
                ++written;
            } catch (const TessalChromeBridgeError& error) {
                if (error.kind() == Kind::storage) ++refused;
            }
        });
    }
    for (auto& writer : writers) writer.join();
    EXPECT_EQ(written, 1);
    EXPECT_EQ(refused, 7);
    EXPECT_EQ(entries(), std::vector<std::string>{"R.json"});
}

// A host that leaves removes its files while a reader may hold one open: a file removed
// between its opening and its check reads as absent, never as an unsafe path.
TEST_F(ChromeBridgeMailboxTest, AFileRemovedWhileItIsReadIsAbsent) {
    auto box = open();
    std::atomic<bool> done = false;
    std::atomic<bool> writing = true;
    std::atomic<int> cycles = 0;
    // Places and removes one file over and over. If a step fails it leaves the loop and clears
    // `writing`, so the reader stops instead of waiting for cycles that will not come.
    std::thread writer([&] {
        const auto staged = folder / "staged.tmp";
        const auto placed = folder / "gone.json";
        while (!done) {
            // Staged whole and private, so that the name only ever shows a finished file.
            test::writeFile(staged, "{}");
            if (::chmod(staged.c_str(), 0600) != 0 || ::rename(staged.c_str(), placed.c_str()) != 0) break;
            ::unlink(placed.c_str());
            ++cycles;
        }
        writing = false;
    });
    int absent = 0;
    // Goes on until both 20000 reads and 1000 cycles are reached, so a slow writer still gets
    // enough chances to remove the file in the middle of a read.
    for (int i = 0; writing && (i < 20000 || cycles < 1000); ++i) {
        try {
            if (const auto bytes = box.read("gone.json"))
                EXPECT_EQ(*bytes, "{}");
            else
                ++absent;
        } catch (const TessalChromeBridgeError& error) {
            ADD_FAILURE() << "read " << i << " failed: " << error.what();
            break;
        }
    }
    // Must precede the join, since the writer loops until it sees this flag. A failed read breaks
    // out to here as well.
    done = true;
    writer.join();
    // These two show that the race was really run: enough cycles took place, and at least one read
    // found the file gone.
    EXPECT_GE(cycles, 1000);
    EXPECT_GT(absent, 0);
}

TEST_F(ChromeBridgeMailboxTest, ListingsSkipTemporaryNamesAndStopAt256) {
    // 256 ordinary names and one temporary file are still within the limit, as the temporary one
    // is not counted. One more ordinary name makes the listing fail instead of returning a part.
    for (int i = 0; i < 256; ++i) put("n" + std::to_string(i), "x");
    put("pending.tmp", "x");
    auto box = open();
    auto names = box.names();
    EXPECT_EQ(names.size(), 256u);
    EXPECT_EQ(std::count(names.begin(), names.end(), "pending.tmp"), 0);
    put("n256", "x");
    expectBridgeError(Kind::storage, [&] { box.names(); });
}

TEST_F(ChromeBridgeMailboxTest, NameRules) {
    // The name with a zero byte needs its explicit length of 3, or the string would end after the
    // first letter. For length, 129 characters are refused and 128 accepted.
    for (std::string name : {std::string(), std::string("."), std::string(".."), std::string("a/b"),
                             std::string("a\0b", 3), std::string(129, 'n')}) {
        SCOPED_TRACE(name);
        expectBridgeError(Kind::invalidPath, [&] { Directory::validateName(name); });
    }
    EXPECT_NO_THROW(Directory::validateName(std::string(128, 'n')));
}

TEST_F(ChromeBridgeMailboxTest, OpenWalksWithoutLinks) {
    fs::create_symlink(folder, base / "alias");
    ASSERT_EQ(::mkdir((folder / "inner").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((folder / "shared").c_str(), 0755), 0);
    struct Case {
        const char* name;
        fs::path path;
    };
    // Several of these lead to private folders that exist and are refused for their spelling or a
    // link alone, so a caller must pass a plain absolute path. The double slash is joined as text
    // because the path operator would put in a single separator.
    const Case refused[] = {
        {"link on the way", base / "alias" / "inner"},
        {"link at the end", base / "alias"},
        {"relative", "box/inner"},
        {"dot-dot", folder / ".." / "box"},
        {"dot", folder / "." / "inner"},
        {"double slash", fs::path(folder.string() + "//inner")},
        {"shared final folder", folder / "shared"},
        {"missing", folder / "missing"},
    };
    for (const auto& row : refused) {
        SCOPED_TRACE(row.name);
        expectBridgeError(Kind::invalidPath, [&] { Directory::open(row.path, false, true); });
    }
    EXPECT_NO_THROW(Directory::open(folder / "shared", false, false));  // readable is fine when not private

    // Creation fills in each missing level, not just the last, and both must come out as 0700.
    Directory::open(folder / "new" / "deeper", true, true);
    for (const auto& made : {folder / "new", folder / "new" / "deeper"}) {
        EXPECT_EQ(fs::status(made).permissions() & fs::perms::all, fs::perms::owner_all);
    }
}

TEST_F(ChromeBridgeMailboxTest, ChildFoldersArePrivateFolders) {
    auto box = open();
    put("file", "x");
    // Leave to create helps only when nothing has that name: the missing child is refused without
    // it, and an ordinary file is refused even with it.
    expectBridgeError(Kind::invalidPath, [&] { box.child("missing", false); });
    expectBridgeError(Kind::invalidPath, [&] { box.child("file", true); });
    box.child("made", true);
    EXPECT_TRUE(fs::is_directory(folder / "made"));
    // An existing child is checked when opened as well: the folder that was fine when made is
    // refused once another user owns it.
    ASSERT_EQ(::chown((folder / "made").c_str(), kOtherUser, kOtherUser), 0);
    expectBridgeError(Kind::invalidPath, [&] { box.child("made", false); });
}

TEST_F(ChromeBridgeMailboxTest, ExecutableRules) {
    auto box = open();
    struct Case {
        const char* name;
        mode_t mode;
        bool accepted;
    };
    // Programs follow looser rules than messages: others may read and run them, so 0755 passes,
    // but a group write bit or missing execute bits do not.
    const Case cases[] = {{"owned-0755", 0755, true}, {"group-writable", 0775, false}, {"not-executable", 0644, false}};
    for (const auto& row : cases) {
        put(row.name, "#!/bin/sh\n", row.mode);
        SCOPED_TRACE(row.name);
        if (row.accepted) {
            EXPECT_NO_THROW(box.validateExecutable(row.name));
        } else {
            expectBridgeError(Kind::invalidPath, [&] { box.validateExecutable(row.name); });
        }
    }
    put("foreign", "#!/bin/sh\n", 0755);
    // The mode is set again after the owner changes, so that the owner is the only thing wrong
    // with this file.
    ASSERT_EQ(::chown((folder / "foreign").c_str(), kOtherUser, kOtherUser), 0);
    ::chmod((folder / "foreign").c_str(), 0755);
    fs::create_symlink(folder / "owned-0755", folder / "link");
    // A folder with 0755 has execute bits like a program, so the mode alone could not tell them
    // apart.
    ASSERT_EQ(::mkdir((folder / "folder").c_str(), 0755), 0);
    for (const char* name : {"foreign", "link", "folder", "missing"}) {
        SCOPED_TRACE(name);
        expectBridgeError(Kind::invalidPath, [&] { box.validateExecutable(name); });
    }
}

TEST_F(ChromeBridgeMailboxTest, CancelAndRemove) {
    auto root = open();
    const Uuid session = Uuid::random();
    const Uuid request = Uuid::random();
    TessalChromeBridgeMailbox mailbox(root, session, true);
    const std::string name = TessalChromeBridgeMailbox::fileName(request);

    // Request and answer share a name in separate folders, which is why the id alone lets cancel
    // find both.
    mailbox.requests.write(name, "{\"r\":1}", false);
    mailbox.responses.write(name, "{\"a\":1}", false);
    mailbox.cancel(request);
    EXPECT_FALSE(mailbox.requests.read(name));
    EXPECT_FALSE(mailbox.responses.read(name));
    EXPECT_EQ(mailbox.cancellations.read(name), "{}");
    EXPECT_NO_THROW(mailbox.cancel(request));  // a second cancellation replaces the first

    // Without creation a missing session is refused.
    expectBridgeError(Kind::invalidPath, [&] { TessalChromeBridgeMailbox(root, Uuid::random(), false); });

    // The session now holds session.json, a request and the cancellation from above. All must go
    // before the folders can, and removing the session a second time is an error.
    mailbox.session.write("session.json", "{}", false);
    mailbox.requests.write("other.json", "{}", false);
    TessalChromeBridgeMailbox::remove(root, session);
    EXPECT_TRUE(entries().empty());
    expectBridgeError(Kind::invalidPath, [&] { TessalChromeBridgeMailbox::remove(root, session); });

    // A temporary file left by an interrupted write keeps the folder.
    const Uuid stuck = Uuid::random();
    TessalChromeBridgeMailbox left(root, stuck, true);
    left.requests.write("a.json", "{}", false);
    test::writeFile(folder / stuck.text() / "requests" / "x.tmp", "partial");
    expectBridgeError(Kind::storage, [&] { TessalChromeBridgeMailbox::remove(root, stuck); });
    // A removal that fails is not undone: the ordinary request is already deleted, while the
    // temporary file and the folders around it remain.
    EXPECT_FALSE(fs::exists(folder / stuck.text() / "requests" / "a.json"));
    EXPECT_TRUE(fs::exists(folder / stuck.text() / "requests" / "x.tmp"));
}

TEST_F(ChromeBridgeMailboxTest, AbandonedSessionsAreRemovedOnlyWhenOldAndUnlocked) {
    auto root = open();
    const Date now = Date::now();
    // Sets a folder's times back from the same `now` that the sweep is given. Call it after the
    // folder is filled, because adding an entry renews the modification time.
    auto age = [&](const Uuid& id, double seconds) {
        const timespec times[2] = {{static_cast<time_t>(now.unixSeconds() - seconds), 0},
                                   {static_cast<time_t>(now.unixSeconds() - seconds), 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, (folder / id.text()).c_str(), times, 0), 0);
    };

    const Uuid dead = Uuid::random();
    {
        // The block ends this mailbox object before the sweep, so the folder stands for a host
        // that no longer runs.
        TessalChromeBridgeMailbox mailbox(root, dead, true);
        mailbox.session.write("session.json", "{}", false);
        mailbox.responses.write("a.json", "{}", false);
        // A stray temporary file makes an ordinary remove fail, as the test above shows; the sweep
        // has to clear the session all the same, with strays at both levels.
        test::writeFile(folder / dead.text() / "requests" / "stray.tmp", "partial");
        test::writeFile(folder / dead.text() / "stray.tmp", "partial");
    }
    age(dead, 120);

    const Uuid live = Uuid::random();
    TessalChromeBridgeMailbox running(root, live, true);
    // This folder is made as old as the dead one, so the lock is what spares it.
    running.lock();
    age(live, 120);

    const Uuid young = Uuid::random();
    { TessalChromeBridgeMailbox mailbox(root, young, true); }
    // Not locked, like the dead one, so age is what keeps it: 30 seconds is too young to be swept,
    // 120 is old enough.
    age(young, 30);

    const std::string lowerCase = [] {
        std::string text = Uuid::random().text();
        for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    }();
    ASSERT_EQ(::mkdir((folder / lowerCase).c_str(), 0700), 0);

    TessalChromeBridgeMailbox::removeAbandoned(root, now);
    EXPECT_FALSE(fs::exists(folder / dead.text()));
    EXPECT_TRUE(fs::exists(folder / live.text() / "requests"));
    EXPECT_TRUE(fs::exists(folder / young.text()));
    EXPECT_TRUE(fs::exists(folder / lowerCase));  // not a name the bridge makes
}

}  // namespace
}  // namespace tessal
