#pragma once

// The notifications panel's list: section headers and rows of the feed, keyed by the
// section or the notification's identity and kept in step with the feed by a diff
// (inserts, moves, removals and changed rows, never a reset), so that a row keeps its
// own view state while its notification stays. Every input change marks the list dirty
// (`invalidate`); the feed is then built again once per event-loop turn and at most ten
// times a second, so a streaming reply costs at most ten rebuilds a second; a rebuild makes
// again only the texts of the rows whose entry changed. The bell's
// count and the actions of the rows and the panel go through here too. Main thread only.

#include <QAbstractListModel>
#include <QElapsedTimer>
#include <QString>
#include <QTimer>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Platform/DateLabels.h"
#include "TessalApp/Notifications/TessalNotificationFeed.h"

namespace tessal {

class TessalNotificationFeedModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int unreadCount READ unreadCount NOTIFY unreadCountChanged)
    Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY isEmptyChanged)
    Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY languageChanged)
public:
    struct Sources {
        std::function<std::vector<TessalNotificationGroup>(Date now)> groups;
        std::function<Date()> now;
        std::function<bool(const TessalNotificationItem&)> isSelected;
        std::function<std::string(const std::string& path)> projectName;
        std::function<bool(const TessalNotificationItem&)> open;
        std::function<std::optional<Uuid>(const TessalNotificationItem&)> windowTarget;
        std::function<bool(const TessalNotificationID&)> markRead;
        std::function<void()> markAllRead;
        // Whether a row's Mark as read may be offered (the read store can be written).
        std::function<bool()> canMark;
        // Why an entry could not be opened: the voice text for the plug-ins while voice is busy.
        std::function<bool()> voiceBusy;
    };

    enum Role {
        keyRole = Qt::UserRole + 1,
        isHeaderRole,
        titleRole,
        previewRole,
        projectNameRole,
        kindTitleRole,
        kindIconRole,
        isWarningRole,
        isLiveRole,
        isReadRole,
        timeTextRole,
        isSelectedRole,
        canOpenInWindowRole,
        canMarkReadRole,
        isPluginsRole,
    };

    explicit TessalNotificationFeedModel(Sources sources, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int unreadCount() const { return unreadCount_; }
    bool isEmpty() const { return rows_.empty(); }
    QString language() const { return language_; }
    void setLanguage(const QString& language);

    // An input changed: the list is built again on a later turn of the event loop.
    Q_INVOKABLE void invalidate();
    // Builds now (the panel's minute tick, tests).
    Q_INVOKABLE void rebuild();
    bool isDirty() const { return dirty_; }
    int rebuildCount() const { return rebuilds_; }

    // The current items, in feed order.
    std::vector<TessalNotificationItem> items() const;

    // Row actions by key: true when the model navigated; else the window to open (empty
    // when none, the warning then shows under the row).
    Q_INVOKABLE bool open(const QString& key);
    Q_INVOKABLE QString windowTarget(const QString& key);
    Q_INVOKABLE void markRead(const QString& key);
    Q_INVOKABLE void markAllRead();
    // "Finish the voice conversation before opening Plugins." for a plug-ins entry
    // while voice is busy, else "This update is no longer available.".
    Q_INVOKABLE QString blockedMessage(const QString& key) const;

signals:
    void unreadCountChanged();
    void isEmptyChanged();
    void languageChanged();

private:
    struct Row {
        std::string key;
        bool header = false;
        std::optional<TessalNotificationItem> item;
        QString title;
        QString preview;
        QString projectName;
        QString kindTitle;
        QString kindIcon;
        bool warning = false;
        QString timeText;
        // Whether the time was read as today's.
        bool today = false;
        bool selected = false;
        bool canMark = false;

        bool operator==(const Row&) const = default;
    };
    std::vector<Row> buildRows(Date now) const;
    void apply(std::vector<Row> rows);
    const TessalNotificationItem* find(const QString& key) const;

    Sources sources_;
    std::vector<Row> rows_;
    QString language_ = QStringLiteral("en");
    // The language the rows' texts were last made in.
    QString textsLanguage_;
    locale::DateLabels labels_{"en"};
    int unreadCount_ = 0;
    bool dirty_ = false;
    int rebuilds_ = 0;
    QTimer timer_;
    QElapsedTimer sinceRebuild_;
};

}  // namespace tessal
