#pragma once

// The estimated-balance ledgers of dashboard-only connections, loaded once from their
// file and only ever removed: when a connection stops being dashboard-only or its key
// changes. Each removal has the store writer rewrite the file, never the main thread, and
// its outcome sets the storage error; a file that could not be read is never written for
// the rest of the run. Owned by the balances model, its only caller.

#include <QObject>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "ModelDomain/Connections/ModelConnectionProfile.h"
#include "TessalApp/Balances/TessalEstimatedBalanceStore.h"
#include "TessalApp/Basics/TessalStoreSaves.h"

namespace tessal {

class TessalEstimatedBalancesModel : public QObject {
    Q_OBJECT
public:
    TessalEstimatedBalancesModel(std::optional<TessalEstimatedBalanceStore> store, std::function<Date()> now,
                                 QObject* parent = nullptr);

    const TessalEstimatedBalanceLedgers& ledgers() const { return ledgers_; }
    bool storageError() const { return storageError_; }

    void configure(const std::vector<ModelConnectionProfile>& profiles);
    void invalidate(const Uuid& connectionID);
    // Shut-down: `configure` does nothing any more; `invalidate` still works.
    void setShutDown() { isShutDown_ = true; }

signals:
    void changed();

private:
    void persist();
    void setStorageError(bool value);

    TessalEstimatedBalanceLedgers ledgers_;
    bool storageError_ = false;
    std::optional<TessalEstimatedBalanceStore> store_;
    std::function<Date()> now_;
    std::set<Uuid> eligibleIDs_;
    bool storageReadable_ = true;
    bool isShutDown_ = false;
    std::unique_ptr<TessalStoreSaves<TessalEstimatedBalanceLedgers>> saves_;
};

}  // namespace tessal
