#pragma once

// One connection's balance as the balances model keeps it (support, last snapshot,
// phase, last attempt), and the services the model is built over. Plain values; the
// texts a card shows are TessalConnectionBalancePresentation's.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include "ModelDomain/Connections/TessalConnectionBalanceError.h"
#include "ModelDomain/Connections/TessalConnectionBalanceProviding.h"
#include "ModelDomain/Connections/TessalConnectionBalanceSnapshot.h"
#include "ModelDomain/Connections/TessalConnectionBalanceSupport.h"
#include "Platform/Date.h"
#include "Platform/Uuid.h"

class QObject;

namespace tessal {

class Clock;

// Where a connection's balance stands; `error` only for `failed`.
struct TessalConnectionBalancePhase {
    enum class Kind { idle, refreshing, ready, missingKey, credentialUnavailable, failed };
    Kind kind = Kind::idle;
    TessalConnectionBalanceError::Kind error = TessalConnectionBalanceError::Kind::unsupported;

    static TessalConnectionBalancePhase failed(TessalConnectionBalanceError::Kind error) {
        return {Kind::failed, error};
    }
    bool isFailed(TessalConnectionBalanceError::Kind kind_) const { return kind == Kind::failed && error == kind_; }
    bool operator==(const TessalConnectionBalancePhase& other) const {
        return kind == other.kind && (kind != Kind::failed || error == other.error);
    }
};

struct TessalConnectionBalanceState {
    TessalConnectionBalanceSupport support = TessalConnectionBalanceSupport::unsupported;
    std::optional<TessalConnectionBalanceSnapshot> snapshot;
    TessalConnectionBalancePhase phase;
    std::optional<Date> lastAttempt;

    bool operator==(const TessalConnectionBalanceState&) const = default;
};

// A pending wait of the balance clock; destroying it cancels the wait.
class TessalConnectionBalanceWait {
public:
    virtual ~TessalConnectionBalanceWait() = default;
};

// The model's time source and timer, both on the main thread. `sleep` calls `woke` once
// after the delay (with true when the wait itself failed), unless the returned wait was
// destroyed first.
struct TessalConnectionBalanceClock {
    std::function<Date()> now;
    std::function<std::unique_ptr<TessalConnectionBalanceWait>(std::chrono::duration<double> delay,
                                                               std::function<void(bool failed)> woke)>
        sleep;

    // Wall time from `clock`, waits on single-shot timers owned by `context`; a wait
    // longer than a timer can hold is re-armed in steps.
    static TessalConnectionBalanceClock continuous(std::shared_ptr<Clock> clock, QObject* context);
};

// What the balances model reaches the world through.
struct TessalConnectionBalanceDependencies {
    // Blocking: runs on a worker.
    std::shared_ptr<TessalConnectionBalanceProviding> repository;
    // The connection's stored key ("" when none); runs on the key worker and throws
    // when the keyring cannot be read.
    std::function<std::string(const Uuid& connectionID)> credential;
    // Runs `job` on the serial key worker.
    std::function<void(std::function<void()> job)> onKeyWorker;
    // Runs `job` on a worker of its own, with `stop` as its task's token.
    std::function<void(std::stop_token stop, std::function<void()> job)> onWorker;
    // Runs `job` on the main thread, later.
    std::function<void(std::function<void()> job)> onMain;
    TessalConnectionBalanceClock clock;
};

}  // namespace tessal
