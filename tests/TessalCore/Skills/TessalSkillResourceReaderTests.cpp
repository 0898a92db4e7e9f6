/*
 * Reads single files from a skill folder by relative path and checks which are returned, which are
 * refused, and with which error kind. Each test builds its own folder tree on disk and calls the
 * static read function, either directly for the text or through readerFailure for the kind.
 * Refusals that concern the path or the type of file all share unavailableDocument. Size and
 * encoding have kinds of their own, which a caller can see only for a file it may otherwise read.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "Platform/SafeFile.h"
#include "SkillTestSupport.h"
#include "TessalCore/Skills/TessalSkillActivationError.h"
#include "TessalCore/Skills/TessalSkillResourceReader.h"

namespace tessal {
namespace {

using ActivationErrorKind = TessalSkillActivationError::Kind;

// Returns nullopt when the read succeeds and drops the text. Exceptions of other types aren't
// caught, so they fail the test.
std::optional<ActivationErrorKind> readerFailure(const std::string& relativePath, const std::filesystem::path& folder) {
    try {
        TessalSkillResourceReader::read(relativePath, folder);
        return std::nullopt;
    } catch (const TessalSkillActivationError& error) {
        return error.kind();
    }
}

TEST(TessalSkillResourceReader, ReadsFilesInsideTheFolder) {
    skilltest::SkillFolder root;
    auto skill = root / "pdf";
    skilltest::writeSkill(skill, "pdf", "Forms.");
    test::writeFile(skill / "references/guide.md", "Guide text");
    test::writeFile(skill / "empty.md", "");
    // The public half of a key pair stays readable, although the same name without ".pub" is
    // refused in the next test.
    test::writeFile(skill / "id_ed25519.pub", "public");
    EXPECT_EQ(TessalSkillResourceReader::read("SKILL.md", skill), skilltest::skillDocument("pdf", "Forms."));
    EXPECT_EQ(TessalSkillResourceReader::read("references/guide.md", skill), "Guide text");
    EXPECT_EQ(TessalSkillResourceReader::read("empty.md", skill), "");
    EXPECT_EQ(TessalSkillResourceReader::read("id_ed25519.pub", skill), "public");
}

TEST(TessalSkillResourceReader, RefusesPathsAndFiles) {
    skilltest::SkillFolder root;
    auto skill = root / "pdf";
    skilltest::writeSkill(skill, "pdf", "Forms.");
    // All of these files are created below, so their refusal can't come from a missing file. The
    // upper-case letters show that names are matched regardless of case, and "certs.p12/readme.md"
    // shows that folder names are checked as well as the last component.
    const char* names[] = {"Auth.JSON",       "config/credentials.toml",
                           "keys/server.PEM", "certs.p12/readme.md",
                           "id_ed25519",      "token",
                           "a.key",           "b.pfx"};
    for (const char* name : names) test::writeFile(skill / name, "secret");
    test::writeFile(skill / ".env", "hidden");
    test::writeFile(skill / "docs/.cache/x.md", "hidden");
    test::writeFile(root / "other/SKILL.md", "outside");
    test::writeFile(root / "target.md", "target");
    std::filesystem::create_symlink(root / "target.md", skill / "link.md");
    std::filesystem::create_directories(skill / "real");
    test::writeFile(skill / "real/x.md", "x");
    std::filesystem::create_directory_symlink(skill / "real", skill / "linked");
    // Opening a pipe for reading normally blocks until a writer appears. A reader that opened it
    // that way would hang this test instead of failing it.
    skilltest::makePipe(skill / "pipe.md");
    std::filesystem::create_directories(skill / "folder.md");

    const std::string longPath(2049, 'a');
    // The linked, hidden, piped and outside entries exist on disk, so they are refused for what
    // they are. The path with a zero byte needs the explicit length of 3, or the string would end
    // after "a".
    const std::string refused[] = {"/etc/hosts",
                                   longPath,
                                   "../other/SKILL.md",
                                   "./notes.md",
                                   ".env",
                                   "docs/.cache/x.md",
                                   "a//b.md",
                                   "a/",
                                   "",
                                   "a\\b.md",
                                   std::string("a\0b", 3),
                                   "link.md",
                                   "linked/x.md",
                                   "pipe.md",
                                   "folder.md",
                                   "missing.md"};
    for (const auto& path : refused)
        EXPECT_EQ(readerFailure(path, skill), ActivationErrorKind::unavailableDocument) << path;
    for (const char* name : names)
        EXPECT_EQ(readerFailure(name, skill), ActivationErrorKind::unavailableDocument) << name;
    // The folder itself is a real absolute path here, but "null" in it is a device and not a
    // regular file.
    EXPECT_EQ(readerFailure("null", "/dev"), ActivationErrorKind::unavailableDocument);
    EXPECT_EQ(readerFailure("SKILL.md", "relative/folder"), ActivationErrorKind::unavailableDocument);
}

// The link sits above the skill folder, in a part of the path that the caller supplies as the
// folder. Reading the same file through its real path succeeds, so the link is the only
// difference.
TEST(TessalSkillResourceReader, RefusesALinkOnTheFolderPathItself) {
    skilltest::SkillFolder root;
    skilltest::writeSkill(root / "real/pdf", "pdf", "Forms.");
    std::filesystem::create_directory_symlink(root / "real", root / "alias");
    EXPECT_EQ(readerFailure("SKILL.md", root / "alias/pdf"), ActivationErrorKind::unavailableDocument);
    EXPECT_EQ(readerFailure("SKILL.md", root / "real/pdf"), std::nullopt);
}

TEST(TessalSkillResourceReader, SizeAndEncoding) {
    skilltest::SkillFolder root;
    // 65,536 bytes is the largest document returned. One byte more throws truncatedDocument, so
    // the caller gets an error and never a shortened text.
    test::writeFile(root / "full.md", std::string(65536, 'a'));
    test::writeFile(root / "over.md", std::string(65537, 'a'));
    // 0xC3 starts a two-byte UTF-8 sequence, but 0x28 isn't a continuation byte, so the text is
    // invalid.
    test::writeFile(root / "invalid.md", "bad \xC3\x28 byte");
    // A zero byte is valid UTF-8, yet it is refused as content with the same kind as broken
    // encoding.
    test::writeFile(root / "zero.md", std::string("a\0b", 3));
    EXPECT_EQ(TessalSkillResourceReader::read("full.md", root.path()).size(), 65536u);
    EXPECT_EQ(readerFailure("over.md", root.path()), ActivationErrorKind::truncatedDocument);
    EXPECT_EQ(readerFailure("invalid.md", root.path()), ActivationErrorKind::invalidDocument);
    EXPECT_EQ(readerFailure("zero.md", root.path()), ActivationErrorKind::invalidDocument);
}

}  // namespace
}  // namespace tessal
