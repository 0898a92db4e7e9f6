#pragma once

// The workspace's tabs as rows for the strip and the Tabs menu, in strip order: each row
// holds its tab's identifier, kind, address and title as shown, made once when the tab's
// title changes (or, for a keyed title, the language), so a view reads each row's own
// values and never the whole list. Rows are inserted, removed, moved and changed in
// place, never reset: a chip keeps its delegate while other tabs come, go or are renamed.

#include <QAbstractListModel>
#include <QString>
#include <vector>

#include "TessalApp/Browser/TessalWorkspaceTabsModel.h"

namespace tessal {

class TessalWorkspaceTabRows : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { TabIDRole = Qt::UserRole + 1, KindRole, TitleRole, URLRole };

    explicit TessalWorkspaceTabRows(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return static_cast<int>(rows_.size()); }
    // The row of the tab whose identifier text is `tabID`, or -1.
    Q_INVOKABLE int indexOf(const QString& tabID) const;

    // "conversation", "website", "page" or "home".
    static QString kindName(TessalWorkspaceTabLocation::Kind kind);

    // Brings the rows to `tabs` with the fewest row signals it can find; after a change of
    // the interface language (`languageChanged`) the keyed titles are made again.
    void synchronize(const std::vector<TessalWorkspaceTab>& tabs, bool languageChanged = false);

signals:
    void countChanged();

private:
    struct Row {
        TessalWorkspaceTab tab;
        QString id;
        QString kind;
        QString title;
        QString url;
    };
    static Row rowOf(const TessalWorkspaceTab& tab);
    // Changes the row at `position` to `tab`, with one data change of the roles that differ.
    void update(int position, const TessalWorkspaceTab& tab, bool languageChanged);

    std::vector<Row> rows_;
};

}  // namespace tessal
