#pragma once

// Adds the Material Icons font of the system package to the application's fonts, once per
// process; views find it by its family through `Icons`. The application adds it before it
// makes any view: a font added while a window shows has every text of that window laid
// out again, with new font engines, before its next frame.

#include <QString>

namespace tessal::icon_font {

// Keeps the package's compressed copies of the font (woff, woff2: the same family and
// style) out of this process, so that the family resolves to the TrueType file: a face
// opened from the woff2 first decompresses the whole font, about 10 ms on the main thread
// before the first frame. Before anything resolves a font: before the application object,
// or on a thread while it is made (it resolves none).
void leaveOutCompressedCopies();

// Adds the font on the first call, then returns its family; empty when the file is missing
// or unreadable. Main thread, after the application object.
QString load();

}  // namespace tessal::icon_font
