#include <gtest/gtest.h>
#include <unistd.h>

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
              QStringLiteral("The folder to save in does not exist. Choose another folder."));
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
              QStringLiteral("The folder to save in does not exist. Choose another folder."));
    EXPECT_EQ(sentence(saver.save(QUrl(QStringLiteral("https://example.com/x.md")), QStringLiteral("x"))),
              QStringLiteral("Choose a folder on this computer to save the file."));
}

// A link at the name the user gave that leads to a file, or nowhere, is the file itself:
// the dialog asks before replacing it, and the save replaces the link, never writing
// through it. A link to a folder is the folder it leads to: the proposed name goes there,
// and nothing takes the link's place. A link among the folders above the name is a folder
// the user named, and is followed.
TEST(TaskFileSaver, NothingIsWrittenThroughALinkAtTheChosenName) {
    TemporaryDirectory folder;
    TemporaryDirectory elsewhere;
    std::filesystem::create_directories(elsewhere / "keys");
    std::filesystem::create_directories(elsewhere / "more keys");
    writeFile(elsewhere / "keys" / "id_ed25519", "private");
    writeFile(elsewhere / "diary.txt", "private");
    for (const char* name : {"keys.md", "listed.md"})
        std::filesystem::create_symlink(elsewhere / "keys", folder / name);
    std::filesystem::create_symlink(elsewhere / "more keys", folder / "linked keys");
    std::filesystem::create_symlink("linked keys", folder / "chain.md");
    std::filesystem::create_symlink(elsewhere / "diary.txt", folder / "diary.md");
    std::filesystem::create_symlink(elsewhere / "nowhere", folder / "dangling.md");
    std::filesystem::create_symlink(elsewhere.path(), folder / "linked");
    TessalTaskFileSaver saver;
    const auto inFolder = [](const std::filesystem::path& inside, const char* name) {
        return std::filesystem::canonical(inside) / name;
    };
    struct Row {
        const char* what;
        QUrl selected;
        std::filesystem::path chosen;
        std::filesystem::path written;  // where the bytes land
        bool asked;                     // whether the dialog asks before replacing it
    };
    const Row rows[] = {
        {"a link to a folder typed as the name", typed(folder.path(), "keys.md"),
         inFolder(elsewhere / "keys", "Export.md"), elsewhere / "keys" / "Export.md", false},
        {"a link to a folder accepted in the list", local(folder / "listed.md"),
         inFolder(elsewhere / "keys", "Export.md"), elsewhere / "keys" / "Export.md", true},
        {"a link to a link to a folder", typed(folder.path(), "chain.md"),
         inFolder(elsewhere / "more keys", "Export.md"), elsewhere / "more keys" / "Export.md", false},
        {"a link to a file", typed(folder.path(), "diary.md"), folder / "diary.md", folder / "diary.md", true},
        {"a link that leads nowhere", typed(folder.path(), "dangling.md"), folder / "dangling.md",
         folder / "dangling.md", true},
        {"a link in a parent folder typed", typed(folder.path(), "linked/Typed.md"), folder / "linked/Typed.md",
         elsewhere / "Typed.md", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const QUrl chosen = saver.chosenFile(row.selected, local(folder.path()), QStringLiteral("Export.md"));
        EXPECT_EQ(chosen, local(row.chosen));
        EXPECT_EQ(saver.exists(chosen), row.asked) << "a taken name is asked about before it is replaced";
        EXPECT_EQ(sentence(saver.save(chosen, QStringLiteral("# Export"))), QString());
        EXPECT_FALSE(std::filesystem::is_symlink(row.written));
        EXPECT_EQ(readFile(row.written), "# Export");
    }
    // The links to folders stand as they were; nothing was written through the others.
    for (const char* name : {"keys.md", "listed.md", "chain.md", "linked keys", "linked"})
        EXPECT_TRUE(std::filesystem::is_symlink(folder / name)) << name;
    EXPECT_EQ(readFile(elsewhere / "keys" / "id_ed25519"), "private");
    EXPECT_EQ(readFile(elsewhere / "diary.txt"), "private");
    EXPECT_FALSE(std::filesystem::exists(elsewhere / "nowhere"));
}

// A name that ends in "/" names a folder: where there is none nothing is written, under
// no name, and the sentence says what to do; a folder, or a link to one, at the name is
// never replaced by the file, whichever way the name reaches the save.
TEST(TaskFileSaver, ANameThatEndsInASlashNamesAFolderAndAFolderIsNeverReplaced) {
    TemporaryDirectory folder;
    TemporaryDirectory elsewhere;
    std::filesystem::create_directories(folder / "Docs");
    std::filesystem::create_symlink(elsewhere.path(), folder / "keysdir");
    TessalTaskFileSaver saver;
    const QString noSuchFolder =
        QStringLiteral("No folder has this name. To save a file of this name, leave out the \u201C/\u201D at its end.");
    const QString isFolder = QStringLiteral("A folder has this name. Choose another name for the file.");
    struct Row {
        const char* what;
        QUrl file;
        QString refusal;  // why the dialog cannot take it
        QString saved;    // what the save says
    };
    const Row rows[] = {
        {"a missing folder typed with its slash", saver.typedFile(local(folder.path()), QStringLiteral("Drafts 2027/")),
         noSuchFolder, noSuchFolder},
        {"a missing folder inside another", saver.typedFile(local(folder.path()), QStringLiteral("Docs/Drafts/")),
         noSuchFolder, noSuchFolder},
        {"a missing folder as a whole path",
         saver.typedFile(local(folder.path()), QString::fromStdString((elsewhere / "New").string()) + u'/'),
         noSuchFolder, noSuchFolder},
        {"a missing folder under a link to a folder",
         saver.typedFile(local(folder.path()), QStringLiteral("keysdir/Drafts 2027/")), noSuchFolder, noSuchFolder},
        {"a folder", local(folder / "Docs"), QString(), isFolder},
        {"a folder with its slash", saver.typedFile(local(folder.path()), QStringLiteral("Docs/")), QString(),
         isFolder},
        {"a link to a folder", local(folder / "keysdir"), QString(), isFolder},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(sentence(saver.refusal(row.file)), row.refusal);
        EXPECT_EQ(sentence(saver.save(row.file, QStringLiteral("# Chat"))), row.saved);
    }
    EXPECT_TRUE(saver.namesFolder(saver.typedFile(local(folder.path()), QStringLiteral("Drafts 2027/"))));
    EXPECT_FALSE(saver.namesFolder(saver.typedFile(local(folder.path()), QStringLiteral("Drafts 2027"))));
    EXPECT_FALSE(std::filesystem::exists(folder / "Drafts 2027"));
    EXPECT_FALSE(std::filesystem::exists(elsewhere / "Drafts 2027"));
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "keysdir"));
    EXPECT_TRUE(std::filesystem::is_directory(folder / "Docs"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(elsewhere.path()), {}), 0);
    // A folder reached through a link shows where it leads.
    EXPECT_EQ(saver.shownFolder(local(folder / "keysdir")), local(std::filesystem::canonical(elsewhere.path())));
    EXPECT_EQ(saver.shownFolder(local(folder / "none")), local(folder / "none"));
}

