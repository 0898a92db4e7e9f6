#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QUrl>
#include <filesystem>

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

}  // namespace
}  // namespace tessal::test
