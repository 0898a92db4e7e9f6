#pragma once

// One model download or import at a time: the active transfer, the last progress of
// each tag, the pulls remembered as paused (in the user defaults) and the free space
// of the volume that receives the models. It runs what the application model hands it
// and does not know how a pull or an import is done (TessalModelManagerModel).
// Lives on the main thread; each transfer's work runs on a worker of its own.

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <chrono>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <variant>

#include "ModelDomain/Providers/ModelPullProgress.h"
#include "Platform/UserDefaults.h"
#include "Platform/Uuid.h"
#include "TessalConversation/Runs/TessalRunHandle.h"
#include "TessalModelData/Ollama/ModelSourceVariant.h"

namespace tessal {

class MainExecutor;

enum class TessalModelTransferKind { pull, ggufImport };

struct TessalModelTransfer {
    Uuid id = Uuid::random();  // one attempt; a later attempt on the same tag has another
    std::string tag;           // the pulled tag, or the name an import installs under
    TessalModelTransferKind kind = TessalModelTransferKind::pull;
};

// The work of one transfer, from the application model.
struct TessalModelTransferOperation {
    using Progress = std::function<void(const ModelPullProgress&)>;
    using Outcome = std::variant<std::string, std::exception_ptr>;
    // Runs on the transfer's worker, with the transfer's token as the current task
    // token; returns the installed name or throws. `progress` may be called from any
    // thread.
    std::function<std::string(const Progress& progress)> execute;
    // On the main thread after a success: refreshes the model list, then calls `done`.
    std::function<void(std::function<void()> done)> refreshModels;
    // On the main thread: the outcome, only while the transfer is still current.
    std::function<void(const Outcome& outcome)> complete;
};

// A variant the import section found, and the local name to install it under.
struct TessalModelImportRequest {
    ModelSourceVariant variant;
    std::string name;
};

// Where the paused pulls are kept: a JSON array of tags under "pausedModelDownloads".
struct TessalPausedModelDownloadsStore {
    static constexpr const char* key = "pausedModelDownloads";
    std::shared_ptr<UserDefaults> defaults;

    // A missing value or one of the wrong type reads as empty.
    std::set<std::string> load() const;
    // Sorted by code point; an empty set writes [].
    void save(const std::set<std::string>& tags) const;
};

class TessalModelDownloads : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hasActiveTransfer READ hasActiveTransfer NOTIFY activeChanged)
    Q_PROPERTY(QString activeTag READ activeTag NOTIFY activeChanged)
    Q_PROPERTY(bool activeIsImport READ activeIsImport NOTIFY activeChanged)
    // The progress row of the running transfer, else of the one that ended last.
    Q_PROPERTY(QVariantMap latestProgress READ latestProgress NOTIFY progressChanged)
