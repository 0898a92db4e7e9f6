#pragma once

// What the composer's controls show that the application model derives from its whole
// state: the project menu and the model selection. Each is a property with its own change
// signal, emitted only when its value really changed: the model refreshes them on each
// change of its state, so an agent event that leaves the menus as they were rebuilds none
// of their items. A control whose value has a feature model of its own
// (TessalComposerModel, TessalComposerControlsModel, TessalQueueModel,
// TessalModelSelectionModel) reads that instead.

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

    // Where each value comes from; they are read when first asked for.
    void setSources(std::array<Source, 2> sources);
    // Reads every value again and announces the ones that changed (nothing while no value
    // was ever asked for).
    void refresh();

    QVariantMap projectMenu() const { return value(projectMenuValue); }
    QVariantMap inferenceSelection() const { return value(inferenceSelectionValue); }

signals:
    void projectMenuChanged();
    void inferenceSelectionChanged();

private:
    const QVariantMap& value(Value which) const;

    std::array<Source, 2> sources_;
    mutable std::array<QVariantMap, 2> values_;
    mutable bool read_ = false;
};

}  // namespace tessal
