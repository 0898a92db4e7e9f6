#pragma once

// The state one sidebar view holds while it lives: the four sheet requests, the
// projects that list all their chats, the search and notification toggles and the
// search focus; and the commands its rows run on the application model. Nothing of it
// is saved; the search text itself lives in the sidebar state and outlives the view.

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Core/AppModelFeatures.h"

namespace tessal {

class TessalSidebarViewState : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(SidebarViewState)
    Q_PROPERTY(tessal::AppModel* appModel READ appModel WRITE setAppModel NOTIFY appModelChanged)
    // Sheet requests; their sheets are hosted by the window, not by a row.
    Q_PROPERTY(QVariantMap nameRequest READ nameRequest WRITE setNameRequest NOTIFY sheetsChanged)
    Q_PROPERTY(QString editingProject READ editingProject WRITE setEditingProject NOTIFY sheetsChanged)
    Q_PROPERTY(QString chatSchedulingConversation READ chatSchedulingConversation WRITE setChatSchedulingConversation
                   NOTIFY sheetsChanged)
    Q_PROPERTY(bool showsArchivedChats READ showsArchivedChats WRITE setShowsArchivedChats NOTIFY sheetsChanged)
    // The last refusal of a name save and of a restore, as they read now (they follow the
    // interface language); "" once a save or a restore succeeded.
    Q_PROPERTY(QString nameFailure READ nameFailure NOTIFY sheetFailuresChanged)
    Q_PROPERTY(QString restoreFailure READ restoreFailure NOTIFY sheetFailuresChanged)
    Q_PROPERTY(QStringList expandedChatProjects READ expandedChatProjectList NOTIFY expandedChatProjectsChanged)
    Q_PROPERTY(bool showsSearch READ showsSearch WRITE setShowsSearch NOTIFY togglesChanged)
    Q_PROPERTY(bool showsNotifications READ showsNotifications WRITE setShowsNotifications NOTIFY togglesChanged)
    Q_PROPERTY(bool searchFocused READ searchFocused WRITE setSearchFocused NOTIFY togglesChanged)
    // The search text trimmed of white space and line breaks; empty: no search.
    Q_PROPERTY(QString query READ query NOTIFY queryChanged)
    Q_PROPERTY(bool showsSearchField READ showsSearchField NOTIFY queryChanged)
    // Which chats work and which project is selected: a count that changes only when
    // either does. Rows pass it to the calls that read them, so that they are read again.
    Q_PROPERTY(int activity READ activity NOTIFY activityChanged)
    // The engine footer's second line: "No API keys · On your computer" for the local
    // engine, else the connection's name and where it answers.
    Q_PROPERTY(QString footerDetail READ footerDetail NOTIFY footerDetailChanged)

public:
    explicit TessalSidebarViewState(QObject* parent = nullptr);

    AppModel* appModel() const { return model_; }
    void setAppModel(AppModel* model);
    QVariantMap nameRequest() const { return nameRequest_; }
    void setNameRequest(const QVariantMap& request);
    QString editingProject() const { return editingProject_; }
    void setEditingProject(const QString& path);
    QString chatSchedulingConversation() const { return chatSchedulingConversation_; }
    void setChatSchedulingConversation(const QString& id);
    bool showsArchivedChats() const { return showsArchivedChats_; }
    void setShowsArchivedChats(bool shows);
    const std::set<std::string>& expandedChatProjects() const { return expandedChatProjects_; }
    QStringList expandedChatProjectList() const;
    bool showsSearch() const { return showsSearch_; }
    void setShowsSearch(bool shows);
    bool showsNotifications() const { return showsNotifications_; }
    // Opening the panel takes the focus from the search field.
    void setShowsNotifications(bool shows);
    bool searchFocused() const { return searchFocused_; }
    void setSearchFocused(bool focused);
    QString query() const;
    std::string queryText() const;
    bool showsSearchField() const { return showsSearch_ || !queryText().empty(); }

    // The header's search button: closes the panel, shows the field and focuses it.
    Q_INVOKABLE void openSearch();
    // Escape or "Clear search": empties the text, then hides the field.
    Q_INVOKABLE void clearSearch();
    Q_INVOKABLE void newTask();
    Q_INVOKABLE void openProject(const QString& path);
    // New chat, clear the search, open the project, record it expanded; nothing while
    // quitting.
    Q_INVOKABLE void newChatInProject(const QString& path);
    Q_INVOKABLE void selectChat(const QString& id);
    Q_INVOKABLE void toggleFolder(const QString& id);
    Q_INVOKABLE void setProjectExpanded(const QString& path, bool expanded);
    Q_INVOKABLE void setFolderExpanded(const QString& id, bool expanded);
    // "Show more" / "Show less".
    Q_INVOKABLE void toggleShowsAll(const QString& path);
    Q_INVOKABLE void showModelManager();
    // Running work, read by bindings with `activity`.
    int activity() const { return activity_; }
    Q_INVOKABLE bool isChatActive(const QString& id, int activity) const;
    Q_INVOKABLE int projectActiveCount(const QString& path, int activity) const;
    Q_INVOKABLE bool isProjectSelected(const QString& path, int activity) const;
    QString footerDetail() const { return footerDetail_; }
    // How many times the running work was read again (a test's count: a change that moves
    // neither the runs nor the selection reads nothing).
    int workReads() const { return workReads_; }

