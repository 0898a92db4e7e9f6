#pragma once

// The subscribe/notify list of a main-thread object whose fields the views follow.
// Observers are told which field changed, after the change.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

namespace tessal {

template <typename Field>
class TessalObservers {
public:
    using Observer = std::function<void(Field)>;
    using SubscriptionId = std::uint64_t;

    SubscriptionId subscribe(Observer observer) {
        const SubscriptionId id = next_++;
        observers_.emplace(id, std::make_shared<Observer>(std::move(observer)));
        return id;
    }
    void unsubscribe(SubscriptionId id) { observers_.erase(id); }

    void notify(Field field) const {
        // A copy, so that an observer may unsubscribe while being told.
        const auto observers = observers_;
        for (const auto& [id, observer] : observers) (*observer)(field);
    }

private:
    SubscriptionId next_ = 1;
    std::map<SubscriptionId, std::shared_ptr<Observer>> observers_;
};

}  // namespace tessal
