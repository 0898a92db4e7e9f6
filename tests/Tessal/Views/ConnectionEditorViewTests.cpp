/*
 * Exercises the connection editor at two levels: its form bound straight to an editor object, and
 * the host item that opens the form in its own window. In the form tests the fixture's editor is
 * the shared state: a test starts a draft with `beginNew`, changes it through setters or by
 * typing, and compares the view's items with it. Two tests run a table of cases over a single
 * loaded view, so what one row leaves behind must be cleared before the next. The window test goes
 * through the host instead and waits on events, because showing, activating and closing take time.
 */
#include <gtest/gtest.h>

#include <QMetaProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "Tessal/Support/ShellTestSupport.h"
#include "TessalApp/Models/TessalModelConnectionEditor.h"
#include "TessalApp/Models/TessalModelConnectionsModel.h"

// The connection editor's views over its state and the stand-in model: the buttons follow
// `canOperate` and the fields each needs, the key shows nowhere but in the masked field,
// and the window is a modal 570 by 700 sheet that Escape closes, after any open picker.

namespace tessal::test {
namespace {

// The members are public because lambdas in the tests reach them through a
// `ConnectionEditorViews&`. A test body belongs to a derived class, and C++ refuses it protected
// members through a reference to the base.
class ConnectionEditorViews : public ::testing::Test {
public:
    QQuickItem* loadView() {
        QQuickItem* view = views.load(QStringLiteral("qrc:/Tessal/qml/Models/ConnectionEditorView.qml"),
                                      {{"editor", QVariant::fromValue<QObject*>(&editor)}});
        EXPECT_NE(view, nullptr);
        if (view) EXPECT_TRUE(ViewHarness::render(*view->window()));
        return view;
    }
    static bool enabled(QQuickItem* view, const char* name) {
        QObject* item = findNamed(view, QString::fromLatin1(name));
        EXPECT_NE(item, nullptr) << name;
        return item && item->property("enabled").toBool();
    }
    // The named field wraps the item that takes the typing and exposes it as `input`. The result
    // is null when the field isn't found.
    static QObject* keyInput(QQuickItem* view) {
        QObject* field = findNamed(view, QStringLiteral("apiKeyField"));
        return field ? field->property("input").value<QObject*>() : nullptr;
    }

