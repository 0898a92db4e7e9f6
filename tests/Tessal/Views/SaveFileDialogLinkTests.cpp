#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QUrl>
#include <filesystem>

#include "Tessal/Support/ShellTestSupport.h"
#include "support/TestSupport.h"

// A name typed into the save dialog that is a link (to a folder, a file or nothing) is
// the file itself: the dialog asks before replacing it and never opens or writes into
// what it leads to.

namespace tessal::test {
namespace {

QUrl fileAddress(const std::filesystem::path& path) {
    return QUrl::fromLocalFile(QString::fromStdString(path.string()));
}

TEST(SaveFileDialogLinks, ATypedLinkIsAskedAboutAsATakenNameAndNeverOpened) {
    ShellModel shell;
    ScopedLocalization localization;
    ViewHarness views{*shell.model, localization.get()};
    TemporaryDirectory folder;
    TemporaryDirectory elsewhere;
    std::filesystem::create_directories(elsewhere / "keys");
    std::filesystem::create_symlink(elsewhere / "keys", folder / "keys.md");
    std::filesystem::create_symlink(elsewhere / "nowhere", folder / "dangling.md");
    QQuickItem* root =
        views.load(QUrl::fromLocalFile(
                       QString::fromStdString((fixturesDirectory() / "qml" / "SaveFileDialogFixture.qml").string()))
                       .toString());
    ASSERT_NE(root, nullptr);
    ASSERT_TRUE(ViewHarness::render(*root->window()));
    QQuickWindow* window = root->window();
    QObject* dialog = root->property("dialog").value<QObject*>();
    const auto saved = [&] { return root->property("saved").toStringList(); };
    QObject* question = findNamed(root, QStringLiteral("saveReplaceQuestion"));
    ASSERT_NE(question, nullptr);

    for (const char* typed : {"keys.md", "dangling.md"}) {
        QMetaObject::invokeMethod(dialog, "ask", Q_ARG(QVariant, QVariant(fileAddress(folder.path()))),
                                  Q_ARG(QVariant, QVariant(QStringLiteral("Chat.md"))));
        QObject* chooser = nullptr;
        QQuickItem* name = nullptr;
        ASSERT_TRUE(processEventsUntil([&] {
            chooser = findNamed(window, QStringLiteral("fileDialogChooser"));
            name = qobject_cast<QQuickItem*>(findNamed(window, QStringLiteral("fileNameTextField")));
            return chooser && name && chooser->property("opened").toBool() && name->hasActiveFocus();
        })) << typed;
        name->setProperty("text", QString::fromLatin1(typed));
        QTest::keyClick(window, Qt::Key_Return);
        ASSERT_TRUE(processEventsUntil([&] { return question->property("visible").toBool(); })) << typed;
        EXPECT_EQ(question->property("title").toString(),
                  QString::fromUtf8("Replace \u201C%1\u201D?").arg(QString::fromLatin1(typed)));
        EXPECT_TRUE(saved().isEmpty()) << typed << ": nothing is written before the answer";
        EXPECT_EQ(chooser->property("currentFolder").toUrl(), fileAddress(folder.path())) << typed << " was opened";
        QMetaObject::invokeMethod(findNamed(root, QStringLiteral("saveReplaceCancel")), "clicked");
        ASSERT_TRUE(processEventsUntil([&] { return !question->property("visible").toBool(); }));
    }
    // Replace hands over the link's own address, which the saver replaces as a file.
    QMetaObject::invokeMethod(dialog, "ask", Q_ARG(QVariant, QVariant(fileAddress(folder.path()))),
                              Q_ARG(QVariant, QVariant(QStringLiteral("keys.md"))));
    QQuickItem* name = nullptr;
    ASSERT_TRUE(processEventsUntil([&] {
        name = qobject_cast<QQuickItem*>(findNamed(window, QStringLiteral("fileNameTextField")));
        QObject* chooser = findNamed(window, QStringLiteral("fileDialogChooser"));
        return chooser && name && chooser->property("opened").toBool() && name->hasActiveFocus();
    }));
    QTest::keyClick(window, Qt::Key_Return);
    ASSERT_TRUE(processEventsUntil([&] { return question->property("visible").toBool(); }));
    QMetaObject::invokeMethod(findNamed(root, QStringLiteral("saveReplaceConfirm")), "clicked");
    EXPECT_EQ(saved(), QStringList{fileAddress(folder / "keys.md").toString()});
}

}  // namespace
}  // namespace tessal::test
