#pragma once

// The sentence of a history save that failed, for the error line: which folder refused the
// write and why, in the interface language of the moment it is read, never a temporary
// file's name or the system's own English words.

#include <exception>
#include <filesystem>

#include "TessalApp/Basics/TessalAppText.h"

namespace tessal {

// `folder`: the history's folder; `failure`: what the write threw.
TessalShownText historySaveFailure(const std::filesystem::path& folder, const std::exception_ptr& failure);

}  // namespace tessal