    ShellModel shell;
    ScopedLocalization localization;
    // Outlives the views that show it.
    std::unique_ptr<QObject> ownedEditor{shell.model->models()->connections()->makeConnectionEditor(nullptr)};
    // The factory's result is held as a plain QObject, so this cast relies on it making a
    // TessalModelConnectionEditor. The reference stays valid as long as `ownedEditor` isn't reset.
    TessalModelConnectionEditor& editor = *static_cast<TessalModelConnectionEditor*>(ownedEditor.get());
    ViewHarness views{*shell.model, localization.get()};
};

TEST_F(ConnectionEditorViews, TheButtonsFollowCanOperate) {
    struct Row {
        const char* name;
        const char* preset;
        // Takes both the fixture and the view, since some rows change the editor or the downloads
        // and another types into the form.
        std::function<void(ConnectionEditorViews&, QQuickItem*)> arrange;
        bool discover, test, save;
    };
    // Meets the needs of all three buttons. Later rows call it first and then spoil one condition,
    // so a disabled button can be put down to that condition.
    const auto fill = [](ConnectionEditorViews& t, QQuickItem*) {
        t.editor.setName(QStringLiteral("Loopback"));
        t.editor.setEndpoint(QStringLiteral("http://127.0.0.1:9/v1"));
        t.editor.setSelectedModel(QStringLiteral("small"));
    };
    // The flags stand in the order discover, test, save. With a model alone, testing is possible
    // but discovery and saving are not; with everything filled in, all three are.
    const Row rows[] = {
        {"blank", "server", [](auto&, auto*) {}, false, false, false},
        {"filled", "server", fill, true, true, true},
        {"a model only", "server",
         [](ConnectionEditorViews& t, QQuickItem*) { t.editor.setSelectedModel(QStringLiteral("small")); }, false, true,
         false},
        {"a name of spaces", "server",
         [&](ConnectionEditorViews& t, QQuickItem* view) {
             fill(t, view);
             // Two spaces don't count as a name, and the lack of one blocks saving alone:
             // discovery and the test stay available.
             t.editor.setName(QStringLiteral("  "));
         },
         true, true, false},
        {"a download", "server",
         [&](ConnectionEditorViews& t, QQuickItem* view) {
             fill(t, view);
             // The download is state of the shell and not of the draft, so `beginNew` isn't relied
             // on to clear it; the loop below ends the transfer itself.
             t.shell.downloads->setTransfer(true, QStringLiteral("tiny:1b"));
         },
         false, false, false},
        {"Claude without a key", "claude", [](auto&, auto*) {}, false, false, false},
        {"Claude with a key typed", "claude",
         [](ConnectionEditorViews&, QQuickItem* view) { keyInput(view)->setProperty("text", "sk-ant"); }, true, true,
         true},
        {"an operation running", "server",
         [&](ConnectionEditorViews& t, QQuickItem* view) {
             fill(t, view);
             // The operation does nothing with its arguments and reports no end, so the editor is
             // still busy when the buttons are read. As the last row it leaves no busy editor to a
             // later one.
             t.editor.perform([](auto, auto, auto, auto) {});
         },
         false, false, false},
    };
    QQuickItem* view = loadView();
    ASSERT_NE(view, nullptr);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Clears what an earlier row may have left: its transfer, its draft and its typed key.
        // `arrange` has to come last, since its changes belong to the new draft.
        shell.downloads->setTransfer(false, {});
        ASSERT_TRUE(editor.beginNew(QString::fromLatin1(row.preset)));
        keyInput(view)->setProperty("text", QString());
        row.arrange(*this, view);
        EXPECT_EQ(enabled(view, "discoverModels"), row.discover);
        EXPECT_EQ(enabled(view, "testResponse"), row.test);
        EXPECT_EQ(enabled(view, "saveConnection"), row.save);
        // Cancel stays available in every row, the running operation included, so the user can
        // always leave the editor.
        EXPECT_TRUE(enabled(view, "cancelConnectionEditor"));
        // Fields and progress are compared with `busy()` and not with the table: while an
        // operation runs the fields are locked and the progress shows, otherwise the reverse.
        EXPECT_EQ(enabled(view, "connectionFields"), !editor.busy());
        EXPECT_EQ(findNamed(view, QStringLiteral("connectionEditorProgress"))->property("visible").toBool(),
                  editor.busy());
    }
}

// Every text a property of the form or its state holds, except the masked field's own.
void collectTexts(QObject* object, QObject* masked, QStringList& texts) {
    // Skips just the masked object's own texts; its children are still walked below, so a copy of
    // the key in one of them would be found.
    if (object != masked) {
        const QMetaObject* meta = object->metaObject();
        // Counting from zero takes in inherited properties as well as those the object's own class
        // declares.
        for (int index = 0; index < meta->propertyCount(); ++index) {
            const QVariant value = meta->property(index).read(object);
            // Numbers and booleans convert to strings too, so the harvest is much wider than the
            // visible labels.
            if (value.canConvert<QString>()) texts.append(value.toString());
            if (value.canConvert<QStringList>()) texts.append(value.toStringList());
        }
        // Accessible names and values are asked for separately, because a screen reader could be
        // given the key even where no property holds it.
        texts.append(accessibleText(object, QAccessible::Name));
        texts.append(accessibleText(object, QAccessible::Value));
    }
    // Qt Quick has two trees, QObject children and visual child items, and an item can be in one
    // without the other. The second loop skips items whose parent is this object, since the first
    // has already walked them.
    for (QObject* child : object->children()) collectTexts(child, masked, texts);
    if (auto* item = qobject_cast<QQuickItem*>(object))
        for (QQuickItem* child : item->childItems())
            if (child->parent() != object) collectTexts(child, masked, texts);
}

TEST_F(ConnectionEditorViews, TheKeyShowsOnlyInTheMaskedField) {
    ASSERT_TRUE(editor.beginNew(QStringLiteral("claude")));
    QQuickItem* view = loadView();
    ASSERT_NE(view, nullptr);
    QObject* input = keyInput(view);
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->property("echoMode").toInt(), 2) << "TextInput.Password";
    const int hints = input->property("inputMethodHints").toInt();
    EXPECT_TRUE(hints & Qt::ImhSensitiveData);
    EXPECT_TRUE(hints & Qt::ImhNoPredictiveText);
    EXPECT_EQ(accessibleText(input, QAccessible::Name), QStringLiteral("Anthropic API key"));

    // A stored key arrives in the field; a typed one reaches the state.
    QMetaObject::invokeMethod(&editor, "apiKeyLoaded", Q_ARG(QString, QStringLiteral("sk-stored-4711")));
    EXPECT_EQ(input->property("text").toString(), QStringLiteral("sk-stored-4711"));
    // Typing replaces the stored key, and `canOperate` then shows that the text has reached the
    // editor. Both sample keys end in the same digits, so one search below covers the two.
    input->setProperty("text", QStringLiteral("sk-typed-4711"));
    EXPECT_TRUE(editor.canOperate());
    ASSERT_TRUE(ViewHarness::render(*view->window()));

    QStringList texts;
    // The editor isn't part of the item tree, so it is walked on its own and its texts join those
    // of the view.
    collectTexts(&editor, input, texts);
    collectTexts(view, input, texts);
    // Guards the loop below: a walk that found nothing would pass it without having checked a
    // thing.
    EXPECT_GT(texts.size(), 50);
    for (const QString& text : texts) EXPECT_EQ(text.indexOf(QStringLiteral("4711")), -1) << text.toStdString();
}

