#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QUrl>

#include "Tessal/Support/ShellTestSupport.h"
#include "TessalApp/Composer/TessalComposerModel.h"

// The composer offscreen: its geometry in Chat and in Agent, the draft's round trip
// through the field, and the keys of the message field with the send button's shortcut.

namespace tessal::test {
namespace {

QQuickItem* named(QObject* root, const char* name) {
    auto* item = qobject_cast<QQuickItem*>(findNamed(root, QString::fromLatin1(name)));
    EXPECT_NE(item, nullptr) << name;
    return item;
}

void pressKey(QQuickWindow* window, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
              const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QGuiApplication::sendEvent(window, &press);
    QGuiApplication::sendEvent(window, &release);
}

class ComposerViews : public ::testing::Test {
protected:
    QQuickItem* loadComposer() {
        QQuickItem* composer =
            views.load(QStringLiteral("qrc:/Tessal/qml/Composer/ComposerView.qml"), {{"width", 640}});
        if (composer) {
            composer->setWidth(640);
            EXPECT_TRUE(ViewHarness::render(*composer->window()));
        }
        return composer;
    }
    static void settle(QQuickItem* item) {
        processEventsFor(20);
        EXPECT_TRUE(ViewHarness::render(*item->window()));
    }

    ShellModel shell;
    ScopedLocalization localization;
    ViewHarness views{*shell.model, localization.get()};
};

// In every mode and at any width the message field has the box's width and the controls
// a row of their own under it; Agent and Plan are more inset, less round and two lines high.
TEST_F(ComposerViews, TheInputHasTheBoxsWidthAndTheControlsTheirOwnRow) {
    shell.model->composer()->setMode(ComposerMode::chat);
    QQuickItem* composer = loadComposer();
    ASSERT_NE(composer, nullptr);
    settle(composer);
    QQuickItem* box = named(composer, "composerBox");
    QQuickItem* input = named(composer, "composerInput");
    QQuickItem* controls = named(composer, "composerControlRow");
    ASSERT_TRUE(box && input && controls);
    EXPECT_EQ(box->property("radius").toReal(), 24);
    EXPECT_EQ(input->mapToItem(box, QPointF()).x(), 14);
    EXPECT_EQ(input->mapToItem(box, QPointF()).y(), 7);
    EXPECT_EQ(box->width(), 640);
    struct Row {
        ComposerMode mode;
        qreal width;
    };
    // 503 pixels: the composer of the smallest window.
    for (const Row& row : {Row{ComposerMode::chat, 640}, Row{ComposerMode::chat, 420}, Row{ComposerMode::agent, 640},
                           Row{ComposerMode::agent, 503}, Row{ComposerMode::plan, 503}}) {
        SCOPED_TRACE(row.width);
        shell.model->composer()->setMode(row.mode);
        composer->setWidth(row.width);
        settle(composer);
        EXPECT_EQ(input->width(), row.width - 28);
        EXPECT_GE(controls->mapToItem(box, QPointF()).y(), input->mapToItem(box, QPointF()).y() + input->height());
        EXPECT_LE(controls->mapToItem(box, QPointF()).x() + controls->width(), row.width - 14 + 0.5);
    }
    shell.model->composer()->setMode(ComposerMode::agent);
    composer->setWidth(640);
    settle(composer);
    EXPECT_EQ(box->property("radius").toReal(), 20);
    EXPECT_EQ(input->mapToItem(box, QPointF()).y(), 14);
    // Two lines at least outside Chat, one in Chat.
    const qreal agentHeight = input->height();
    shell.model->composer()->setMode(ComposerMode::chat);
    settle(composer);
    EXPECT_LT(input->height(), agentHeight);
    EXPECT_EQ(findNamed(composer, QStringLiteral("composerGreyText"))->property("text").toString(),
              QStringLiteral("Ask Tessal anything"));
}

// A placeholder is read whole in every language at the narrowest composer: its lines break
// between words (a hyphenated word is one), nothing is cut with an ellipsis, and the field
// is as high as the lines it needs.
TEST_F(ComposerViews, APlaceholderBreaksOnlyBetweenWordsInEveryLanguage) {
    QQuickItem* composer = loadComposer();
    ASSERT_NE(composer, nullptr);
    QQuickItem* input = named(composer, "composerInput");
    auto* grey = qobject_cast<QQuickItem*>(findNamed(composer, QStringLiteral("composerGreyText")));
    ASSERT_TRUE(input && grey);
    for (const int language : {1, 2, 3}) {
        localization.get().setLanguage(language);
        for (const ComposerMode mode : {ComposerMode::chat, ComposerMode::plan, ComposerMode::agent}) {
            for (const qreal width : {420.0, 503.0, 640.0}) {
                SCOPED_TRACE(testing::Message() << "language " << language << " width " << width);
                shell.model->composer()->setMode(mode);
                composer->setWidth(width);
                settle(composer);
                const QString text = grey->property("text").toString();
                EXPECT_FALSE(grey->property("truncated").toBool()) << text.toStdString();
                EXPECT_LE(grey->property("contentWidth").toReal(), grey->width() + 0.5) << text.toStdString();
                EXPECT_LE(grey->y() + grey->property("contentHeight").toReal(), input->height() + 0.5)
                    << text.toStdString();
                for (qsizetype at = text.indexOf(u'-'); at > 0 && at + 1 < text.size(); at = text.indexOf(u'-', at + 1))
                    EXPECT_TRUE(text[at - 1].isSpace() || text[at + 1].isSpace()) << text.toStdString();
            }
        }
    }
    localization.get().setLanguage(3);
    shell.model->composer()->setMode(ComposerMode::chat);
    settle(composer);
    EXPECT_TRUE(grey->property("text").toString().contains(QString::fromUtf8("будь\u2011що")));
}

TEST_F(ComposerViews, ANoBreakSpaceSurvivesTheRoundTrip) {
    QQuickItem* composer = loadComposer();
    ASSERT_NE(composer, nullptr);
    QQuickItem* field = named(composer, "composerField");
    ASSERT_NE(field, nullptr);
    // Typed or pasted into the field.
    QMetaObject::invokeMethod(field, "insert", Q_ARG(int, 0), Q_ARG(QString, QStringLiteral("a\u00a0b")));
    processEventsFor(20);
    EXPECT_EQ(shell.model->composer()->draftText(), QStringLiteral("a\u00a0b"));
    // Set from outside: the field shows it, and nothing writes a space back.
    shell.model->composer()->setDraftText(QStringLiteral("x\u00a0y\nz"));
    processEventsFor(20);
    EXPECT_EQ(shell.model->composer()->draftText(), QStringLiteral("x\u00a0y\nz"));
    EXPECT_EQ(field->property("length").toInt(), 5);
    // The same draft again leaves the cursor where it is.
    QMetaObject::invokeMethod(field, "forceActiveFocus");
    field->setProperty("cursorPosition", 1);
    shell.model->composer()->setDraftText(QStringLiteral("x\u00a0y\nz"));
    processEventsFor(20);
    EXPECT_EQ(field->property("cursorPosition").toInt(), 1);
}

class ComposerFieldKeys : public ComposerViews {
protected:
    void SetUp() override {
        fixture =
            views.load(QUrl::fromLocalFile(
                           QString::fromStdString((fixturesDirectory() / "qml" / "ComposerKeysFixture.qml").string()))
                           .toString());
        ASSERT_NE(fixture, nullptr);
        ASSERT_TRUE(ViewHarness::render(*fixture->window()));
        field = qvariant_cast<QQuickItem*>(fixture->property("field"));
        model = qvariant_cast<QObject*>(fixture->property("model"));
        ASSERT_TRUE(field && model);
        field->forceActiveFocus();
        fixture->window()->requestActivate();
        processEventsFor(20);
        ASSERT_TRUE(field->hasActiveFocus());
    }
    int sends() const { return model->property("sends").toInt(); }
    QString draft() const { return qvariant_cast<QObject*>(model->property("composer"))->property("draft").toString(); }
    void type(const QString& text) {
        for (const QChar character : text)
            pressKey(fixture->window(), character.unicode(), Qt::NoModifier, QString(character));
    }

