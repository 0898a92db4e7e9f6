/*
 * Decides what the composer does from plain inputs: which key press is handled, what the action
 * row shows, how control widths are shared, and which placeholder, voice action or drop applies.
 * The free functions in the composer namespace keep no state, so equal input gives an equal result
 * and they can be called in any order. The QObject methods further down adapt them to QML, reading
 * map entries into input structs and packing struct results back into maps. An entry missing from
 * a map takes the default set in the adapter, so those defaults are part of the behaviour.
 */
#include "Tessal/Composer/TessalComposerRules.h"

#include <Qt>
#include <algorithm>
#include <cmath>

namespace tessal::composer {

bool answerKeySubmits(const KeyPress& press) {
    if (press.key != Qt::Key_Return && press.key != Qt::Key_Enter) return false;
    // Qt sets KeypadModifier for the keypad's Enter, so the bit is masked out; otherwise that key
    // would match neither comparison below.
    const int modifiers = press.modifiers & ~Qt::KeypadModifier;
    if (!press.hasFocus || press.composing) return false;
    // An exact comparison, not a bit test: Ctrl+Shift+Return is refused although Ctrl is held.
    return modifiers == Qt::NoModifier || modifiers == Qt::ControlModifier;
}

// The order of the tests inside each case sets the priority, so moving one changes which action
// wins. A press that is not handled carries KeyAction::none.
KeyResult handleKey(const KeyPress& press) {
    constexpr KeyResult notHandled{false, KeyAction::none};
    const int modifiers = press.modifiers & ~Qt::KeypadModifier;
    const bool noModifier = modifiers == Qt::NoModifier;
    if (!press.hasFocus || press.inputDisabled) return notHandled;
    switch (press.key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (press.composing) return notHandled;
            // Tested before the picker, so Shift+Return inserts a line feed even while the picker
            // is shown. Other modifiers, Ctrl included, leave the key unhandled.
            if (modifiers == Qt::ShiftModifier) return {true, KeyAction::insertLineFeed};
            if (!noModifier) return notHandled;
            // The picker comes before sending: with no command selected the key still counts as
            // handled, so Return cannot send the draft while the picker is open.
            if (press.pickerShown) return {true, press.commandSelected ? KeyAction::applyCommand : KeyAction::consume};
            return {true, KeyAction::send};
        case Qt::Key_Tab:
            if (!noModifier || press.composing) return notHandled;
            if (press.pickerShown) return {true, press.commandSelected ? KeyAction::applyCommand : KeyAction::consume};
            // Reached only with the picker hidden, so a suggestion never competes with a picker
            // command for Tab.
            if (press.suggestionPresent) return {true, KeyAction::acceptSuggestion};
            return notHandled;
        case Qt::Key_Up:
        case Qt::Key_Down:
            if (!noModifier || press.composing || !press.pickerShown) return notHandled;
            return {true, press.key == Qt::Key_Up ? KeyAction::moveSelectionUp : KeyAction::moveSelectionDown};
        case Qt::Key_Escape:
            if (!noModifier || !press.pickerShown || press.composing) return notHandled;
            return {true, KeyAction::dismissPicker};
        default:
            return notHandled;
    }
}

FollowUpRow followUpRow(const FollowUpState& state) {
    FollowUpRow row;
    // Editing wins over generating: a queued message edited during a reply gets cancel here, not
    // the behaviour menu.
    row.leading = state.editingQueuedMessage ? LeadingSlot::cancel
                  : state.generating         ? LeadingSlot::behaviourMenu
                                             : LeadingSlot::none;
    // Computer work shows stop and hides send even when nothing is generating; generation alone
    // shows both.
    row.showsStop = state.generating || state.computerWorkActive;
    row.showsSend = !state.computerWorkActive;
    row.sendEnabled = state.canSend;
    row.menuSymbol = state.queueMessages ? "text.line.first.and.arrowtriangle.forward" : "arrow.turn.down.right";
    // Same priority as the leading slot: editing first, then idle, then generating. The chat flag
    // matters only while idle and queueMessages only while generating, so generating with
    // queueMessages false ends in the steer branch whatever chat says.
    if (state.editingQueuedMessage) {
        row.sendSymbol = "checkmark";
        row.sendHelpKey = "queueSaveEdit";
        row.sendHelp = "Save queued message (Return)";
    } else if (!state.generating && state.chat) {
        row.sendSymbol = "arrow.up";
        row.sendHelpKey = "queueSendMessage";
        row.sendHelp = "Send message (Return)";
    } else if (!state.generating) {
        row.sendSymbol = "arrow.up";
        row.sendHelpKey = "queueRunTask";
        row.sendHelp = "Run task (Return)";
    } else if (state.queueMessages) {
        row.sendSymbol = "text.line.first.and.arrowtriangle.forward";
        row.sendHelpKey = "queueMessage";
        row.sendHelp = "Queue message (Return)";
    } else {
        row.sendSymbol = "arrow.turn.down.right";
        row.sendHelpKey = "queueSteer";
        row.sendHelp = "Steer";
    }
    // Uses the two fields set above, so it must come after them. A pending question turns off the
    // shortcut alone; with canSend true the button itself stays enabled.
    row.sendShortcutEnabled = row.showsSend && row.sendEnabled && !state.questionPending;
    return row;
}

// Chat and Plan are matched before the project test, so they keep their text with no project open;
// any other mode falls through to the last two lines. The returned pointers refer to string
// literals and stay valid.
Placeholder placeholder(const QString& mode, bool projectOpen) {
    if (mode == QLatin1String("Chat")) return {"workspacePlaceholderChat", "Ask Tessal anything"};
    if (mode == QLatin1String("Plan")) return {"workspacePlaceholderPlan", "Plan with Tessal"};
    if (!projectOpen) return {"workspacePlaceholderNoProject", "Open a project to start working…"};
    return {"workspacePlaceholderWork", "Work with Tessal"};
}

// A draft of nothing but spaces or line breaks counts as empty, because it is trimmed before the
// test.
bool showsLiveVoiceAction(const LiveVoiceState& state) {
    return state.voiceModelAvailable && !state.generating && !state.computerWorkActive && !state.editingQueuedMessage &&
           state.draft.trimmed().isEmpty() && !state.attachmentDrafts && !state.attachmentsImporting &&
           state.chatModeCompatible;
}

bool canStartVoice(const VoiceStartState& state) {
    return !state.busy && !state.runningScheduledTask && !state.shuttingDown && !state.stoppingDevelopment &&
           !state.editingQueuedMessage;
}

// Example: width 400.6, spacing 8, kept {30.2, 30}, access 120 natural and 40 least, model 200,
// 150 and 60. Four controls have three gaps, so room is 400 - 24 - 31 - 30 = 315. Access gets its
// full 120, which leaves 195: less than 200, so the model button takes 150. At width 240 room is
// 155, access gets 95 and the model button 60.
ControlRowWidths controlRowWidths(const ControlRowNeeds& needs) {
    // In whole pixels, as the layout places the controls: a control needs the pixel its
    // text only begins, and the room is what the whole pixels leave.
    const auto need = [](double width) { return std::ceil(std::max(0.0, width)); };
    // The model button always counts, so shown is at least 1 and the number of gaps is never
    // negative.
    const auto shown = static_cast<double>(needs.kept.size() + (needs.accessShown ? 2 : 1));
    double room = std::floor(needs.width) - need(needs.spacing) * (shown - 1);
    for (const double kept : needs.kept) room -= need(kept);
    const double modelNatural = need(needs.modelNatural);
    // The two minimums force least <= compact <= natural, whatever order the caller's numbers
    // have; the steps below rely on it.
    const double modelCompact = std::min(need(needs.modelCompact), modelNatural);
    const double modelLeast = std::min(need(needs.modelLeast), modelCompact);
    ControlRowWidths widths;
    if (needs.accessShown) {
        const double natural = need(needs.accessNatural);
        // Setting aside only the model button's least width makes that button shrink before the
        // access menu does. Capping the lower bound at natural keeps it from exceeding the upper
        // one, for which std::clamp is undefined.
        widths.access = std::clamp(room - modelLeast, std::min(need(needs.accessLeast), natural), natural);
    }
    const double left = room - widths.access;
    // Between compact and natural the button stays at compact and the spare pixels go unused.
    // Below compact it takes what is left, but never less than modelLeast.
    if (left >= modelNatural)
        widths.model = modelNatural;
    else if (left >= modelCompact)
        widths.model = modelCompact;
    else
        widths.model = std::max(modelLeast, left);
    return widths;
}

bool acceptsDrop(const QList<QUrl>& urls, const QStringList& formats) {
    constexpr int maximumItems = 8;
    // Must come first: all_of is true for an empty list, so a drag without URLs would otherwise be
    // accepted whatever its formats.
    if (urls.isEmpty()) return !imageFormat(formats).isEmpty();
    if (urls.size() > maximumItems) return false;
    // One remote URL refuses the whole drop, even beside local files.
    return std::all_of(urls.begin(), urls.end(), [](const QUrl& url) { return url.isLocalFile(); });
}

QString imageFormat(const QStringList& formats) {
    if (formats.contains(QStringLiteral("image/png"))) return QStringLiteral("image/png");
    // Without PNG the drag's own order decides: {"text/plain", "image/bmp", "image/jpeg"} gives
    // "image/bmp".
    for (const auto& format : formats)
        if (format.startsWith(QLatin1String("image/"))) return format;
    return {};
}

}  // namespace tessal::composer

