#pragma once

// The sentence of a project folder that could not be opened, made in the interface
// language each time it is read: a failed file call of the system says what happened to
// the folder from the tables (gone, not allowed, unreadable); any other failure says its
// own sentence.

#include <exception>
#include <string>

#include "TessalApp/Basics/TessalAppText.h"

namespace tessal {

TessalShownText projectOpeningFailure(std::exception_ptr failure, std::string folder);

}  // namespace tessal
