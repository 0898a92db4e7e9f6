#pragma once

// The desktop's applications as the request classifier knows them: the installed entries'
// names, generic names, programs and keywords in the interface's languages, and the open
// windows' titles. Read on a worker and kept for the main thread, which never reads them.

#include <memory>

#include "TessalCore/Web/TessalDesktopApplicationNames.h"

namespace tessal::TessalInstalledApplicationNames {

// Reads the desktop entries and the X11 windows now (off the main thread), has the request
// classifier prepare its comparisons with them, and keeps what it read.
TessalDesktopApplicationNames read();

// What the last read found; empty before the first.
std::shared_ptr<const TessalDesktopApplicationNames> known();

// Reads again on a worker, so that the next request sees what was installed or opened
// since; a read already on its way makes this one unnecessary.
void refresh();

}  // namespace tessal::TessalInstalledApplicationNames
