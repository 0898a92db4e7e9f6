#pragma once

// The full, time-stamped trail of one activity log as list rows, for one ListView (the
// reply's unfolded timeline, the activity panel). It lists the visible entries
// (tessalActivityTrailEntries) and keeps which entries the user unfolded; the owner
// reveals an entry with a new reveal id. A new log changes only the rows that differ.

#include <QAbstractListModel>
#include <QString>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ModelDomain/Chat/ResponseActivity.h"
#include "Platform/DateLabels.h"
#include "Platform/Uuid.h"

namespace tessal {

class TessalActivityTrailModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // "en", "tr" or "uk": the language of the time stamps.
    Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY languageChanged)
public:
    enum Role {
        EntryIDRole = Qt::UserRole + 1,
        // "status", "explanation" or "tool".
        KindRole,
        TitleRole,
        // The detail as stored, empty when absent.
        DetailRole,
        // A detail that is not empty (untrimmed): the entry folds.
        HasDetailRole,
        // What an explanation shows: its detail when present (even empty), else its title.
        BodyRole,
        // The symbol name of the entry (icon table of the views).
        SymbolRole,
        // The time of day, medium style; empty when the row before shows the same time.
        TimeRole,
        ExpandedRole,
    };

    explicit TessalActivityTrailModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return static_cast<int>(rows_.size()); }

    QString language() const;
    void setLanguage(const QString& language);

    // The log and the run's result text (the reply), which hides a repeated final
    // explanation of a completed run.
    void setActivity(const ResponseActivity& activity, const std::optional<std::string>& summary);
    // Unfolds `selectedEntryID` when `revealID` differs from the last one seen (also the
    // first time one is given); never folds.
    void reveal(const std::optional<Uuid>& selectedEntryID, const std::optional<Uuid>& revealID);
    // The user's disclosure toggle of a row.
    Q_INVOKABLE void setExpanded(int row, bool expanded);
    Q_INVOKABLE int rowOfEntry(const QString& entryID) const;

    bool isExpanded(const Uuid& entryID) const { return expanded_.count(entryID) > 0; }
    const ResponseActivity::Entry& entry(int row) const { return rows_[static_cast<std::size_t>(row)]; }

signals:
    void countChanged();
    void languageChanged();

private:
    void expand(const Uuid& entryID);

    std::vector<ResponseActivity::Entry> rows_;
    std::set<Uuid> expanded_;
    std::optional<Uuid> lastRevealID_;
    bool revealed_ = false;
    // The times' formatter, made when a time is first asked for: most trails are never
    // shown with their times, and making one costs more than the rest of the trail.
    const locale::DateLabels& labels() const;
    std::string language_ = "en";
    mutable std::optional<locale::DateLabels> labels_;
};

}  // namespace tessal
