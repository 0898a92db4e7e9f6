/*
 * Holds the passing state of one sidebar view and turns its rows' commands into calls on the
 * application model. Changes in the model come in through connections made by setAppModel:
 * followWork and followFooter then read it again and signal only if the result differs. Rows bind
 * to the activity count, whose change makes them ask isChatActive, projectActiveCount and
 * isProjectSelected again. Without a model, the commands that need one do nothing and the queries
 * answer empty, zero or false.
 */
#include "Tessal/Sidebar/TessalSidebarViewState.h"

#include "Platform/Text.h"
#include "Platform/Uuid.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Basics/TessalLanguageChanges.h"
#include "TessalApp/Basics/TessalSidebarState.h"
#include "TessalApp/Models/TessalModelSelectionModel.h"
#include "TessalApp/Schedules/TessalScheduledTasksModel.h"
#include "TessalApp/SideChats/TessalConversationWindowsModel.h"

namespace tessal {

TessalSidebarViewState::TessalSidebarViewState(QObject* parent) : QObject(parent) {
    connect(&TessalLanguageChanges::instance(), &TessalLanguageChanges::languageChanged, this, [this] {
        // The failures' texts are made when read, so a new language needs only the signal, and
        // only if a failure is kept.
        if (nameFailure_ || restoreFailure_) emit sheetFailuresChanged();
    });
}

void TessalSidebarViewState::setAppModel(AppModel* model) {
    if (model == model_) return;
    // The old model may live on, so its connections are ended by hand; otherwise its changes would
    // still set off reads of the new one.
    disconnect(searchConnection_);
    for (const auto& connection : stateConnections_) disconnect(connection);
    stateConnections_.clear();
    model_ = model;
    if (model_) {
        searchConnection_ = connect(model_->sidebar()->state(), &TessalSidebarState::sidebarSearchTextChanged, this,
                                    &TessalSidebarViewState::queryChanged);
        // The runs that make a chat work: the foreground and background responses, side
        // chats (which answer outside the application model's state), scheduled runs and
        // computer work; then the chats themselves, the selection and a scheduled task's
        // run (the sidebar model's workChanged), and the open project.
        const auto work = &TessalSidebarViewState::followWork;
        // The handles are kept so that the next change of model can end them. All but the last
        // lead to followWork.
        stateConnections_ = {
            connect(model_->sending()->run(), &TessalForegroundRunState::changed, this, work),
            connect(model_->sideChats()->windows(), &TessalConversationWindowsModel::generatingChanged, this, work),
            connect(model_->schedules()->tasks(), &TessalScheduledTasksModel::changed, this, work),
            connect(model_->agentTools(), &TessalAgentToolsModel::changed, this, work),
            connect(model_->sidebar(), &TessalSidebarModel::workChanged, this, work),
            connect(model_->workspace()->state(), &TessalWorkspaceState::changed, this, work),
            connect(model_->models()->selection(), &TessalModelSelectionModel::changed, this,
                    &TessalSidebarViewState::followFooter),
        };
    }
    emit appModelChanged();
    emit queryChanged();
    // The connections tell only of later changes, so the present state is read at once. With no
    // model this empties the active chats, the project and the footer.
    followModel();
}

void TessalSidebarViewState::followModel() {
    followWork();
    followFooter();
}

// Builds the active chats and the open project afresh and compares them with the last reading.
// Many signals lead here, and one that leaves both the same doesn't disturb the rows. The chats
// are compared in list order, so two active chats changing places count as a change.
void TessalSidebarViewState::followWork() {
    ++workReads_;
    std::vector<Uuid> active;
    std::optional<std::string> project;
    if (model_) {
        for (const auto& conversation : model_->chatList()->chats())
            if (model_->sidebar()->isSidebarConversationActive(conversation.id)) active.push_back(conversation.id);
        project = model_->workspace()->state()->activeProjectPath();
    }
    if (active != activeChats_ || project != activeProject_) {
        // Stored before the signal, since the bindings it wakes read activeChats_ straight away.
        activeChats_ = std::move(active);
        activeProject_ = std::move(project);
        // Only the change of the number matters: if a second chat starts to work, 3 becomes 4 and
        // each binding that passes it runs again.
        ++activity_;
        emit activityChanged();
    }
}

void TessalSidebarViewState::followFooter() {
    QString footer;
    if (model_) {
        const auto* selection = model_->models()->selection();
        footer = selection->isBuiltinConnection() ? QString::fromStdString(TessalAppText::string(
                                                        "sidebarLocalConnection", "No API keys · On your computer"))
                                                  : QString::fromStdString(selection->activeConnectionName() + " · " +
                                                                           selection->inferenceLocationLabel());
    }
    if (footer != footerDetail_) {
        footerDetail_ = std::move(footer);
        emit footerDetailChanged();
    }
}

void TessalSidebarViewState::setNameRequest(const QVariantMap& request) {
    // Unlike the toggles, the sheet setters don't compare first: setting an equal value signals
    // again. The four share one signal.
    nameRequest_ = request;
    emit sheetsChanged();
}

void TessalSidebarViewState::setEditingProject(const QString& path) {
    editingProject_ = path;
    emit sheetsChanged();
}

void TessalSidebarViewState::setChatSchedulingConversation(const QString& id) {
    chatSchedulingConversation_ = id;
    emit sheetsChanged();
}

void TessalSidebarViewState::setShowsArchivedChats(bool shows) {
    showsArchivedChats_ = shows;
    emit sheetsChanged();
}

QStringList TessalSidebarViewState::expandedChatProjectList() const {
    QStringList list;
    // The set is sorted, so the list comes in the order of the paths and not in the order they
    // were expanded.
    for (const auto& path : expandedChatProjects_) list.append(QString::fromStdString(path));
    return list;
}

void TessalSidebarViewState::setShowsSearch(bool shows) {
    if (shows == showsSearch_) return;
    showsSearch_ = shows;
    emit togglesChanged();
    // showsSearchField depends on this flag too, but is announced by queryChanged.
    emit queryChanged();
}

void TessalSidebarViewState::setShowsNotifications(bool shows) {
    if (shows == showsNotifications_) return;
    showsNotifications_ = shows;
    // Set directly, so that the one signal below covers both flags. Closing the panel doesn't give
    // the focus back.
    if (shows) searchFocused_ = false;
    emit togglesChanged();
}

void TessalSidebarViewState::setSearchFocused(bool focused) {
    if (focused == searchFocused_) return;
    searchFocused_ = focused;
    emit togglesChanged();
}

std::string TessalSidebarViewState::queryText() const {
    // Trimmed at each call, so a text of spaces alone counts as no search.
    return model_ ? text::trimmed(model_->sidebar()->state()->sidebarSearchText()) : std::string();
}

QString TessalSidebarViewState::query() const { return QString::fromStdString(queryText()); }

void TessalSidebarViewState::openSearch() {
    setShowsNotifications(false);
    setShowsSearch(true);
    // Comes last, so that whoever hears of the focus finds the field already shown.
    setSearchFocused(true);
}

void TessalSidebarViewState::clearSearch() {
    // The field shows while either the flag or the text holds, so both must go for it to hide.
    if (model_) model_->sidebar()->state()->setSidebarSearchText({});
    setShowsSearch(false);
}

void TessalSidebarViewState::newTask() {
    if (model_ && !model_->isShuttingDown()) model_->conversations()->newConversation();
}

void TessalSidebarViewState::openProject(const QString& path) {
    if (model_) model_->workspace()->projects()->openRecentProject(path.toStdString());
}

void TessalSidebarViewState::newChatInProject(const QString& path) {
    if (!model_ || model_->isShuttingDown()) return;
    const auto project = path.toStdString();
    model_->conversations()->newConversation();
    model_->sidebar()->state()->setSidebarSearchText({});
    model_->workspace()->projects()->openRecentProject(project);
    // Goes to the sidebar model directly, and so doesn't pass the search check in
    // setProjectExpanded.
    model_->sidebar()->setSidebarProjectExpanded(project, true);
}

void TessalSidebarViewState::selectChat(const QString& id) {
    if (!model_ || model_->isShuttingDown()) return;
    const auto parsed = Uuid::parse(id.toStdString());
    // An id that doesn't parse is ignored.
    if (parsed) model_->conversations()->selectChat(*parsed);
}

void TessalSidebarViewState::toggleFolder(const QString& id) {
    // While a search is on, folders and projects can't be opened or closed from here, so the
    // recorded expansion stays as it was before the search.
    if (!model_ || !queryText().empty()) return;
    const auto parsed = Uuid::parse(id.toStdString());
    if (!parsed) return;
    model_->sidebar()->setSidebarFolderExpanded(
        *parsed, !model_->sidebar()->state()->sidebarOrganization().isFolderExpanded(*parsed));
}

void TessalSidebarViewState::setProjectExpanded(const QString& path, bool expanded) {
    if (model_ && queryText().empty()) model_->sidebar()->setSidebarProjectExpanded(path.toStdString(), expanded);
}

void TessalSidebarViewState::setFolderExpanded(const QString& id, bool expanded) {
    const auto parsed = Uuid::parse(id.toStdString());
    if (model_ && parsed && queryText().empty()) model_->sidebar()->setSidebarFolderExpanded(*parsed, expanded);
}

void TessalSidebarViewState::toggleShowsAll(const QString& path) {
    const auto key = path.toStdString();
    // erase answers how many it removed: 0 for a path not in the set, which is then added; 1 on
    // the next call, which leaves it out.
    if (!expandedChatProjects_.erase(key)) expandedChatProjects_.insert(key);
    emit expandedChatProjectsChanged();
}

void TessalSidebarViewState::showModelManager() {
    if (model_) model_->navigation()->setShowSetup(true);
}

// Every row asks while it is made; with no chat at work (most of the time) the answer
// needs neither the id parsed nor the project's chats looked through.
bool TessalSidebarViewState::isChatActive(const QString& id, int) const {
    // The unnamed number is not read here; a binding passes `activity` only to depend on it. The
    // kept list serves just as this shortcut, and the answer itself comes from the model.
    if (activeChats_.empty()) return false;
    const auto parsed = Uuid::parse(id.toStdString());
    return model_ && parsed && model_->sidebar()->isSidebarConversationActive(*parsed);
}

int TessalSidebarViewState::projectActiveCount(const QString& path, int) const {
    // The list covers the chats of every project, so when it is empty each project's count is
    // zero.
    if (activeChats_.empty()) return 0;
    return model_ ? model_->sidebar()->sidebarProjectActiveChatCount(path.toStdString()) : 0;
}

bool TessalSidebarViewState::isProjectSelected(const QString& path, int) const {
    if (!model_) return false;
    const auto active = model_->workspace()->state()->activeProjectPath();
    // With no project open nothing is selected; otherwise the paths must match exactly, letter
    // case included.
    return active && *active == path.toStdString();
}

}  // namespace tessal
