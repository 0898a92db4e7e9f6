#include "TessalApp/Basics/TessalLanguageChanges.h"

namespace tessal {

TessalLanguageChanges& TessalLanguageChanges::instance() {
    // Never destroyed: objects that follow it may outlive static destruction's order.
    static auto* changes = new TessalLanguageChanges;
    return *changes;
}

}  // namespace tessal
