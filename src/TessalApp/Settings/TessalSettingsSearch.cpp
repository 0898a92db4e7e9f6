/*
 * Keeps a search text, the sections it matches and the shared selection in step. Typing runs
 * setSearch(), which recomputes matching_ and may move the selection; a selection made anywhere
 * arrives through sectionChanged(), which may clear the search. Each rule can set off the other,
 * so both update their own state before they act. Without a navigation state the search still
 * works, but the general section counts as selected and select() does nothing.
 */
#include "TessalApp/Settings/TessalSettingsSearch.h"

#include <algorithm>

#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Basics/TessalModelSelectionRecords.h"
#include "TessalApp/Settings/TessalSettingsSections.h"

namespace tessal {

TessalSettingsSearch::TessalSettingsSearch(QObject* parent) : QObject(parent) { recompute(); }

void TessalSettingsSearch::setNavigation(TessalAppNavigationState* navigation) {
    if (navigation_ == navigation) return;
    QObject::disconnect(connection_);
    navigation_ = navigation;
    // The first value is where this view starts: no rule runs for it.
    if (navigation_) {
        lastSection_ = navigation_->settingsSection();
        connection_ = connect(navigation_, &TessalAppNavigationState::settingsSectionChanged, this,
                              &TessalSettingsSearch::sectionChanged);
    }
    emit changed();
}

int TessalSettingsSearch::selectedSection() const {
    return static_cast<int>(navigation_ ? navigation_->settingsSection() : Section::general);
}

bool TessalSettingsSearch::isFound(Section section) const {
    return std::find(matching_.begin(), matching_.end(), section) != matching_.end();
}

// Only refreshes matching_; the callers emit the signals.
void TessalSettingsSearch::recompute() {
    matching_ = TessalSettingsSections::matching(search_.toStdString(), interfaceLanguage());
}

void TessalSettingsSearch::setSearch(const QString& search) {
    if (search == search_) return;
    search_ = search;
    recompute();
    // matching_ is already new here, so the sectionChanged() that this assignment sets off finds
    // the section and keeps the search. With no matches the selection stays where it is.
    if (navigation_ && !matching_.empty() && !isFound(navigation_->settingsSection()))
        navigation_->setSettingsSection(matching_.front());
    emit changed();
}

void TessalSettingsSearch::sectionChanged() {
    const Section section = navigation_->settingsSection();
    // Every assignment is announced, also of the value already held: only a change counts.
    if (section == lastSection_) return;
    // Stored before setSearch(), which can assign the selection again and re-enter this method.
    lastSection_ = section;
    if (!isFound(section))
        setSearch(QString());
    else
        emit changed();
}

void TessalSettingsSearch::select(int section) {
    // Range-checked before the cast: the index must lie from 0 to one less than the number of
    // sections.
    if (!navigation_ || section < 0 || section >= static_cast<int>(TessalSettingsSections::all.size())) return;
    navigation_->setSettingsSection(static_cast<Section>(section));
}

int TessalSettingsSearch::neighbour(int section, int step) const {
    const auto at = std::find(matching_.begin(), matching_.end(), static_cast<Section>(section));
    // A section the search does not find leads to the first match; with no matches it is returned
    // unchanged.
    if (at == matching_.end()) return matching_.empty() ? section : static_cast<int>(matching_.front());
    // Signed arithmetic lets a step of -1 from index 0 give -1, which clamps to 0. With three
    // matches, a step of 1 from index 2 gives 3 and clamps back to 2.
    const auto index =
        std::clamp<long>(static_cast<long>(at - matching_.begin()) + step, 0, static_cast<long>(matching_.size()) - 1);
    return static_cast<int>(matching_[static_cast<std::size_t>(index)]);
}

void TessalSettingsSearch::languageChanged() {
    // The selection rules do not run here, so new terms can change the matches but not the
    // selection or the search text.
    recompute();
    emit groupsChanged();
    emit changed();
}

QString TessalSettingsSearch::pageTitle() const {
    if (matching_.empty()) return QString::fromStdString(TessalAppText::string("settingsSearch", "Search settings"));
    return QString::fromStdString(TessalSettingsSections::title(static_cast<Section>(selectedSection())));
}

QVariantList TessalSettingsSearch::groups() const {
    QVariantList result;
    for (const auto group : {TessalSettingsSections::Group::personal, TessalSettingsSections::Group::integrations}) {
        QVariantList rows;
        // Walks all sections rather than matching_, so the rows do not depend on the search and
        // keep the order of `all` within each group.
        for (const auto section : TessalSettingsSections::all) {
            if (TessalSettingsSections::group(section) != group) continue;
            rows.append(QVariantMap{{"section", static_cast<int>(section)},
                                    {"title", QString::fromStdString(TessalSettingsSections::title(section))},
                                    {"symbol", QString::fromStdString(TessalSettingsSections::symbol(section))},
                                    {"key", QString::fromUtf8(TessalSettingsSections::rawValue(section).data())}});
        }
        result.append(
            QVariantMap{{"title", QString::fromStdString(TessalSettingsSections::groupTitle(group))}, {"rows", rows}});
    }
    return result;
}

QVariantList TessalSettingsSearch::matchingList() const {
    QVariantList result;
    for (const auto section : matching_) result.append(static_cast<int>(section));
    return result;
}

}  // namespace tessal