public:
    static constexpr std::chrono::milliseconds progressInterval{100};

    // Paused tags in memory and no volume to measure (views' and other parts' tests).
    explicit TessalModelDownloads(QObject* parent = nullptr);
    TessalModelDownloads(TessalPausedModelDownloadsStore store, std::filesystem::path storageDirectory,
                         QObject* parent = nullptr);
    ~TessalModelDownloads() override;

    // Where workers' answers come back; set by the application model before any start.
    void attach(std::shared_ptr<MainExecutor> executor) { executor_ = std::move(executor); }

    // --- state ---
    const std::optional<TessalModelTransfer>& active() const { return active_; }
    virtual bool hasActiveTransfer() const { return active_.has_value(); }
    // The tag of the running transfer.
    virtual QString activeTag() const { return active_ ? QString::fromStdString(active_->tag) : QString(); }
    bool activeIsImport() const { return active_ && active_->kind == TessalModelTransferKind::ggufImport; }
    const std::map<std::string, ModelPullProgress>& progressByTag() const { return progressByTag_; }
    const std::set<std::string>& pausedTags() const { return pausedTags_; }
    const std::optional<std::int64_t>& availableStorageBytes() const { return availableStorageBytes_; }
    virtual std::optional<TessalRunHandle> task() const { return task_; }
    bool stopped() const { return stopped_; }

    // The views' reading of one tag: {known, fraction, completed, total, phase} with
    // `known` false when nothing was reported.
    Q_INVOKABLE QVariantMap progressOf(const QString& tag) const;
    Q_INVOKABLE bool isPaused(const QString& tag) const { return pausedTags_.contains(tag.toStdString()); }
    // A progress row as the views show it: {status, hasFraction, fraction, isImport,
    // percentText and bytesText while the fraction is known}, in the interface language.
    Q_INVOKABLE QVariantMap downloadProgressOf(const QString& tag) const;
    QVariantMap latestProgress() const { return downloadProgressOf(QString::fromStdString(latestTag_)); }
    // "%@ free" for the models' volume, or empty while unknown.
    Q_INVOKABLE QString freeStorageText() const;

    // --- operations (main thread) ---
    // Refused without a word while a transfer is active or after `stop`.
    void start(TessalModelTransfer transfer, TessalModelTransferOperation operation);
    // Pauses the running pull (its tag is remembered) or cancels the running import;
    // the kind that was active, or none.
    std::optional<TessalModelTransferKind> cancel();
    // Shut-down: no transfer starts any more and the running one is cancelled as by
    // `cancel`; the handle to wait for.
    virtual std::optional<TessalRunHandle> stop();
    // Measures the free space on a worker; the answer comes back on the main thread.
    void refreshStorageCapacity();
    // Forgets the paused tags that are now installed.
    void reconcileInstalledModels(const std::function<bool(const std::string&)>& isInstalled);

    // The folder whose volume receives the models: the nearest existing folder on
    // $HOME/.ollama/models, where the engine this app starts keeps them.
    static std::filesystem::path engineModelsDirectory();
    // Free bytes for an unprivileged user on the volume of `directory`, if readable.
    static std::optional<std::int64_t> freeBytes(const std::filesystem::path& directory);

signals:
    // A transfer started or ended (not its progress).
    void activeChanged();
    // Anything published changed: progress, paused tags, free space, the transfer.
    void changed();
    // The latest transfer or its progress changed.
    void progressChanged();

protected:
    bool stopped_ = false;

private:
    struct Mailbox;
    bool isCurrent(const TessalModelTransfer& transfer) const;
    void savePausedTags(std::set<std::string> tags);
    void setActive(std::optional<TessalModelTransfer> transfer);
    void publish();
    // The worker's answer, on the main thread.
    void finishExecute(const TessalModelTransfer& transfer, const TessalModelTransferOperation& operation,
                       const TessalRunHandle& handle, const TessalModelTransferOperation::Outcome& outcome,
                       const std::shared_ptr<Mailbox>& mailbox);
    void fail(const TessalModelTransfer& transfer, const TessalModelTransferOperation& operation,
              const TessalRunHandle& handle, std::exception_ptr failure);
    void end(const TessalModelTransfer& transfer, const TessalRunHandle& handle);
    // Shows the newest report, if any, and looks again one interval later.
    void deliverProgress(const TessalModelTransfer& transfer, const std::shared_ptr<Mailbox>& mailbox);
    // Shows the newest report of a current transfer now.
    void applyProgress(const TessalModelTransfer& transfer, const std::shared_ptr<Mailbox>& mailbox);

    TessalPausedModelDownloadsStore store_;
    std::filesystem::path storageDirectory_;
    std::shared_ptr<MainExecutor> executor_;
    std::optional<TessalModelTransfer> active_;
    std::string latestTag_;
    std::map<std::string, ModelPullProgress> progressByTag_;
    std::set<std::string> pausedTags_;
    std::optional<std::int64_t> availableStorageBytes_;
    std::optional<TessalRunHandle> task_;
    bool measuring_ = false;
};

}  // namespace tessal
