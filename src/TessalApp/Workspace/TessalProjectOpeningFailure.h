#pragma once

// The sentence of a project folder that could not be opened, made in the interface
// language each time it is read: it names the folder, says what is wrong with it (gone,
// not a folder, a link, too broad, not allowed, unreadable, the project's own records)
// and, where the user can change it, what to do. No sentence of the lower layers, nor
// the system's, is shown: those are English.

#include <exception>
#include <string>

#include "TessalApp/Basics/TessalAppText.h"

namespace tessal {

// What the opening was doing when it failed: a failed file call means something else in
// each step.
enum class TessalProjectOpeningStep {
    folder,   // looking at the folder itself
    listing,  // listing its files
    records,  // opening the change history and file operations kept for the project
};

TessalShownText projectOpeningFailure(std::exception_ptr failure, std::string folder, TessalProjectOpeningStep step);

}  // namespace tessal
