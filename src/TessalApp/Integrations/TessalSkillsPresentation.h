#pragma once

// The skills browser: the skills of the user's, the plug-in caches' and the open
// project's skill folders, with the search text, source filter and selected skill, and
// the visible rows and detail derived from them. It only reads. Loads run on a worker,
// keyed by project folder and refresh identity; only the latest one may publish, and a
// reload of the same folder keeps the list on screen. The composer's picker has its own
// model (TessalComposerSkillsModel).

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

#include "Platform/Uuid.h"
#include "TessalApp/Integrations/TessalSkillLabels.h"
#include "TessalApp/Integrations/TessalSkillRows.h"
#include "TessalCore/Skills/TessalSkillInventory.h"
#include "TessalCore/Skills/TessalSkillRoot.h"

namespace tessal {

class MainExecutor;

class TessalSkillsPresentation : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString searchQuery READ searchQueryView WRITE setSearchQuery NOTIFY changed)
    Q_PROPERTY(int filter READ filterIndex WRITE setFilterIndex NOTIFY changed)
    // [{title, selected}] in the order All, Codex, Claude, Shared.
    Q_PROPERTY(QVariantList filters READ filtersView NOTIFY changed)
    Q_PROPERTY(bool loading READ isLoading NOTIFY changed)
    Q_PROPERTY(bool loadFailed READ hasLoadError NOTIFY changed)
    Q_PROPERTY(bool scanWarning READ scanWarning NOTIFY changed)
    Q_PROPERTY(bool limitWarning READ limitWarning NOTIFY changed)
    // What the list area says when no row is visible ("" for nothing).
    Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY changed)
    Q_PROPERTY(QString emptyBody READ emptyBody NOTIFY changed)
    Q_PROPERTY(tessal::TessalSkillRows* rows READ rows CONSTANT)
    Q_PROPERTY(QString selectedSkillID READ selectedSkillIDView WRITE setSelectedSkillID NOTIFY changed)
    // {name, source, scope, path, preview, truncated} of the selected skill, or empty.
    Q_PROPERTY(QVariantMap selectedSkill READ selectedSkillView NOTIFY changed)
    // [{path, exists}] of the folders searched, as of the last load.
    Q_PROPERTY(QVariantList folders READ foldersView NOTIFY changed)
    Q_PROPERTY(QString refreshID READ refreshIDView NOTIFY changed)

public:
    // Blocking discovery over the roots; runs on a worker with the load's stop token.
    using Loader = std::function<TessalSkillInventory(const std::vector<TessalSkillRoot>&)>;
    // Shows files or folders in the file manager.
    using Reveal = std::function<void(const std::vector<std::string>&)>;

    struct Collaborators {
        std::shared_ptr<MainExecutor> executor;
        // Where the user's skill folders are.
        std::filesystem::path homeDirectory;
        // Empty: the discovery with the standard limits.
        Loader loader;
        Reveal reveal;
    };
    explicit TessalSkillsPresentation(QObject* parent = nullptr);
    explicit TessalSkillsPresentation(Collaborators collaborators, QObject* parent = nullptr);
    ~TessalSkillsPresentation() override;

    // The discovery with the standard limits.
    static TessalSkillInventory discover(const std::vector<TessalSkillRoot>& roots);
    // The folders a load searches: the local roots without repeats.
    std::vector<TessalSkillRoot> roots(const std::optional<std::filesystem::path>& projectDirectory) const;

    const std::string& searchQuery() const { return searchQuery_; }
    void setSearchQuery(const QString& query);
    TessalSkillFilter filter() const { return filter_; }
    void setFilter(TessalSkillFilter filter);
    const std::optional<TessalSkillInventory>& inventory() const { return inventory_; }
    // Publishes an inventory as a load without a project folder would.
    void setInventory(TessalSkillInventory inventory);
    bool isLoading() const { return loading_; }
    bool hasLoadError() const { return loadFailed_; }
    const std::optional<std::string>& selectedSkillID() const { return selectedSkillID_; }
    void selectSkill(std::optional<std::string> id);
    const Uuid& refreshID() const { return refreshID_; }

    // Trimmed search over name, description and path (case and accents ignored), the
    // filter, then the sort: numeric names, ties by path.
    std::vector<TessalLocalSkill> visibleSkills() const;
    std::optional<TessalLocalSkill> selectedSkill() const;
    TessalSkillRows* rows() const { return rows_; }

    // The view's load for the project folder ("" for none): nothing when the latest load
    // had the same folder and refresh identity.
    Q_INVOKABLE void show(const QString& projectDirectory);
    // The view went away: the running load is cancelled.
    Q_INVOKABLE void hide();
    // A new refresh identity, which loads again while shown.
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void reveal(const QString& path);

    QString searchQueryView() const { return QString::fromStdString(searchQuery_); }
    int filterIndex() const { return static_cast<int>(filter_); }
    void setFilterIndex(int index);
    QVariantList filtersView() const;
    bool scanWarning() const { return inventory_ && !inventory_->issues.empty(); }
    bool limitWarning() const { return inventory_ && inventory_->didReachLimit; }
    QString emptyTitle() const;
    QString emptyBody() const;
    QString selectedSkillIDView() const { return QString::fromStdString(selectedSkillID_.value_or("")); }
    void setSelectedSkillID(const QString& id);
    QVariantMap selectedSkillView() const;
    QVariantList foldersView() const { return folders_; }
    QString refreshIDView() const { return QString::fromStdString(refreshID_.text()); }

signals:
    void changed();

private:
    struct LoadKey {
        std::optional<std::filesystem::path> projectDirectory;
        Uuid refreshID;
        bool operator==(const LoadKey&) const = default;
    };
    struct Loaded {
        std::optional<TessalSkillInventory> inventory;  // none: the load failed
        QVariantList folders;
    };

    void load(const std::optional<std::filesystem::path>& projectDirectory);
    void finishLoad(std::uint64_t generation, std::optional<std::filesystem::path> projectDirectory, Loaded loaded);
    void publish();

    std::shared_ptr<MainExecutor> executor_;
    std::filesystem::path homeDirectory_;
    Loader loader_;
    Reveal reveal_;
    TessalSkillRows* rows_;

    std::string searchQuery_;
    TessalSkillFilter filter_ = TessalSkillFilter::all;
    std::optional<TessalSkillInventory> inventory_;
    bool loading_ = false;
    bool loadFailed_ = false;
    std::optional<std::string> selectedSkillID_;
    Uuid refreshID_ = Uuid::random();
    QVariantList folders_;

    bool shown_ = false;
    std::optional<LoadKey> startedKey_;
    std::optional<std::filesystem::path> shownProject_;
    std::optional<std::filesystem::path> loadedProject_;
    bool hasLoaded_ = false;
    std::uint64_t generation_ = 0;
    std::shared_ptr<std::stop_source> loadStop_;
};

}  // namespace tessal
