#pragma once

// The sidebar list's rows for a list view, keyed by entry id and updated by diffing two
// builds (removes, inserts, moves, changed rows), never reset, so delegates keep their
// hover state and timers and the list keeps its scroll position; a build that would
// scatter its changes through thousands of rows (a search's keystroke) keeps only the
// rows that stay at the top. It rebuilds at most
// once per event-loop turn and only when an input changed: the organisation, the
// selection, the search text, the projects that list all chats, or a chat's metadata.
// A streamed token changes none of these.

#include <QtQml/qqmlregistration.h>

#include <QAbstractListModel>
#include <QPointer>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "Tessal/Sidebar/TessalSidebarViewState.h"
#include "TessalApp/Sidebar/TessalSidebarEntries.h"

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
    // A chat's texts as its rows show them, by the key of its id: made again only when the
    // chat's title changes, which gives them a new version.
    struct ChatTexts {
        QString entryID;
        QString title;
        QString chatID;
        std::string madeFrom;  // the record's title
        std::uint32_t version = 0;
    };
    // What a build reads of each record, beside the records: a search's keystroke walks
    // thousands of chat rows and reads nothing else of them.
    struct ChatLook {
        Uuid id;
        std::uint32_t key = 0;
        std::uint32_t version = 0;
        bool unread = false;
        bool failed = false;
        bool hasPath = false;  // a project or workspace path, which a subtitle may name
        // The subtitle of the chat's rows that show their project, as the labels of
        // `subtitleLabels` name it; 0: not made yet.
        QString subtitle;
        std::uint32_t subtitleLabels = 0;
    };
    struct Row {
        TessalSidebarEntry entry;
        std::uint32_t key = 0;      // the id's number, the same in every build
        std::uint32_t version = 0;  // chat rows: their texts' version
        QString title;              // other rows; chat rows read their texts by key
        QString subtitle;
        QString toolTip;  // folders
        QString folderID;
        bool expanded = false;
        bool selected = false;
        bool unread = false;
        bool failed = false;
        bool searching = false;
        bool kept = false;  // while a build is applied: the new build has it
        bool sameLook(const Row& other) const;
    };
    // What every row of one build is presented with.
    struct Presentation {
        const SidebarOrganization& organization;
        bool searching = false;
        std::optional<Uuid> selected;
        QString clearToExpand;
        QString showMore;  // the overflow rows' titles
        QString showLess;
    };
    class Changes;
    void connectInputs();
    void scheduleBuild();
    void chatsMayHaveChanged();
    void build();
    Row present(TessalSidebarEntry entry, const Presentation& presentation);
    // Whether a chat row would be presented from `entry` as it is (never for other rows).
    bool showsAsBefore(const Row& row, const TessalSidebarEntry& entry, const Presentation& presentation);
    const QString& chatSubtitle(const TessalSidebarEntry& entry);
    // A project's display name, from the kept labels.
    const QString& projectName(const std::string& path);
    // Whether `keys` (a build's, as keyOf gives them) name the shown rows in the same order.
    bool sameKeys(const std::vector<std::uint32_t>& keys) const;
    // Applies entries of other ids or order (`keys`: theirs): removes, inserts, moves and
    // changes. Rows are presented only where they arrive or may look different; `next` is
    // left empty.
    void apply(std::vector<TessalSidebarEntry>& next, const std::vector<std::uint32_t>& keys,
               const Presentation& presentation);
    // No rows (no application model).
    void clear();
    // While a build is applied (`from`: each new row's old place, or -1): the signals its
    // changes take, and beyond `kScatteredRuns` only the rows that stay among the top
    // `kTopRows` kept.
    std::size_t runsOfChange(const std::vector<int>& from) const;
    void keepOnlyTheTop(std::vector<int>& from);
    static constexpr std::size_t kScatteredRuns = 64;
    static constexpr std::size_t kTopRows = 64;
    const Row& at(int row) const;
    std::uint32_t keyOf(const std::string& id);
    std::uint32_t keyOf(const TessalSidebarEntry& entry);
    // Chat rows: their texts; other rows: none.
    const ChatTexts* chatTexts(const Row& row) const;
    QString rowID(const Row& row) const;

    QPointer<TessalSidebarViewState> viewState_;
    QPointer<AppModel> model_;
    std::vector<QMetaObject::Connection> connections_;
    TessalSidebarEntriesBuilder builder_;
    std::vector<TessalSidebarChatRecord> records_;
    std::vector<ChatLook> looks_;  // by record
    std::uint64_t chatsRevision_ = 0;
    // Every id seen, numbered, so that a build is matched to the rows by number.
    std::unordered_map<std::string, std::uint32_t> keys_;
    std::vector<ChatTexts> texts_;  // by key; chats only
    std::uint32_t textsVersion_ = 0;
    // The projects' labels and display names, kept while the organisation's projects stay.
    std::optional<TessalSidebarProjectLabels> labels_;
    std::unordered_map<std::string, QString> projectNames_;
    std::uint32_t labelsVersion_ = 0;  // counts the labels made
    // By key: an old row's place while a build is applied, else -1.
    std::vector<int> slots_;
    // The rows; while a build is applied, the new ones so far, then the old ones left
    // (`rest_` from `restAt_`).
    std::vector<Row> rows_;
    std::vector<Row> rest_;
    std::size_t restAt_ = 0;
    // A build's entries before they are applied. This, `rows_` and `rest_` keep their
    // capacity from build to build: a search's keystroke over thousands of chats fills
    // megabytes, and memory allocated afresh costs a page fault for every 4 KiB.
    std::vector<TessalSidebarEntry> entries_;
    QString language_ = QStringLiteral("en");
    bool pending_ = false;
    int builds_ = 0;
};

}  // namespace tessal
