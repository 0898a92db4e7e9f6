#include "TessalApp/Basics/TessalModelChangesGate.h"

namespace tessal {

void TessalModelChangesGate::set(bool& input, bool value) {
    if (input == value) return;
    const bool was = isBlocked();
    input = value;
    if (isBlocked() != was) emit blockedChanged();
}

}  // namespace tessal
