/*
 * Drives one hand-off sheet: it settles a starting destination, lists projects, folders and chats
 * as rows, applies choices and submits the result. Lists and checks are read afresh from the model
 * on each call, so a choice can go stale while the sheet is shown; a stale choice keeps a row of
 * its own and blocks submission. Choices flow from a row index through the row's value into the
 * selection, where a new project resets folder and chat, and a new folder resets the chat.
 * Submission locks the choices and the request text, hands a copy of everything to the model, and
 * continues in a callback that may outlive the sheet.
 */
#include "TessalApp/Handoff/TessalChatHandoffSheetState.h"

#include <QQmlEngine>
#include <algorithm>

#include "Platform/BidiIsolation.h"
#include "Platform/MainExecutor.h"
#include "Platform/StoragePaths.h"
#include "Platform/Text.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Basics/TessalChatList.h"
#include "TessalApp/Basics/TessalLanguageChanges.h"
#include "TessalApp/Basics/TessalSidebarState.h"
#include "TessalApp/Basics/TessalStatusLines.h"
#include "TessalApp/Composer/TessalComposerModel.h"
#include "TessalApp/Handoff/TessalChatHandoffContext.h"
#include "TessalApp/Handoff/TessalChatHandoffFlow.h"
#include "TessalApp/Handoff/TessalHandoffModel.h"
#include "TessalApp/Workspace/TessalComposerProjectMenuPresentation.h"
#include "TessalApp/Workspace/TessalWorkspaceState.h"

