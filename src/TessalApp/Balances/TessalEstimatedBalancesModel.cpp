/*
 * Keeps the ledgers in memory and follows each removal with a rewrite of the file. The constructor
 * loads once; afterwards configure and invalidate lead to persist, which hands the map to the
 * writer, and the writer's answer comes back through setStorageError. A removal can therefore emit
 * changed twice: for the ledgers, then for the outcome.
 */
#include "TessalApp/Balances/TessalEstimatedBalancesModel.h"

#include <QPointer>

#include "TessalApp/Basics/QtMainExecutor.h"
#include "TessalModelData/Balances/TessalConnectionBalancePolicy.h"

namespace tessal {

TessalEstimatedBalancesModel::TessalEstimatedBalancesModel(std::optional<TessalEstimatedBalanceStore> store,
                                                           std::function<Date()> now, QObject* parent)
    : QObject(parent), store_(std::move(store)), now_(std::move(now)) {
    // Without a store there is no writer either; persist tests store_ before it uses saves_.
    if (!store_) return;
    saves_ = std::make_unique<TessalStoreSaves<TessalEstimatedBalanceLedgers>>(
        std::make_shared<QtMainExecutor>(this),
        [store = *store_](const TessalEstimatedBalanceLedgers& ledgers) { store.save(ledgers); },
        [weak = QPointer<TessalEstimatedBalancesModel>(this)](std::uint64_t revision, std::exception_ptr failure) {
            // The newest write's outcome is the file's.
            if (weak && revision == weak->saves_->revision()) weak->setStorageError(failure != nullptr);
        });
    try {
        ledgers_ = store_->load();
    } catch (...) {
        // The file stays as it was for a later start; nothing is saved over it.
        storageReadable_ = false;
        storageError_ = true;
    }
}

void TessalEstimatedBalancesModel::configure(const std::vector<ModelConnectionProfile>& profiles) {
    if (isShutDown_) return;
    std::set<Uuid> eligible;
    for (const auto& profile : profiles)
        if (TessalConnectionBalancePolicy::support(profile) == TessalConnectionBalanceSupport::dashboardOnly)
            eligible.insert(profile.id);
    // A copy, since invalidate emits changed and a slot could call configure again, replacing the
    // set during the loop. With {A, B} before and {B, C} now, A loses its ledger; the first call
    // finds an empty set and removes nothing.
    const auto previous = eligibleIDs_;
    for (const auto& id : previous)
        if (!eligible.count(id)) invalidate(id);
    eligibleIDs_ = std::move(eligible);
}

void TessalEstimatedBalancesModel::invalidate(const Uuid& connectionID) {
    if (ledgers_.erase(connectionID) == 0) return;
    emit changed();
    persist();
}

void TessalEstimatedBalancesModel::persist() {
    if (!storageReadable_) return setStorageError(true);
    if (!store_) return setStorageError(false);
    saves_->save(ledgers_);
}

void TessalEstimatedBalancesModel::setStorageError(bool value) {
    storageError_ = value;
    emit changed();
}

}  // namespace tessal
