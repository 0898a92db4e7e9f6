#pragma once

// Scoped replacements of the process-wide inputs of text lookup: the standard user
// defaults (where the language choice is saved) and the locale environment (the
// system's preferred languages).

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/UserDefaults.h"
#include "TessalLocalization/TessalResourceLanguage.h"

namespace tessal::test {

class ScopedEnvironment {
public:
    ScopedEnvironment(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
        if (const char* old = std::getenv(name_.c_str())) {
            previous_ = old;
        }
        apply(value);
    }
    ~ScopedEnvironment() { apply(previous_); }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    void apply(const std::optional<std::string>& value) {
        if (value) {
            ::setenv(name_.c_str(), value->c_str(), 1);
        } else {
            ::unsetenv(name_.c_str());
        }
    }
    std::string name_;
    std::optional<std::string> previous_;
};

// The system's preferred languages as LANGUAGE lists them ("" leaves none at all).
class ScopedPreferredLanguages {
public:
    explicit ScopedPreferredLanguages(const std::string& colonList)
        : language_("LANGUAGE", colonList.empty() ? std::nullopt : std::optional<std::string>(colonList)),
          all_("LC_ALL", std::nullopt),
          messages_("LC_MESSAGES", std::nullopt),
          lang_("LANG", std::nullopt) {}

private:
    ScopedEnvironment language_;
    ScopedEnvironment all_;
    ScopedEnvironment messages_;
    ScopedEnvironment lang_;
};

// Fresh in-memory standard defaults for the life of the object.
class ScopedStandardDefaults {
public:
    ScopedStandardDefaults() : defaults_(UserDefaults::inMemory()) { UserDefaults::setStandard(defaults_); }
    ~ScopedStandardDefaults() { UserDefaults::setStandard(nullptr); }
    ScopedStandardDefaults(const ScopedStandardDefaults&) = delete;
    ScopedStandardDefaults& operator=(const ScopedStandardDefaults&) = delete;

    const std::shared_ptr<UserDefaults>& defaults() const { return defaults_; }
    void saveChoice(TessalResourceLanguage language) {
        if (language == TessalResourceLanguage::system) {
            defaults_->removeObject(toRaw(TessalLocalizationDefaultsKey::language));
        } else {
            defaults_->setString(toRaw(TessalLocalizationDefaultsKey::language), toRaw(language));
        }
    }

private:
    std::shared_ptr<UserDefaults> defaults_;
};

}  // namespace tessal::test
