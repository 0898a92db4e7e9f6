#pragma once

// What the composer's controls show that other features derive: the project menu (the
// projects model's) and the model selection's label (the model menu's). Each is a property
// with its own change signal, emitted only when its value really changed: the feature
// that gives a value refreshes it on each change of that value's inputs, so an agent
// event that leaves the menus as they were rebuilds none of their items. A control whose
// value has a feature model of its own (TessalComposerModel, TessalComposerControlsModel,
// TessalQueueModel, TessalModelSelectionModel) reads that instead.

#include <QObject>
#include <QVariantMap>
#include <array>
#include <functional>

namespace tessal {

class TessalComposerViewState : public QObject {
    Q_OBJECT
    // {label, toolTip, projectPath, folders: [{path, label, checked, enabled}]}.
    Q_PROPERTY(QVariantMap projectMenu READ projectMenu NOTIFY projectMenuChanged)
    // AppModel::inferenceSelection.
    Q_PROPERTY(QVariantMap inferenceSelection READ inferenceSelection NOTIFY inferenceSelectionChanged)
public:
    enum Value { projectMenuValue, inferenceSelectionValue };
    using Source = std::function<QVariantMap()>;

    explicit TessalComposerViewState(QObject* parent = nullptr);

    // Where a value comes from; it is read when first asked for.
    void setSource(Value which, Source source);
    // Reads the value again and announces it when it changed (nothing while it was never
    // asked for).
    void refresh(Value which);

    QVariantMap projectMenu() const { return value(projectMenuValue); }
    QVariantMap inferenceSelection() const { return value(inferenceSelectionValue); }

signals:
    void projectMenuChanged();
    void inferenceSelectionChanged();

private:
    const QVariantMap& value(Value which) const;

    std::array<Source, 2> sources_;
    mutable std::array<QVariantMap, 2> values_;
    mutable std::array<bool, 2> read_{};
};

}  // namespace tessal
