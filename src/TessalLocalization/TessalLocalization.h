#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "TessalLocalization/TessalResourceLanguage.h"

namespace tessal {

class UserDefaults;

// The observable interface-language setting and the only writer of the saved choice.
// The application wraps it; observers are told before every assignment (also of the
// value already held) and are called on the assigning thread, outside the lock.
class TessalLocalization {
public:
    using Observer = std::function<void(TessalResourceLanguage newLanguage)>;
    using SubscriptionId = std::uint64_t;

    // Reads the saved choice from `defaults` without writing anything back.
    explicit TessalLocalization(std::shared_ptr<UserDefaults> defaults);

    TessalResourceLanguage language() const;
    // Announces the change, stores it, then saves the raw value under "TessalLanguage"
    // (or removes the entry for `system`).
    void setLanguage(TessalResourceLanguage language);

    const std::shared_ptr<UserDefaults>& defaults() const { return defaults_; }

    SubscriptionId subscribe(Observer observer);
    void unsubscribe(SubscriptionId id);

private:
    std::shared_ptr<UserDefaults> defaults_;
    mutable std::mutex mutex_;
    TessalResourceLanguage language_;
    SubscriptionId nextId_ = 1;
    std::map<SubscriptionId, std::shared_ptr<Observer>> observers_;
};

}  // namespace tessal
