/*
 * Checks where skills are looked for and what a walk of those folders returns: a sorted list of
 * skills, a list of issues and a flag for work cut short by a limit. Most cases build a small tree
 * in a temporary folder, run discovery over one or more roots and compare the whole result, order
 * included. Activation then goes back to one found skill under stricter rules than the walk,
 * refusing a document that the walk accepts in shortened form.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <stop_token>
#include <string>
#include <vector>

#include "Platform/Error.h"
#include "Platform/StoragePaths.h"
#include "Platform/Task.h"
#include "SkillTestSupport.h"
#include "TessalCore/Skills/TessalSkillActivationError.h"
#include "TessalCore/Skills/TessalSkillDiscovery.h"

namespace tessal {
namespace {

using Reason = TessalSkillIssueReason;

TessalSkillRoot personalRoot(const std::filesystem::path& folder) {
    return TessalSkillRoot(folder, TessalSkillSource::codex, TessalSkillScope::personal);
}

TessalSkillInventory discoverWith(const std::vector<TessalSkillRoot>& roots,
                                  TessalSkillDiscoveryLimits limits = TessalSkillDiscoveryLimits::standard()) {
    return TessalSkillDiscovery(limits).discover(roots);
}

// These are the skills' own names, with capitals and spaces kept, in the order of the inventory.
std::vector<std::string> skillNames(const TessalSkillInventory& inventory) {
    std::vector<std::string> names;
    for (const auto& skill : inventory.skills) names.push_back(skill.name());
    return names;
}

TEST(TessalSkillRoot, LocalRootsInSearchOrder) {
    skilltest::SkillFolder home;
    // The override is shared by the whole process and must be set before local is called, since
    // the first root is built from it.
    StoragePaths::overrideStorageRoot(home / "storage");
    // The .codex and .claude folders are never created here, so the list names places to look
    // without requiring them to exist. A project adds three more at the end, which makes nine.
    auto roots = TessalSkillRoot::local(home.path(), std::nullopt);
    ASSERT_EQ(roots.size(), 6u);
    EXPECT_EQ(roots[0], TessalSkillRoot(StoragePaths::storageRoot() / "Skills", TessalSkillSource::agents,
                                        TessalSkillScope::personal));
    EXPECT_EQ(roots[1].directoryURL, home / ".codex/skills");
    EXPECT_EQ(roots[5],
              TessalSkillRoot(home / ".claude/plugins/cache", TessalSkillSource::claude, TessalSkillScope::plugin));
    auto withProject = TessalSkillRoot::local(home.path(), home / "project");
    ASSERT_EQ(withProject.size(), 9u);
    EXPECT_EQ(withProject[8],
              TessalSkillRoot(home / "project/.agents/skills", TessalSkillSource::agents, TessalSkillScope::project));

    // A linked home folder is taken through its real path.
    std::filesystem::create_directory_symlink(home.path(), home / "linked-home");
    EXPECT_EQ(TessalSkillRoot::local(home / "linked-home", std::nullopt)[1].directoryURL, home / ".codex/skills");
    // Cleared so that later tests do not inherit a path inside this temporary folder.
    StoragePaths::overrideStorageRoot({});

    // The path is tidied on construction: dot parts are resolved and the final slash is dropped,
    // so roots written differently compare equal.
    EXPECT_EQ(TessalSkillRoot("/a/./b/../c/", TessalSkillSource::codex, TessalSkillScope::plugin).directoryURL, "/a/c");
    // Raw names must match exactly, including case.
    EXPECT_EQ(skillScopeFromRaw("Personal"), std::nullopt);
    EXPECT_EQ(skillScopeFromRaw("plugin"), TessalSkillScope::plugin);
    EXPECT_EQ(skillSourceFromRaw("claude"), TessalSkillSource::claude);
}

TEST(TessalSkillDiscovery, FindsSkillsAndSortsThem) {
    skilltest::SkillFolder home;
    auto first = home / "one";
    auto second = home / "two";
    skilltest::writeSkill(first / "pdf", "pdf", "First.");
    skilltest::writeSkill(second / "pdf", "pdf", "Second.");
    skilltest::writeSkill(first / "a", "skill 10", "Ten.");
    skilltest::writeSkill(first / "b", "Skill 2", "Two.");
    // A document directly in a root counts too. Without front matter its name comes from the
    // folder, "one", and its description from the text.
    test::writeFile(first / "SKILL.md", "No front matter here.\n");
    test::writeFile(first / "empty/SKILL.md", "");
    // Only the exact spelling SKILL.md counts, so this file yields neither a skill nor an issue.
    test::writeFile(first / "lower/skill.md", skilltest::skillDocument("lower", "x"));
    // A folder with the document's name is walked like any other, and the skill inside it is
    // found.
    std::filesystem::create_directories(first / "folder/SKILL.md");
    skilltest::writeSkill(first / "folder/SKILL.md/inner", "inner", "In a folder named SKILL.md.");

    // The third root does not exist; that adds no issue and does not set the limit flag.
    auto inventory = discoverWith({personalRoot(first), personalRoot(second), personalRoot(home / "missing")});
    // Sorting ignores case and reads digits as numbers, so "Skill 2" comes before "skill 10". The
    // two skills called pdf are both kept, because they are different files.
    EXPECT_EQ(skillNames(inventory),
              (std::vector<std::string>{"empty", "inner", "one", "pdf", "pdf", "Skill 2", "skill 10"}));
    EXPECT_TRUE(inventory.issues.empty());
    EXPECT_FALSE(inventory.didReachLimit);
    EXPECT_EQ(inventory.skills[2].description(), "No front matter here.");
    EXPECT_EQ(inventory.skills[3].fileURL, first / "pdf/SKILL.md");
    EXPECT_EQ(inventory.skills[4].fileURL, second / "pdf/SKILL.md");
    // A skill remembers the root it was reached from, not the folder that holds it.
    EXPECT_EQ(inventory.skills[1].root, personalRoot(first));

    EXPECT_EQ(discoverWith({}), TessalSkillInventory{});
}

TEST(TessalSkillDiscovery, RefusesLinksAndRecordsIssues) {
    skilltest::SkillFolder home;
    auto root = home / "root";
    skilltest::writeSkill(home / "elsewhere/linked", "linked", "Outside.");
    skilltest::writeSkill(root / "good", "good", "Fine.");
    std::filesystem::create_directories(root / "filelink");
    std::filesystem::create_symlink(home / "elsewhere/linked/SKILL.md", root / "filelink/SKILL.md");
    std::filesystem::create_directory_symlink(home / "elsewhere/linked", root / "folderlink");
    // Opening a pipe to read normally blocks until something writes to it, so discovery has to
    // recognise this entry without waiting on it; otherwise the test would hang.
    skilltest::makePipe(root / "pipe/SKILL.md");
    // The byte FF cannot occur in UTF-8, so the document is refused as a whole rather than
    // repaired.
    test::writeFile(root / "binary/SKILL.md", "---\nname: \xFF\n---\n");
    // The front matter is opened but never closed.
    test::writeFile(root / "open/SKILL.md", "---\nname: open\n");
    std::filesystem::create_directory_symlink(home / "elsewhere", home / "rootlink");
    // This link leads back to the home folder, so ancestorlink/root is the same folder as the
    // first root. It is still refused, because a link anywhere on the way to a root counts.
    std::filesystem::create_directory_symlink(home.path(), home / "ancestorlink");

    auto inventory =
        discoverWith({personalRoot(root), personalRoot(home / "rootlink"), personalRoot(home / "ancestorlink/root")});
    EXPECT_EQ(skillNames(inventory), std::vector<std::string>{"good"});
    // The order is part of the check: issues follow the order of the roots, and within the first
    // root they go by path. A linked folder is reported once, as itself, and nothing behind it is
    // listed.
    std::vector<TessalSkillDiscoveryIssue> expected{
        {root / "binary/SKILL.md", Reason::invalidEncoding}, {root / "filelink/SKILL.md", Reason::symbolicLink},
        {root / "folderlink", Reason::symbolicLink},         {root / "open/SKILL.md", Reason::malformedMetadata},
        {root / "pipe/SKILL.md", Reason::nonRegularFile},    {home / "rootlink", Reason::symbolicLink},
        {home / "ancestorlink/root", Reason::symbolicLink},
    };
    EXPECT_EQ(inventory.issues, expected);
}

TEST(TessalSkillDiscovery, SkipsExcludedAndHiddenFolders) {
    skilltest::SkillFolder home;
    auto root = home / "skills";
    // Each name is tried directly under the root and one folder deeper, so the exclusion holds
    // beyond the top level. Skipping them is normal and leaves no issue.
    for (const char* folder : {"assets", "scripts", "references", "node_modules", "__pycache__", ".hidden", ".git"}) {
        skilltest::writeSkill(root / folder, folder, "Never found.");
        skilltest::writeSkill(root / "deep" / folder, folder, "Never found.");
    }
    // The .system folder is walked although its name starts with a dot.
    skilltest::writeSkill(root / ".system/builtin", "builtin", "Found.");
    test::writeFile(root / ".hidden-file", "counted");
    auto inventory = discoverWith({personalRoot(root)});
    EXPECT_EQ(skillNames(inventory), std::vector<std::string>{"builtin"});
    EXPECT_TRUE(inventory.issues.empty());
}

TEST(TessalSkillDiscovery, DepthLimit) {
    skilltest::SkillFolder home;
    auto root = home / "skills";
    std::filesystem::path level9 = root;
    // Builds d1/d2 and so on to d9 below the root, so a document in the last folder lies at level
    // 10, the deepest that is still read.
    for (int level = 1; level <= 9; ++level) level9 /= "d" + std::to_string(level);
    skilltest::writeSkill(level9, "deep", "At level 10.");
    auto inventory = discoverWith({personalRoot(root)});
    EXPECT_EQ(skillNames(inventory), std::vector<std::string>{"deep"});
    EXPECT_FALSE(inventory.didReachLimit);

    // The new folder is itself at level 10 and its contents would be at 11. It is empty, but a
    // folder that may not be entered is enough to set the flag.
    std::filesystem::create_directories(level9 / "d10");
    inventory = discoverWith({personalRoot(root)});
    EXPECT_EQ(skillNames(inventory), std::vector<std::string>{"deep"});
    EXPECT_TRUE(inventory.didReachLimit);
}

TEST(TessalSkillDiscovery, EntryAndSkillLimits) {
    skilltest::SkillFolder home;
    auto first = home / "first";
    auto second = home / "second";
    skilltest::writeSkill(first / "a", "a", "A.");  // entries: a, a/SKILL.md
    skilltest::writeSkill(second / "b", "b", "B.");

    // The first number limits entries and the second skills. Entries are counted across all roots:
    // the first root uses two and folder b is the third, so b/SKILL.md would be the fourth and is
    // not reached.
    auto inventory = discoverWith({personalRoot(first), personalRoot(second)}, {3, 1000, 10, 65536});
    EXPECT_EQ(skillNames(inventory), std::vector<std::string>{"a"});
    EXPECT_TRUE(inventory.didReachLimit);

    // Using up the limit exactly is not the same as reaching it: four entries with a limit of four
    // leave nothing undone, so the flag stays clear.
    inventory = discoverWith({personalRoot(first), personalRoot(second)}, {4, 1000, 10, 65536});
    EXPECT_EQ(skillNames(inventory), (std::vector<std::string>{"a", "b"}));
    EXPECT_FALSE(inventory.didReachLimit);

    // The first root's last entry reaches the skill limit: the second root is never
    // walked, and the inventory says so.
    inventory = discoverWith({personalRoot(first), personalRoot(second)}, {30000, 1, 10, 65536});
    EXPECT_EQ(skillNames(inventory), std::vector<std::string>{"a"});
    EXPECT_TRUE(inventory.didReachLimit);

    // One skill with a limit of one is complete, because no root or entry is left over.
    inventory = discoverWith({personalRoot(first)}, {30000, 1, 10, 65536});
    EXPECT_FALSE(inventory.didReachLimit);

    // Folder c now remains after the single permitted skill, so the same limits set the flag.
    skilltest::writeSkill(first / "c", "c", "C.");
    inventory = discoverWith({personalRoot(first)}, {30000, 1, 10, 65536});
    EXPECT_EQ(skillNames(inventory), std::vector<std::string>{"a"});
    EXPECT_TRUE(inventory.didReachLimit);
}

TEST(TessalSkillDiscovery, PreviewBytes) {
    skilltest::SkillFolder home;
    auto root = home / "skills";
    const std::string header = "---\nname: big\ndescription: d\n---\n";
    // The header is 33 bytes, so 65,503 letters bring the file to exactly 65,536 bytes, the most a
    // preview holds.
    test::writeFile(root / "exact/SKILL.md", header + std::string(65536 - header.size(), 'x'));
    // Byte 65,536 (zero-based 65,535) begins a three-byte character.
    test::writeFile(root / "cut/SKILL.md", header + std::string(65535 - header.size(), 'x') + "\xE2\x82\xAC" + "tail");
    auto inventory = discoverWith({personalRoot(root)});
    ASSERT_EQ(inventory.skills.size(), 2u);
    // Both skills are called "big", so the folder name tells them apart, whatever order they come
    // in.
    const auto& cut =
        inventory.skills[0].fileURL.parent_path().filename() == "cut" ? inventory.skills[0] : inventory.skills[1];
    // The reference above points into the inventory, so comparing addresses picks the other
    // element.
    const auto& exact = &cut == &inventory.skills[0] ? inventory.skills[1] : inventory.skills[0];
    EXPECT_EQ(exact.content().size(), 65536u);
    EXPECT_FALSE(exact.isContentTruncated());
    EXPECT_EQ(cut.content().size(), 65535u);
    EXPECT_TRUE(cut.isContentTruncated());
    EXPECT_EQ(cut.content().back(), 'x');
}

TEST(TessalSkillDiscovery, OneFolderThroughTwoRoots) {
    skilltest::SkillFolder home;
    skilltest::writeSkill(home / ".codex/skills/review", "review", "Reviews.");
    StoragePaths::overrideStorageRoot(home / "storage");
    // Home is passed as the project too, so .codex/skills is listed twice, as a personal root and
    // as a project root. The file is reported once, and the earlier, personal root wins.
    auto roots = TessalSkillRoot::local(home.path(), home.path());
    StoragePaths::overrideStorageRoot({});
    auto inventory = discoverWith(roots);
    ASSERT_EQ(inventory.skills.size(), 1u);
    EXPECT_EQ(inventory.skills[0].scope(), TessalSkillScope::personal);

    // The second root lies inside the first, and the skill again belongs to the first that reached
    // it. Naming .codex as a root also shows that the rule against hidden folders does not apply
    // to the root itself.
    auto nested = discoverWith({personalRoot(home / ".codex"), personalRoot(home / ".codex/skills")});
    ASSERT_EQ(nested.skills.size(), 1u);
    EXPECT_EQ(nested.skills[0].root.directoryURL, home / ".codex");
}

TEST(TessalSkillDiscovery, ActivationPreview) {
    skilltest::SkillFolder home;
    auto root = home / "skills";
    // The 70,000-byte body is over the preview size. The walk still lists the skill, but
    // activating it fails, since shortened instructions must not be used as if they were complete.
    skilltest::writeSkill(root / "pdf", "pdf", "Forms.", std::string(70000, 'x'));
    skilltest::writeSkill(root / "ok", "ok", "Fine.");
    TessalSkillDiscovery discovery(TessalSkillDiscoveryLimits::standard());
    auto inventory = discovery.discover({personalRoot(root)});
    ASSERT_EQ(inventory.skills.size(), 2u);
    // The index relies on sorting: "ok" comes before "pdf".
    const auto& ok = inventory.skills[0];
    EXPECT_EQ(discovery.activationPreview(ok), TessalSkillPreview(skilltest::skillDocument("ok", "Fine."), false));

    auto expectFailure = [&](const TessalLocalSkill& skill, TessalSkillActivationError::Kind kind) {
        try {
            discovery.activationPreview(skill);
            ADD_FAILURE() << "no failure";
        } catch (const TessalSkillActivationError& error) {
            EXPECT_EQ(error.kind(), kind);
        }
    };
    expectFailure(inventory.skills[1], TessalSkillActivationError::Kind::truncatedDocument);
    // The file exists and can be read; only the recorded root has changed. The refusal shows that
    // activation checks that the file lies below its root.
    auto outside = ok;
    outside.root = personalRoot(home / "other");
    expectFailure(outside, TessalSkillActivationError::Kind::unavailableDocument);
    auto renamed = ok;
    // The new path does not name a SKILL.md, and no such file was written.
    renamed.fileURL = ok.fileURL.parent_path() / "README.md";
    expectFailure(renamed, TessalSkillActivationError::Kind::unavailableDocument);
}

TEST(TessalSkillDiscovery, CancellationStopsTheWalk) {
    skilltest::SkillFolder home;
    skilltest::writeSkill(home / "skills/a", "a", "A.");
    std::stop_source source;
    source.request_stop();
    // The tree holds a valid skill, so without the stop request the walk would succeed. Cancelling
    // throws instead of returning a partial inventory that could pass for a complete one.
    EXPECT_THROW(task::withStopToken(source.get_token(), [&] { discoverWith({personalRoot(home / "skills")}); }),
                 CancellationError);
}

}  // namespace
}  // namespace tessal
