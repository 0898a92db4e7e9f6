/*
 * Runs one model transfer at a time on a worker thread and carries its reports and its outcome
 * back to the main thread. `start` makes a transfer active, the worker executes it, and
 * `finishExecute` leads either through a model refresh to `complete` or into `fail`; `end` then
 * frees the slot. Answers that come back are matched to the active transfer by its id, so one that
 * was cancelled or replaced changes no shown state. `cancel` frees the slot at once but keeps the
 * run handle, which the next `start` waits for. Paused tags are written to the store whenever they
 * change.
 */
#include "TessalApp/Models/TessalModelDownloads.h"

#include <QLocale>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <mutex>
#include <nlohmann/json.hpp>

#include "Platform/ByteCountFormat.h"
#include "Platform/Error.h"
#include "Platform/Json.h"
#include "Platform/MainExecutor.h"
#include "Platform/StoragePaths.h"
#include "Platform/SystemStats.h"
#include "Platform/Task.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Basics/TessalModelSelectionRecords.h"

namespace tessal {

namespace {

QString progressText(std::string_view key, std::string_view fallback) {
    return QString::fromStdString(TessalAppText::string(key, fallback));
}

// No report at all reads as preparing, while a report without a phase reads as finishing setup,
// the same text as phases not listed here.
QString phaseText(const std::optional<ModelPullProgress>& progress) {
    if (!progress) return progressText("appSettingsPreparingDownload", "Preparing download…");
    switch (progress->phase.value_or(TessalModelPullPhase::finishingSetup)) {
        case TessalModelPullPhase::findingModelFiles:
            return progressText("appSettingsFindingModelFiles", "Finding model files…");
        case TessalModelPullPhase::downloadingModelFiles:
            return progressText("appSettingsDownloadingModelFiles", "Downloading model files…");
        case TessalModelPullPhase::checkingFiles:
        case TessalModelPullPhase::verifyingGGUF:
            return progressText("appSettingsCheckingFiles", "Checking downloaded files…");
        case TessalModelPullPhase::modelFilesReady:
            return progressText("appSettingsModelFilesReady", "Model files are ready");
        default:
            return progressText("appSettingsFinishingSetup", "Finishing local setup…");
    }
}

}  // namespace

// The latest progress of one transfer, handed from any thread to the main thread. A
// report posts only while no delivery is pending: after each one the main thread looks
// again one progress interval later, so a busy transfer wakes it at most once an interval
// and a quiet one not at all.
struct TessalModelDownloads::Mailbox {
    // Guards both fields, since reports are written on other threads while the main thread takes
    // them out.
    std::mutex mutex;
    // Holds one report: a newer one overwrites it, so reports in between are dropped. Empty once
    // the main thread has taken it.
    std::optional<ModelPullProgress> latest;
    // A post or the interval's next look is pending; reports only replace `latest`.
    bool pending = false;
};

std::set<std::string> TessalPausedModelDownloadsStore::load() const {
    std::set<std::string> tags;
    if (!defaults) return tags;
    const auto text = defaults->jsonForKey(key);
    if (!text) return tags;
    try {
        const Json value = Json::parse(*text);
        if (!value.is_array()) return {};
        for (const auto& entry : value) {
            // One entry of another type discards the whole list: ["a", 3] loads as empty, not as
            // {"a"}.
            if (!entry.is_string()) return {};
            tags.insert(entry.get<std::string>());
        }
    } catch (...) {
        return {};
    }
    return tags;
}

void TessalPausedModelDownloadsStore::save(const std::set<std::string>& tags) const {
    if (!defaults) return;
    // std::set of UTF-8 strings is already in code point order.
    Json array = Json::array();
    for (const auto& tag : tags) array.push_back(tag);
    defaults->setJson(key, array.dump());
}

// The empty directory makes `freeBytes` return nothing, so `freeStorageText` stays empty.
TessalModelDownloads::TessalModelDownloads(QObject* parent)
    : TessalModelDownloads(TessalPausedModelDownloadsStore{UserDefaults::inMemory()}, {}, parent) {}

TessalModelDownloads::TessalModelDownloads(TessalPausedModelDownloadsStore store,
                                           std::filesystem::path storageDirectory, QObject* parent)
    : QObject(parent), store_(std::move(store)), storageDirectory_(std::move(storageDirectory)) {
    // Assigned directly, not through `savePausedTags`, so loading neither writes the value back
    // nor emits a signal.
    pausedTags_ = store_.load();
}

TessalModelDownloads::~TessalModelDownloads() {
    // The worker is cancelled but not waited for. What it posts later finds the weak pointer empty
    // and still marks the handle done, which releases whoever waits on it.
    if (task_) task_->cancel();
}

QVariantMap TessalModelDownloads::progressOf(const QString& tag) const {
    QVariantMap map{{"known", false}};
    const auto found = progressByTag_.find(tag.toStdString());
    if (found == progressByTag_.end()) return map;
    const auto& progress = found->second;
    map["known"] = true;
    const auto fraction = progress.fraction();
    map["hasFraction"] = fraction.has_value();
    map["fraction"] = fraction.value_or(0.0);
    map["completed"] = static_cast<qint64>(progress.completed.value_or(0));
    map["total"] = static_cast<qint64>(progress.total.value_or(0));
    map["phase"] = progress.phase ? static_cast<int>(*progress.phase) : -1;
    return map;
}

// An unknown tag still gives a row, with the preparing text and no fraction. `isImport` describes
// the active transfer, not `tag`, so it is false once nothing runs.
QVariantMap TessalModelDownloads::downloadProgressOf(const QString& tag) const {
    const auto found = progressByTag_.find(tag.toStdString());
    const std::optional<ModelPullProgress> progress =
        found == progressByTag_.end() ? std::nullopt : std::optional(found->second);
    const auto fraction = progress ? progress->fraction() : std::nullopt;
    const std::string language = interfaceLanguage();
    QVariantMap map{{"status", phaseText(progress)},
                    {"hasFraction", fraction.has_value()},
                    {"fraction", fraction.value_or(0.0)},
                    {"isImport", activeIsImport()}};
    if (fraction) {
        const QLocale locale(QString::fromStdString(language));
        // Rounded to a whole percent before formatting: a fraction of 0.426 gives 42.6 and shows
        // as 43.
        const QString number = locale.toString(static_cast<int>(std::round(*fraction * 100)));
        // Turkish puts the sign in front: %43 where the other languages get 43%.
        map["percentText"] = language == "tr" ? QStringLiteral("%") + number : number + QStringLiteral("%");
        // Both counts are dereferenced unchecked, which relies on `fraction()` having a value only
        // when `completed` and `total` are set.
        map["bytesText"] = QString::fromStdString(TessalAppText::bundle().format(
            "appSettingsDownloadProgress", "%@ of %@",
            {locale::formatByteCount(*progress->completed, locale::ByteCountStyle::file, language),
             locale::formatByteCount(*progress->total, locale::ByteCountStyle::file, language)}));
    }
    return map;
}

QString TessalModelDownloads::freeStorageText() const {
    if (!availableStorageBytes_) return {};
    return QString::fromStdString(TessalAppText::bundle().format(
        "appSettingsFreeStorage", "%@ free",
        {locale::formatByteCount(*availableStorageBytes_, locale::ByteCountStyle::file, interfaceLanguage())}));
}

// Compares ids, not tags: cancelling a pull and starting the same tag again makes a new attempt,
// and late answers of the first must not touch it. After `stop` nothing is current.
bool TessalModelDownloads::isCurrent(const TessalModelTransfer& transfer) const {
    return !stopped_ && active_ && active_->id == transfer.id;
}

void TessalModelDownloads::publish() { emit changed(); }

void TessalModelDownloads::setActive(std::optional<TessalModelTransfer> transfer) {
    active_ = std::move(transfer);
    // Kept when the transfer ends, so `latestProgress` goes on showing the row of the last one.
    if (active_) latestTag_ = active_->tag;
    publish();
    emit activeChanged();
    emit progressChanged();
}

// Takes the full new set, so callers copy, edit and pass it back. An unchanged set returns early,
// without a write or a signal.
void TessalModelDownloads::savePausedTags(std::set<std::string> tags) {
    if (tags == pausedTags_) return;
    pausedTags_ = std::move(tags);
    store_.save(pausedTags_);
    publish();
}

void TessalModelDownloads::start(TessalModelTransfer transfer, TessalModelTransferOperation operation) {
    if (active_ || stopped_ || !executor_) return;
    setActive(transfer);
    if (transfer.kind == TessalModelTransferKind::pull) {
        // A pull that runs again is no longer paused. Imports are not entered in this set.
        auto tags = pausedTags_;
        tags.erase(transfer.tag);
        savePausedTags(std::move(tags));
    }
    // Read before `task_` is replaced. It can still hold the handle of a cancelled transfer whose
    // worker has not returned.
    const std::optional<TessalRunHandle> predecessor = task_;
    const TessalRunHandle handle;
    task_ = handle;

    // Each start gets its own mailbox, so a late report from an earlier transfer cannot appear
    // under this one.
    auto mailbox = std::make_shared<Mailbox>();
    QPointer<TessalModelDownloads> weak(this);
    auto executor = executor_;
    TessalModelTransferOperation::Progress progress = [weak, executor, mailbox,
                                                       transfer](const ModelPullProgress& report) {
        {
            std::lock_guard lock(mailbox->mutex);
            mailbox->latest = report;
            if (mailbox->pending) return;
            mailbox->pending = true;
        }
        // Posted after the lock is released, so the mailbox is not held while the executor is
        // called.
        executor->post([weak, transfer, mailbox] {
            if (weak) weak->deliverProgress(transfer, mailbox);
        });
    };

    startDetachedWork(handle.token(), [weak, executor, transfer, operation, handle, predecessor, mailbox,
                                       progress = std::move(progress)] {
        // Two transfers' work never overlaps: a cancelled one may still be unwinding.
        if (predecessor && !predecessor->waitUntilDone(handle.token())) {
            executor->post([weak, transfer, handle] {
                if (weak) weak->end(transfer, handle);
                handle.markDone();
            });
            return;
        }
        TessalModelTransferOperation::Outcome outcome;
        // A cancel may arrive while waiting for the predecessor. The operation is then not
        // executed at all and the outcome is a cancellation.
        if (handle.isCancelled()) {
            outcome = std::make_exception_ptr(CancellationError());
        } else {
            try {
                outcome = operation.execute(progress);
            } catch (...) {
                // Kept as a value so that the exception can cross to the main thread instead of
                // leaving the worker.
                outcome = std::current_exception();
            }
        }
        executor->post([weak, transfer, operation, handle, outcome, mailbox] {
            if (!weak) {
                handle.markDone();
                return;
            }
            weak->finishExecute(transfer, operation, handle, outcome, mailbox);
        });
    });
}

// The closing report comes first because `fail` reads the completed count from `progressByTag_` to
// decide whether the pull counts as paused.
void TessalModelDownloads::finishExecute(const TessalModelTransfer& transfer,
                                         const TessalModelTransferOperation& operation, const TessalRunHandle& handle,
                                         const TessalModelTransferOperation::Outcome& outcome,
                                         const std::shared_ptr<Mailbox>& mailbox) {
    // The last report is always applied before the outcome is judged.
    applyProgress(transfer, mailbox);
    if (const auto* failure = std::get_if<std::exception_ptr>(&outcome)) {
        fail(transfer, operation, handle, *failure);
        return;
    }
    const std::string name = std::get<std::string>(outcome);
    // The work succeeded, but a cancel came before this call ran. `fail` skips `complete` for a
    // cancelled handle and only closes the run.
    if (handle.isCancelled()) {
        fail(transfer, operation, handle, std::make_exception_ptr(CancellationError()));
        return;
    }
    if (!isCurrent(transfer)) {
        end(transfer, handle);
        handle.markDone();
        return;
    }
    QPointer<TessalModelDownloads> weak(this);
    // The transfer stays active during the refresh, so `start` is refused until the callback runs.
    // The operation must call it, or the slot stays taken and the handle is not marked done.
    operation.refreshModels([weak, transfer, operation, handle, name] {
        if (!weak) {
            handle.markDone();
            return;
        }
        auto& model = *weak;
        if (handle.isCancelled()) {
            model.fail(transfer, operation, handle, std::make_exception_ptr(CancellationError()));
            return;
        }
        if (model.isCurrent(transfer)) {
            if (transfer.kind == TessalModelTransferKind::pull) {
                auto tags = model.pausedTags_;
                tags.erase(transfer.tag);
                model.savePausedTags(std::move(tags));
            }
            // Runs before `end`, so a `start` made from inside `complete` is still refused.
            operation.complete(name);
        }
        // Tested again because `complete` runs outside code that may delete this object; `model`
        // must not be used after it.
        if (weak) weak->end(transfer, handle);
        handle.markDone();
    });
}

// Closes a run that failed or was cancelled. A cancelled one skips `complete`, and its tag was
// already handled by `cancel`.
void TessalModelDownloads::fail(const TessalModelTransfer& transfer, const TessalModelTransferOperation& operation,
                                const TessalRunHandle& handle, std::exception_ptr failure) {
    QPointer<TessalModelDownloads> weak(this);
    if (isCurrent(transfer) && !handle.isCancelled()) {
        if (transfer.kind == TessalModelTransferKind::pull) {
            const auto found = progressByTag_.find(transfer.tag);
            // Only a pull that has fetched something is remembered as paused: a completed count of
            // 4096 adds the tag, a missing count or 0 does not.
            if (found != progressByTag_.end() && found->second.completed.value_or(0) > 0) {
                auto tags = pausedTags_;
                tags.insert(transfer.tag);
                savePausedTags(std::move(tags));
            }
        }
        operation.complete(failure);
    }
    if (weak) weak->end(transfer, handle);
    handle.markDone();
}

void TessalModelDownloads::end(const TessalModelTransfer& transfer, const TessalRunHandle& handle) {
    if (!isCurrent(transfer)) return;
    // Cleared before the signals go out, so a slot that starts the next transfer finds no
    // predecessor to wait for.
    if (task_ == handle) task_.reset();
    setActive(std::nullopt);
}

// With the 100 ms interval, a report at 0 is shown at once, reports at 30 and 60 replace each
// other, and the look at 100 shows the one from 60. If the look at 200 finds nothing, the cycle
// stops.
void TessalModelDownloads::deliverProgress(const TessalModelTransfer& transfer,
                                           const std::shared_ptr<Mailbox>& mailbox) {
    {
        std::lock_guard lock(mailbox->mutex);
        // Nothing came during the interval: the next report posts again.
        if (!mailbox->latest) {
            // Cleared under the same lock as the empty check. Otherwise a report arriving between
            // the two would see a pending delivery, post nothing and stay unseen.
            mailbox->pending = false;
            return;
        }
    }
    QPointer<TessalModelDownloads> weak(this);
    // Armed before the report is applied, because applying emits signals whose slots could delete
    // this object. With `this` as context, the timer does not fire after the object is gone.
    QTimer::singleShot(progressInterval, this, [weak, transfer, mailbox] {
        if (weak) weak->deliverProgress(transfer, mailbox);
    });
    applyProgress(transfer, mailbox);
}

void TessalModelDownloads::applyProgress(const TessalModelTransfer& transfer, const std::shared_ptr<Mailbox>& mailbox) {
    std::optional<ModelPullProgress> latest;
    {
        std::lock_guard lock(mailbox->mutex);
        latest = std::move(mailbox->latest);
        // Moving from an optional leaves it engaged, so without the reset the next look would take
        // an emptied report for a new one.
        mailbox->latest.reset();
    }
    if (!latest || !isCurrent(transfer)) return;
    progressByTag_[transfer.tag] = *latest;
    publish();
    emit progressChanged();
}

std::optional<TessalModelTransferKind> TessalModelDownloads::cancel() {
    if (!active_) return std::nullopt;
    // Copied because `setActive` clears `active_`, and the tag and kind are needed around it.
    const TessalModelTransfer transfer = *active_;
    if (transfer.kind == TessalModelTransferKind::pull) {
        auto tags = pausedTags_;
        // Unlike in `fail`, the tag is remembered even if nothing was fetched yet.
        tags.insert(transfer.tag);
        savePausedTags(std::move(tags));
    }
    setActive(std::nullopt);
    // The handle stays: the next start waits for this task to unwind.
    if (task_) task_->cancel();
    return transfer.kind;
}

// The handle can belong to a transfer cancelled earlier that is still unwinding, so there may be
// something to wait for even when nothing was active.
std::optional<TessalRunHandle> TessalModelDownloads::stop() {
    cancel();
    stopped_ = true;
    return task_;
}

void TessalModelDownloads::reconcileInstalledModels(const std::function<bool(const std::string&)>& isInstalled) {
    std::set<std::string> kept;
    for (const auto& tag : pausedTags_)
        if (!isInstalled(tag)) kept.insert(tag);
    savePausedTags(std::move(kept));
}

std::filesystem::path TessalModelDownloads::engineModelsDirectory() {
    return StoragePaths::homeDirectory() / ".ollama" / "models";
}

std::optional<std::int64_t> TessalModelDownloads::freeBytes(const std::filesystem::path& directory) {
    if (directory.empty()) return std::nullopt;
    // The nearest folder on the path that exists: the engine creates its folders late.
    std::filesystem::path probe = directory;
    std::error_code error;
    while (!std::filesystem::is_directory(probe, error)) {
        // Ends the climb at the root, which has no relative part, or when a relative path is used
        // up. From a missing /home/u/.ollama/models it tries /home/u/.ollama, then /home/u.
        if (!probe.has_relative_path()) return std::nullopt;
        probe = probe.parent_path();
    }
    const auto figures = SystemStats::diskFigures(probe);
    if (!figures) return std::nullopt;
    // Capped before the cast: a count above INT64_MAX would otherwise turn negative.
    return static_cast<std::int64_t>(std::min<std::uint64_t>(figures->availableBytes, INT64_MAX));
}

void TessalModelDownloads::refreshStorageCapacity() {
    // A request made while a measurement is running is dropped, not queued.
    if (!executor_ || measuring_ || stopped_) return;
    measuring_ = true;
    QPointer<TessalModelDownloads> weak(this);
    auto executor = executor_;
    startDetachedWork(std::stop_token(), [weak, executor, directory = storageDirectory_] {
        const auto bytes = freeBytes(directory);
        executor->post([weak, bytes] {
            if (!weak) return;
            // Reset before the comparison below, since its early return would otherwise block
            // later measurements.
            weak->measuring_ = false;
            if (weak->availableStorageBytes_ == bytes) return;
            weak->availableStorageBytes_ = bytes;
            weak->publish();
        });
    });
}

}  // namespace tessal