TEST_F(ConnectionEditorViews, TheWindowIsAModalSheetThatEscapeClosesAfterAnOpenPicker) {
    QQuickItem* host = views.load(QStringLiteral("qrc:/Tessal/qml/Models/ConnectionEditorHost.qml"));
    ASSERT_NE(host, nullptr);
    ASSERT_TRUE(ViewHarness::render(*host->window()));
    QVariant opened;
    // `openNew` is a QML function, so its argument and its result both travel as QVariant.
    QMetaObject::invokeMethod(host, "openNew", Q_RETURN_ARG(QVariant, opened),
                              Q_ARG(QVariant, QStringLiteral("server")));
    EXPECT_TRUE(opened.toBool());
    QObject* loader = findNamed(host, QStringLiteral("connectionEditorLoader"));
    ASSERT_NE(loader, nullptr);
    // The window is the loader's item and not a child in the host's visual tree, so it is taken
    // from the loader.
    auto* window = qobject_cast<QQuickWindow*>(loader->property("item").value<QObject*>());
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(processEventsUntil([window] { return window->isVisible(); }));
    EXPECT_EQ(window->size(), QSize(570, 700));
    EXPECT_EQ(window->modality(), Qt::WindowModal);
    EXPECT_EQ(window->transientParent(), host->window());
    EXPECT_EQ(window->title(), QStringLiteral("Model connection"));
    QMetaObject::invokeMethod(host, "openNew", Q_RETURN_ARG(QVariant, opened),
                              Q_ARG(QVariant, QStringLiteral("claude")));
    // The first window is still open, so the second request is turned down and reports false.
    EXPECT_FALSE(opened.toBool()) << "one editor at a time";

    window->requestActivate();
    // The key presses below depend on focus inside this window, so the test waits until it is
    // active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QObject* picker = findNamed(window->contentItem(), QStringLiteral("serverTypePicker"));
    ASSERT_NE(picker, nullptr);
    QObject* popup = picker->property("popup").value<QObject*>();
    QMetaObject::invokeMethod(picker, "forceActiveFocus");
    QTest::keyClick(window, Qt::Key_Space);
    // Waits for `opened`, the end of the popup's opening, so that the first Escape meets an open
    // picker and isn't taken by the window.
    ASSERT_TRUE(processEventsUntil([popup] { return popup->property("opened").toBool(); }));
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_TRUE(processEventsUntil([popup] { return !popup->property("visible").toBool(); }));
    EXPECT_TRUE(window->isVisible()) << "the first Escape closes only the picker";
    QTest::keyClick(window, Qt::Key_Escape);
    // Closing must unload the editor, not just hide it. The window may be gone by then, so the
    // condition looks at the loader alone.
    EXPECT_TRUE(processEventsUntil([loader] { return !loader->property("active").toBool(); }));
}

TEST_F(ConnectionEditorViews, TheSettingsFieldsFollowTheConnection) {
    struct Row {
        const char* preset;
        // `outputLimit` says whether any text about the limit is shown, not what it says;
        // `contextPlaceholder` is compared word for word.
        bool requestHint, samplingAndThinking, outputLimit;
        const char* contextPlaceholder;
    };
    // The presets differ in what they offer: "server" names no context size after "Automatic",
    // "claude" has no sampling and thinking fields, and "deepSeek" shows every group.
    const Row rows[] = {
        {"server", true, true, false, "Automatic"},
        {"claude", true, false, true, "Automatic (1,000,000)"},
        {"deepSeek", true, true, true, "Automatic (1,048,576)"},
    };
    QQuickItem* view = loadView();
    ASSERT_NE(view, nullptr);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.preset);
        ASSERT_TRUE(editor.beginNew(QString::fromLatin1(row.preset)));
        editor.setShowsCustomizedSettings(true);
        auto* fields = editor.settingsFields();
        EXPECT_EQ(fields->showsRequestBudgetHint(), row.requestHint);
        EXPECT_EQ(fields->showsSamplingAndThinking(), row.samplingAndThinking);
        EXPECT_EQ(!fields->outputLimitText().isEmpty(), row.outputLimit);
        EXPECT_EQ(fields->contextPlaceholder().toStdString(), row.contextPlaceholder);
        QObject* thinking = findNamed(view, QStringLiteral("settingsThinking"));
        ASSERT_NE(thinking, nullptr);
        // A picker with a single choice would have nothing to pick, so the control is enabled from
        // two options upwards.
        EXPECT_EQ(thinking->property("enabled").toBool(), fields->thinkingOptions().size() > 1);
        // Typing into a field is an edit of the draft.
        QObject* context = findNamed(view, QStringLiteral("settingsContextTokens"));
        ASSERT_NE(context, nullptr);
        // Takes the field's second child item as its input. This depends on the order of the
        // children in the QML, so an item added before it there would break the lookup.
        auto* input = qobject_cast<QQuickItem*>(context)->childItems().at(1);
        input->setProperty("text", QStringLiteral("8192"));
        // The budget keeps the typed text as a string, so the comparison is with "8192" and not
        // with a number.
        EXPECT_EQ(editor.settings().budget.contextTokens, "8192");
    }
}

}  // namespace
}  // namespace tessal::test
