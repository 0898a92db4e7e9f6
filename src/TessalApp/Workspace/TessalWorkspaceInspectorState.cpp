/*
 * Records the output of one agent run and shows it to the views only while the recorded chat is
 * also the displayed one. Events pass through record, which keeps a bounded list and adds command
 * lines to the terminal text; output chunks go straight to that text. Recording and trimming are
 * separate calls, so a caller that appends output must also trim it. The output getters and the
 * incremental signals apply the same test, which keeps a view's copy in step with what it can read
 * back.
 */
#include "TessalApp/Workspace/TessalWorkspaceInspectorState.h"

#include <algorithm>
#include <utility>

#include "Platform/Collation.h"
#include "Platform/Text.h"
#include "TessalApp/Activity/TessalDevelopmentEventText.h"
#include "TessalLocalization/TessalResourceLanguage.h"

namespace tessal {
namespace {

// The first character boundary at or after `offset`. ICU needs some text before the
// offset to place a boundary, so a window around it is segmented.
std::size_t graphemeBoundaryAtOrAfter(std::string_view text, std::size_t offset) {
    // The window runs from 64 bytes before the offset to at most 448 after it. For offset 50,001
    // it covers bytes 49,937 up to 50,449, so the cost does not grow with the text.
    constexpr std::size_t before = 64, after = 448;
    const std::size_t start = offset > before ? offset - before : 0;
    const std::string_view window = text.substr(start, before + after);
    std::size_t position = start;
    for (const auto& grapheme : text::graphemes(window)) {
        if (position >= offset) return position;
        position += grapheme.size();
    }
    // Reached when no grapheme starts at or after the offset inside the window; the cut is then
    // the position after the last grapheme, at most the text's end.
    return std::min(position, text.size());
}

QString qtext(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

void TessalWorkspaceInspectorState::setInspectorTab(Tab tab) {
    if (inspectorTab_ == tab) return;
    inspectorTab_ = tab;
    emit changed();
}

void TessalWorkspaceInspectorState::setShowTerminal(bool show) {
    if (showTerminal_ == show) return;
    showTerminal_ = show;
    emit changed();
}

void TessalWorkspaceInspectorState::setProjectGates(bool toolsEnabled, const QString& approvalMode,
                                                    bool canChangeApprovalMode) {
    // Exchange stores the new value and returns the old one, so the field is already up to date
    // when its signal is sent.
    if (std::exchange(projectToolsEnabled_, toolsEnabled) != toolsEnabled) emit projectToolsEnabledChanged();
    if (projectApprovalMode_ != approvalMode) {
        projectApprovalMode_ = approvalMode;
        emit projectApprovalModeChanged();
    }
    if (std::exchange(canChangeProjectApprovalMode_, canChangeApprovalMode) != canChangeApprovalMode)
        emit canChangeProjectApprovalModeChanged();
}

void TessalWorkspaceInspectorState::beginDevelopmentOutput(const Uuid& conversationID,
                                                           const std::optional<Uuid>& selectedConversationID) {
    // Both identifiers are set before the reset is announced, because views read back through
    // getters that compare them.
    outputConversationID_ = conversationID;
    displayedConversationID_ = selectedConversationID;
    recordedEvents_.clear();
    recordedTerminalOutput_.clear();
    announceReset();
}

void TessalWorkspaceInspectorState::record(const DevelopmentEvent& event) {
    using Kind = DevelopmentEvent::Kind;
    if (event.kind == Kind::commandOutput) {
        if (event.content) recordCommandOutput(*event.content);
        return;
    }
    recordedEvents_.push_back(event);
    const bool shown = showsDevelopmentOutput();
    // Sent before the list is cut: at the limit a view first gains row 161, then drops one from
    // the front, and ends at 160 like the list.
    if (shown) emit developmentEventAppended();
    if (recordedEvents_.size() > maximumEvents) {
        const auto dropped = static_cast<std::ptrdiff_t>(recordedEvents_.size() - maximumEvents);
        recordedEvents_.erase(recordedEvents_.begin(), recordedEvents_.begin() + dropped);
        if (shown) emit developmentEventsDroppedFront(static_cast<int>(dropped));
    }
    if (event.kind == Kind::commandStarted)
        appendTerminal("\n$ " + (event.command ? *event.command : localizedMessage(event)) + "\n");
    else if (event.kind == Kind::commandFinished)
        appendTerminal("\n[" + localizedMessage(event) + "]\n");
    emit changed();
}

void TessalWorkspaceInspectorState::recordCommandOutput(std::string_view content) {
    if (content.empty()) return;
    appendTerminal(content);
}

void TessalWorkspaceInspectorState::appendTerminal(std::string_view text) {
    recordedTerminalOutput_.append(text);
    if (showsDevelopmentOutput()) emit terminalOutputAppended(qtext(text));
}

void TessalWorkspaceInspectorState::trimTerminalOutput() {
    auto& output = recordedTerminalOutput_;
    // Example: 200,001 bytes put the earliest cut at 50,001, so at most 150,000 stay behind the
    // 34-byte omission line, and nearly 50,000 more can arrive before the next trim.
    if (output.size() <= terminalTrimBytes) return;
    // A character is at least one byte, so a tail of at most 150,000 bytes also holds at
    // most 150,000 characters: the byte bound is the one that binds.
    const std::size_t cut = graphemeBoundaryAtOrAfter(output, output.size() - terminalKeptCharacters);
    // Counted in UTF-16 units, since the views hold QStrings, and measured before the text is
    // replaced. An omission line from an earlier trim lies inside the dropped part, so these lines
    // do not pile up.
    const auto dropped = qtext(std::string_view(output).substr(0, cut)).size();
    std::string trimmed(omissionLine);
    trimmed.append(output, cut, std::string::npos);
    output = std::move(trimmed);
    if (showsDevelopmentOutput()) emit terminalOutputTrimmed(static_cast<int>(dropped), qtext(omissionLine));
}

void TessalWorkspaceInspectorState::recordCompletedCommands(const std::vector<CommandResult>& commands) {
    if (commands.empty()) return;
    std::string text;
    for (std::size_t index = 0; index < commands.size(); ++index) {
        const auto& command = commands[index];
        if (index > 0) text += "\n";
        // A command ls with output a and exit code 0 gives "$ ls", "a" and "[exit 0]" on three
        // lines; a blank line parts it from the next command.
        text += "$ " + command.command + "\n" + command.output + "\n[" +
                (command.timedOut ? std::string("timed out") : "exit " + std::to_string(command.exitCode)) + "]\n";
    }
    recordedTerminalOutput_ = std::move(text);
    if (showsDevelopmentOutput()) emit terminalOutputReset();
    emit changed();
}

void TessalWorkspaceInspectorState::setDisplayedConversationID(const std::optional<Uuid>& id) {
    if (displayedConversationID_ == id) return;
    // The test is taken before and after the change: going from one unrecorded chat to another
    // leaves the shown output empty, so no reset is sent.
    const bool wasShown = showsDevelopmentOutput();
    displayedConversationID_ = id;
    if (wasShown != showsDevelopmentOutput()) announceReset();
    emit changed();
}

void TessalWorkspaceInspectorState::announceReset() {
    emit developmentEventsReset();
    emit terminalOutputReset();
    emit changed();
}

std::vector<DevelopmentEvent> TessalWorkspaceInspectorState::developmentEvents() const {
    return showsDevelopmentOutput() ? recordedEvents_ : std::vector<DevelopmentEvent>{};
}

int TessalWorkspaceInspectorState::developmentEventCount() const {
    return showsDevelopmentOutput() ? static_cast<int>(recordedEvents_.size()) : 0;
}

std::string TessalWorkspaceInspectorState::terminalOutput() const {
    return showsDevelopmentOutput() ? recordedTerminalOutput_ : std::string();
}

void TessalWorkspaceInspectorState::setTerminalOutput(std::string text) {
    if (!showsDevelopmentOutput()) return;
    recordedTerminalOutput_ = std::move(text);
    emit terminalOutputReset();
    emit changed();
}

std::vector<DevelopmentFile> TessalWorkspaceInspectorState::filteredDevelopmentFiles(const std::string& query) const {
    if (query.empty()) return developmentFiles;
    const locale::Collation collation(toRaw(resolved(tessalResourceLanguageSelection())),
                                      locale::Collation::Strength::secondary);
    // The file list is a public field with no setter to mark it changed, so the cached copy is
    // compared in full. Paths and files are replaced together, since the search below pairs them
    // by index.
    if (collation.language() != foldedLanguage_ || developmentFiles != foldedFiles_) {
        foldedLanguage_ = collation.language();
        foldedFiles_ = developmentFiles;
        foldedPaths_.clear();
        foldedPaths_.reserve(foldedFiles_.size());
        for (const auto& file : foldedFiles_) foldedPaths_.push_back(collation.caseFolded(file.path));
    }
    const auto folded = collation.caseFolded(query);
    std::vector<DevelopmentFile> found;
    for (std::size_t index = 0; index < foldedFiles_.size(); ++index)
        if (collation.containsIgnoringCase(foldedPaths_[index], folded)) found.push_back(foldedFiles_[index]);
    return found;
}

std::optional<DevelopmentChange> TessalWorkspaceInspectorState::selectedDevelopmentChange() const {
    if (selectedChangePath) {
        for (const auto& change : developmentChanges)
            if (change.path == *selectedChangePath) return change;
    }
    if (developmentChanges.empty()) return std::nullopt;
    return developmentChanges.front();
}

QVariantMap TessalWorkspaceInspectorState::developmentEventAt(int index) const {
    // An index can be stale after events were dropped or another chat was shown; it then gives an
    // empty map.
    if (!showsDevelopmentOutput() || index < 0 || static_cast<std::size_t>(index) >= recordedEvents_.size()) return {};
    const auto& event = recordedEvents_[static_cast<std::size_t>(index)];
    // An absent field becomes an invalid QVariant rather than an empty string, so views can tell
    // the two apart.
    const auto optional = [](const std::optional<std::string>& value) {
        return value ? QVariant(QString::fromStdString(*value)) : QVariant();
    };
    return {{"id", QString::fromStdString(event.id.text())},
            {"kind", QString::fromUtf8(toRaw(event.kind).data())},
            {"message", QString::fromStdString(localizedMessage(event))},
            {"tool", optional(event.tool)},
            {"path", optional(event.path)},
            {"command", optional(event.command)}};
}

}  // namespace tessal
