#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QUrl>
#include <filesystem>
#include <functional>

#include "Tessal/Views/SaveFileDialogFixture.h"

// A name in the save dialog that is a link to a file, or to nothing, is the file itself:
// the dialog asks before replacing it and never writes into what it leads to. A link to a
// folder is listed as a folder and opens as one, showing where it leads: it is never
// offered for replacement. A name that ends in "/" names a folder: where there is none,
// the dialog says so under the name and saves nothing.

namespace tessal::test {
namespace {

using SaveFileDialogLinks = SaveFileDialogView;

QString question(const char* name) {
    return QString::fromUtf8("Replace \u201C%1\u201D?").arg(QString::fromLatin1(name));
}

TEST_F(SaveFileDialogLinks, ATypedLinkToAFileIsAskedAboutAndOneToAFolderOpensWhereItLeads) {
    TemporaryDirectory elsewhere;
    std::filesystem::create_directories(elsewhere / "keys");
    writeFile(elsewhere / "diary.txt", "private");
    std::filesystem::create_symlink(elsewhere / "keys", folder / "keys.md");
    std::filesystem::create_symlink(elsewhere / "diary.txt", folder / "diary.md");
    std::filesystem::create_symlink(elsewhere / "nowhere", folder / "dangling.md");
    ASSERT_TRUE(load());
    QQuickWindow* window = root->window();
    QObject* replace = findNamed(root, QStringLiteral("saveReplaceQuestion"));
    ASSERT_NE(replace, nullptr);

    for (const char* typed : {"diary.md", "dangling.md"}) {
        SCOPED_TRACE(typed);
        ask(folder.path());
        ASSERT_TRUE(waitUntilOpen());
        name->setProperty("text", QString::fromLatin1(typed));
        QTest::keyClick(window, Qt::Key_Return);
        ASSERT_TRUE(processEventsUntil([&] { return replace->property("visible").toBool(); }));
        EXPECT_EQ(replace->property("title").toString(), question(typed));
        EXPECT_TRUE(saved().isEmpty()) << "nothing is written before the answer";
        EXPECT_EQ(chooser->property("currentFolder").toUrl(), local(folder.path())) << "the link was opened";
        QMetaObject::invokeMethod(findNamed(root, QStringLiteral("saveReplaceCancel")), "clicked");
        ASSERT_TRUE(processEventsUntil([&] { return !replace->property("visible").toBool(); }));
    }
    // Replace hands over the link's own address, which the saver replaces as a file.
    ask(folder.path(), QStringLiteral("diary.md"));
    ASSERT_TRUE(waitUntilOpen());
    QTest::keyClick(window, Qt::Key_Return);
    ASSERT_TRUE(processEventsUntil([&] { return replace->property("visible").toBool(); }));
    QMetaObject::invokeMethod(findNamed(root, QStringLiteral("saveReplaceConfirm")), "clicked");
    EXPECT_EQ(saved(), QStringList{local(folder / "diary.md").toString()});

    // The link to a folder opens where it leads, asking nothing; the name stays, and the
    // next Return saves under it there.
    root->setProperty("saved", QStringList{});
    ask(folder.path());
    ASSERT_TRUE(waitUntilOpen());
    typeName(QStringLiteral("keys.md"));
    QTest::keyClick(window, Qt::Key_Return);
    const auto target = std::filesystem::canonical(elsewhere / "keys");
    EXPECT_TRUE(processEventsUntil([&] { return listed(target); })) << "the folder it leads to was not shown";
    EXPECT_FALSE(replace->property("visible").toBool());
    EXPECT_TRUE(saved().isEmpty());
    EXPECT_EQ(name->property("text").toString(), QStringLiteral("Chat.md"));
    name->forceActiveFocus();
    QTest::keyClick(window, Qt::Key_Return);
    EXPECT_TRUE(processEventsUntil([&] { return !saved().isEmpty(); }));
    EXPECT_EQ(saved(), QStringList{local(target / "Chat.md").toString()});
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "keys.md"));
}

