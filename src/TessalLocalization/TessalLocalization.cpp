/*
 * Keeps the chosen interface language in memory under a mutex and mirrors it to the defaults
 * store. A change copies the observers, calls them unlocked, assigns the value and then writes the
 * store, so an observer that asks for the current language still gets the old one.
 */
#include "TessalLocalization/TessalLocalization.h"

#include <vector>

#include "Platform/UserDefaults.h"

namespace tessal {

TessalLocalization::TessalLocalization(std::shared_ptr<UserDefaults> defaults)
    : defaults_(std::move(defaults)), language_(TessalResourceLanguage::system) {
    if (defaults_) {
        if (const auto stored = defaults_->stringForKey(toRaw(TessalLocalizationDefaultsKey::language))) {
            // An unknown saved value counts as no choice.
            language_ = tessalResourceLanguageFromRaw(*stored).value_or(TessalResourceLanguage::system);
        }
    }
}

TessalResourceLanguage TessalLocalization::language() const {
    std::lock_guard lock(mutex_);
    return language_;
}

void TessalLocalization::setLanguage(TessalResourceLanguage language) {
    std::vector<std::shared_ptr<Observer>> observers;
    {
        std::lock_guard lock(mutex_);
        observers.reserve(observers_.size());
        // The copied pointers keep a callback alive if it is unsubscribed during the round, and
        // calling it without the lock lets it subscribe or unsubscribe without deadlocking on this
        // mutex.
        for (const auto& [id, observer] : observers_) {
            observers.push_back(observer);
        }
    }
    // Observers hear of the change before the value is stored, as the views expect.
    for (const auto& observer : observers) {
        (*observer)(language);
    }
    {
        std::lock_guard lock(mutex_);
        language_ = language;
    }
    if (!defaults_) {
        return;
    }
    const std::string_view key = toRaw(TessalLocalizationDefaultsKey::language);
    if (language == TessalResourceLanguage::system) {
        defaults_->removeObject(key);
    } else {
        defaults_->setString(key, toRaw(language));
    }
}

TessalLocalization::SubscriptionId TessalLocalization::subscribe(Observer observer) {
    std::lock_guard lock(mutex_);
    const SubscriptionId id = nextId_++;
    observers_.emplace(id, std::make_shared<Observer>(std::move(observer)));
    return id;
}

void TessalLocalization::unsubscribe(SubscriptionId id) {
    std::lock_guard lock(mutex_);
    observers_.erase(id);
}

}  // namespace tessal
