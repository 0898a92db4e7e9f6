#pragma once

// The composer's model menu: its entries (the models, Auto, the connections, Plan, the
// features row and "Manage Models…"), their version, the choice of one, and the
// inference selection's label. Main thread.

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <optional>

#include "TessalApp/Models/TessalComposerModelMenuPresentation.h"

namespace tessal {

class MainExecutor;
class TessalAppNavigationState;
class TessalComposerModel;
class TessalModelDownloads;
class TessalModelFeatureState;
class TessalModelManagerModel;
class TessalModelSelectionModel;
class TessalModelsHost;

class TessalModelMenuModel : public QObject {
    Q_OBJECT
public:
    struct Collaborators {
        std::shared_ptr<MainExecutor> executor;
        TessalModelSelectionModel* selection = nullptr;
        TessalModelDownloads* downloads = nullptr;
        TessalModelFeatureState* features = nullptr;
        TessalComposerModel* composer = nullptr;
        TessalModelManagerModel* manager = nullptr;
        TessalAppNavigationState* navigation = nullptr;
    };

    TessalModelMenuModel(TessalModelsHost& host, Collaborators collaborators, QObject* parent = nullptr);

    // While a view follows `menuChanged`: compares the entries and says when they changed.
    void refresh();

    TessalComposerModelMenuPresentation modelMenuPresentation() const;
    // {choices, features: lists of {kind, text, value, checkable, checked, enabled,
    // toolTip}, manage: one such entry, locked}.
    Q_INVOKABLE QVariantMap modelMenu() const;
    // Changes only when the menu's entries change, so that an open menu is not rebuilt
    // for nothing.
    Q_INVOKABLE int modelMenuVersion() const;
    // The menu's entries with their `version`, or only {version} when they are still
    // those of `version`.
    Q_INVOKABLE QVariantMap modelMenuSince(int version) const;
    Q_INVOKABLE void chooseModelMenuEntry(const QString& kind, const QString& value);
    // {modelName, effortTitle, fast, fastTitle} of the inference selection label.
    Q_INVOKABLE QVariantMap inferenceSelection() const;

signals:
    // The menu's entries changed.
    void menuChanged();

private:
    TessalModelsHost& host_;
    TessalModelSelectionModel* selection_;
    TessalModelDownloads* downloads_;
    TessalModelFeatureState* features_;
    TessalComposerModel* composer_;
    TessalModelManagerModel* manager_;
    TessalAppNavigationState* navigation_;
    std::shared_ptr<MainExecutor> executor_;
    mutable std::optional<TessalComposerModelMenuPresentation> lastMenu_;
    mutable int version_ = 0;
};

}  // namespace tessal