    // Menus and sheets (TessalSidebarViewStateMenus.cpp). The name editor's requests:
    // {id, operation ("newFolder", "renameFolder", "renameChat"), targetID, title,
    // initialValue}; an empty parent makes a top-level folder.
    Q_INVOKABLE void requestNewFolder(const QString& parentID);
    Q_INVOKABLE void requestRenameFolder(const QString& folderID);
    Q_INVOKABLE void requestRenameChat(const QString& chatID);
    // Carries out `request` with `name` as typed: null when saved, else the sentence to show.
    Q_INVOKABLE QVariant saveName(const QString& name, const QVariantMap& request);
    // The folder menu: {name, parentID, topLevelChecked, targets: [{id, title, checked}]}.
    Q_INVOKABLE QVariantMap folderMenu(const QString& folderID) const;
    Q_INVOKABLE void moveFolder(const QString& folderID, const QString& parentID);
    Q_INVOKABLE void removeFolder(const QString& folderID);
    // The project menu: {pinned, canArchive, canRemove, sections: [{id, title, checked}]},
    // the first section the top level.
    Q_INVOKABLE QVariantMap projectMenu(const QString& path) const;
    Q_INVOKABLE void toggleProjectPin(const QString& path);
    Q_INVOKABLE void moveProject(const QString& path, const QString& folderID);
    Q_INVOKABLE void revealProject(const QString& path);
    Q_INVOKABLE void archiveProjectChats(const QString& path);
    Q_INVOKABLE void removeProject(const QString& path);
    // The project popover: {name, pinned, counts ("2 chats · 1 active"), folders: [{path,
    // label}]}, each label with the home folder as "~".
    Q_INVOKABLE QVariantMap projectInfo(const QString& path) const;
    // The archived chats matching `search` (trimmed; case ignored, accents not), in the
    // model's order: [{id, title, date, projectName, path}]; and whether any exist.
    Q_INVOKABLE QVariantList archivedChats(const QString& search) const;
    Q_INVOKABLE bool hasArchivedChats() const;
    // Restores a chat, opening it when asked: null when restored, else the sentence to show.
    Q_INVOKABLE QVariant restoreArchivedChat(const QString& id, bool open);
    // `path` with the home folder written as "~".
    static QString abbreviatingHome(const QString& path, const QString& home);
    QString nameFailure() const { return nameFailure_ ? QString::fromStdString(nameFailure_->text()) : QString(); }
    QString restoreFailure() const {
        return restoreFailure_ ? QString::fromStdString(restoreFailure_->text()) : QString();
    }
    Q_INVOKABLE QString homeAbbreviated(const QString& path) const;

signals:
    void appModelChanged();
    void sheetsChanged();
    void expandedChatProjectsChanged();
    void togglesChanged();
    void queryChanged();
    void activityChanged();
    void footerDetailChanged();
    void sheetFailuresChanged();

private:
    // Keeps a sheet's refusal (none: it succeeded) and answers its text as it reads now.
    QVariant keepFailure(std::optional<TessalShownText>& kept, std::optional<TessalShownText> failure);
    void followModel();
    // Reads which chats work and which project is selected again, after a change of the
    // runs, the chats or the selection.
    void followWork();
    void followFooter();

    QPointer<AppModel> model_;
    QMetaObject::Connection searchConnection_;
    std::vector<QMetaObject::Connection> stateConnections_;
    int workReads_ = 0;
    std::vector<Uuid> activeChats_;
    std::optional<std::string> activeProject_;
    int activity_ = 0;
    QString footerDetail_;
    QVariantMap nameRequest_;
    std::optional<TessalShownText> nameFailure_;
    std::optional<TessalShownText> restoreFailure_;
    QString editingProject_;
    QString chatSchedulingConversation_;
    bool showsArchivedChats_ = false;
    std::set<std::string> expandedChatProjects_;
    bool showsSearch_ = false;
    bool showsNotifications_ = false;
    bool searchFocused_ = false;
};

}  // namespace tessal
