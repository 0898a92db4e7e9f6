#pragma once

// The options every Git run of this application carries, so that Git starts no program
// that a repository's configuration names: no hooks, fsmonitor, filters, text
// conversion, external diff, pager, credential helper, signature or ssh program.

#include <string>
#include <string_view>
#include <vector>

#include "Development/Commands/GitConfiguration.h"

namespace tessal::GitSafety {

// Placed between the Git executable and the subcommand. The fixed options come first;
// the filter and diff drivers that `configuration` defines are then switched off by name.
std::vector<std::string> options(const GitConfiguration& configuration = {});

// Placed right after the subcommand: diff, show and log run no external diff and no text
// conversion.
std::vector<std::string> subcommandOptions(std::string_view subcommand);

}  // namespace tessal::GitSafety