// Every way to accept the dialog takes the one road: a link to a folder, typed and saved
// with the Save button, typed as a whole path from another folder, double-clicked or
// chosen with Return in the list, opens the folder it leads to and is never asked about;
// a link to a file, the same ways, is asked about as a taken name and never opened.
TEST_F(SaveFileDialogLinks, EveryWayToAcceptOpensALinkToAFolderAndAsksAboutALinkToAFile) {
    TemporaryDirectory elsewhere;
    std::filesystem::create_directories(elsewhere / "keys");
    writeFile(elsewhere / "diary.txt", "private");
    std::filesystem::create_symlink(elsewhere / "keys", folder / "keysdir");
    std::filesystem::create_symlink(elsewhere / "diary.txt", folder / "diary2.md");
    std::filesystem::create_directories(folder / "Other");
    ASSERT_TRUE(load());
    QQuickWindow* window = root->window();
    QObject* replace = findNamed(root, QStringLiteral("saveReplaceQuestion"));
    ASSERT_NE(replace, nullptr);
    const auto target = std::filesystem::canonical(elsewhere / "keys");
    struct Link {
        const char* name;
        bool opens;
    };
    for (const Link& link : {Link{"keysdir", true}, Link{"diary2.md", false}}) {
        const QUrl address = local(folder / link.name);
        const auto inList = [&](bool doubleClick) {
            return [&, doubleClick] {
                ASSERT_TRUE(processEventsUntil([&] { return listed(folder.path()) && rowOf(address); }));
                QQuickItem* row = rowOf(address);
                ASSERT_NE(row, nullptr);
                if (doubleClick) {
                    QTest::mouseDClick(window, Qt::LeftButton, {},
                                       row->mapToScene(QPointF(20, row->height() / 2)).toPoint());
                } else {
                    row->forceActiveFocus(Qt::TabFocusReason);
                    QTest::keyClick(window, Qt::Key_Return);
                }
            };
        };
        struct Way {
            const char* how;
            std::filesystem::path shown;
            std::function<void()> accept;
        };
        const Way ways[] = {
            {"the name and Save", folder.path(),
             [&] {
                 typeName(QString::fromLatin1(link.name));
                 ASSERT_TRUE(clickSave());
             }},
            {"the whole path from another folder and Save", folder / "Other",
             [&] {
                 typeName(QString::fromStdString((folder / link.name).string()));
                 ASSERT_TRUE(clickSave());
             }},
            {"a double click on its row", folder.path(), inList(true)},
            {"Return on its row", folder.path(), inList(false)},
        };
        for (const Way& way : ways) {
            SCOPED_TRACE(std::string(link.name) + ", " + way.how);
            ask(way.shown);
            ASSERT_TRUE(waitUntilOpen());
            way.accept();
            if (link.opens) {
                EXPECT_TRUE(processEventsUntil([&] { return listed(target); })) << "the folder was not opened";
                QCoreApplication::processEvents();
                EXPECT_FALSE(replace->property("visible").toBool()) << "a folder was offered for replacement";
                EXPECT_TRUE(chooser->property("opened").toBool());
                QMetaObject::invokeMethod(dialog(), "close");
                ASSERT_TRUE(processEventsUntil([&] { return !chooser->property("visible").toBool(); }));
            } else {
                ASSERT_TRUE(processEventsUntil([&] { return replace->property("visible").toBool(); }));
                EXPECT_EQ(replace->property("title").toString(), question(link.name));
                EXPECT_EQ(chooser->property("currentFolder").toUrl(), local(way.shown)) << "the link was opened";
                QMetaObject::invokeMethod(findNamed(root, QStringLiteral("saveReplaceCancel")), "clicked");
                ASSERT_TRUE(processEventsUntil([&] { return !replace->property("visible").toBool(); }));
            }
            EXPECT_TRUE(saved().isEmpty()) << saved().value(0).toStdString();
        }
    }
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "keysdir"));
    EXPECT_EQ(readFile(elsewhere / "diary.txt"), "private");
}

// A name that ends in "/" where no such folder is, typed alone, inside another folder, as a
// whole path or through a link to a folder, accepted by Return or Save: the dialog stays
// open and says so under the name, and nothing is written, under the name or without its
// "/"; the user's next keys take the sentence away, and the name they then give saves.
TEST_F(SaveFileDialogLinks, ANameThatEndsInASlashWhereNoFolderIsSaysSoAndSavesNothing) {
    TemporaryDirectory elsewhere;
    std::filesystem::create_directories(folder / "Docs");
    std::filesystem::create_symlink(elsewhere.path(), folder / "keysdir");
    ASSERT_TRUE(load());
    QQuickWindow* window = root->window();
    const QString sentence = QString::fromUtf8(
        "No folder has this name. To save a file of this name, leave out the \u201C/\u201D at its end.");
    const QString typed[] = {QStringLiteral("Drafts 2027/"), QStringLiteral("Docs/Drafts/"),
                             QString::fromStdString((elsewhere / "New").string()) + u'/',
                             QStringLiteral("keysdir/Drafts 2027/")};
    for (const bool byButton : {false, true}) {
        for (const QString& text : typed) {
            SCOPED_TRACE(text.toStdString() + (byButton ? " and Save" : " and Return"));
            ask(folder.path());
            ASSERT_TRUE(waitUntilOpen());
            typeName(text);
            if (byButton)
                ASSERT_TRUE(clickSave());
            else
                QTest::keyClick(window, Qt::Key_Return);
            QObject* refusal = nullptr;
            EXPECT_TRUE(processEventsUntil([&] {
                refusal = findNamed(window, QStringLiteral("fileDialogRefusal"));
                return refusal && refusal->property("visible").toBool();
            }));
            ASSERT_NE(refusal, nullptr);
            EXPECT_EQ(refusal->property("text").toString(), sentence);
            EXPECT_TRUE(chooser->property("opened").toBool()) << "the dialog closed";
            EXPECT_EQ(chooser->property("currentFolder").toUrl(), local(folder.path()));
            EXPECT_TRUE(saved().isEmpty()) << saved().value(0).toStdString();
            // The user's next keys take the sentence away.
            QTest::keyClick(window, Qt::Key_Backspace);
            EXPECT_FALSE(refusal->property("visible").toBool());
            QMetaObject::invokeMethod(dialog(), "close");
            ASSERT_TRUE(processEventsUntil([&] { return !chooser->property("visible").toBool(); }));
        }
    }
    for (const char* missing : {"Drafts 2027", "Docs/Drafts", "keysdir/Drafts 2027"})
        EXPECT_FALSE(std::filesystem::exists(folder / missing)) << missing;
    EXPECT_FALSE(std::filesystem::exists(elsewhere / "New"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(elsewhere.path()), {}), 0);
}

}  // namespace
}  // namespace tessal::test
