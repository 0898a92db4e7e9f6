/*
 * Checks the composer's decisions as plain functions, with no window or event loop: which action a
 * key press leads to, which buttons the follow-up row shows, when live voice may start, which
 * drops are taken and how the control row shares its width. Most tests are tables, in which a row
 * fills a small state struct, calls one function and compares the answer. Several tables start
 * from an accepted state and change one thing, so a failing row points to the condition that
 * broke.
 */
#include <gtest/gtest.h>

#include <Qt>

#include "Tessal/Composer/TessalComposerRules.h"

namespace tessal::test {
namespace {

using composer::KeyAction;

// One row of the key table. `name` becomes part of the test's name, so it has to stay unique after
// the apostrophes are removed below.
struct KeyCase {
    const char* name;
    composer::KeyPress press;
    composer::KeyResult expected;
};

// Sets the key and its modifiers and leaves the rest at the defaults. The table relies on those
// defaults meaning a focused, enabled composer with no picker, suggestion or composition: plain
// Return built this way must send.
composer::KeyPress press(int key, int modifiers = Qt::NoModifier) {
    composer::KeyPress keyPress;
    keyPress.key = key;
    keyPress.modifiers = modifiers;
    return keyPress;
}

// Works on its own copy, so a row can adjust a press without touching another. `change` is a plain
// function pointer; the lambdas in the table convert to it because they capture nothing.
composer::KeyPress with(composer::KeyPress keyPress, void (*change)(composer::KeyPress&)) {
    change(keyPress);
    return keyPress;
}

void picker(composer::KeyPress& p) { p.pickerShown = true; }
// Sets both flags, since Return and Tab apply a command when one is selected in the picker; with
// `picker` alone, Return is swallowed instead.
void pickerWithCommand(composer::KeyPress& p) { p.pickerShown = p.commandSelected = true; }
void composing(composer::KeyPress& p) { p.composing = true; }
void disabled(composer::KeyPress& p) { p.inputDisabled = true; }
void unfocused(composer::KeyPress& p) { p.hasFocus = false; }
void suggestion(composer::KeyPress& p) { p.suggestionPresent = true; }
void pickerComposing(composer::KeyPress& p) { p.pickerShown = p.composing = true; }

// An unhandled key goes on to the field, the window or the input method. That differs from
// `KeyAction::consume`, which reports the key as handled so that it goes no further.
constexpr composer::KeyResult no{false, KeyAction::none};
constexpr composer::KeyResult yes(KeyAction action) { return {true, action}; }

class ComposerKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(ComposerKeys, HandleTheKeyAsTheTableSays) {
    const auto result = composer::handleKey(GetParam().press);
    EXPECT_EQ(result.handled, GetParam().expected.handled);
    EXPECT_EQ(result.action, GetParam().expected.action);
}

// The order of precedence shows where states overlap. Composing wins over the picker and the
// suggestion, because the input method needs the key itself. Disabled input leaves even Escape
// unhandled with the picker open. Shift takes Up away from the picker and Tab away from the
// suggestion, while the keypad modifier on Enter changes nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, ComposerKeys,
    ::testing::Values(
        KeyCase{"ReturnSends", press(Qt::Key_Return), yes(KeyAction::send)},
        KeyCase{"KeypadEnterSends", press(Qt::Key_Enter, Qt::KeypadModifier), yes(KeyAction::send)},
        KeyCase{"ShiftReturnAddsALine", press(Qt::Key_Return, Qt::ShiftModifier), yes(KeyAction::insertLineFeed)},
        KeyCase{"CtrlReturnReachesTheWindow", press(Qt::Key_Return, Qt::ControlModifier), no},
        KeyCase{"AltReturnIsTheField's", press(Qt::Key_Return, Qt::AltModifier), no},
        KeyCase{"CtrlShiftReturnIsTheField's", press(Qt::Key_Return, Qt::ControlModifier | Qt::ShiftModifier), no},
        KeyCase{"ReturnWhileComposingIsTheInputMethod's", with(press(Qt::Key_Return), composing), no},
        KeyCase{"ShiftReturnWhileComposing", with(press(Qt::Key_Return, Qt::ShiftModifier), composing), no},
        KeyCase{"ReturnWhileDisabled", with(press(Qt::Key_Return), disabled), no},
        KeyCase{"ReturnWithoutFocus", with(press(Qt::Key_Return), unfocused), no},
        KeyCase{"ReturnAppliesTheCommand", with(press(Qt::Key_Return), pickerWithCommand),
                yes(KeyAction::applyCommand)},
        KeyCase{"ReturnWithPickerAndNoCommandIsEaten", with(press(Qt::Key_Return), picker), yes(KeyAction::consume)},
        KeyCase{"TabAppliesTheCommand", with(press(Qt::Key_Tab), pickerWithCommand), yes(KeyAction::applyCommand)},
        KeyCase{"TabTakesTheSuggestion", with(press(Qt::Key_Tab), suggestion), yes(KeyAction::acceptSuggestion)},
        KeyCase{"TabWithoutAnythingMovesFocus", press(Qt::Key_Tab), no},
        KeyCase{"ShiftTabIsNotHandled", with(press(Qt::Key_Tab, Qt::ShiftModifier), suggestion), no},
        KeyCase{"TabWhileComposing",
                with(press(Qt::Key_Tab), [](composer::KeyPress& p) { p.suggestionPresent = p.composing = true; }), no},
        KeyCase{"UpMovesThePicker", with(press(Qt::Key_Up), picker), yes(KeyAction::moveSelectionUp)},
        KeyCase{"DownMovesThePicker", with(press(Qt::Key_Down), picker), yes(KeyAction::moveSelectionDown)},
        KeyCase{"UpWithoutPickerIsTheField's", press(Qt::Key_Up), no},
        KeyCase{"UpWithShiftIsTheField's", with(press(Qt::Key_Up, Qt::ShiftModifier), picker), no},
        KeyCase{"UpWhileComposing", with(press(Qt::Key_Up), pickerComposing), no},
        KeyCase{"EscapeDismissesThePicker", with(press(Qt::Key_Escape), picker), yes(KeyAction::dismissPicker)},
        KeyCase{"EscapeWithoutPickerReachesCancel", press(Qt::Key_Escape), no},
        KeyCase{"EscapeWhileComposing", with(press(Qt::Key_Escape), pickerComposing), no},
        KeyCase{"EscapeWhileDisabled",
                with(press(Qt::Key_Escape), [](composer::KeyPress& p) { p.pickerShown = p.inputDisabled = true; }), no},
        KeyCase{"OtherKeys", press(Qt::Key_A), no}),
    [](const auto& info) {
        // GoogleTest wants test names of letters, digits and underscores, so
        // `AltReturnIsTheField's` runs as `AltReturnIsTheFields`.
        std::string name = info.param.name;
        std::erase(name, '\'');
        return name;
    });

// A state and the row it should produce. There is no column for `sendEnabled`, which is compared
// with the state itself, nor for the menu symbol, which has its own test below.
struct FollowUpCase {
    const char* name;
    composer::FollowUpState state;
    composer::LeadingSlot leading;
    bool stop;
    bool send;
    const char* symbol;
    const char* help;
    bool shortcut;
};

// Fills the state by position, so the arguments must keep the order of the fields in
// `FollowUpState`. They are all `bool`, and the compiler would accept two of them swapped. `Idle`
// and `IdleCannotSend`, for example, differ in the fifth flag alone.
composer::FollowUpState followUp(bool e, bool g, bool w, bool q, bool s, bool r = false, bool chat = false) {
    return {e, g, w, q, s, r, chat};
}

class FollowUpActions : public ::testing::TestWithParam<FollowUpCase> {};

TEST_P(FollowUpActions, ShowTheRowOfTheState) {
    const auto row = composer::followUpRow(GetParam().state);
    EXPECT_EQ(row.leading, GetParam().leading);
    EXPECT_EQ(row.showsStop, GetParam().stop);
    EXPECT_EQ(row.showsSend, GetParam().send);
    // Follows `canSend` even where the button is hidden, as in `ComputerWork`. The shortcut is
    // stricter: the rows also want the button shown and no question pending.
    EXPECT_EQ(row.sendEnabled, GetParam().state.canSend);
    // The symbols and help texts are C strings, so their contents are compared; `EXPECT_EQ` would
    // compare addresses.
    EXPECT_STREQ(row.sendSymbol, GetParam().symbol);
    EXPECT_STREQ(row.sendHelp, GetParam().help);
    EXPECT_EQ(row.sendShortcutEnabled, GetParam().shortcut);
}

using composer::LeadingSlot;
// Editing takes the leading slot and the checkmark even while a reply is being generated.
// Otherwise generating brings the behaviour menu, and the fourth flag picks queue or steer. Stop
// shows while generating or during computer work, and computer work hides send. With both running,
// `ComputerWorkWhileGenerating` keeps the menu and the stop button but loses send and its
// shortcut. Chat changes the help text of the idle button and leaves the queueing text alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, FollowUpActions,
    ::testing::Values(
        FollowUpCase{"Idle", followUp(false, false, false, true, true), LeadingSlot::none, false, true, "arrow.up",
                     "Run task (Return)", true},
        FollowUpCase{"IdleCannotSend", followUp(false, false, false, true, false), LeadingSlot::none, false, true,
                     "arrow.up", "Run task (Return)", false},
        FollowUpCase{"GeneratingQueues", followUp(false, true, false, true, true), LeadingSlot::behaviourMenu, true,
                     true, "text.line.first.and.arrowtriangle.forward", "Queue message (Return)", true},
        FollowUpCase{"GeneratingSteers", followUp(false, true, false, false, true), LeadingSlot::behaviourMenu, true,
                     true, "arrow.turn.down.right", "Steer", true},
        FollowUpCase{"Editing", followUp(true, false, false, true, true), LeadingSlot::cancel, false, true, "checkmark",
                     "Save queued message (Return)", true},
        FollowUpCase{"EditingWhileGenerating", followUp(true, true, false, false, true), LeadingSlot::cancel, true,
                     true, "checkmark", "Save queued message (Return)", true},
        FollowUpCase{"ComputerWork", followUp(false, false, true, true, true), LeadingSlot::none, true, false,
                     "arrow.up", "Run task (Return)", false},
        FollowUpCase{"ComputerWorkWhileGenerating", followUp(false, true, true, true, true), LeadingSlot::behaviourMenu,
                     true, false, "text.line.first.and.arrowtriangle.forward", "Queue message (Return)", false},
        FollowUpCase{"EditingDuringComputerWork", followUp(true, false, true, true, true), LeadingSlot::cancel, true,
                     false, "checkmark", "Save queued message (Return)", false},
        FollowUpCase{"QuestionPendingHasNoShortcut", followUp(false, false, false, true, true, true), LeadingSlot::none,
                     false, true, "arrow.up", "Run task (Return)", false},
        // In Chat the button sends a message; a screen reader hears that, not a task.
        FollowUpCase{"ChatSendsAMessage", followUp(false, false, false, true, true, false, true), LeadingSlot::none,
                     false, true, "arrow.up", "Send message (Return)", true},
        FollowUpCase{"ChatCannotSend", followUp(false, false, false, true, false, false, true), LeadingSlot::none,
                     false, true, "arrow.up", "Send message (Return)", false},
        FollowUpCase{"ChatGeneratingQueues", followUp(false, true, false, true, true, false, true),
                     LeadingSlot::behaviourMenu, true, true, "text.line.first.and.arrowtriangle.forward",
                     "Queue message (Return)", true}),
    [](const auto& info) { return std::string(info.param.name); });

