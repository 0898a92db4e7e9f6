#include <gtest/gtest.h>

#include <QDir>
#include <filesystem>

#include "Tessal/Transcript/TessalTaskFileSaver.h"
#include "support/TestSupport.h"

namespace tessal::test {
namespace {

QUrl local(const std::filesystem::path& path) { return QUrl::fromLocalFile(QString::fromStdString(path.string())); }

// The address the dialog makes of a typed name: its folder's path, "/" and the text, read
// as an address without a scheme.
QUrl typed(const std::filesystem::path& folder, const std::string& text) {
    return QUrl(QString::fromStdString(folder.string()) + u'/' + QString::fromStdString(text));
}

TEST(TaskFileSaver, TheChosenFileIsTheOneTheDialogNames) {
    TemporaryDirectory folder;
    TemporaryDirectory elsewhere;
    std::filesystem::create_directories(folder / "Other");
    TessalTaskFileSaver saver;
    struct Row {
        const char* what;
        QUrl selected;
        QUrl chosen;
    };
    const Row rows[] = {
        {"a file in the folder", local(folder / "Chat.md"), local(folder / "Chat.md")},
        {"a file in another folder", local(folder / "Other/Notes.md"), local(folder / "Other/Notes.md")},
        {"another folder accepted keeps the proposed name", local(folder / "Other"),
         local(folder / "Other/Chat #1.md")},
        {"a bare name lands in the dialog's folder", QUrl(QStringLiteral("typed.md")), local(folder / "typed.md")},
        {"a name with a hash is not cut", local(folder / "R&D #2?.md"), local(folder / "R&D #2?.md")},
        // A path typed into the name field: the dialog puts its folder's path before it.
        {"a whole path typed is where the file goes", typed(folder.path(), "/" + (elsewhere / "Typed.md").string()),
         local(elsewhere / "Typed.md")},
        {"a path from the folder shown", typed(folder.path(), "Other/Deeper #3?.md"),
         local(folder / "Other/Deeper #3?.md")},
        {"a path up from the folder shown",
         typed(folder.path(), "../" + elsewhere.path().filename().string() + "/Up.md"), local(elsewhere / "Up.md")},
        {"a typed folder gets the proposed name", typed(folder.path(), "/" + elsewhere.path().string()),
         local(elsewhere / "Chat #1.md")},
        {"a path from home", typed(folder.path(), "~/Home note.md"),
         local(std::filesystem::path(QDir::homePath().toStdString()) / "Home note.md")},
        {"a bare name typed", typed(folder.path(), "Plain.md"), local(folder / "Plain.md")},
        {"nothing local", QUrl(QStringLiteral("https://example.com/x.md")), QUrl()},
        {"empty", QUrl(), QUrl()},
    };
    for (const auto& row : rows)
        EXPECT_EQ(saver.chosenFile(row.selected, local(folder.path()), QStringLiteral("Chat #1.md")), row.chosen)
            << row.what;
    EXPECT_EQ(saver.fileIn(local(folder.path()), QStringLiteral("../a/b.md")), local(folder / "b.md"));

    // Saved where typed; a path that cannot be saved says so in our sentence.
    EXPECT_EQ(saver.save(saver.chosenFile(typed(folder.path(), "/" + (elsewhere / "Typed.md").string()),
                                          local(folder.path()), QStringLiteral("Chat #1.md")),
                         QStringLiteral("# Typed")),
              QString());
    EXPECT_EQ(readFile(elsewhere / "Typed.md"), "# Typed");
    EXPECT_FALSE(std::filesystem::exists(folder / "Typed.md"));
    EXPECT_EQ(saver.save(saver.chosenFile(typed(folder.path(), "/" + (elsewhere / "missing/x.md").string()),
                                          local(folder.path()), QStringLiteral("Chat #1.md")),
                         QStringLiteral("x")),
              QStringLiteral("The file could not be saved."));
}

TEST(TaskFileSaver, ALinkUnderTheNameIsReplacedItselfAndFailuresAreOurSentences) {
    TemporaryDirectory folder;
    TemporaryDirectory elsewhere;
    writeFile(elsewhere / "diary.txt", "private");
    std::filesystem::create_symlink(elsewhere / "diary.txt", folder / "Planted export.md");
    TessalTaskFileSaver saver;
    EXPECT_TRUE(saver.exists(local(folder / "Planted export.md")));
    EXPECT_EQ(saver.save(local(folder / "Planted export.md"), QStringLiteral("# Planted export")), QString());
    EXPECT_EQ(readFile(elsewhere / "diary.txt"), "private");
    EXPECT_FALSE(std::filesystem::is_symlink(folder / "Planted export.md"));
    EXPECT_EQ(readFile(folder / "Planted export.md"), "# Planted export");

    std::filesystem::create_symlink(folder / "nowhere", folder / "dangling.md");
    EXPECT_TRUE(saver.exists(local(folder / "dangling.md")));
    EXPECT_FALSE(saver.exists(local(folder / "free.md")));

    EXPECT_EQ(saver.save(local(folder / (std::string(300, 'x') + ".md")), QStringLiteral("x")),
              QStringLiteral("This file name is too long. Choose a shorter name."));
    EXPECT_EQ(saver.save(local(folder / "missing/x.md"), QStringLiteral("x")),
              QStringLiteral("The file could not be saved."));
    EXPECT_EQ(saver.save(QUrl(QStringLiteral("https://example.com/x.md")), QStringLiteral("x")),
              QStringLiteral("Choose a folder on this computer to save the file."));
}

// A second save starts where the user saved last, from any dialog; a failed save moves
// nothing, and a folder since removed gives way to the usual start.
TEST(TaskFileSaver, TheNextSaveStartsInTheFolderLastSavedInto) {
    TemporaryDirectory folder;
    std::filesystem::create_directories(folder / "Chosen");
    EXPECT_EQ(TessalTaskFileSaver().save(local(folder / "Chosen/Chat.md"), QStringLiteral("x")), QString());
    EXPECT_EQ(TessalTaskFileSaver().proposedFolder(), local(folder / "Chosen"));
    EXPECT_NE(TessalTaskFileSaver().save(local(folder / "missing/x.md"), QStringLiteral("x")), QString());
    EXPECT_EQ(TessalTaskFileSaver().proposedFolder(), local(folder / "Chosen"));
    std::filesystem::remove_all(folder / "Chosen");
    EXPECT_NE(TessalTaskFileSaver().proposedFolder(), local(folder / "Chosen"));
    EXPECT_TRUE(TessalTaskFileSaver().proposedFolder().isLocalFile());
}

}  // namespace
}  // namespace tessal::test
