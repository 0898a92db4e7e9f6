#pragma once

// The skills browser's visible rows, one per skill, grouped by scope (personal, project,
// plug-in cache) for the view's section headers. Replaced whole when the search, the
// filter or the inventory changes; names, descriptions and paths are plain text.

#include <QAbstractListModel>
#include <vector>

#include "TessalCore/Skills/TessalLocalSkill.h"

namespace tessal {

class TessalSkillRows : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { skillID = Qt::UserRole + 1, name, description, sourceLabel, path, section };

    using QAbstractListModel::QAbstractListModel;

    void setSkills(std::vector<TessalLocalSkill> skills);
    const std::vector<TessalLocalSkill>& skills() const { return skills_; }
    int count() const { return static_cast<int>(skills_.size()); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    std::vector<TessalLocalSkill> skills_;
};

}  // namespace tessal
