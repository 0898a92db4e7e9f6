#pragma once

// The voice picker's entries: each installed voice named once, in words of the interface
// language ("English (United Kingdom) · Received Pronunciation", never a locale code or
// the same language twice), the interface language's own voices first and the rest in
// its alphabetical order.

#include <string>
#include <string_view>
#include <vector>

#include "TessalApp/Voice/TessalSpeechService.h"

namespace tessal {

struct TessalVoiceListEntry {
    std::string id;
    std::string label;
};

namespace voice_list {

// The label of `voice` in `language` ("en", "tr", "uk").
std::string label(const TessalVoiceOption& voice, std::string_view language);

// `voices` as the picker lists them in `language`.
std::vector<TessalVoiceListEntry> entries(const std::vector<TessalVoiceOption>& voices, std::string_view language);

// The row of `labels` that the letters `typed` find in a list's type-ahead: the first that
// starts with them, case folded by the rules of `language` (Turkish pairs I with ı and İ
// with i), any apostrophe alike; -1 when none does.
int typeAheadRow(const std::vector<std::string>& labels, std::string_view typed, std::string_view language);

}  // namespace voice_list
}  // namespace tessal
