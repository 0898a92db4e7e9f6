#pragma once

// The state behind "Download a model by URL": the link as typed, the variants its
// source publishes, the precision filter, the chosen variant and its local name, and
// the hand-over to the model manager's import. Each discovery runs on a worker
// with a generation token; a link edit, a new discovery, a cancel or the section going
// away replaces the token, and only the current token's outcome is applied. Lives on
// the main thread; the import itself is TessalModelManagerModel::importModelVariant's.

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "Platform/Uuid.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalModelData/Ollama/ModelSourceVariant.h"

namespace tessal {

class MainExecutor;
class TessalModelManagerModel;
class TessalModelSelectionModel;

class TessalModelSourceSection : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString sourceURL READ sourceURL NOTIFY changed)
    Q_PROPERTY(bool isDiscovering READ isDiscovering NOTIFY changed)
    Q_PROPERTY(QString discoveryError READ discoveryError NOTIFY changed)
    // All variants found, also those the precision filter hides.
    Q_PROPERTY(int variantCount READ variantCount NOTIFY changed)
    // "All available", then each precision: [{value, label}]; empty when no variant
    // publishes one.
    Q_PROPERTY(QVariantList precisionChoices READ precisionChoices NOTIFY changed)
    Q_PROPERTY(int precisionIndex READ precisionIndex NOTIFY changed)
    // The variants the filter keeps: [{id, name}].
    Q_PROPERTY(QVariantList variantChoices READ variantChoices NOTIFY changed)
    Q_PROPERTY(int variantIndex READ variantIndex NOTIFY changed)
    Q_PROPERTY(bool hasSelectedVariant READ hasSelectedVariant NOTIFY changed)
    Q_PROPERTY(QString selectedDetails READ selectedDetails NOTIFY changed)
    Q_PROPERTY(bool selectedHasTag READ selectedHasTag NOTIFY changed)
    Q_PROPERTY(bool exceedsMemory READ exceedsMemory NOTIFY changed)
    Q_PROPERTY(QString importName READ importName WRITE setImportName NOTIFY changed)
    Q_PROPERTY(bool canDiscover READ canDiscover NOTIFY changed)
    Q_PROPERTY(bool canImport READ canImport NOTIFY changed)
    Q_PROPERTY(bool showsChooseLocalHint READ showsChooseLocalHint NOTIFY changed)
public:
    // Finds the variants at `url` through the engine at `endpoint`; runs on a worker
    // whose current task token a cancel stops.
    using Discover =
        std::function<std::vector<ModelSourceVariant>(const std::string& endpoint, const std::string& url)>;

    struct Collaborators {
        // The guard and the engine's state follow these.
        TessalModelManagerModel* manager = nullptr;
        TessalModelSelectionModel* selection = nullptr;
        std::shared_ptr<MainExecutor> executor;
        // A variant larger than this is warned about.
        qint64 physicalMemoryBytes = 0;
    };

    explicit TessalModelSourceSection(Collaborators collaborators, QObject* parent = nullptr);
    // Going away cancels the running discovery.
    ~TessalModelSourceSection() override;

    // Tests replace the model source client.
    void setDiscover(Discover discover) { discover_ = std::move(discover); }

    const QString& sourceURL() const { return sourceURL_; }
    bool isDiscovering() const { return isDiscovering_; }
    QString discoveryError() const { return QString::fromStdString(discoveryErrorText().value_or("")); }
    // As it reads now; kept as a shown text, so that it follows the interface language.
    std::optional<std::string> discoveryErrorText() const {
        return discoveryError_ ? std::optional(discoveryError_->text()) : std::nullopt;
    }
    const std::vector<ModelSourceVariant>& variants() const { return variants_; }
    int variantCount() const { return static_cast<int>(variants_.size()); }
    const std::string& selectedVariantID() const { return selectedVariantID_; }
    const std::string& selectedPrecision() const { return selectedPrecision_; }
    const Uuid& discoveryID() const { return discoveryID_; }
    QString importName() const { return QString::fromStdString(importName_); }
    void setImportName(const QString& name);

    // The distinct precisions in code point order, the variants the filter keeps, and
    // the chosen one among them.
    std::vector<std::string> precisions() const;
    std::vector<ModelSourceVariant> filteredVariants() const;
    std::optional<ModelSourceVariant> selectedVariant() const;
    // "7B · Q4_K_M · 4.1 GB weights", or the sentence that nothing is published.
    static std::string variantDetails(const ModelSourceVariant& variant, const std::string& language);

    QVariantList precisionChoices() const;
    int precisionIndex() const;
    QVariantList variantChoices() const;
    int variantIndex() const;
    bool hasSelectedVariant() const { return selectedVariant().has_value(); }
    QString selectedDetails() const;
    bool selectedHasTag() const;
    bool exceedsMemory() const;
    // The change guard of the connections list: management allowed, no transfer, no
    // connection operation.
    bool changeGuard() const;
    bool canDiscover() const;
    bool canImport() const;
    bool showsChooseLocalHint() const;

    // A user's edit of the link (never its first display): the discovery, the list and
    // the choices go.
    Q_INVOKABLE void editLink(const QString& text);
    Q_INVOKABLE void discover();
    Q_INVOKABLE void cancelDiscovery();
    // The pickers' choices, on the user's change only.
    Q_INVOKABLE void selectPrecision(int index);
    Q_INVOKABLE void selectVariant(int index);
    Q_INVOKABLE void importSelected();

signals:
    void changed();

private:
    void finishDiscovery(const Uuid& token, std::vector<ModelSourceVariant> result, std::exception_ptr failure);
    void selectFirstVariantIfNeeded();
    void proposeName();

    QPointer<TessalModelManagerModel> manager_;
    QPointer<TessalModelSelectionModel> selection_;
    std::shared_ptr<MainExecutor> executor_;
    qint64 physicalMemoryBytes_;
    Discover discover_;
    QString sourceURL_;
    std::vector<ModelSourceVariant> variants_;
    std::string selectedVariantID_;
    std::string selectedPrecision_;
    std::string importName_;
    bool isDiscovering_ = false;
    std::optional<TessalShownText> discoveryError_;
    std::shared_ptr<std::stop_source> discoveryTask_;
    Uuid discoveryID_ = Uuid::random();
};

}  // namespace tessal
