#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "Tessal/Support/ShellTestSupport.h"
#include "TessalApp/Basics/TessalStatusLines.h"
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

// The buttons of the row under the field that are shown, left to right, each with its
// rectangle in the box's coordinates.
struct RowControl {
    QString name;
    QRectF rect;
};

std::vector<RowControl> rowControls(QQuickItem* box) {
    std::vector<RowControl> shown;
    for (const char* name :
         {"composerAddMenu", "projectAccessMenu", "inferenceSelectionButton", "voiceDictationButton", "voiceLiveButton",
          "composerCancelEdit", "composerFollowUpBehaviour", "composerStop", "composerSend"})
        for (QQuickItem* item : findVisibleNamed(box, QString::fromLatin1(name)))
            shown.push_back(
                {QString::fromLatin1(name), item->mapRectToItem(box, QRectF(0, 0, item->width(), item->height()))});
    std::sort(shown.begin(), shown.end(),
              [](const RowControl& a, const RowControl& b) { return a.rect.x() < b.rect.x(); });
    return shown;
}

std::string describe(const std::vector<RowControl>& controls) {
    std::string text;
    for (const RowControl& control : controls)
        text += control.name.toStdString() + " " + std::to_string(int(control.rect.x())) + "-" +
                std::to_string(int(control.rect.right())) + "; ";
    return text;
}

// The row's rule: every shown button lies inside the box's inner width and beside the next,
// none over another; the model button is as wide as its natural text unless the room left
// free in the row could not make it so, and its effort title goes before its name is cut.
// `seen` gathers how the model button was drawn: "whole", "compact" (no effort title), "cut".
void expectTheRowFits(QQuickItem* box, std::set<std::string>* seen = nullptr) {
    const std::vector<RowControl> controls = rowControls(box);
    const std::string shown = describe(controls);
    ASSERT_GE(controls.size(), 3u) << shown;
    const qreal left = 14;
    const qreal right = box->width() - 14;
    // The round buttons keep to the right.
    EXPECT_NEAR(controls.back().rect.right(), right, 0.5) << shown;
    // The room no control uses: the row's ends, and any gap wider than the row's spacing.
    qreal free = controls.front().rect.x() - left + right - controls.back().rect.right();
    for (std::size_t at = 0; at < controls.size(); ++at) {
        const QRectF& rect = controls[at].rect;
        EXPECT_GE(rect.x(), left - 0.5) << shown;
        EXPECT_LE(rect.right(), right + 0.5) << shown;
        EXPECT_GT(rect.width(), 0) << shown;
        if (at > 0) {
            const qreal gap = rect.x() - controls[at - 1].rect.right();
            EXPECT_GE(gap, -0.5) << shown;
            free += std::max<qreal>(0, gap - 12);
        }
    }
    auto* button = qobject_cast<QQuickItem*>(findNamed(box, QStringLiteral("inferenceSelectionButton")));
    auto* label = qobject_cast<QQuickItem*>(findNamed(box, QStringLiteral("inferenceSelectionLabel")));
    auto* name = qobject_cast<QQuickItem*>(findNamed(box, QStringLiteral("inferenceModelName")));
    auto* effort = qobject_cast<QQuickItem*>(findNamed(box, QStringLiteral("inferenceEffortTitle")));
    auto* chevron = qobject_cast<QQuickItem*>(findNamed(box, QStringLiteral("inferenceChevron")));
    ASSERT_TRUE(button && label && name && effort && chevron) << shown;
    const qreal natural = label->property("naturalWidth").toReal();
    const qreal compact = label->property("compactWidth").toReal();
    const std::string widths = shown + " free " + std::to_string(free) + " natural " + std::to_string(natural) +
                               " compact " + std::to_string(compact);
    // Free room is used before anything is dropped or cut.
    const bool whole = button->width() >= natural - 0.5;
    if (!whole) EXPECT_LT(button->width() + free, natural) << widths;
    // What the capsule draws stays inside it, within its inset of 14 (give or take the
    // pixel the layout rounds to).
    EXPECT_LE(label->width(), button->width() + 0.5) << widths;
    EXPECT_LE(chevron->mapRectToItem(button, QRectF(0, 0, chevron->width(), chevron->height())).right(),
              button->width() - 13)
        << widths;
    // Whole, it shows everything; else the effort title goes first, then the name is cut.
    const bool cut = name->property("truncated").toBool();
    EXPECT_EQ(effort->isVisible(), whole) << widths;
    EXPECT_EQ(cut, button->width() < compact - 0.5) << widths;
    if (cut) EXPECT_LT(button->width() + free, compact) << widths;
    if (effort->isVisible()) EXPECT_LE(effort->property("implicitWidth").toReal(), effort->width() + 0.5) << widths;
    if (seen) seen->insert(whole ? "whole" : cut ? "cut" : "compact");
}

