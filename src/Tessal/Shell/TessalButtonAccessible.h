#pragma once

// Reports our push buttons off on the accessibility bus while they are disabled: Qt 6.4's
// accessible object of an item reports it enabled whatever its `enabled`, and says nothing
// when that changes, so that a reader heard a dimmed button (the composer's send that
// cannot send) as one to press. A button that sets `reportsDisabledState: true` (SafeButton,
// IconButton and every button made of them) gets an accessible object of ours: its name,
// description, role and states are what the view set, as Qt's, with the disabled state
// its own; a reader's Press goes to the view's Accessible.onPressAction, and none while it
// is off; and a change of `enabled` is told on the bus at once. Every other item keeps
// Qt's own accessible object.

namespace tessal {

class TessalButtonAccessible {
public:
    // Installs the factory once per process; later calls do nothing.
    static void install();
};

}  // namespace tessal
