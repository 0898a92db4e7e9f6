#pragma once

#include <memory>
#include <string>

#include "ModelDomain/Chat/ResponseActivity.h"
#include "Platform/UserDefaults.h"

namespace tessal::test {

// Runs a block with the interface language set, and puts the old standard defaults back.
class ActivityLanguage {
public:
    explicit ActivityLanguage(const std::string& language) {
        defaults_ = UserDefaults::inMemory();
        defaults_->setString("TessalLanguage", language);
        UserDefaults::setStandard(defaults_);
    }
    ~ActivityLanguage() { UserDefaults::setStandard(nullptr); }

private:
    std::shared_ptr<UserDefaults> defaults_;
};

// One entry of a log: s status, e explanation, t tool.
inline ResponseActivity::Entry activityEntry(char kind, std::string title,
                                             std::optional<std::string> detail = std::nullopt,
                                             std::optional<TessalActivityCategory> category = std::nullopt,
                                             double seconds = 100) {
    const auto entryKind = kind == 's'   ? ResponseActivityEntryKind::status
                           : kind == 'e' ? ResponseActivityEntryKind::explanation
                                         : ResponseActivityEntryKind::tool;
    return ResponseActivity::Entry(Uuid::random(), Date::fromUnixSeconds(seconds),
                                   TessalActivityContent(entryKind, std::move(title), std::move(detail), category));
}

inline ResponseActivity activityLog(ResponseActivity::State state, std::vector<ResponseActivity::Entry> entries,
                                    std::optional<std::vector<TessalSubagentActivity>> subagents = std::nullopt) {
    std::optional<Date> finished;
    if (state != ResponseActivity::State::working) finished = Date::fromUnixSeconds(200);
    return ResponseActivity::stored(Date::fromUnixSeconds(100), finished, state, std::move(entries),
                                    std::move(subagents));
}

}  // namespace tessal::test