// The model button's name in each state of the selection: none chosen ("Auto model"), Auto
// with an installed model, and a long name chosen by hand.
enum class Selection { none, automatic, chosen };

void select(StandInModelSelection& selection, Selection state) {
    const std::string long_name = "hf.co/unsloth/Qwen3-Coder-30B-A3B-Instruct-GGUF:Q4_K_M";
    selection.setModels(
        state == Selection::none
            ? std::vector<LocalModel>{}
            : std::vector<LocalModel>{LocalModel{"qwen3-coder:30b", 1, std::nullopt, std::nullopt, std::nullopt},
                                      LocalModel{long_name, 1, std::nullopt, std::nullopt, std::nullopt}});
    selection.setAutomaticModelSelection(state != Selection::chosen);
    selection.setSelectedModel(state == Selection::chosen      ? long_name
                               : state == Selection::automatic ? "qwen3-coder:30b"
                                                               : "");
}

// The row shares the box among its controls in every language (switched live, en, tr, uk
// and back), at the composer's widths from the narrowest pane to the widest (503 in the
// smallest window, 640 from a 1280 window up), in each mode, with each kind of model name,
// with an empty draft (live voice) and a typed one (send), and whatever the status line says.
TEST_F(ComposerViews, TheRowsControlsShareTheBoxInEveryLanguageWidthAndMode) {
    // A first start opens in Chat: the access menu is made on the way to Work.
    shell.model->composer()->setMode(ComposerMode::chat);
    QQuickItem* composer = loadComposer();
    ASSERT_NE(composer, nullptr);
    QQuickItem* box = named(composer, "composerBox");
    ASSERT_NE(box, nullptr);
    std::set<std::string> seen;
    // Each change comes alone, at the width of the row before it: a language, then a mode,
    // a model name or a draft, as a user makes them.
    for (const int language : {1, 2, 3, 1}) {
        localization.get().setLanguage(language);
        for (const qreal width : {420.0, 503.0, 560.0, 640.0}) {
            composer->setWidth(width);
            for (const ComposerMode mode : {ComposerMode::chat, ComposerMode::agent, ComposerMode::plan}) {
                shell.model->composer()->setMode(mode);
                {
                    SCOPED_TRACE(testing::Message()
                                 << "language " << language << " width " << width << " mode " << int(mode));
                    settle(composer);
                    expectTheRowFits(box, &seen);
                }
                for (const Selection state : {Selection::none, Selection::automatic, Selection::chosen}) {
                    select(*shell.selection, state);
                    for (const bool typed : {false, true}) {
                        SCOPED_TRACE(testing::Message() << "language " << language << " width " << width << " mode "
                                                        << int(mode) << " model " << int(state) << " typed " << typed);
                        shell.model->composer()->setDraftText(typed ? QStringLiteral("Look at the notes") : QString());
                        settle(composer);
                        expectTheRowFits(box, &seen);
                    }
                }
            }
        }
    }
    // The no-engine sentence with its Manage Models… button changes nothing in the row.
    shell.model->statusLines()->setStatus(
        TessalShownText::key("statusNoEngineOrConnection", "No model engine is installed."), true);
    for (const int language : {1, 3}) {
        localization.get().setLanguage(language);
        for (const qreal width : {503.0, 640.0}) {
            SCOPED_TRACE(testing::Message() << "status line, language " << language << " width " << width);
            composer->setWidth(width);
            settle(composer);
            expectTheRowFits(box);
        }
    }
    // The table reaches each way of drawing the model button.
    EXPECT_EQ(seen, (std::set<std::string>{"compact", "cut", "whole"}));
}