// The menu shows the same symbol as the send button does in the two generating rows above, so the
// choice reads alike in both places.
TEST(FollowUpActionsMenu, ShowsTheSymbolOfTheChoice) {
    EXPECT_STREQ(composer::followUpRow(followUp(false, true, false, true, true)).menuSymbol,
                 "text.line.first.and.arrowtriangle.forward");
    EXPECT_STREQ(composer::followUpRow(followUp(false, true, false, false, true)).menuSymbol, "arrow.turn.down.right");
}

// Unlike in the composer, where Ctrl+Return is left to the window, here both Return and
// Ctrl+Return submit. Shift or Alt prevents it, also together with Ctrl, and so does composing or
// a missing focus.
TEST(QuestionAnswerKey, FocusModifierAndComposingDecideSubmitOrPass) {
    struct Row {
        bool focus;
        int modifiers;
        bool composing;
        bool submits;
    };
    const int ctrl = Qt::ControlModifier;
    const int shift = Qt::ShiftModifier;
    const int alt = Qt::AltModifier;
    // The last row adds the keypad modifier, which the keypad's Enter carries by itself; treating
    // it like Shift or Alt would leave that key dead.
    const std::vector<Row> rows = {
        {true, 0, false, true},
        {true, ctrl, false, true},
        {true, shift, false, false},
        {true, alt, false, false},
        {true, ctrl | shift, false, false},
        {true, 0, true, false},
        {true, ctrl, true, false},
        {true, shift, true, false},
        {true, alt, true, false},
        {false, 0, false, false},
        {false, ctrl, false, false},
        {false, shift, false, false},
        {false, alt, false, false},
        {true, Qt::KeypadModifier, false, true},
    };
    // Runs the 14 rows for both keys, 28 presses in total, so that neither key can drift from the
    // other.
    for (const int key : {int(Qt::Key_Return), int(Qt::Key_Enter)}) {
        for (const auto& row : rows) {
            composer::KeyPress press;
            press.key = key;
            press.modifiers = row.modifiers;
            press.hasFocus = row.focus;
            press.composing = row.composing;
            EXPECT_EQ(composer::answerKeySubmits(press), row.submits)
                << key << " focus " << row.focus << " modifiers " << row.modifiers << " composing " << row.composing;
        }
    }
    // Focus and modifiers stay at their defaults, which would let Return submit, so the refusal
    // comes from the key.
    composer::KeyPress letter;
    letter.key = Qt::Key_A;
    EXPECT_FALSE(composer::answerKeySubmits(letter));
}