    QQuickItem* fixture = nullptr;
    QQuickItem* field = nullptr;
    QObject* model = nullptr;
};

TEST_F(ComposerFieldKeys, ReturnSendsShiftReturnAddsALineAndCtrlReturnSendsThroughTheButton) {
    type(QStringLiteral("one"));
    EXPECT_EQ(draft(), QStringLiteral("one"));
    pressKey(fixture->window(), Qt::Key_Return, Qt::ShiftModifier, QStringLiteral("\r"));
    type(QStringLiteral("two"));
    EXPECT_EQ(draft(), QStringLiteral("one\ntwo"));
    EXPECT_EQ(sends(), 0);

    // Shift+Return replaces the selection.
    field->setProperty("cursorPosition", 0);
    QMetaObject::invokeMethod(field, "select", Q_ARG(int, 0), Q_ARG(int, 3));
    pressKey(fixture->window(), Qt::Key_Return, Qt::ShiftModifier, QStringLiteral("\r"));
    EXPECT_EQ(draft(), QStringLiteral("\n\ntwo"));

    pressKey(fixture->window(), Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    EXPECT_EQ(sends(), 1);
    EXPECT_EQ(draft(), QStringLiteral("\n\ntwo"));

    pressKey(fixture->window(), Qt::Key_Return, Qt::ControlModifier, QStringLiteral("\r"));
    EXPECT_EQ(sends(), 2);
    EXPECT_EQ(draft(), QStringLiteral("\n\ntwo"));

    // With nothing to send the button is disabled and Ctrl+Return does nothing.
    qvariant_cast<QObject*>(model->property("composer"))->setProperty("draft", QString());
    processEventsFor(10);
    pressKey(fixture->window(), Qt::Key_Return, Qt::ControlModifier, QStringLiteral("\r"));
    EXPECT_EQ(sends(), 2);
}

TEST_F(ComposerFieldKeys, TabMovesOnAndComposingKeysAreLeftToTheInputMethod) {
    pressKey(fixture->window(), Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
    EXPECT_FALSE(field->hasActiveFocus());
    EXPECT_TRUE(named(fixture, "nextControl")->hasActiveFocus());
    EXPECT_EQ(draft(), QString());

    // While an input method composes, Return is its own: nothing is sent.
    field->forceActiveFocus();
    type(QStringLiteral("x"));
    QInputMethodEvent composing(QStringLiteral("ka"), {});
    QGuiApplication::sendEvent(field, &composing);
    EXPECT_TRUE(field->property("inputMethodComposing").toBool());
    pressKey(fixture->window(), Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    EXPECT_EQ(sends(), 0);
}

TEST_F(ComposerFieldKeys, TheFollowUpMenuIsMadeOnItsFirstPressAndTogglesQueueing) {
    auto* composer = qvariant_cast<QObject*>(model->property("composer"));
    model->setProperty("isGenerating", true);
    // Both buttons are made in the frames after the reply starts.
    ASSERT_TRUE(processEventsUntil([&] {
        fixture->window()->update();
        return findNamed(fixture, QStringLiteral("composerFollowUpBehaviour")) &&
               findNamed(fixture, QStringLiteral("composerStop"));
    }));
    QQuickItem* button = named(fixture, "composerFollowUpBehaviour");
    EXPECT_EQ(findNamed(fixture, QStringLiteral("composerFollowUpBehaviourMenu")), nullptr);

    QObject* firstMenu = nullptr;
    for (const bool queued : {false, true}) {
        QMetaObject::invokeMethod(button, "clicked");
        processEventsFor(10);
        QObject* menu = findNamed(fixture, QStringLiteral("composerFollowUpBehaviourMenu"));
        ASSERT_NE(menu, nullptr);
        if (!firstMenu) firstMenu = menu;
        EXPECT_EQ(menu, firstMenu);
        EXPECT_TRUE(menu->property("visible").toBool());
        EXPECT_EQ(menu->property("title").toString(),
                  QStringLiteral("Choose whether follow-ups wait or steer the current task"));
        QQuickItem* item = nullptr;
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, 0));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->property("text").toString(), QStringLiteral("Queue follow-up messages"));
        QMetaObject::invokeMethod(item, "triggered");
        processEventsFor(10);
        EXPECT_EQ(composer->property("queueMessages").toBool(), queued);
        QMetaObject::invokeMethod(menu, "close");
        processEventsFor(10);
    }
}

}  // namespace
}  // namespace tessal::test