// After a live switch the row is laid out as a composer made in that language lays it out.
TEST_F(ComposerViews, ALiveLanguageSwitchLaysTheRowOutAsAFreshStart) {
    select(*shell.selection, Selection::automatic);
    shell.model->composer()->setMode(ComposerMode::chat);
    QQuickItem* live = loadComposer();
    ASSERT_NE(live, nullptr);
    for (const int language : {2, 3, 1}) {
        localization.get().setLanguage(language);
        QQuickItem* fresh = loadComposer();
        ASSERT_NE(fresh, nullptr);
        for (const ComposerMode mode : {ComposerMode::chat, ComposerMode::agent}) {
            shell.model->composer()->setMode(mode);
            for (const qreal width : {503.0, 640.0}) {
                SCOPED_TRACE(testing::Message()
                             << "language " << language << " mode " << int(mode) << " width " << width);
                live->setWidth(width);
                fresh->setWidth(width);
                settle(live);
                settle(fresh);
                // The effort title changes language after its fade.
                const auto row = [](QQuickItem* composer) {
                    composer->window()->update();
                    return describe(rowControls(named(composer, "composerBox")));
                };
                processEventsUntil([&] { return row(live) == row(fresh); });
                EXPECT_EQ(row(live), row(fresh));
                expectTheRowFits(named(live, "composerBox"));
            }
        }
    }
}

// A composer made in Work (a start on the project of an earlier start) lays its row out as
// the same composer does after a way to Chat and back or a typed draft: the access menu is
// made as the row is, and its width and the model button's are those their texts need.
TEST_F(ComposerViews, AStartInWorkLaysTheRowOutAsARelayoutDoes) {
    select(*shell.selection, Selection::automatic);
    for (const int language : {1, 2, 3}) {
        localization.get().setLanguage(language);
        for (const qreal width : {503.0, 640.0}) {
            SCOPED_TRACE(testing::Message() << "language " << language << " width " << width);
            shell.model->composer()->setMode(ComposerMode::agent);
            shell.model->composer()->setDraftText({});
            QQuickItem* composer =
                views.load(QStringLiteral("qrc:/Tessal/qml/Composer/ComposerView.qml"), {{"width", width}});
            ASSERT_NE(composer, nullptr);
            composer->setWidth(width);
            ASSERT_TRUE(ViewHarness::render(*composer->window()));
            QQuickItem* box = named(composer, "composerBox");
            ASSERT_NE(box, nullptr);
            // The effort title takes its language after its fade.
            const auto row = [&] {
                composer->window()->update();
                return describe(rowControls(box));
            };
            const auto settled = [&] {
                std::string before = row();
                processEventsFor(300);
                while (row() != before) {
                    before = row();
                    processEventsFor(300);
                }
                return before;
            };
            const std::string atStart = settled();
            expectTheRowFits(box);
            shell.model->composer()->setMode(ComposerMode::chat);
            settle(composer);
            shell.model->composer()->setMode(ComposerMode::agent);
            EXPECT_EQ(settled(), atStart) << "after Chat and back to Work";
            shell.model->composer()->setDraftText(QStringLiteral("Look at the notes"));
            settle(composer);
            shell.model->composer()->setDraftText({});
            EXPECT_EQ(settled(), atStart) << "after a typed draft";
            auto* access = qobject_cast<QQuickItem*>(findNamed(box, QStringLiteral("projectAccessMenu")));
            ASSERT_NE(access, nullptr);
            // With room to spare the menu's title is whole.
            if (width >= 640) EXPECT_NEAR(access->width(), std::ceil(access->implicitWidth()), 0.5) << atStart;
            composer->window()->hide();
        }
    }
}

