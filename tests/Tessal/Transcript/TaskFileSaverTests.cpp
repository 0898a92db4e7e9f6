#include <gtest/gtest.h>

#include <QDir>
#include <filesystem>

#include "Tessal/Transcript/TessalTaskFileSaver.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "support/TestSupport.h"

namespace tessal::test {
namespace {

QUrl local(const std::filesystem::path& path) { return QUrl::fromLocalFile(QString::fromStdString(path.string())); }

// The sentence a view makes of a save's answer: "" when saved.
QString sentence(const QVariantMap& failure) {
    if (failure.isEmpty()) return {};
    return QString::fromStdString(
        TessalAppText::string(failure.value(QStringLiteral("key")).toString().toStdString(), "(no such key)"));
}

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
    EXPECT_EQ(sentence(saver.save(saver.chosenFile(typed(folder.path(), "/" + (elsewhere / "Typed.md").string()),
                                                   local(folder.path()), QStringLiteral("Chat #1.md")),
                                  QStringLiteral("# Typed"))),
              QString());
    EXPECT_EQ(readFile(elsewhere / "Typed.md"), "# Typed");
    EXPECT_FALSE(std::filesystem::exists(folder / "Typed.md"));
    EXPECT_EQ(sentence(saver.save(saver.chosenFile(typed(folder.path(), "/" + (elsewhere / "missing/x.md").string()),
                                                   local(folder.path()), QStringLiteral("Chat #1.md")),
                                  QStringLiteral("x"))),
              QStringLiteral("The file could not be saved."));
}

TEST(TaskFileSaver, ALinkUnderTheNameIsReplacedItselfAndFailuresAreOurSentences) {
    TemporaryDirectory folder;
    TemporaryDirectory elsewhere;
    writeFile(elsewhere / "diary.txt", "private");
    std::filesystem::create_symlink(elsewhere / "diary.txt", folder / "Planted export.md");
    TessalTaskFileSaver saver;
    EXPECT_TRUE(saver.exists(local(folder / "Planted export.md")));
    EXPECT_EQ(sentence(saver.save(local(folder / "Planted export.md"), QStringLiteral("# Planted export"))), QString());
    EXPECT_EQ(readFile(elsewhere / "diary.txt"), "private");
    EXPECT_FALSE(std::filesystem::is_symlink(folder / "Planted export.md"));
    EXPECT_EQ(readFile(folder / "Planted export.md"), "# Planted export");

    std::filesystem::create_symlink(folder / "nowhere", folder / "dangling.md");
    EXPECT_TRUE(saver.exists(local(folder / "dangling.md")));
    EXPECT_FALSE(saver.exists(local(folder / "free.md")));

    EXPECT_EQ(sentence(saver.save(local(folder / (std::string(300, 'x') + ".md")), QStringLiteral("x"))),
              QStringLiteral("This file name is too long. Choose a shorter name."));
    EXPECT_EQ(sentence(saver.save(local(folder / "missing/x.md"), QStringLiteral("x"))),
              QStringLiteral("The file could not be saved."));
    EXPECT_EQ(sentence(saver.save(QUrl(QStringLiteral("https://example.com/x.md")), QStringLiteral("x"))),
              QStringLiteral("Choose a folder on this computer to save the file."));
}

// A link at the name the user gave is the file itself, whatever it leads to: the dialog
// asks before replacing it, and the save replaces the link, never writing through it. A
// link among the folders above the name is a folder the user named, and is followed.
TEST(TaskFileSaver, NothingIsWrittenThroughALinkAtTheChosenName) {
    TemporaryDirectory folder;
    TemporaryDirectory elsewhere;
    std::filesystem::create_directories(elsewhere / "keys");
    writeFile(elsewhere / "keys" / "id_ed25519", "private");
    writeFile(elsewhere / "diary.txt", "private");
    for (const char* name : {"keys.md", "listed.md", "linked keys"})
        std::filesystem::create_symlink(elsewhere / "keys", folder / name);
    std::filesystem::create_symlink("linked keys", folder / "chain.md");
    std::filesystem::create_symlink(elsewhere / "diary.txt", folder / "diary.md");
    std::filesystem::create_symlink(elsewhere / "nowhere", folder / "dangling.md");
    std::filesystem::create_symlink(elsewhere.path(), folder / "linked");
    TessalTaskFileSaver saver;
    struct Row {
        const char* what;
        QUrl selected;
        QUrl chosen;
        std::filesystem::path written;  // where the bytes land
    };
    const Row rows[] = {
        {"a link to a folder typed as the name", typed(folder.path(), "keys.md"), local(folder / "keys.md"),
         folder / "keys.md"},
        {"a link to a folder accepted in the list", local(folder / "listed.md"), local(folder / "listed.md"),
         folder / "listed.md"},
        {"a link to a link to a folder", typed(folder.path(), "chain.md"), local(folder / "chain.md"),
         folder / "chain.md"},
        {"a link to a file", typed(folder.path(), "diary.md"), local(folder / "diary.md"), folder / "diary.md"},
        {"a link that leads nowhere", typed(folder.path(), "dangling.md"), local(folder / "dangling.md"),
         folder / "dangling.md"},
        {"a link in a parent folder typed", typed(folder.path(), "linked/Typed.md"), local(folder / "linked/Typed.md"),
         elsewhere / "Typed.md"},
    };
    for (const auto& row : rows) {
        const QUrl chosen = saver.chosenFile(row.selected, local(folder.path()), QStringLiteral("keys.md"));
        EXPECT_EQ(chosen, row.chosen) << row.what;
        const bool linked = std::filesystem::is_symlink(row.chosen.toLocalFile().toStdString());
        EXPECT_EQ(saver.exists(chosen), linked) << row.what << ": a link is asked about before it is replaced";
        EXPECT_EQ(sentence(saver.save(chosen, QStringLiteral("# Export"))), QString()) << row.what;
        EXPECT_FALSE(std::filesystem::is_symlink(row.written)) << row.what;
        EXPECT_EQ(readFile(row.written), "# Export") << row.what;
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(elsewhere / "keys"), {}), 1);
    EXPECT_EQ(readFile(elsewhere / "keys" / "id_ed25519"), "private");
    EXPECT_EQ(readFile(elsewhere / "diary.txt"), "private");
    EXPECT_FALSE(std::filesystem::exists(elsewhere / "nowhere"));
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "linked keys"));
}

// A second save starts where the user saved last, from any dialog; a failed save moves
// nothing, and a folder since removed gives way to the usual start.
TEST(TaskFileSaver, TheNextSaveStartsInTheFolderLastSavedInto) {
    TemporaryDirectory folder;
    std::filesystem::create_directories(folder / "Chosen");
    EXPECT_EQ(sentence(TessalTaskFileSaver().save(local(folder / "Chosen/Chat.md"), QStringLiteral("x"))), QString());
    EXPECT_EQ(TessalTaskFileSaver().proposedFolder(), local(folder / "Chosen"));
    EXPECT_NE(sentence(TessalTaskFileSaver().save(local(folder / "missing/x.md"), QStringLiteral("x"))), QString());
    EXPECT_EQ(TessalTaskFileSaver().proposedFolder(), local(folder / "Chosen"));
    std::filesystem::remove_all(folder / "Chosen");
    EXPECT_NE(TessalTaskFileSaver().proposedFolder(), local(folder / "Chosen"));
    EXPECT_TRUE(TessalTaskFileSaver().proposedFolder().isLocalFile());
}

}  // namespace
}  // namespace tessal::test
