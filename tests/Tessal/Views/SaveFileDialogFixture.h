#pragma once

// The save dialog in its fixture window over a shell model, in a folder of its own, with
// the steps its tests share: asking for a name in a folder, waiting until the dialog is
// open with its name field focused, and accepting a file as the dialog would.

#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QStringList>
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