TEST_F(ComposerViews, ANoBreakSpaceSurvivesTheRoundTrip) {
    QQuickItem* composer = loadComposer();
    ASSERT_NE(composer, nullptr);
    QQuickItem* field = named(composer, "composerField");
    ASSERT_NE(field, nullptr);
    // Typed or pasted into the field.
    QMetaObject::invokeMethod(field, "insert", Q_ARG(int, 0), Q_ARG(QString, QStringLiteral("a\u00a0b")));
    waitUntil([&] { return shell.model->composer()->draftText() == QStringLiteral("a\u00a0b"); }, "the typed draft");
    EXPECT_EQ(shell.model->composer()->draftText(), QStringLiteral("a\u00a0b"));
    // Set from outside: the field shows it, and nothing writes a space back.
    shell.model->composer()->setDraftText(QStringLiteral("x\u00a0y\nz"));
    waitUntil([field] { return field->property("length").toInt() == 5; }, "the field showing the set draft");
    EXPECT_EQ(shell.model->composer()->draftText(), QStringLiteral("x\u00a0y\nz"));
    EXPECT_EQ(field->property("length").toInt(), 5);
    // The same draft again leaves the cursor where it is.
    QMetaObject::invokeMethod(field, "forceActiveFocus");
    field->setProperty("cursorPosition", 1);
    shell.model->composer()->setDraftText(QStringLiteral("x\u00a0y\nz"));
    // Nothing marks a cursor left alone: a short turn lets a queued move show.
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
        waitUntil([this] { return field->hasActiveFocus(); }, "the field focused");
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
    waitUntil([this] { return !model->property("canSend").toBool(); }, "nothing to send");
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

// The pixels around `item` (its ring's room included) as the window draws them now.
QImage around(QQuickItem* item) {
    EXPECT_TRUE(ViewHarness::render(*item->window()));
    const QRect area =
        item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).toAlignedRect().adjusted(-5, -5, 5, 5);
    return item->window()->grabWindow().copy(area);
}

// Tab draws a ring on each round button of the row, whatever its fill: the send button's
// fill is the ring's own colour.
TEST_F(ComposerFieldKeys, TabDrawsTheFocusRingOfEveryRoundButton) {
    auto* composer = qvariant_cast<QObject*>(model->property("composer"));
    composer->setProperty("draft", QStringLiteral("Look at the notes"));
    struct Row {
        const char* button;
        bool generating;
    };
    for (const Row& row : {Row{"composerSend", false}, Row{"composerStop", true}, Row{"composerSend", true}}) {
        SCOPED_TRACE(row.button);
        model->setProperty("isGenerating", row.generating);
        ASSERT_TRUE(processEventsUntil([&] {
            fixture->window()->update();
            return findNamed(fixture, QString::fromLatin1(row.button)) != nullptr;
        }));
        QQuickItem* button = named(fixture, row.button);
        field->forceActiveFocus();
        const QImage unfocused = around(button);
        for (int tabs = 0; tabs < 4 && !button->hasActiveFocus(); ++tabs)
            pressKey(fixture->window(), Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
        ASSERT_TRUE(button->hasActiveFocus());
        EXPECT_TRUE(button->property("visualFocus").toBool());
        const QImage focused = around(button);
        ASSERT_EQ(focused.size(), unfocused.size());
        int changed = 0;
        for (int y = 0; y < focused.height(); ++y)
            for (int x = 0; x < focused.width(); ++x) changed += focused.pixel(x, y) != unfocused.pixel(x, y);
        // A ring two pixels wide around a 30 pixel circle changes some 200 pixels.
        EXPECT_GT(changed, 100);
    }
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
        waitUntil(
            [&] {
                QObject* menu = findNamed(fixture, QStringLiteral("composerFollowUpBehaviourMenu"));
                return menu && menu->property("opened").toBool();
            },
            "the follow-up menu open");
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
        waitUntil([&] { return composer->property("queueMessages").toBool() == queued; }, "the chosen behaviour");
        EXPECT_EQ(composer->property("queueMessages").toBool(), queued);
        QMetaObject::invokeMethod(menu, "close");
        waitUntil([menu] { return !menu->property("visible").toBool(); }, "the follow-up menu closed");
    }
}

}  // namespace
}  // namespace tessal::test