// The project matters in Agent mode alone, where the text asks for one until it is open; Chat and
// Plan give the same text either way.
TEST(ComposerPlaceholder, FollowsTheModeAndProject) {
    const struct {
        const char* mode;
        bool project;
        const char* text;
    } cases[] = {{"Chat", false, "Ask Tessal anything"},
                 {"Chat", true, "Ask Tessal anything"},
                 {"Plan", false, "Plan with Tessal"},
                 {"Plan", true, "Plan with Tessal"},
                 {"Agent", false, "Open a project to start working…"},
                 {"Agent", true, "Work with Tessal"}};
    for (const auto& c : cases)
        EXPECT_STREQ(composer::placeholder(QString::fromLatin1(c.mode), c.project).text, c.text) << c.mode << c.project;
}

TEST(ComposerLiveVoice, IsOfferedOnlyForAnEmptyIdleComposerWithAVoiceModel) {
    composer::LiveVoiceState idle;
    idle.voiceModelAvailable = true;
    // A draft of white space counts as empty. The `draft` blocker below uses a space and a letter,
    // so trimming must not go as far as ignoring real text.
    idle.draft = QStringLiteral(" \n\t");
    EXPECT_TRUE(composer::showsLiveVoiceAction(idle));
    const std::pair<const char*, void (*)(composer::LiveVoiceState&)> blockers[] = {
        {"no voice model", [](composer::LiveVoiceState& s) { s.voiceModelAvailable = false; }},
        {"generating", [](composer::LiveVoiceState& s) { s.generating = true; }},
        {"computer work", [](composer::LiveVoiceState& s) { s.computerWorkActive = true; }},
        {"editing", [](composer::LiveVoiceState& s) { s.editingQueuedMessage = true; }},
        {"draft", [](composer::LiveVoiceState& s) { s.draft = QStringLiteral(" x"); }},
        {"attachments", [](composer::LiveVoiceState& s) { s.attachmentDrafts = true; }},
        {"importing", [](composer::LiveVoiceState& s) { s.attachmentsImporting = true; }},
        {"chat locked out", [](composer::LiveVoiceState& s) { s.chatModeCompatible = false; }},
    };
    for (const auto& [name, block] : blockers) {
        // A fresh copy of the accepted state for each blocker, so that one change must be enough
        // to hide the action and none can lean on an earlier one.
        composer::LiveVoiceState state = idle;
        block(state);
        EXPECT_FALSE(composer::showsLiveVoiceAction(state)) << name;
    }
}

