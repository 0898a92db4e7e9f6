#pragma once

// One settings view's search: its text, the sections it finds, the sidebar groups and
// page title it leads to, and the two rules that keep search and selection consistent
// (a search selects its first section when the selected one is not found; a selection
// that the search does not find clears the search). The rules compare old and new values
// and do not run when the view is first shown. The selection itself is shared by every
// settings view: TessalAppNavigationState::settingsSection.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <vector>

#include "TessalApp/Basics/TessalAppNavigationState.h"

namespace tessal {

class TessalSettingsSearch : public QObject {
    Q_OBJECT
    Q_PROPERTY(tessal::TessalAppNavigationState* navigation READ navigation WRITE setNavigation NOTIFY changed)
    Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY changed)
    Q_PROPERTY(int selectedSection READ selectedSection NOTIFY changed)
    Q_PROPERTY(bool hasResults READ hasResults NOTIFY changed)
    Q_PROPERTY(QString pageTitle READ pageTitle NOTIFY changed)
    // Every group with every section: [{title, rows: [{section, key, title, symbol}]}].
    // It changes only with the language; the view shows the rows `matching` holds, so a
    // keystroke never rebuilds the sidebar.
    Q_PROPERTY(QVariantList groups READ groups NOTIFY groupsChanged)
    // Sections in sidebar order that the search finds.
    Q_PROPERTY(QVariantList matching READ matchingList NOTIFY changed)
public:
    using Section = TessalAppNavigationState::SettingsSection;

    explicit TessalSettingsSearch(QObject* parent = nullptr);

    TessalAppNavigationState* navigation() const { return navigation_; }
    void setNavigation(TessalAppNavigationState* navigation);
    const QString& search() const { return search_; }
    void setSearch(const QString& search);
    int selectedSection() const;
    bool hasResults() const { return !matching_.empty(); }
    QString pageTitle() const;
    QVariantList groups() const;
    QVariantList matchingList() const;
    const std::vector<Section>& matching() const { return matching_; }

    Q_INVOKABLE void select(int section);
    // The found section `step` rows away from `section` (Up and Down in the sidebar),
    // or `section` itself at either end.
    Q_INVOKABLE int neighbour(int section, int step) const;
    // The interface language changed: titles and terms are read again.
    Q_INVOKABLE void languageChanged();

signals:
    void changed();
    void groupsChanged();

private:
    void recompute();
    void sectionChanged();
    bool isFound(Section section) const;

    QPointer<TessalAppNavigationState> navigation_;
    QMetaObject::Connection connection_;
    QString search_;
    std::vector<Section> matching_;
    Section lastSection_ = Section::general;
};

}  // namespace tessal
