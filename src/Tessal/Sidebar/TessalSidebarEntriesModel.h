#pragma once

// The sidebar list's rows for a list view, keyed by entry id and updated by diffing two
// builds (removes, inserts, moves, changed rows), never reset, so delegates keep their
// hover state and timers and the list keeps its scroll position. It rebuilds at most
// once per event-loop turn and only when an input changed: the organisation, the
// selection, the search text, the projects that list all chats, or a chat's metadata.
// A streamed token changes none of these.

#include <QtQml/qqmlregistration.h>

#include <QAbstractListModel>
#include <QPointer>
#include <optional>
#include <string>
#include <vector>

#include "Tessal/Sidebar/TessalSidebarViewState.h"
#include "TessalApp/Projects/TessalSidebarEntries.h"

namespace tessal {

class TessalSidebarEntriesModel : public QAbstractListModel {
    Q_OBJECT
    QML_NAMED_ELEMENT(SidebarEntries)
    Q_PROPERTY(tessal::TessalSidebarViewState* viewState READ viewState WRITE setViewState NOTIFY viewStateChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // The interface language ("en", "tr", "uk"): the search rule and every text follow it.
    Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY languageChanged)
public:
    enum Role {
        EntryIDRole = Qt::UserRole + 1,
        KindRole,  // "section", "folder", "project", "chat", "hint", "overflow"
        DepthRole,
        TitleRole,     // section title, folder name, project display name, chat title, hint text
        SubtitleRole,  // chat: project name [· detail]; project: its disambiguation
        ToolTipRole,   // folder: breadcrumb or the search note; chat: its title
        PathRole,      // project and overflow
        ChatIDRole,
        FolderIDRole,
        ExpandedRole,  // folder and project as shown
        SelectedRole,  // chat
        PinnedRole,
        ShowsProjectRole,
        UnreadRole,
        FailedRole,
        ShowsAllRole,
        SearchingRole,
    };

    explicit TessalSidebarEntriesModel(QObject* parent = nullptr);

    TessalSidebarViewState* viewState() const { return viewState_; }
    void setViewState(TessalSidebarViewState* state);
    int count() const { return static_cast<int>(rows_.size() + rest_.size() - restAt_); }
    QString language() const { return language_; }
    void setLanguage(const QString& language);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The row of an entry id, or -1.
    Q_INVOKABLE int indexOf(const QString& id) const;
    // Builds now when a build is pending (tests and benchmarks).
    Q_INVOKABLE void flush();
    // How many builds ran, for tests of what causes one.
    int buildCount() const { return builds_; }

signals:
    void viewStateChanged();
    void countChanged();
    void languageChanged();
    // After each build has been applied to the rows.
    void built();

private:
    struct Row {
        TessalSidebarEntry entry;
        QString id;
        QString title;
        QString subtitle;
        QString toolTip;
        QString chatID;
        QString folderID;
        bool expanded = false;
        bool selected = false;
        bool unread = false;
        bool failed = false;
        bool searching = false;
        bool kept = false;  // while a build is applied: the new build has it
        bool sameLook(const Row& other) const;
    };
    void connectInputs();
    void scheduleBuild();
    void chatsMayHaveChanged();
    void build();
    std::vector<Row> presentRows(std::vector<TessalSidebarEntry> entries);
    void apply(std::vector<Row> next);
    // Whether `next` holds the shown rows in the same order.
    bool sameIDs(const std::vector<Row>& next) const;
    const Row& at(int row) const;

    QPointer<TessalSidebarViewState> viewState_;
    QPointer<AppModel> model_;
    std::vector<QMetaObject::Connection> connections_;
    TessalSidebarEntriesBuilder builder_;
    std::vector<TessalSidebarChatRecord> records_;
    // The records' texts as the rows show them, made once per change of the chats.
    struct RecordTexts {
        QString entryID;
        QString title;
        QString chatID;
    };
    std::vector<RecordTexts> recordTexts_;
    // The rows; while a build is applied, the new ones so far, then the old ones left
    // (`rest_` from `restAt_`).
    std::vector<Row> rows_;
    std::vector<Row> rest_;
    std::size_t restAt_ = 0;
    QString language_ = QStringLiteral("en");
    bool pending_ = false;
    int builds_ = 0;
};

}  // namespace tessal