TEST(ComposerVoiceStart, NeedsAnIdleApplication) {
    EXPECT_TRUE(composer::canStartVoice({}));
    // The flags are filled by position, with one true in each row: any of the five must block on
    // its own. An entry's place has to match the field order of `VoiceStartState`, as the label is
    // not checked against it.
    const std::pair<const char*, composer::VoiceStartState> blockers[] = {
        {"busy", {true, false, false, false, false}},          {"scheduled", {false, true, false, false, false}},
        {"shutting down", {false, false, true, false, false}}, {"stopping", {false, false, false, true, false}},
        {"editing", {false, false, false, false, true}},
    };
    for (const auto& [name, state] : blockers) EXPECT_FALSE(composer::canStartVoice(state)) << name;
}

}  // namespace
}  // namespace tessal::test

namespace tessal::composer {
namespace {

TEST(ComposerDrops, OneToEightLocalItemsOrOneImageAreAccepted) {
    const QUrl file = QUrl::fromLocalFile(QStringLiteral("/home/user/a.png"));
    struct Case {
        QList<QUrl> urls;
        QStringList formats;
        bool accepted;
    };
    // Eight URLs pass and nine fail, counted as given even though they repeat one file. A single
    // remote URL spoils the whole drop, also beside a local file. Without URLs, the formats
    // decide: an image type is enough, and it may come after a text type.
    const std::vector<Case> cases = {
        {{}, {}, false},
        {{file}, {QStringLiteral("text/uri-list")}, true},
        {QList<QUrl>(8, file), {QStringLiteral("text/uri-list")}, true},
        {QList<QUrl>(9, file), {QStringLiteral("text/uri-list")}, false},
        {{}, {QStringLiteral("text/plain")}, false},
        {{QUrl(QStringLiteral("https://127.0.0.1/a.png"))}, {QStringLiteral("text/uri-list")}, false},
        {{file, QUrl(QStringLiteral("http://127.0.0.1/b"))}, {}, false},
        {{}, {QStringLiteral("text/plain"), QStringLiteral("image/jpeg")}, true},
    };
    // The index labels a failure, since the rows have no names; inserting a row shifts those that
    // follow.
    for (std::size_t index = 0; index < cases.size(); ++index)
        EXPECT_EQ(acceptsDrop(cases[index].urls, cases[index].formats), cases[index].accepted) << index;
    // PNG is chosen although JPEG is offered first, so the order of the offer does not decide.
    EXPECT_EQ(imageFormat({QStringLiteral("image/jpeg"), QStringLiteral("image/png")}), QStringLiteral("image/png"));
}

// The row's room goes to the model button before the access menu's title is cut; the
// model button drops its effort title before its name is cut, and never takes more than
// it asks, in whole pixels.
TEST(ComposerControlRow, TheModelButtonGetsWhatTheOthersLeaveAndGivesWayInOrder) {
    // `expected` lists the access menu's width first, then the model button's; a hidden access
    // menu has width 0.
    struct Case {
        const char* name;
        double width;
        bool accessShown;
        double modelNatural;
        composer::ControlRowWidths expected;
    };
    // Kept: the add menu (22) and the round buttons (66); spacing 12; the model button is
    // 250 whole, 200 without its effort title, 100 with its name cut to the least; the access
    // menu 150 whole and 50 at least.
    const std::vector<Case> cases = {
        {"RoomToSpare", 500, false, 250, {0, 250}},
        {"JustWhole", 362, false, 250, {0, 250}},
        {"OnePixelShortDropsTheEffort", 361, false, 250, {0, 200}},
        {"JustCompact", 312, false, 250, {0, 200}},
        {"ShorterCutsTheName", 300, false, 250, {0, 188}},
        {"NeverBelowTheLeast", 200, false, 250, {0, 100}},
        {"WholePixels", 500.7, false, 249.3, {0, 250}},
        {"AccessWholeAndModelWhole", 600, true, 250, {150, 250}},
        {"AccessWholeModelCut", 420, true, 250, {150, 146}},
        {"ModelAtLeastThenAccessCut", 300, true, 250, {76, 100}},
        {"BothAtLeast", 250, true, 250, {50, 100}},
    };
    // With the access menu hidden, 22 + 66 and two gaps of 12 take 112: a width of 362 leaves
    // exactly 250, and 361 leaves 249, so the button falls to its compact 200. With the menu
    // shown, a third gap makes it 124: a width of 300 leaves 176, the model keeps its least 100
    // and the menu gets 76. Where even the least widths do not fit, as at 250, they are kept and
    // the row is wider than its room.
    for (const Case& row : cases) {
        composer::ControlRowNeeds needs;
        needs.width = row.width;
        needs.spacing = 12;
        // Leaves out the model button and the access menu, whose widths are the ones being worked
        // out.
        needs.kept = {22, 66};
        needs.accessShown = row.accessShown;
        needs.accessNatural = 150;
        needs.accessLeast = 50;
        needs.modelNatural = row.modelNatural;
        needs.modelCompact = 200;
        needs.modelLeast = 100;
        const composer::ControlRowWidths widths = composer::controlRowWidths(needs);
        EXPECT_EQ(widths.access, row.expected.access) << row.name;
        EXPECT_EQ(widths.model, row.expected.model) << row.name;
    }
    // With no effort title the compact button is the whole one.
    composer::ControlRowNeeds needs;
    needs.width = 340;
    needs.spacing = 12;
    // Both widths are equal, so there is no smaller step to fall back to. The fraction is rounded
    // up, 200.2 to 201, because rounding down would give the button less than it asks.
    needs.modelNatural = 200.2;
    needs.modelCompact = 200.2;
    needs.modelLeast = 60;
    EXPECT_EQ(composer::controlRowWidths(needs), (composer::ControlRowWidths{0, 201}));
}

}  // namespace
}  // namespace tessal::composer
