#pragma once

// The composer's decisions as plain values, so that a table can test them: which key
// the message field handles and what it does, what the follow-up action row shows, how
// the row of controls shares its width, and the placeholder, live-voice and voice-start
// rules. The views (qml/Composer/) read them through the QML singleton `ComposerRules`;
// why nothing can be sent is the chats' own (`model.conversations.whyNoSend`).

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>
#include <vector>

namespace tessal::composer {

// ---- Keys of the message field ------------------------------------------------------

enum class KeyAction {
    none,
    // Return: the draft goes to send().
    send,
    // Return or Tab while the skill picker shows a selected command: the draft becomes
    // its replacement text.
    applyCommand,
    // Return or Tab while the picker shows no selected command: the key is eaten.
    consume,
    // Shift+Return: a line feed in place of the selection.
    insertLineFeed,
    acceptSuggestion,
    moveSelectionUp,
    moveSelectionDown,
    dismissPicker,
};

struct KeyPress {
    int key = 0;        // Qt::Key
    int modifiers = 0;  // Qt::KeyboardModifiers
    bool hasFocus = true;
    bool inputDisabled = false;
    // An input method is composing (preedit text or inputMethodComposing).
    bool composing = false;
    // The skill picker is shown after the draft was handed to it.
    bool pickerShown = false;
    bool commandSelected = false;
    bool suggestionPresent = false;
};

struct KeyResult {
    bool handled = false;
    KeyAction action = KeyAction::none;
    bool operator==(const KeyResult&) const = default;
};

// Qt has no Caps Lock modifier, so Caps Lock never changes the result; the keypad's
// Enter is Return, and the keypad modifier is ignored.
KeyResult handleKey(const KeyPress& press);

// Return or keypad Enter in a question's answer field: with focus and no modifier or Ctrl
// alone, and no input method composing, it runs the card's submit (no line break);
// otherwise it passes to the field (Shift or Alt with Return breaks the line).
bool answerKeySubmits(const KeyPress& press);

// ---- Follow-up actions ----------------------------------------------------------------

enum class LeadingSlot { none, cancel, behaviourMenu };

struct FollowUpState {
    bool editingQueuedMessage = false;  // E
    bool generating = false;            // G
    bool computerWorkActive = false;    // W
    bool queueMessages = true;          // Q
    bool canSend = false;               // S
    bool questionPending = false;       // R present
    bool chat = false;                  // the composer is in Chat
};

struct FollowUpRow {
    LeadingSlot leading = LeadingSlot::none;
    bool showsStop = false;
    bool showsSend = true;
    bool sendEnabled = false;
    // Symbol names of the icon table.
    const char* sendSymbol = "arrow.up";
    const char* menuSymbol = "text.line.first.and.arrowtriangle.forward";
    const char* sendHelpKey = "queueRunTask";
    const char* sendHelp = "Run task (Return)";
    // Ctrl+Return triggers the send button.
    bool sendShortcutEnabled = false;
};

FollowUpRow followUpRow(const FollowUpState& state);

// ---- The row of controls under the field ---------------------------------------------

// The widths the row's controls ask for, in pixels. The project access menu (shown outside
// Chat) and the model button give way; every other control keeps its width.
struct ControlRowNeeds {
    double width = 0;  // the row's own
    double spacing = 0;
    // The shown controls that keep their width.
    std::vector<double> kept;
    bool accessShown = false;
    double accessNatural = 0;
    double accessLeast = 0;
    // The model button whole, without its effort title, and with its name cut to the least.
    double modelNatural = 0;
    double modelCompact = 0;
    double modelLeast = 0;
};

struct ControlRowWidths {
    double access = 0;
    double model = 0;
    bool operator==(const ControlRowWidths&) const = default;
};

// The room is the row's width less the kept controls and the spacing between all shown
// ones. The model button takes what the access menu leaves, never more than its natural
// width: it drops its effort title before its name is cut, and its name is cut before the
// access menu's title, down to their least widths. Nothing is wider than it asks.
ControlRowWidths controlRowWidths(const ControlRowNeeds& needs);

// ---- Composer rules -------------------------------------------------------------------

struct Placeholder {
    const char* key;
    const char* text;
};

// `mode`: "Chat", "Plan" or "Agent".
Placeholder placeholder(const QString& mode, bool projectOpen);

struct LiveVoiceState {
    bool generating = false;
    bool computerWorkActive = false;
    bool editingQueuedMessage = false;
    QString draft;
    bool attachmentDrafts = false;
    bool attachmentsImporting = false;
    bool chatModeCompatible = true;
    bool voiceModelAvailable = false;
};

// Whether an empty composer offers the live voice conversation instead of the send
// button; never without a voice model, so the send button then always shows.
bool showsLiveVoiceAction(const LiveVoiceState& state);

struct VoiceStartState {
    bool busy = false;
    bool runningScheduledTask = false;
    bool shuttingDown = false;
    bool stoppingDevelopment = false;
    bool editingQueuedMessage = false;
};

bool canStartVoice(const VoiceStartState& state);

// ---- Drops on the conversation ------------------------------------------------------

// Whether a drag may land in the composer: 1 to 8 items, each a local file URL, or (with
// no URL at all) one item of image data. Remote URLs and plain text are refused.
bool acceptsDrop(const QList<QUrl>& urls, const QStringList& formats);
// The image data format of a drag without URLs ("image/png" first), or "".
QString imageFormat(const QStringList& formats);

}  // namespace tessal::composer

namespace tessal {

class TessalComposerRules : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(ComposerRules)
    QML_SINGLETON
public:
    using QObject::QObject;

    // {handled, action}: action is the KeyAction's name ("send", "insertLineFeed", ...).
    Q_INVOKABLE QVariantMap key(const QVariantMap& press) const;
    // {leading ("none", "cancel", "menu"), showsStop, showsSend, sendEnabled, sendSymbol,
    // menuSymbol, sendHelpKey, sendHelp, sendShortcutEnabled}.
    // Whether Return in a question's answer field submits: {key, modifiers, hasFocus,
    // composing}.
    Q_INVOKABLE bool answerKeySubmits(const QVariantMap& press) const;
    Q_INVOKABLE QVariantMap followUpRow(const QVariantMap& state) const;
    // {access, model} of {width, spacing, kept (a list of widths), accessShown,
    // accessNatural, accessLeast, modelNatural, modelCompact, modelLeast}.
    Q_INVOKABLE QVariantMap controlRowWidths(const QVariantMap& needs) const;
    // {key, text}.
    Q_INVOKABLE QVariantMap placeholder(const QString& mode, bool projectOpen) const;
    Q_INVOKABLE bool showsLiveVoiceAction(const QVariantMap& state) const;
    Q_INVOKABLE bool canStartVoice(const QVariantMap& state) const;
    Q_INVOKABLE bool acceptsDrop(const QList<QUrl>& urls, const QStringList& formats) const {
        return composer::acceptsDrop(urls, formats);
    }
    Q_INVOKABLE QString imageFormat(const QStringList& formats) const { return composer::imageFormat(formats); }
};

}  // namespace tessal
