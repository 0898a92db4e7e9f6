/*
 * Checks how GitConfiguration decides whether a repository's configuration can start a program.
 * The parsing tests feed it literal text and compare the keys it reports, the text it refuses and
 * the driver names it collects. The fixture tests build a small repository by hand and rewrite its
 * files between calls to ofRepositoryAt, so one repository passes through several answers.
 * Whatever cannot be read counts as naming a program, so the refusal cases mostly hold otherwise
 * harmless content: a true answer can then come only from the refusal. The last test follows the
 * answer into CommandPolicy.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Development/Commands/CommandPolicy.h"
#include "Development/Commands/GitConfiguration.h"
#include "Development/WorkspaceTestSupport.h"

namespace tessal::test {
namespace {

using Keys = std::vector<std::string>;

TEST(GitConfigurationParsing, FindsEveryKeyThatNamesAProgram) {
    // The keys are compared as an ordered list, so they must come back in the order in which the
    // text sets them, across sections: diff.conv.textconv and diff.conv.command before
    // diff.external.
    struct Case {
        std::string text;
        Keys keys;
    };
    // Section and variable names are expected in lower case while a quoted subsection keeps its
    // case, so CLEAN under [FILTER "X"] becomes filter.X.clean. The value matters as well as the
    // name: core.fsmonitor = false is left out, while a path or a bare core.fsmonitor is reported.
    const Case cases[] = {
        // What an ordinary clone holds names nothing.
        {"[core]\n\trepositoryformatversion = 0\n\tfilemode = true\n\tbare = false\n\tlogallrefupdates = true\n"
         "[remote \"origin\"]\n\turl = https://example.com/x.git\n\tfetch = +refs/heads/*:refs/remotes/origin/*\n"
         "[branch \"main\"]\n\tremote = origin\n\tmerge = refs/heads/main\n[user]\n\tsigningkey = ABC\n"
         "[commit]\n\tgpgsign = true\n[pager]\n\tlog = false\n\tdiff\n[core]\n\tfsmonitor = false\n",
         {}},
        {"[filter \"lfs\"]\n\tclean = git-lfs clean -- %f\n\tsmudge = git-lfs smudge -- %f\n\tprocess = x\n"
         "\trequired = true\n",
         {"filter.lfs.clean", "filter.lfs.smudge", "filter.lfs.process"}},
        {"[diff \"conv\"]\n\ttextconv = ./conv\n\tcommand = ./ext\n[diff]\n\texternal = ./ext\n",
         {"diff.conv.textconv", "diff.conv.command", "diff.external"}},
        {"[core]\n\tfsmonitor = ./watch\n\thooksPath = .githooks\n\tpager = less\n\tsshCommand = ssh -x\n"
         "\teditor = vi\n\taskPass = ./ask\n\tgitProxy = ./proxy\n",
         {"core.fsmonitor", "core.hookspath", "core.pager", "core.sshcommand", "core.editor", "core.askpass",
          "core.gitproxy"}},
        // A bare name is true: the built-in monitor, which is still a program to start.
        {"[core]\n\tfsmonitor\n", {"core.fsmonitor"}},
        {"[pager]\n\tstatus = ./page\n[alias]\n\tst = status\n\tx = !./run\n", {"pager.status", "alias.x"}},
        {"[gpg]\n\tprogram = ./sign\n[gpg \"ssh\"]\n\tprogram = ./s\n\tdefaultKeyCommand = ./k\n",
         {"gpg.program", "gpg.ssh.program", "gpg.ssh.defaultkeycommand"}},
        {"[credential \"https://example.com\"]\n\thelper = ./h\n[sequence]\n\teditor = ./e\n"
         "[merge \"m\"]\n\tdriver = ./m\n[remote \"o\"]\n\tuploadpack = ./u\n\tvcs = x\n"
         "[submodule \"s\"]\n\tupdate = !./u\n[interactive]\n\tdiffFilter = ./f\n[sendemail]\n\tsmtpServer = ./s\n"
         "[difftool \"d\"]\n\tcmd = ./d\n[trailer \"t\"]\n\tcommand = ./t\n",
         {"credential.https://example.com.helper", "sequence.editor", "merge.m.driver", "remote.o.uploadpack",
          "remote.o.vcs", "submodule.s.update", "interactive.difffilter", "sendemail.smtpserver", "difftool.d.cmd",
          "trailer.t.command"}},
        // Empty values name nothing; submodule update modes and plain aliases neither.
        {"[credential]\n\thelper =\n[submodule \"s\"]\n\tupdate = rebase\n[core]\n\tpager = \"\"\n", {}},
        // Git's spellings: case, the old [section.subsection] form, a variable on the header's
        // line, quotes, escapes, comments and continued lines.
        {"[FILTER \"X\"]\n\tCLEAN = a\n", {"filter.X.clean"}},
        {"[filter.x]\n\tclean = a\n", {"filter.x.clean"}},
        {"[core] pager = less\n", {"core.pager"}},
        {"[core]\n\tpager = \"less ; -R\" # comment\n", {"core.pager"}},
        {"[core]\n\tpager = \\\n  less\n", {"core.pager"}},
        {"[diff \"a\\\"b\"]\n\ttextconv = x\n", {"diff.a\"b.textconv"}},
        {"# [core]\n; pager = less\n[core]\r\n\tpager = less\r\n", {"core.pager"}},
        {"\xEF\xBB\xBF[core]\n\tpager = less\n", {"core.pager"}},
    };
    for (const auto& c : cases) {
        auto configuration = GitConfiguration::parse(c.text);
        // Readability is checked in each row because an empty key list proves nothing for text
        // that was refused.
        EXPECT_TRUE(configuration.isReadable()) << c.text;
        EXPECT_EQ(configuration.programKeys(), c.keys) << c.text;
        EXPECT_EQ(configuration.namesProgram(), !c.keys.empty()) << c.text;
    }
}

TEST(GitConfigurationParsing, WhatGitWouldRefuseCountsAsNamingAProgram) {
    // In order: a header without its bracket, an open quote, an unknown escape, a name that starts
    // with a digit, a name followed by neither "=" nor a line end, an open subsection quote, and
    // an unquoted subsection. The last sets no variable, so only the refusal can make namesProgram
    // true.
    for (const char* text : {"[core\n\tpager = x\n", "[core]\n\tpager = \"less\n", "[core]\n\tpager = \\q\n",
                             "[core]\n\t1pager = x\n", "[core]\n\tpager ; x\n", "[core \"a]\n", "[a b]\n"}) {
        auto configuration = GitConfiguration::parse(text);
        EXPECT_FALSE(configuration.isReadable()) << text;
        EXPECT_TRUE(configuration.namesProgram()) << text;
    }
    // The explicit length carries the text past the NUL: 8 characters up to the tab, 9 for "pager
    // = a", then the NUL and "b" make 19. Built from the literal alone, the string would end at
    // "a".
    EXPECT_TRUE(GitConfiguration::parse(std::string("[core]\n\tpager = a\0b\n", 19)).namesProgram());
    // Includes cannot be followed without a file to start from.
    EXPECT_TRUE(GitConfiguration::parse("[include]\n\tpath = other\n").namesProgram());
}

TEST(GitConfigurationParsing, DriverNames) {
    auto configuration = GitConfiguration::parse(
        "[filter \"lfs\"]\n\tclean = x\n[filter \"crlf\"]\n\trequired = true\n[diff \"pdf\"]\n\ttextconv = y\n"
        "[diff \"word\"]\n\twordRegex = .\n");
    // A filter section counts whatever it sets: "crlf" only has required = true and is still
    // listed. A diff section needs a program, so "word", which only sets wordRegex, is left out
    // below.
    EXPECT_EQ(configuration.filterDrivers(), (Keys{"lfs", "crlf"}));
    EXPECT_EQ(configuration.diffDrivers(), (Keys{"pdf"}));
}

// Holds a repository made of plain files, with no call to Git. HEAD, objects and refs are what Git
// itself looks for when it decides that a folder is a repository, so SetUp has to create all three
// besides the configuration.
class GitConfigurationOfRepository : public WorkspaceTest {
protected:
    void SetUp() override {
        WorkspaceTest::SetUp();
        root = std::filesystem::canonical(project);
        std::filesystem::create_directories(root / ".git/objects");
        std::filesystem::create_directories(root / ".git/refs");
        writeFile(root / ".git/HEAD", "ref: refs/heads/main\n");
        // The starting configuration names no program; a test that expects true has to change
        // something first.
        writeFile(root / ".git/config", "[core]\n\tbare = false\n");
    }
    // Loads the configuration again on each call, so a test can rewrite a file and ask once more.
    bool namesProgram() { return GitConfiguration::ofRepositoryAt(root).namesProgram(); }

    std::filesystem::path root;
};

TEST_F(GitConfigurationOfRepository, ReadsTheConfigurationTheIncludesAndTheWorktreeFile) {
    EXPECT_FALSE(namesProgram());
    // The worktree file counts although the main configuration does not set
    // extensions.worktreeConfig. It is removed again below so that the include checks start from a
    // repository that names nothing.
    writeFile(root / ".git/config.worktree", "[core]\n\tpager = x\n");
    EXPECT_TRUE(namesProgram());
    std::filesystem::remove(root / ".git/config.worktree");

    // Relative includes start from the including file; a missing one is skipped, as Git does.
    writeFile(root / ".git/config", "[include]\n\tpath = ../shared.inc\n\tpath = missing.inc\n");
    // The chain is .git/config, then shared.inc in the project root, then nested/more.inc, each
    // path relative to the file that holds it. The condition gitdir:x is not weighed: the file
    // behind it is followed either way, as the filter found there shows.
    writeFile(root / "shared.inc", "[includeIf \"gitdir:x\"]\n\tpath = nested/more.inc\n");
    std::filesystem::create_directories(root / "nested");
    writeFile(root / "nested/more.inc", "[user]\n\tname = x\n");
    EXPECT_FALSE(namesProgram());
    writeFile(root / "nested/more.inc", "[filter \"x\"]\n\tclean = ./x\n");
    EXPECT_TRUE(namesProgram());
    // A driver defined only in an included file has to be listed too, since programArguments
    // switches drivers off by name.
    EXPECT_EQ(GitConfiguration::ofRepositoryAt(root).filterDrivers(), (Keys{"x"}));

    // An include that loops is stopped at Git's depth and refused.
    writeFile(root / "nested/more.inc", "[include]\n\tpath = more.inc\n");
    EXPECT_TRUE(namesProgram());
    // Paths that depend on the environment Git runs in are not followed.
    writeFile(root / ".git/config", "[include]\n\tpath = ~/x.inc\n");
    EXPECT_TRUE(namesProgram());
}

TEST_F(GitConfigurationOfRepository, LinksFifosAndOversizedFilesAreNotRead) {
    std::filesystem::remove(root / ".git/config");
    // The link's target sets only user.name. Had the link been followed the answer would be false,
    // so true shows that the link itself was refused.
    std::filesystem::create_symlink(root / "elsewhere", root / ".git/config");
    writeFile(root / "elsewhere", "[user]\n\tname = x\n");
    EXPECT_TRUE(namesProgram());
    std::filesystem::remove(root / ".git/config");

    // Opening a FIFO for reading normally waits for a writer, and none ever comes here. A plain
    // blocking open would hang the test.
    ASSERT_EQ(::mkfifo((root / ".git/config").c_str(), 0600), 0);
    EXPECT_TRUE(namesProgram());  // and does not block
    std::filesystem::remove(root / ".git/config");

    // 300 * 1024 is 307,200 bytes in a single harmless value, so only the size of the file can
    // make the answer true.
    writeFile(root / ".git/config", "[user]\n\tname = " + std::string(300 * 1024, 'x') + "\n");
    EXPECT_TRUE(namesProgram());
}

TEST_F(GitConfigurationOfRepository, FindsTheRepositoryAsGitDoes) {
    // From a folder inside the work tree, the repository above it.
    std::filesystem::create_directories(root / "src/deep");
    // This pager setting is also what the linked worktree below must find, so the file stays like
    // this until that check is done.
    writeFile(root / ".git/config", "[core]\n\tpager = x\n");
    EXPECT_TRUE(GitConfiguration::ofRepositoryAt(root / "src/deep").namesProgram());

    // A "gitdir:" file leads to the repository it names, and its common folder.
    auto linked = temp.path() / "linked";
    std::filesystem::create_directories(linked);
    std::filesystem::create_directories(root / ".git/worktrees/w");
    // "../.." is taken from .git/worktrees/w and ends at .git, whose config file is the shared
    // one. The worktree folder has no configuration of its own.
    writeFile(root / ".git/worktrees/w/commondir", "../..\n");
    writeFile(linked / ".git", "gitdir: " + (root / ".git/worktrees/w").string() + "\n");
    EXPECT_TRUE(GitConfiguration::ofRepositoryAt(linked).namesProgram());
    // Only the shared configuration changes here. The answer turning false shows that the earlier
    // true came from its content and was not a refusal of the "gitdir:" file.
    writeFile(root / ".git/config", "[core]\n\tbare = false\n");
    EXPECT_FALSE(GitConfiguration::ofRepositoryAt(linked).namesProgram());

    // A bare repository is its own configuration folder.
    auto bare = temp.path() / "bare.git";
    std::filesystem::create_directories(bare / "objects");
    std::filesystem::create_directories(bare / "refs");
    // HEAD, objects and refs lie directly in the folder, without a .git level, which is how a bare
    // repository is recognised.
    writeFile(bare / "HEAD", "ref: refs/heads/main\n");
    writeFile(bare / "config", "[core]\n\tpager = x\n");
    EXPECT_TRUE(GitConfiguration::ofRepositoryAt(bare).namesProgram());

    // ".git" as a link is not followed.
    auto viaLink = temp.path() / "via-link";
    std::filesystem::create_directories(viaLink);
    // The configuration behind the link is harmless by now (bare = false), so the true answer
    // comes from the link.
    std::filesystem::create_symlink(root / ".git", viaLink / ".git");
    EXPECT_TRUE(GitConfiguration::ofRepositoryAt(viaLink).namesProgram());
}

TEST_F(GitConfigurationOfRepository, GitInspectionIsReviewedWhenTheRepositoryNamesAProgram) {
    const std::string review =
        "Review this local command before running it. Its project code may change files inside the selected project.";
    // No value means that the command may run without review. The repository still has the
    // configuration from SetUp, which names nothing.
    EXPECT_EQ(CommandPolicy::approvalRequirement("git status", root), std::nullopt);
    EXPECT_EQ(CommandPolicy::approvalRequirement("git diff HEAD", root), std::nullopt);
    // One textconv entry is enough to bring review to git status as well as to git diff: the
    // policy looks at the repository as a whole, not at which driver a command would use.
    writeFile(root / ".git/config", "[diff \"conv\"]\n\ttextconv = ./conv\n");
    EXPECT_EQ(CommandPolicy::approvalRequirement("git status -v", root), review);
    EXPECT_EQ(CommandPolicy::approvalRequirement("git diff", root), review);
    // Other commands are decided as before; refusals keep their own text.
    EXPECT_EQ(CommandPolicy::approvalRequirement("python3 -m unittest", root), std::nullopt);
    // A refusal outranks review: git push gets its own text even though the repository now names a
    // program.
    EXPECT_EQ(CommandPolicy::approvalRequirement("git push", root), "This command is not permitted in project mode.");
}

}  // namespace
}  // namespace tessal::test
