#pragma once

// The one sentence a failure banner shows for an error: the error's own sentence (the
// engine's image errors among them). Use it for every failure of a run.

#include <exception>
#include <string>

namespace tessal::TessalScreenshotErrorPresentation {

std::string description(const std::exception_ptr& error);

}  // namespace tessal::TessalScreenshotErrorPresentation
