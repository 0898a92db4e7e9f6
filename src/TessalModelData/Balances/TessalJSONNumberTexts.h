#pragma once

// The written text of every number of a JSON document by its key path
// ("/data/limit_remaining", "/records/0/ledger/state/remainingUSD"), so that money is
// read from its digits and never through a double.

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tessal {

// nullopt when the text is not JSON. A key written twice counts by its last value.
std::optional<std::map<std::string, std::string>> jsonNumberTexts(std::string_view text);

}  // namespace tessal
