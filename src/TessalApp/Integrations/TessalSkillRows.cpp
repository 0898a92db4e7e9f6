/*
 * Exposes a list of skills to a Qt view as a flat model. setSkills() replaces the whole list
 * inside a model reset, and data() reads it by row, asking TessalSkillLabels for the source and
 * scope texts each time.
 */
#include "TessalApp/Integrations/TessalSkillRows.h"

#include "TessalApp/Integrations/TessalSkillLabels.h"

namespace tessal {

void TessalSkillRows::setSkills(std::vector<TessalLocalSkill> skills) {
    // Compared before the move below overwrites the old list. The signal waits until after the
    // reset, so a listener that reads count gets the new value.
    const bool countChanges = skills.size() != skills_.size();
    beginResetModel();
    skills_ = std::move(skills);
    endResetModel();
    if (countChanges) emit countChanged();
}

// A valid parent is a row, and rows have no children in a flat list.
int TessalSkillRows::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

QVariant TessalSkillRows::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= count()) return {};
    const auto& skill = skills_[static_cast<std::size_t>(index.row())];
    switch (role) {
        // The file path doubles as the row's identity, so two skills with the same name stay
        // distinct.
        case Role::skillID:
        case Role::path:
            return QString::fromStdString(skill.fileURL.string());
        case Role::name:
            return QString::fromStdString(skill.metadata.name);
        case Role::description:
            return QString::fromStdString(skill.metadata.description);
        case Role::sourceLabel:
            return QString::fromStdString(TessalSkillLabels::source(skill.root.source));
        case Role::section:
            return QString::fromStdString(TessalSkillLabels::scope(skill.root.scope));
        default:
            return {};
    }
}

QHash<int, QByteArray> TessalSkillRows::roleNames() const {
    return {{Role::skillID, "skillID"},         {Role::name, "name"}, {Role::description, "description"},
            {Role::sourceLabel, "sourceLabel"}, {Role::path, "path"}, {Role::section, "section"}};
}

}  // namespace tessal
