#include <gtest/gtest.h>

#include <QAccessible>
#include <QColor>
#include <QDateTime>
#include <QFileInfo>
#include <QLocale>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QUrl>
#include <filesystem>
#include <functional>
#include <string>

#include "Tessal/Shell/TessalQtTranslations.h"
#include "Tessal/Views/SaveFileDialogFixture.h"

// The save dialog's own part of a save: a taken name is replaced only after "Replace", a
// free one is saved at once, and a folder accepted gets the proposed name.

namespace tessal::test {
namespace {

TEST_F(SaveFileDialogView, ATakenNameIsReplacedOnlyAfterTheQuestion) {
    ASSERT_TRUE(load());
    writeFile(folder / "Chat.md", "earlier");
    std::filesystem::create_directories(folder / "Other");
    ask(folder.path());
    QMetaObject::invokeMethod(dialog(), "close");

    // A free name is saved at once; a folder accepted keeps the proposed name.
    accept(local(folder / "Free.md"));
    EXPECT_EQ(saved(), QStringList{local(folder / "Free.md").toString()});
    writeFile(folder / "Other/Chat.md", "taken");
    accept(local(folder / "Other"));
    QObject* question = findNamed(root, QStringLiteral("saveReplaceQuestion"));
    ASSERT_NE(question, nullptr);
    EXPECT_TRUE(question->property("opened").toBool() || question->property("visible").toBool());
    EXPECT_EQ(saved().size(), 1) << "nothing is written before the answer";

    // Cancel keeps the file; Replace hands it over.
    QMetaObject::invokeMethod(findNamed(root, QStringLiteral("saveReplaceCancel")), "clicked");
    EXPECT_TRUE(processEventsUntil([&] { return !question->property("visible").toBool(); }));
    EXPECT_EQ(saved().size(), 1);
    accept(local(folder / "Chat.md"));
    EXPECT_TRUE(processEventsUntil([&] { return question->property("visible").toBool(); }));
    EXPECT_EQ(question->property("question").toString(), QString::fromUtf8("Replace \u201CChat.md\u201D?"));
    QMetaObject::invokeMethod(findNamed(root, QStringLiteral("saveReplaceConfirm")), "clicked");
    EXPECT_EQ(saved(), (QStringList{local(folder / "Free.md").toString(), local(folder / "Chat.md").toString()}));
}

// Qt's dialog would draw a file's name as rich text; its rows are ours, in plain text.
TEST_F(SaveFileDialogView, TheListedNamesArePlainText) {
    ASSERT_TRUE(load());
    const QString hostile = QStringLiteral("<b>R&D<i>x.md");
    writeFile(folder / hostile.toStdString(), "x");
    ask(folder.path());
    QObject* listed = nullptr;
    EXPECT_TRUE(processEventsUntil([&] {
        listed = findNamed(root->window(), QStringLiteral("dialogFileName"));
        return listed && listed->property("text").toString() == hostile;
    }));
    ASSERT_NE(listed, nullptr);
    EXPECT_EQ(listed->property("textFormat").toInt(), 0) << "Text.PlainText";
    // The path bar is ours: the "up" button has a name and the typed path reads on the dark ground.
    auto* up = qobject_cast<QQuickItem*>(findNamed(root->window(), QStringLiteral("dialogParentFolder")));
    ASSERT_NE(up, nullptr);
    QAccessibleInterface* upAccessible = QAccessible::queryAccessibleInterface(up);
    ASSERT_NE(upAccessible, nullptr);
    EXPECT_EQ(upAccessible->text(QAccessible::Name), QStringLiteral("Parent folder"));
    QObject* path = findNamed(root->window(), QStringLiteral("dialogPathField"));
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->property("color").value<QColor>(), QColor(223, 223, 223));
    QMetaObject::invokeMethod(dialog(), "close");
}

// A listed file's size and date read as the interface language writes them.
TEST_F(SaveFileDialogView, TheListedSizesAndDatesAreInTheInterfaceLanguage) {
    ASSERT_TRUE(load());
    // Sizes take the form the count asks for ("110 байтів", "22 байти"), as elsewhere.
    struct Row {
        int language;
        const char* name;
        std::size_t bytes;
        const char* size;
    };
    int place = 0;
    for (const Row& row : {Row{3, "uk", 110, "110 байтів"}, Row{3, "uk", 22, "22 байти"}, Row{3, "uk", 21, "21 байт"},
                           Row{3, "uk", 2500, "3 кБ"}, Row{2, "tr", 110, "110 bayt"}, Row{2, "tr", 2500, "3 kB"},
                           Row{1, "en", 1, "1 byte"}, Row{1, "en", 110, "110 bytes"}}) {
        SCOPED_TRACE(std::string(row.name) + " " + std::to_string(row.bytes));
        // A folder of its own for each row: the dialog lists the one file it holds.
        const auto shown = folder / ("Row " + std::to_string(++place));
        std::filesystem::create_directories(shown);
        writeFile(shown / "Notes.md", std::string(row.bytes, 'x'));
        const QDateTime modified = QFileInfo(QString::fromStdString((shown / "Notes.md").string())).lastModified();
        localization.get().setLanguage(row.language);
        const QLocale locale{QString::fromLatin1(row.name)};
        const QString expected =
            QString::fromUtf8(row.size) + QStringLiteral(" · ") + locale.toString(modified, QLocale::ShortFormat);
        ask(shown);
        QObject* details = nullptr;
        EXPECT_TRUE(processEventsUntil([&] {
            details = findNamed(root->window(), QStringLiteral("dialogFileDetails"));
            return details && details->property("text").toString() == expected;
        })) << (details ? details->property("text").toString().toStdString() : std::string("no details"))
            << " is not " << expected.toStdString();
        QMetaObject::invokeMethod(dialog(), "close");
    }
}

// The name to save under is the user's: it survives every change of folder, the dialog
// opens with it focused and selected up to its extension, Return saves under it, Tab
// reaches Save, and the dialog wears the application's colours.
TEST_F(SaveFileDialogView, TheNameSurvivesEveryFolderChangeAndReturnSavesIt) {
    ASSERT_TRUE(load());
    QQuickWindow* window = root->window();
    std::filesystem::create_directories(folder / "Other" / "Inner");
    std::filesystem::create_directories(folder / "Plans");
    writeFile(folder / "Old.md", "earlier");
    ask(folder.path());
    ASSERT_TRUE(waitUntilOpen()) << "the name field has the focus once the dialog is open";
    EXPECT_EQ(name->property("text").toString(), QStringLiteral("Chat.md"));
    EXPECT_EQ(name->property("selectedText").toString(), QStringLiteral("Chat")) << "the extension stays unselected";
    const auto chooserPalette = chooser->property("palette").value<QObject*>();
    ASSERT_NE(chooserPalette, nullptr);
    EXPECT_EQ(chooserPalette->property("window").value<QColor>(), QColor(35, 35, 35)) << "the application's surface";
    auto* save = qobject_cast<QQuickItem*>(findNamed(window, QStringLiteral("fileDialogAccept")));
    ASSERT_NE(save, nullptr);

    struct Change {
        const char* how;
        std::function<void()> change;
    };
    const auto toFolder = [&](const std::filesystem::path& path) {
        return [&, path] { chooser->setProperty("currentFolder", local(path)); };
    };
    const Change changes[] = {
        {"into a folder", toFolder(folder / "Other")},
        {"deeper", toFolder(folder / "Other" / "Inner")},
        {"up to a crumb", toFolder(folder.path())},
        {"the typed path opened and put away",
         [&] {
             auto* path = qobject_cast<QQuickItem*>(findNamed(window, QStringLiteral("dialogPathField")));
             ASSERT_NE(path, nullptr);
             QTest::keyClick(window, Qt::Key_L, Qt::ControlModifier);
             // Escape puts the path away while the path has the focus, and closes the dialog otherwise.
             ASSERT_TRUE(processEventsUntil([&] { return path->isVisible() && path->hasActiveFocus(); }));
             QTest::keyClick(window, Qt::Key_Escape);
             EXPECT_TRUE(processEventsUntil([&] { return !path->isVisible(); }));
             EXPECT_TRUE(chooser->property("opened").toBool());
         }},
        {"the list moved onto a folder",
         [&] {
             auto* list = qobject_cast<QQuickItem*>(findNamed(window, QStringLiteral("fileDialogListView")));
             ASSERT_NE(list, nullptr);
             list->setProperty("currentIndex", 0);
             list->forceActiveFocus(Qt::TabFocusReason);
             QTest::keyClick(window, Qt::Key_Down);
         }},
    };
    // A folder is listed on a thread of its own: each step waits until the listing is in
    // (its rows may move the focus) and what Qt leaves for later has run.
    auto* list = findNamed(window, QStringLiteral("fileDialogListView"));
    ASSERT_NE(list, nullptr);
    const auto listed = [&] {
        auto* model = list->property("model").value<QObject*>();
        return model && model->property("status").toInt() == 1;  // FolderListModel.Ready
    };
    for (const Change& change : changes) {
        change.change();
        EXPECT_TRUE(processEventsUntil([&] { return listed() && save->isEnabled(); })) << change.how;
        QCoreApplication::processEvents();
        EXPECT_EQ(name->property("text").toString(), QStringLiteral("Chat.md")) << change.how;
        EXPECT_TRUE(save->isEnabled()) << change.how;
    }
    // Tab from the name reaches Save, once Save is back on after what the last listing set.
    EXPECT_TRUE(processEventsUntil([&] { return listed() && save->isEnabled(); }));
    name->forceActiveFocus(Qt::TabFocusReason);
    bool reached = false;
    for (int step = 0; step < 6 && !reached; ++step) {
        QTest::keyClick(window, Qt::Key_Tab);
        reached = window->activeFocusItem() == save;
    }
    EXPECT_TRUE(reached) << "Tab never reaches Save";

    // Return in the name saves under it.
    name->forceActiveFocus();
    QTest::keyClick(window, Qt::Key_Return);
    EXPECT_TRUE(processEventsUntil([&] { return saved().size() == 1; }));
    EXPECT_EQ(saved(), QStringList{local(folder / "Chat.md").toString()});

    // A taken name asks a question named by itself.
    ask(folder.path());
    ASSERT_TRUE(waitUntilOpen());
    name->setProperty("text", QStringLiteral("Old.md"));
    QTest::keyClick(window, Qt::Key_Return);
    QObject* question = findNamed(root, QStringLiteral("saveReplaceQuestion"));
    ASSERT_NE(question, nullptr);
    ASSERT_TRUE(processEventsUntil([&] { return question->property("visible").toBool(); }));
    EXPECT_EQ(question->property("title").toString(), QString::fromUtf8("Replace \u201COld.md\u201D?"));
    QMetaObject::invokeMethod(findNamed(root, QStringLiteral("saveReplaceCancel")), "clicked");

    // A path typed as the name is where the file goes: whole, or from the folder shown.
    TemporaryDirectory elsewhere;
    struct Typed {
        QString text;
        QUrl file;
    };
    const Typed typed[] = {
        {QString::fromStdString((elsewhere / "Typed #1.md").string()), local(elsewhere / "Typed #1.md")},
        {QStringLiteral("Plans/Inside.md"), local(folder / "Plans" / "Inside.md")},
    };
    for (const Typed& row : typed) {
        const auto before = saved().size();
        ask(folder.path());
        ASSERT_TRUE(waitUntilOpen());
        name->setProperty("text", row.text);
        QTest::keyClick(window, Qt::Key_Return);
        EXPECT_TRUE(processEventsUntil([&] { return saved().size() == before + 1; })) << row.text.toStdString();
        EXPECT_EQ(saved().value(before).toStdString(), row.file.toString().toStdString()) << row.text.toStdString();
    }
}

// Qt moves the focus into the list when a folder's rows are read: a typed path the user
// opened stays open with what they typed, whether their next key comes before or after
// the event loop turns, so that their Escape puts it away and leaves the dialog open.
TEST_F(SaveFileDialogView, TheTypedPathStaysOpenWhenTheListTakesTheFocus) {
    ASSERT_TRUE(load());
    QQuickWindow* window = root->window();
    writeFile(folder / "Notes.md", "x");
    // The asked folder's own rows: the dialog may list another folder before it.
    const auto listedHere = [&] {
        auto* list = findNamed(window, QStringLiteral("fileDialogListView"));
        auto* model = list ? list->property("model").value<QObject*>() : nullptr;
        return model && model->property("status").toInt() == 1 &&
               model->property("folder").toUrl() == local(folder.path()) &&
               findNamed(window, QStringLiteral("fileDialogDelegate0"));
    };
    struct Order {
        const char* how;
        bool turnBeforeKey;
        Qt::Key key;
    };
    for (const Order& order :
         {Order{"Escape in the same pass", false, Qt::Key_Escape}, Order{"Escape a pass later", true, Qt::Key_Escape},
          Order{"a letter in the same pass", false, Qt::Key_N}}) {
        SCOPED_TRACE(order.how);
        ask(folder.path());
        ASSERT_TRUE(waitUntilOpen());
        auto* path = qobject_cast<QQuickItem*>(findNamed(window, QStringLiteral("dialogPathField")));
        ASSERT_NE(path, nullptr);
        ASSERT_TRUE(processEventsUntil(listedHere));
        QTest::keyClick(window, Qt::Key_L, Qt::ControlModifier);
        ASSERT_TRUE(processEventsUntil([&] { return path->isVisible() && path->hasActiveFocus(); }));
        QTest::keyClick(window, Qt::Key_End);
        for (const char key : {'/', 'P', 'l', 'a'}) QTest::keyClick(window, key);
        const QString typed = path->property("text").toString();
        ASSERT_TRUE(typed.endsWith(QStringLiteral("/Pla"))) << typed.toStdString();
        // What Qt does once a listing is in, to the row it has then.
        auto* row = qobject_cast<QQuickItem*>(findNamed(window, QStringLiteral("fileDialogDelegate0")));
        ASSERT_NE(row, nullptr);
        row->forceActiveFocus();
        if (order.turnBeforeKey) QCoreApplication::processEvents();
        EXPECT_TRUE(path->isVisible() && path->hasActiveFocus()) << "the typed path was put away";
        EXPECT_EQ(path->property("text").toString().toStdString(), typed.toStdString());
        EXPECT_EQ(path->property("cursorPosition").toInt(), typed.size());

        QTest::keyClick(window, order.key);
        if (order.key == Qt::Key_Escape) {
            EXPECT_TRUE(processEventsUntil([&] { return !path->isVisible(); }));
        } else {
            EXPECT_EQ(path->property("text").toString().toStdString(), typed.toStdString() + "n");
            QTest::keyClick(window, Qt::Key_Escape);
            EXPECT_TRUE(processEventsUntil([&] { return !path->isVisible(); }));
        }
        EXPECT_TRUE(chooser->property("opened").toBool()) << "Escape in the path closed the dialog";
        // With the path put away, Escape closes the dialog.
        name->forceActiveFocus();
        QTest::keyClick(window, Qt::Key_Escape);
        EXPECT_TRUE(processEventsUntil([&] { return !chooser->property("visible").toBool(); }));
    }
    EXPECT_TRUE(saved().isEmpty());
}

// A folder typed as the name, by its name, a path from the folder shown or its whole path,
// opens that folder and saves nothing, whether Return or Save accepts it; the name stays,
// and the next Return saves under it there.
TEST_F(SaveFileDialogView, ATypedFolderOpensAndTheNameStays) {
    ASSERT_TRUE(load());
    QQuickWindow* window = root->window();
    std::filesystem::create_directories(folder / "Docs");
    std::filesystem::create_directories(folder / "Other" / "Inner");
    struct Typed {
        QString text;
        std::filesystem::path opened;
    };
    const Typed typed[] = {
        {QStringLiteral("Docs"), folder / "Docs"},
        {QStringLiteral("Docs/"), folder / "Docs"},
        {QString::fromStdString((folder / "Docs").string()), folder / "Docs"},
        {QStringLiteral("Other/Inner"), folder / "Other" / "Inner"},
        {QStringLiteral("Other/../Docs/"), folder / "Docs"},
    };
    for (const bool byButton : {false, true}) {
        for (const Typed& row : typed) {
            SCOPED_TRACE(row.text.toStdString() + (byButton ? " and Save" : " and Return"));
            ask(folder.path());
            ASSERT_TRUE(waitUntilOpen());
            typeName(row.text);
            if (byButton)
                ASSERT_TRUE(clickSave());
            else
                QTest::keyClick(window, Qt::Key_Return);
            EXPECT_TRUE(processEventsUntil([&] { return listed(row.opened); })) << "the folder was not opened";
            QCoreApplication::processEvents();
            EXPECT_TRUE(chooser->property("opened").toBool()) << "the dialog closed";
            EXPECT_TRUE(saved().isEmpty()) << saved().value(0).toStdString();
            EXPECT_EQ(name->property("text").toString().toStdString(), "Chat.md");
            name->forceActiveFocus();
            QTest::keyClick(window, Qt::Key_Return);
            EXPECT_TRUE(processEventsUntil([&] { return !saved().isEmpty(); }));
            EXPECT_EQ(saved().value(0).toStdString(), local(row.opened / "Chat.md").toString().toStdString());
            root->setProperty("saved", QStringList{});
        }
    }
    // A folder's row chosen with Return opens it the same way, and a name typed before stays.
    ask(folder.path());
    ASSERT_TRUE(waitUntilOpen());
    // The list makes its rows after the listing is in.
    ASSERT_TRUE(processEventsUntil([&] { return rowOf(local(folder / "Docs")) != nullptr; }));
    typeName(QStringLiteral("Typed.md"));
    QQuickItem* row = nullptr;
    ASSERT_TRUE(processEventsUntil([&] { return (row = rowOf(local(folder / "Docs"))) != nullptr; }));
    row->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(window, Qt::Key_Return);
    EXPECT_TRUE(processEventsUntil([&] { return listed(folder / "Docs"); }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(chooser->property("opened").toBool());
    EXPECT_EQ(name->property("text").toString().toStdString(), "Typed.md");
    name->forceActiveFocus();
    QTest::keyClick(window, Qt::Key_Return);
    EXPECT_TRUE(processEventsUntil([&] { return !saved().isEmpty(); }));
    EXPECT_EQ(saved().value(0).toStdString(), local(folder / "Docs" / "Typed.md").toString().toStdString());
}

// Qt moves the focus into the list when a folder's rows are read, and reads the name as
// the focus leaves it: what the user types goes on into the name, whole, and the name
// before their typing is what a folder typed over it leaves. A whole path read while it
// is begun ("/t", a file there) keeps what was typed of it, so that the folder it comes
// to name opens and the file it comes to name is the one saved.
TEST_F(SaveFileDialogView, TheNameKeepsWhatIsTypedWhenTheListTakesTheFocus) {
    ASSERT_TRUE(load());
    QQuickWindow* window = root->window();
    std::filesystem::create_directories(folder / "Plans");
    std::filesystem::create_directories(folder / "Other");
    struct Typed {
        std::string before;
        std::string after;
        std::filesystem::path saved;
    };
    const std::string other = (folder / "Other").string();
    const std::string inside = (folder / "Plans" / "Inside.md").string();
    for (const Typed& row : {Typed{"Pl", "ans/Inside.md", folder / "Plans" / "Inside.md"},
                             Typed{"Ot", "her", folder / "Other" / "Chat.md"},
                             Typed{other.substr(0, 2), other.substr(2), folder / "Other" / "Chat.md"},
                             Typed{inside.substr(0, 2), inside.substr(2), folder / "Plans" / "Inside.md"}}) {
        SCOPED_TRACE(row.before + "|" + row.after);
        ask(folder.path());
        ASSERT_TRUE(waitUntilOpen());
        ASSERT_TRUE(processEventsUntil([&] { return rowOf(local(folder / "Other")) != nullptr; }));
        typeName(QString::fromStdString(row.before));
        // What Qt does once a listing is in, to the row it has then (a listing read again
        // makes its rows anew).
        QQuickItem* listedRow = nullptr;
        ASSERT_TRUE(processEventsUntil([&] { return (listedRow = rowOf(local(folder / "Other"))) != nullptr; }));
        listedRow->forceActiveFocus();
        EXPECT_TRUE(name->hasActiveFocus()) << "the name lost the focus";
        for (const char key : row.after) QTest::keyClick(window, key);
        const QString typed = QString::fromStdString(row.before + row.after);
        EXPECT_EQ(name->property("text").toString().toStdString(), typed.toStdString());
        QTest::keyClick(window, Qt::Key_Return);
        if (std::filesystem::is_directory(folder / typed.toStdString())) {
            EXPECT_TRUE(processEventsUntil([&] { return listed(folder / typed.toStdString()); }));
            QCoreApplication::processEvents();
            EXPECT_EQ(name->property("text").toString().toStdString(), "Chat.md");
            name->forceActiveFocus();
            QTest::keyClick(window, Qt::Key_Return);
        }
        EXPECT_TRUE(processEventsUntil([&] { return !saved().isEmpty(); }));
        EXPECT_EQ(saved().value(0).toStdString(), local(row.saved).toString().toStdString());
        root->setProperty("saved", QStringList{});
    }
}

// Cancel closes the dialog and saves nothing, whatever the name names: a file, a folder
// or nothing typed over.
TEST_F(SaveFileDialogView, CancelSavesNothing) {
    ASSERT_TRUE(load());
    std::filesystem::create_directories(folder / "Docs");
    for (const char* typed : {"", "Free.md", "Docs"}) {
        SCOPED_TRACE(typed);
        ask(folder.path());
        ASSERT_TRUE(waitUntilOpen());
        if (*typed) typeName(QString::fromLatin1(typed));
        auto* cancel = qobject_cast<QQuickItem*>(findNamed(root->window(), QStringLiteral("fileDialogCancel")));
        ASSERT_NE(cancel, nullptr);
        QTest::mouseClick(root->window(), Qt::LeftButton, {},
                          cancel->mapToScene(QPointF(cancel->width() / 2, cancel->height() / 2)).toPoint());
        EXPECT_TRUE(processEventsUntil([&] { return !chooser->property("visible").toBool(); }));
        EXPECT_EQ(chooser->property("currentFolder").toUrl(), local(folder.path()));
        EXPECT_TRUE(saved().isEmpty()) << saved().value(0).toStdString();
    }
}

// A dialog open through a live switch of the interface language reads as one opened in
// the new language: its title made from its key, and "Save" on its button, whatever Qt's
// own catalogue (installed as the app does) makes of the button it knows as "Open"; the
// image chooser likewise, with Qt's own "Open" in the new language.
TEST_F(SaveFileDialogView, AnOpenDialogFollowsALiveLanguageSwitch) {
    ASSERT_TRUE(load());
    TessalQtTranslations qtTexts(localization.get(), views.engine());
    dialog()->setProperty("titleKey", QStringLiteral("headerShare"));
    dialog()->setProperty("titleFallback", QStringLiteral("Save as Markdown…"));
    ask(folder.path());
    ASSERT_TRUE(waitUntilOpen());
    struct Row {
        int language;
        const char* title;
        const char* save;
    };
    const Row saving[] = {{1, "Save as Markdown…", "Save"},
                          {2, "Markdown olarak kaydet…", "Kaydet"},
                          {3, "Зберегти як Markdown…", "Зберегти"},
                          {1, "Save as Markdown…", "Save"}};
    const Row opening[] = {
        {2, "Görsel ekle…", "Aç"}, {3, "Додати зображення…", "Відкрити"}, {1, "Attach images…", "Open"}};
    // The chooser on screen: each dialog has one of its own.
    const auto shown = [&]() -> QObject* {
        for (QObject* made : root->window()->findChildren<QObject*>(QStringLiteral("fileDialogChooser")))
            if (made->property("opened").toBool()) return made;
        return nullptr;
    };
    const auto follows = [&](const Row& row) {
        SCOPED_TRACE(row.title);
        localization.get().setLanguage(row.language);
        QObject* title = nullptr;
        QObject* save = nullptr;
        EXPECT_TRUE(processEventsUntil([&] {
            QObject* on = shown();
            title = on ? findNamed(on, QStringLiteral("dialogTitleBarLabel")) : nullptr;
            save = on ? findNamed(on, QStringLiteral("fileDialogAccept")) : nullptr;
            return title && save && title->property("text").toString() == QString::fromUtf8(row.title) &&
                   save->property("text").toString() == QString::fromUtf8(row.save);
        }));
        // Qt's catalogue writes its own word on the next pass: the button keeps its word.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
        ASSERT_TRUE(title && save);
        EXPECT_EQ(save->property("text").toString().toStdString(), row.save);
        EXPECT_EQ(title->property("text").toString().toStdString(), row.title);
    };
    for (const Row& row : saving) follows(row);
    QMetaObject::invokeMethod(dialog(), "close");
    ASSERT_TRUE(processEventsUntil([&] { return !chooser->property("visible").toBool(); }));
    QMetaObject::invokeMethod(root, "openImages");
    ASSERT_TRUE(processEventsUntil([&] { return shown() != nullptr; }));
    for (const Row& row : opening) follows(row);
    QMetaObject::invokeMethod(root->property("images").value<QObject*>(), "close");
}

}  // namespace
}  // namespace tessal::test
