#pragma once

// Keeps the text of masked text fields (a TextInput or TextField whose echo mode is not
// Normal) off the accessibility bus: such a field gets an accessible object of ours whose
// value and text are the mask, and the text events Qt Quick sends for it carry the mask
// too. Every other item keeps Qt's own accessible object. Qt answers no accessible name
// for a password field, so a masked field names itself by a string property
// `accessibleTitle`.

namespace tessal {

class TessalSecretFieldAccessible {
public:
    // Installs the factory and the event filter once per process; later calls do nothing.
    static void install();
};

}  // namespace tessal