namespace tessal {
namespace {

// These strings are the action values that key() returns, so renaming one changes what QML
// receives. With no default label, a new enumerator that gets no case here would be reported as
// "none".
QString actionName(composer::KeyAction action) {
    using composer::KeyAction;
    switch (action) {
        case KeyAction::none:
            break;
        case KeyAction::send:
            return QStringLiteral("send");
        case KeyAction::applyCommand:
            return QStringLiteral("applyCommand");
        case KeyAction::consume:
            return QStringLiteral("consume");
        case KeyAction::insertLineFeed:
            return QStringLiteral("insertLineFeed");
        case KeyAction::acceptSuggestion:
            return QStringLiteral("acceptSuggestion");
        case KeyAction::moveSelectionUp:
            return QStringLiteral("moveSelectionUp");
        case KeyAction::moveSelectionDown:
            return QStringLiteral("moveSelectionDown");
        case KeyAction::dismissPicker:
            return QStringLiteral("dismissPicker");
    }
    return QStringLiteral("none");
}

// The fallback applies only when the entry is absent; one that is present but holds an invalid
// value reads as false.
bool flag(const QVariantMap& map, const char* name, bool fallback = false) {
    return map.value(QLatin1String(name), fallback).toBool();
}

}  // namespace

QVariantMap TessalComposerRules::key(const QVariantMap& press) const {
    composer::KeyPress keyPress;
    // Without this entry the value is 0, which matches no case in handleKey, so the press comes
    // back unhandled.
    keyPress.key = press.value(QStringLiteral("key")).toInt();
    keyPress.modifiers = press.value(QStringLiteral("modifiers")).toInt();
    keyPress.hasFocus = flag(press, "hasFocus", true);
    keyPress.inputDisabled = flag(press, "inputDisabled");
    keyPress.composing = flag(press, "composing");
    keyPress.pickerShown = flag(press, "pickerShown");
    keyPress.commandSelected = flag(press, "commandSelected");
    keyPress.suggestionPresent = flag(press, "suggestionPresent");
    const composer::KeyResult result = composer::handleKey(keyPress);
    return {{QStringLiteral("handled"), result.handled}, {QStringLiteral("action"), actionName(result.action)}};
}

bool TessalComposerRules::answerKeySubmits(const QVariantMap& press) const {
    composer::KeyPress keyPress;
    keyPress.key = press.value(QStringLiteral("key")).toInt();
    keyPress.modifiers = press.value(QStringLiteral("modifiers")).toInt();
    keyPress.hasFocus = flag(press, "hasFocus", true);
    keyPress.composing = flag(press, "composing");
    return composer::answerKeySubmits(keyPress);
}

QVariantMap TessalComposerRules::followUpRow(const QVariantMap& state) const {
    composer::FollowUpState input;
    input.editingQueuedMessage = flag(state, "editingQueuedMessage");
    input.generating = flag(state, "generating");
    input.computerWorkActive = flag(state, "computerWorkActive");
    // Defaults to true like the struct's field, so a map that omits it queues during generation
    // instead of steering.
    input.queueMessages = flag(state, "queueMessages", true);
    input.canSend = flag(state, "canSend");
    input.questionPending = flag(state, "questionPending");
    input.chat = flag(state, "chat");
    const composer::FollowUpRow row = composer::followUpRow(input);
    // The behaviour menu is reported as "menu", which differs from its enumerator's name.
    const char* leading = row.leading == composer::LeadingSlot::cancel          ? "cancel"
                          : row.leading == composer::LeadingSlot::behaviourMenu ? "menu"
                                                                                : "none";
    return {{QStringLiteral("leading"), QString::fromLatin1(leading)},
            {QStringLiteral("showsStop"), row.showsStop},
            {QStringLiteral("showsSend"), row.showsSend},
            {QStringLiteral("sendEnabled"), row.sendEnabled},
            {QStringLiteral("sendSymbol"), QString::fromLatin1(row.sendSymbol)},
            {QStringLiteral("menuSymbol"), QString::fromLatin1(row.menuSymbol)},
            {QStringLiteral("sendHelpKey"), QString::fromLatin1(row.sendHelpKey)},
            {QStringLiteral("sendHelp"), QString::fromUtf8(row.sendHelp)},
            {QStringLiteral("sendShortcutEnabled"), row.sendShortcutEnabled}};
}

QVariantMap TessalComposerRules::controlRowWidths(const QVariantMap& needs) const {
    const auto number = [&needs](const char* name) { return needs.value(QLatin1String(name)).toDouble(); };
    composer::ControlRowNeeds input;
    input.width = number("width");
    input.spacing = number("spacing");
    // Each entry also adds one gap of spacing, so a hidden control must be left out rather than
    // passed with width 0.
    for (const QVariant& kept : needs.value(QStringLiteral("kept")).toList()) input.kept.push_back(kept.toDouble());
    input.accessShown = flag(needs, "accessShown");
    input.accessNatural = number("accessNatural");
    input.accessLeast = number("accessLeast");
    input.modelNatural = number("modelNatural");
    input.modelCompact = number("modelCompact");
    input.modelLeast = number("modelLeast");
    const composer::ControlRowWidths widths = composer::controlRowWidths(input);
    return {{QStringLiteral("access"), widths.access}, {QStringLiteral("model"), widths.model}};
}

QVariantMap TessalComposerRules::placeholder(const QString& mode, bool projectOpen) const {
    const composer::Placeholder placeholder = composer::placeholder(mode, projectOpen);
    // One placeholder text contains an ellipsis outside Latin-1, hence fromUtf8 for the text; the
    // keys are plain ASCII.
    return {{QStringLiteral("key"), QString::fromLatin1(placeholder.key)},
            {QStringLiteral("text"), QString::fromUtf8(placeholder.text)}};
}

bool TessalComposerRules::showsLiveVoiceAction(const QVariantMap& state) const {
    composer::LiveVoiceState input;
    input.generating = flag(state, "generating");
    input.computerWorkActive = flag(state, "computerWorkActive");
    input.editingQueuedMessage = flag(state, "editingQueuedMessage");
    input.draft = state.value(QStringLiteral("draft")).toString();
    input.attachmentDrafts = flag(state, "attachmentDrafts");
    input.attachmentsImporting = flag(state, "attachmentsImporting");
    // The two defaults pull apart: a missing compatibility entry does not block the action, while
    // a missing voice model entry hides it.
    input.chatModeCompatible = flag(state, "chatModeCompatible", true);
    input.voiceModelAvailable = flag(state, "voiceModelAvailable");
    return composer::showsLiveVoiceAction(input);
}

// Every flag defaults to false and each one blocks, so an empty map allows the start.
bool TessalComposerRules::canStartVoice(const QVariantMap& state) const {
    composer::VoiceStartState input;
    input.busy = flag(state, "busy");
    input.runningScheduledTask = flag(state, "runningScheduledTask");
    input.shuttingDown = flag(state, "shuttingDown");
    input.stoppingDevelopment = flag(state, "stoppingDevelopment");
    input.editingQueuedMessage = flag(state, "editingQueuedMessage");
    return composer::canStartVoice(input);
}

}  // namespace tessal
