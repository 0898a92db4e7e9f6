#pragma once

// The project inspector's data: the development workspace's files and changes, the
// selected file, change and tab, the file preview, whether the command-output panel is
// open, and the development output (events and terminal text) of the agent run started
// last. The recording goes on whichever chat the window shows and is shown only while
// the displayed chat is the recorded one. The workspace and sending operations of the
// application model fill it; the inspector views show it. Main thread only.

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "Development/Commands/CommandResult.h"
#include "Development/Workspace/DevelopmentWorkspace.h"
#include "ModelDomain/Basics/DevelopmentEvent.h"
#include "Platform/Collation.h"
#include "Platform/Uuid.h"

namespace tessal {

class TessalWorkspaceInspectorState : public QObject {
    Q_OBJECT
public:
    enum class Tab { files, changes, activity };
    Q_ENUM(Tab)

    Q_PROPERTY(Tab inspectorTab READ inspectorTab WRITE setInspectorTab NOTIFY changed)
    Q_PROPERTY(bool showTerminal READ showTerminal WRITE setShowTerminal NOTIFY changed)
    Q_PROPERTY(bool showsDevelopmentOutput READ showsDevelopmentOutput NOTIFY changed)
    Q_PROPERTY(int developmentEventCount READ developmentEventCount NOTIFY changed)
    // The project tools' gate and the agent runs' approval mode with its gate: the
    // workspace model sets them on each change of their inputs, and each sends its own
    // signal only when its value changed.
    Q_PROPERTY(bool projectToolsEnabled READ projectToolsEnabled NOTIFY projectToolsEnabledChanged)
    Q_PROPERTY(QString projectApprovalMode READ projectApprovalMode NOTIFY projectApprovalModeChanged)
    Q_PROPERTY(
        bool canChangeProjectApprovalMode READ canChangeProjectApprovalMode NOTIFY canChangeProjectApprovalModeChanged)

    // The recorded events kept, and the terminal's limits (in UTF-8 bytes): past
    // `terminalTrimBytes` the text keeps its last `terminalKeptBytes` at most.
    static constexpr std::size_t maximumEvents = 160;
    static constexpr std::size_t terminalTrimBytes = 200'000;
    static constexpr std::size_t terminalKeptCharacters = 150'000;
    static constexpr std::string_view omissionLine = "[Earlier terminal output omitted]\n";

    explicit TessalWorkspaceInspectorState(QObject* parent = nullptr) : QObject(parent) {}

    std::vector<DevelopmentFile> developmentFiles;
    std::vector<DevelopmentChange> developmentChanges;
    std::optional<std::string> selectedProjectFilePath;
    std::string projectFilePreview;
    std::optional<std::string> selectedChangePath;
    // Names the current file preview.
    Uuid projectPreviewID = Uuid::random();

    Tab inspectorTab() const { return inspectorTab_; }
    void setInspectorTab(Tab tab);
    bool showTerminal() const { return showTerminal_; }
    void setShowTerminal(bool show);

    // Recording. `begin` starts a new one for `conversationID`, with the chat shown now.
    void beginDevelopmentOutput(const Uuid& conversationID, const std::optional<Uuid>& selectedConversationID);
    // Command output goes to the terminal only; other events are kept (newest 160) and
    // commands add their "$ command" and "[result]" lines.
    void record(const DevelopmentEvent& event);
    // Appends several command-output chunks at once: one terminal change.
    void recordCommandOutput(std::string_view content);
    // Past 200,000 bytes: the omission line, then the longest tail of at most 150,000
    // characters and 150,000 bytes, cut between characters.
    void trimTerminalOutput();
    // Replaces the terminal with one block per finished command.
    void recordCompletedCommands(const std::vector<CommandResult>& commands);

    const std::optional<Uuid>& outputConversationID() const { return outputConversationID_; }
    const std::optional<Uuid>& displayedConversationID() const { return displayedConversationID_; }
    void setDisplayedConversationID(const std::optional<Uuid>& id);
    bool showsDevelopmentOutput() const { return outputConversationID_ == displayedConversationID_; }
    // The recording, or nothing while another chat is shown.
    std::vector<DevelopmentEvent> developmentEvents() const;
    int developmentEventCount() const;
    std::string terminalOutput() const;
    // Ignored while another chat is shown.
    void setTerminalOutput(std::string text);
    // The UTF-8 size of the recorded terminal text, shown or not.
    std::size_t recordedTerminalBytes() const { return recordedTerminalOutput_.size(); }

    // Case-insensitive, accent-sensitive containment in the interface language; an
    // empty query gives every file. The query is not trimmed. Each path is folded once
    // per list and language, so a keystroke folds only the query.
    std::vector<DevelopmentFile> filteredDevelopmentFiles(const std::string& query) const;
    // The change named by `selectedChangePath`, else the first one.
    std::optional<DevelopmentChange> selectedDevelopmentChange() const;

    // Views (QML): the event at `index` of developmentEvents() as {id, kind, message,
    // tool, path, command}, and the terminal text.
    Q_INVOKABLE QVariantMap developmentEventAt(int index) const;
    Q_INVOKABLE QString terminalText() const { return QString::fromStdString(terminalOutput()); }
    Q_INVOKABLE void clearTerminal() { setTerminalOutput({}); }

    // Tells the views that the plain fields above changed.
    void publish() { emit changed(); }

    bool projectToolsEnabled() const { return projectToolsEnabled_; }
    const QString& projectApprovalMode() const { return projectApprovalMode_; }
    bool canChangeProjectApprovalMode() const { return canChangeProjectApprovalMode_; }
    void setProjectGates(bool toolsEnabled, const QString& approvalMode, bool canChangeApprovalMode);

signals:
    void changed();
    // Incremental changes of what developmentEvents() and terminalOutput() give; only
    // while the recording is shown. A reset means: read everything again.
    void developmentEventAppended();
    void developmentEventsDroppedFront(int count);
    void developmentEventsReset();
    void terminalOutputAppended(const QString& text);
    // A trim: the shown text loses its first `characters` (UTF-16 code units) and begins
    // with `replacement` instead, so that a view edits its front rather than taking the
    // whole text again.
    void terminalOutputTrimmed(int characters, const QString& replacement);
    void terminalOutputReset();
    void projectToolsEnabledChanged();
    void projectApprovalModeChanged();
    void canChangeProjectApprovalModeChanged();

private:
    void appendTerminal(std::string_view text);
    void announceReset();

    std::vector<DevelopmentEvent> recordedEvents_;
    std::optional<Uuid> outputConversationID_;
    std::optional<Uuid> displayedConversationID_;
    std::string recordedTerminalOutput_;
    Tab inspectorTab_ = Tab::files;
    bool showTerminal_ = false;
    bool projectToolsEnabled_ = false;
    QString projectApprovalMode_;
    bool canChangeProjectApprovalMode_ = false;
    // The folded paths of `developmentFiles` as they were, in the language they were
    // folded for.
    mutable std::string foldedLanguage_;
    mutable std::vector<DevelopmentFile> foldedFiles_;
    mutable std::vector<locale::Collation::CaseFolded> foldedPaths_;
};

using ProjectInspectorTab = TessalWorkspaceInspectorState::Tab;

}  // namespace tessal
