#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QUrl>
#include <filesystem>
#include <functional>

#include "Tessal/Views/SaveFileDialogFixture.h"

// A name typed into the save dialog that is a link (to a folder, a file or nothing) is
// the file itself: the dialog asks before replacing it and never opens or writes into
// what it leads to.

namespace tessal::test {
namespace {

using SaveFileDialogLinks = SaveFileDialogView;

TEST_F(SaveFileDialogLinks, ATypedLinkIsAskedAboutAsATakenNameAndNeverOpened) {
    TemporaryDirectory elsewhere;
    std::filesystem::create_directories(elsewhere / "keys");
    std::filesystem::create_symlink(elsewhere / "keys", folder / "keys.md");
    std::filesystem::create_symlink(elsewhere / "nowhere", folder / "dangling.md");
    ASSERT_TRUE(load());
    QQuickWindow* window = root->window();
    QObject* question = findNamed(root, QStringLiteral("saveReplaceQuestion"));
    ASSERT_NE(question, nullptr);

    for (const char* typed : {"keys.md", "dangling.md"}) {
        ask(folder.path());
        ASSERT_TRUE(waitUntilOpen()) << typed;
        name->setProperty("text", QString::fromLatin1(typed));
        QTest::keyClick(window, Qt::Key_Return);
        ASSERT_TRUE(processEventsUntil([&] { return question->property("visible").toBool(); })) << typed;
        EXPECT_EQ(question->property("title").toString(),
                  QString::fromUtf8("Replace \u201C%1\u201D?").arg(QString::fromLatin1(typed)));
        EXPECT_TRUE(saved().isEmpty()) << typed << ": nothing is written before the answer";
        EXPECT_EQ(chooser->property("currentFolder").toUrl(), local(folder.path())) << typed << " was opened";
        QMetaObject::invokeMethod(findNamed(root, QStringLiteral("saveReplaceCancel")), "clicked");
        ASSERT_TRUE(processEventsUntil([&] { return !question->property("visible").toBool(); }));
    }
    // Replace hands over the link's own address, which the saver replaces as a file.
    ask(folder.path(), QStringLiteral("keys.md"));
    ASSERT_TRUE(waitUntilOpen());
    QTest::keyClick(window, Qt::Key_Return);
    ASSERT_TRUE(processEventsUntil([&] { return question->property("visible").toBool(); }));
    QMetaObject::invokeMethod(findNamed(root, QStringLiteral("saveReplaceConfirm")), "clicked");
    EXPECT_EQ(saved(), QStringList{local(folder / "keys.md").toString()});
}

// Every way to accept the dialog takes the one road: a link to a folder, typed and saved
// with the Save button, typed as a whole path from another folder, double-clicked or
// chosen with Return in the list, is asked about as a taken name and never opened.
TEST_F(SaveFileDialogLinks, EveryWayToAcceptAsksAboutALinkAndNeverOpensIt) {
    TemporaryDirectory elsewhere;
    std::filesystem::create_directories(elsewhere / "keys");
    std::filesystem::create_symlink(elsewhere / "keys", folder / "keys2.md");
    std::filesystem::create_directories(folder / "Other");
    ASSERT_TRUE(load());
    QQuickWindow* window = root->window();
    QObject* question = findNamed(root, QStringLiteral("saveReplaceQuestion"));
    ASSERT_NE(question, nullptr);
    const QUrl link = local(folder / "keys2.md");
    const auto inList = [&](bool doubleClick) {
        return [&, doubleClick] {
            ASSERT_TRUE(processEventsUntil([&] { return listed(folder.path()) && rowOf(link); }));
            QQuickItem* row = rowOf(link);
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
             typeName(QStringLiteral("keys2.md"));
             ASSERT_TRUE(clickSave());
         }},
        {"the whole path from another folder and Save", folder / "Other",
         [&] {
             typeName(QString::fromStdString((folder / "keys2.md").string()));
             ASSERT_TRUE(clickSave());
         }},
        {"a double click on its row", folder.path(), inList(true)},
        {"Return on its row", folder.path(), inList(false)},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.how);
        ask(way.shown);
        ASSERT_TRUE(waitUntilOpen());
        way.accept();
        ASSERT_TRUE(processEventsUntil([&] { return question->property("visible").toBool(); }));
        EXPECT_EQ(question->property("title").toString(), QString::fromUtf8("Replace \u201Ckeys2.md\u201D?"));
        EXPECT_TRUE(saved().isEmpty()) << "nothing is written before the answer";
        EXPECT_EQ(chooser->property("currentFolder").toUrl(), local(way.shown)) << "the link was opened";
        QMetaObject::invokeMethod(findNamed(root, QStringLiteral("saveReplaceCancel")), "clicked");
        ASSERT_TRUE(processEventsUntil([&] { return !question->property("visible").toBool(); }));
    }
    // Save a second time, after a Cancel, still asks; Replace hands over the link itself.
    ask(folder.path());
    ASSERT_TRUE(waitUntilOpen());
    typeName(QStringLiteral("keys2.md"));
    ASSERT_TRUE(clickSave());
    ASSERT_TRUE(processEventsUntil([&] { return question->property("visible").toBool(); }));
    QMetaObject::invokeMethod(findNamed(root, QStringLiteral("saveReplaceConfirm")), "clicked");
    EXPECT_EQ(saved(), QStringList{link.toString()});
}

}  // namespace
}  // namespace tessal::test