namespace tessal {
namespace {

QString qt(const std::string& text) { return QString::fromStdString(text); }

// One wording for a destination that is gone, shared by the stale rows, the opening check and a
// failed submission.
TessalShownText unavailable() {
    return TessalShownText::key("handoffUnavailable", "The selected project or chat is no longer available.");
}

std::string homeAbbreviated(const std::string& path) {
    return TessalComposerProjectMenuPresentation::abbreviatingHome(path, StoragePaths::homeDirectory().string());
}

// A row of the sheet's lists: stored titles and names drawn on one line.
QVariantMap row(const std::string& value, const std::string& title) {
    // Only the title is flattened to one line. The value stays as stored, because the choose
    // methods read it back as the new selection.
    return {{QStringLiteral("value"), qt(value)}, {QStringLiteral("title"), qt(text::oneLine(title))}};
}

bool contains(const std::vector<std::string>& list, const std::string& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

// Later initialisers read presentation_, not the moved-from parameter, so presentation_ must stay
// declared before selection_ and request_. The handoff pointer must not be null: it is
// dereferenced here and in initialize().
TessalChatHandoffSheetState::TessalChatHandoffSheetState(TessalHandoffModel* handoff,
                                                         TessalChatHandoffPresentation presentation, QObject* parent)
    : QObject(parent),
      model_(handoff),
      presentation_(std::move(presentation)),
      selection_(presentation_.destination.value_or(TessalChatHandoffSelection{})),
      request_(presentation_.initialRequest.value_or("")) {
    // The error text is resolved when it is read, so a language change needs only a new signal,
    // and only while an error is shown.
    connect(&TessalLanguageChanges::instance(), &TessalLanguageChanges::languageChanged, this, [this] {
        if (error_) emit changed();
    });
    // Whatever the readiness and the lists read may change while the sheet is shown.
    const auto& with = handoff->collaborators();
    connect(with.composer, &TessalComposerModel::changed, this, &TessalChatHandoffSheetState::changed);
    connect(with.workspace, &TessalWorkspaceState::changed, this, &TessalChatHandoffSheetState::changed);
    connect(with.sidebar, &TessalSidebarState::changed, this, &TessalChatHandoffSheetState::changed);
    connect(handoff, &TessalHandoffModel::chatsChanged, this, &TessalChatHandoffSheetState::changed);
    initialize();
}

// The source chat's own project is its projectPath, or its workspacePath when it has none. With /a
// and /b from the model and a source chat in /a, only /b is offered. When the source chat is no
// longer listed, nothing is removed.
std::vector<std::string> TessalChatHandoffSheetState::projects() const {
    if (!model_) return {};
    auto projects = model_->chatHandoffProjects();
    const auto& chats = model_->collaborators().chats->chats();
    const auto source =
        std::find_if(chats.begin(), chats.end(), [&](const Conversation& c) { return c.id == presentation_.sourceID; });
    if (source != chats.end())
        if (const auto own = source->projectPath ? source->projectPath : source->workspacePath)
            std::erase(projects, *own);
    return projects;
}

// Three openings: a given destination is checked but kept even when it is stale, so that the user
// sees what was asked for; a required choice leaves the selection empty; otherwise the first
// project and its first folder are taken. With /b and /c offered and nothing given, /b is
// selected.
void TessalChatHandoffSheetState::initialize() {
    if (request_.empty()) request_ = model_->chatHandoffDefaultRequest(presentation_);
    const auto offered = projects();
    if (presentation_.destination) {
        bool available = contains(offered, selection_.projectPath) &&
                         contains(model_->chatHandoffSourceFolders(selection_.projectPath), selection_.workspacePath);
        // The chat is looked up only once project and folder hold, since the model lists chats for
        // the whole selection. Without a chat the destination is a new one and needs no further
        // check.
        if (available && selection_.conversationID) {
            const auto chats = model_->chatHandoffConversations(selection_);
            available = std::any_of(chats.begin(), chats.end(),
                                    [&](const Conversation* c) { return c->id == *selection_.conversationID; });
        }
        // Assigned directly, without setError() and its signal, because this still runs inside the
        // constructor.
        if (!available) error_ = unavailable();
        return;
    }
    if (presentation_.requiresDestinationSelection) return;
    if (!contains(offered, selection_.projectPath))
        selection_ = {offered.empty() ? std::string() : offered.front(), {}, std::nullopt};
    // Read after the project is settled, because the folders depend on it.
    const auto folders = model_->chatHandoffSourceFolders(selection_.projectPath);
    if (!contains(folders, selection_.workspacePath))
        selection_.workspacePath = folders.empty() ? std::string() : folders.front();
}

// Checks the whole destination again instead of relying on the opening check, as projects, folders
// and chats can vanish meanwhile. submit() starts with the same rule, so a button state that lags
// behind cannot start a hand-off.
bool TessalChatHandoffSheetState::canSubmit() const {
    if (isSaving_ || !model_ || !model_->canPrepareChatHandoff(presentation_)) return false;
    if (!contains(projects(), selection_.projectPath)) return false;
    if (!contains(model_->chatHandoffSourceFolders(selection_.projectPath), selection_.workspacePath)) return false;
    if (selection_.conversationID) {
        const auto chats = model_->chatHandoffConversations(selection_);
        if (std::none_of(chats.begin(), chats.end(),
                         [&](const Conversation* c) { return c->id == *selection_.conversationID; }))
            return false;
    }
    return !TessalChatHandoffContext::requestError(request_);
}

QVariantList TessalChatHandoffSheetState::projectRows() const {
    QVariantList rows;
    const auto offered = projects();
    // A selection that is not offered gets a row in front, so that the list never shows another
    // project as the chosen one. With /b and /c offered and nothing selected, the rows are the
    // placeholder, /b and /c.
    if (!contains(offered, selection_.projectPath))
        rows.append(row(selection_.projectPath, selection_.projectPath.empty()
                                                    ? TessalAppText::string("handoffProject", "Project")
                                                    : unavailable().text()));
    if (!model_) return rows;
    const auto& organization = model_->collaborators().sidebar->sidebarOrganization();
    for (const auto& path : offered)
        rows.append(row(path, organization.projectDisplayName(path) + " \u00B7 " + homeAbbreviated(path)));
    return rows;
}

int TessalChatHandoffSheetState::projectIndex() const {
    const auto offered = projects();
    const auto found = std::find(offered.begin(), offered.end(), selection_.projectPath);
    // When the selection is not offered, 0 is the extra row that projectRows() puts first.
    // Otherwise there is no extra row and the offset in the list is the row: /c in /b, /c gives 1.
    return found == offered.end() ? 0 : static_cast<int>(found - offered.begin());
}

QVariantList TessalChatHandoffSheetState::folderRows() const {
    QVariantList rows;
    const auto folders = model_ ? model_->chatHandoffSourceFolders(selection_.projectPath) : std::vector<std::string>{};
    // Follows the same scheme as the project rows: a missing folder comes first, and folderIndex()
    // answers 0 for it.
    if (!contains(folders, selection_.workspacePath)) rows.append(row(selection_.workspacePath, unavailable().text()));
    for (const auto& folder : folders) rows.append(row(folder, homeAbbreviated(folder)));
    return rows;
}

int TessalChatHandoffSheetState::folderIndex() const {
    const auto folders = model_ ? model_->chatHandoffSourceFolders(selection_.projectPath) : std::vector<std::string>{};
    const auto found = std::find(folders.begin(), folders.end(), selection_.workspacePath);
    return found == folders.end() ? 0 : static_cast<int>(found - folders.begin());
}

// A single folder that is already selected leaves nothing to pick, so the picker is hidden. It
// shows for one folder when the selection is a different one, and also when there are no folders
// at all.
bool TessalChatHandoffSheetState::showsFolderPicker() const {
    const auto folders = model_ ? model_->chatHandoffSourceFolders(selection_.projectPath) : std::vector<std::string>{};
    return folders.size() >= 2 || !contains(folders, selection_.workspacePath);
}

QVariantList TessalChatHandoffSheetState::chatRows() const {
    // The new chat is always row 0, with an empty value. A selected chat that is no longer
    // available follows as row 1, before the listed ones.
    QVariantList rows{row("", TessalAppText::string("handoffNewWorkChat", "New Work chat"))};
    const auto chats = model_ ? model_->chatHandoffConversations(selection_) : std::vector<const Conversation*>{};
    if (selection_.conversationID && std::none_of(chats.begin(), chats.end(), [&](const Conversation* c) {
            return c->id == *selection_.conversationID;
        }))
        rows.append(row(selection_.conversationID->text(), unavailable().text()));
    for (const auto* chat : chats) rows.append(row(chat->id.text(), chat->title));
    return rows;
}

int TessalChatHandoffSheetState::chatIndex() const {
    if (!selection_.conversationID) return 0;
    const auto rows = chatRows();
    // Starts at 1 to pass over the new chat. Searching the finished rows also finds a chat that is
    // present only as the unavailable row.
    for (int index = 1; index < rows.size(); ++index)
        if (rows[index].toMap().value(QStringLiteral("value")).toString() == qt(selection_.conversationID->text()))
            return index;
    return 0;
}

void TessalChatHandoffSheetState::setRequest(const QString& request) {
    // Unchanged text sends no signal, which keeps a two-way binding from looping. During a save
    // the text is fixed.
    if (isSaving_ || request.toStdString() == request_) return;
    request_ = request.toStdString();
    emit changed();
}

QString TessalChatHandoffSheetState::requestError() const {
    return qt(TessalChatHandoffContext::requestError(request_).value_or(""));
}

void TessalChatHandoffSheetState::setStartsImmediately(bool starts) {
    // Accepted even during a save, but without effect on it, since submit() has already copied the
    // flag.
    if (starts == startsImmediately_) return;
    startsImmediately_ = starts;
    emit changed();
}

bool TessalChatHandoffSheetState::showsBusyWarning() const {
    // Held back during a save, so that the sheet does not warn about its own hand-off.
    return !isSaving_ && model_ && !model_->canPrepareChatHandoff(presentation_);
}

void TessalChatHandoffSheetState::setError(std::optional<TessalShownText> error) {
    error_ = std::move(error);
    // Signals even when the error stays the same: the select methods rely on this one signal to
    // announce their new selection.
    emit changed();
}

// Folder and chat belong to the old project, so both are replaced before setError() signals;
// readers then never see a mixed selection. The folder becomes the new project's first, the chat a
// new one.
void TessalChatHandoffSheetState::selectProject(const std::string& path) {
    if (isSaving_ || path == selection_.projectPath) return;
    selection_.projectPath = path;
    const auto folders = model_ ? model_->chatHandoffSourceFolders(path) : std::vector<std::string>{};
    selection_.workspacePath = folders.empty() ? std::string() : folders.front();
    selection_.conversationID.reset();
    setError(std::nullopt);
}

void TessalChatHandoffSheetState::selectFolder(const std::string& path) {
    if (isSaving_ || path == selection_.workspacePath) return;
    selection_.workspacePath = path;
    selection_.conversationID.reset();
    setError(std::nullopt);
}

void TessalChatHandoffSheetState::selectChat(const std::optional<Uuid>& id) {
    if (isSaving_ || id == selection_.conversationID) return;
    selection_.conversationID = id;
    setError(std::nullopt);
}

void TessalChatHandoffSheetState::chooseProject(int index) {
    // The index counts displayed rows, including a possible extra one in front, so it is resolved
    // through the rows and not through projects(). Picking the extra row yields the current path,
    // which selectProject() ignores.
    const auto rows = projectRows();
    if (index >= 0 && index < rows.size())
        selectProject(rows[index].toMap().value(QStringLiteral("value")).toString().toStdString());
}

void TessalChatHandoffSheetState::chooseFolder(int index) {
    const auto rows = folderRows();
    if (index >= 0 && index < rows.size())
        selectFolder(rows[index].toMap().value(QStringLiteral("value")).toString().toStdString());
}

void TessalChatHandoffSheetState::chooseChat(int index) {
    const auto rows = chatRows();
    if (index >= 0 && index < rows.size())
        selectChat(Uuid::parse(rows[index].toMap().value(QStringLiteral("value")).toString().toStdString()));
}

bool TessalChatHandoffSheetState::submit() {
    if (!canSubmit()) {
        // A destination that went away since the sheet last looked (a deleted folder, a
        // chat archived or started meanwhile) says so, here and in the banner.
        if (!isSaving_ && model_ && model_->canPrepareChatHandoff(presentation_) &&
            !TessalChatHandoffContext::requestError(request_)) {
            setError(unavailable());
            model_->collaborators().statusLines->setErrorMessage(unavailable());
        }
        return false;
    }
    // Set before the model is called, so that a callback that runs at once can still clear it.
    // After a success it stays set, and the closing sheet takes no second submission.
    isSaving_ = true;
    error_.reset();
    emit changed();
    // Only this hand-off's own failure may show as its cause.
    model_->collaborators().statusLines->setError(std::nullopt);
    const TessalChatHandoffRequest request{presentation_, selection_, request_, startsImmediately_};
    // The callback can run after the sheet or the model is gone, so it holds guarded pointers and
    // its own copy of the request.
    QPointer<TessalChatHandoffSheetState> self(this);
    QPointer<TessalHandoffModel> model = model_;
    model_->handOffChat(request, [self, model, request](bool ok) {
        if (!model) return;
        const auto& with = model->collaborators();
        if (!ok) {
            if (self) {
                self->isSaving_ = false;
                self->setError(with.statusLines->error() ? *with.statusLines->shownError() : unavailable());
            }
            return;
        }
        // Remembered now, so that the posted step can tell whether the user has switched to
        // another chat in between.
        const auto destination = model->collaborators().chats->selectedID();
        with.flow->dismiss();
        if (!request.startsImmediately) return;
        // One turn of the event loop, so that the sheet's closing and the switch are done.
        with.executor->post([model, destination, request] {
            if (!model || model->collaborators().chats->selectedID() != destination) return;
            const auto& with = model->collaborators();
            // The draft is compared with the trimmed prompt: a request typed as " Fix it " matches
            // the draft "Fix it". If the user has edited the draft meanwhile, nothing is sent.
            if (with.composer->draft() != text::trimmed(request.prompt)) return;
            if (model->host().canSend())
                model->host().send();
            else
                with.statusLines->setStatus(TessalShownText::key(
                    "handoffReady", "The handoff draft is ready. Choose an available model to start."));
        });
    });
    // True means that the hand-off was accepted, not that it is finished; a later failure arrives
    // through the callback.
    return true;
}

}  // namespace tessal