// Runs as another account while it lives when the test runs as root, whom no folder's
// permissions stop.
class AsAnotherAccount {
public:
    AsAnotherAccount() {
        if (::geteuid() != 0) return;
        switched_ = ::setegid(65534) == 0 && ::seteuid(65534) == 0;
    }
    ~AsAnotherAccount() {
        if (!switched_) return;
        EXPECT_EQ(::seteuid(0), 0);
        EXPECT_EQ(::setegid(0), 0);
    }
    AsAnotherAccount(const AsAnotherAccount&) = delete;
    AsAnotherAccount& operator=(const AsAnotherAccount&) = delete;

private:
    bool switched_ = false;
};

// A folder that does not let the user write says so, and what to do, in place of the
// bare "could not be saved"; nothing is left in it.
TEST(TaskFileSaver, AFolderThatCannotBeWrittenSaysWhy) {
    TemporaryDirectory folder;
    std::filesystem::create_directories(folder / "Locked");
    std::filesystem::permissions(folder.path(), std::filesystem::perms::owner_all |
                                                    std::filesystem::perms::others_read |
                                                    std::filesystem::perms::others_exec);
    std::filesystem::permissions(folder / "Locked",
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                                     std::filesystem::perms::others_read | std::filesystem::perms::others_exec);
    QString said;
    {
        AsAnotherAccount account;
        said = sentence(TessalTaskFileSaver().save(local(folder / "Locked" / "Chat.md"), QStringLiteral("# Chat")));
    }
    std::filesystem::permissions(folder / "Locked", std::filesystem::perms::owner_all);
    EXPECT_EQ(said, QStringLiteral("You do not have permission to save in this folder. Choose another folder."));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder / "Locked"), {}), 0);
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
