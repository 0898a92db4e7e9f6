#pragma once

// The save dialog in its fixture window over a shell model, in a folder of its own, with
// the steps its tests share: asking for a name in a folder, waiting until the dialog is
// open with its name field focused, typing a name, the dialog's ways to accept it, and
// accepting a file as the dialog would.

#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QUrl>
#include <filesystem>

#include "Tessal/Support/ShellTestSupport.h"
#include "support/TestSupport.h"

namespace tessal::test {

class SaveFileDialogView : public ::testing::Test {
protected:
    static QUrl local(const std::filesystem::path& path) {
        return QUrl::fromLocalFile(QString::fromStdString(path.string()));
    }
    // Loads the fixture window and draws it once.
    bool load() {
        root = views.load(local(fixturesDirectory() / "qml" / "SaveFileDialogFixture.qml").toString());
        return root && ViewHarness::render(*root->window());
    }
    QStringList saved() const { return root->property("saved").toStringList(); }
    QObject* dialog() const { return root->property("dialog").value<QObject*>(); }

    // Asks for a name in `shown`, proposing `proposed`.
    void ask(const std::filesystem::path& shown, const QString& proposed = QStringLiteral("Chat.md")) {
        QMetaObject::invokeMethod(dialog(), "ask", Q_ARG(QVariant, QVariant(local(shown))),
                                  Q_ARG(QVariant, QVariant(proposed)));
    }
    // Waits until the dialog is open with its name field focused; `chooser` and `name` are
    // then its file chooser and its name field.
    bool waitUntilOpen() {
        return processEventsUntil([&] {
            chooser = findNamed(root->window(), QStringLiteral("fileDialogChooser"));
            name = qobject_cast<QQuickItem*>(findNamed(root->window(), QStringLiteral("fileNameTextField")));
            return chooser && name && chooser->property("opened").toBool() && name->hasActiveFocus();
        });
    }
    // Whether the dialog shows `shown`'s own rows, read: a row of it found at once is the
    // one on screen.
    bool listed(const std::filesystem::path& shown) const {
        auto* list = findNamed(root->window(), QStringLiteral("fileDialogListView"));
        auto* model = list ? list->property("model").value<QObject*>() : nullptr;
        return model && model->property("status").toInt() == 1 &&  // FolderListModel.Ready
               model->property("folder").toUrl() == local(shown);
    }
    // The listed row of `file`, found now; null when it is not on screen.
    QQuickItem* rowOf(const QUrl& file) const {
        for (int index = 0;; ++index) {
            auto* row =
                qobject_cast<QQuickItem*>(findNamed(root->window(), QStringLiteral("fileDialogDelegate%1").arg(index)));
            if (!row) return nullptr;
            if (row->property("file").toUrl() == file) return row;
        }
    }
    // Types `text` over the name, as the user does, once the folder shown is read and what
    // its listing does to the focus is done.
    void typeName(const QString& text) {
        const QUrl shown = chooser->property("currentFolder").toUrl();
        EXPECT_TRUE(
            processEventsUntil([&] { return listed(std::filesystem::path(shown.toLocalFile().toStdString())); }));
        QCoreApplication::processEvents();
        name->forceActiveFocus();
        name->setProperty("text", QString());
        for (const QChar character : text) QTest::keyClick(root->window(), character.toLatin1());
    }
    // Clicks the dialog's Save button once it is on.
    bool clickSave() {
        auto* save = qobject_cast<QQuickItem*>(findNamed(root->window(), QStringLiteral("fileDialogAccept")));
        if (!save || !processEventsUntil([&] { return save->isEnabled(); })) return false;
        QTest::mouseClick(root->window(), Qt::LeftButton, {},
                          save->mapToScene(QPointF(save->width() / 2, save->height() / 2)).toPoint());
        return true;
    }
    // What the dialog does when its chooser accepts `selected`.
    void accept(const QUrl& selected) {
        dialog()->setProperty("selectedFile", selected);
        QMetaObject::invokeMethod(dialog(), "accepted");
    }

    ShellModel shell;
    ScopedLocalization localization;
    ViewHarness views{*shell.model, localization.get()};
    TemporaryDirectory folder;
    QQuickItem* root = nullptr;
    QObject* chooser = nullptr;
    QQuickItem* name = nullptr;
};

}  // namespace tessal::test
