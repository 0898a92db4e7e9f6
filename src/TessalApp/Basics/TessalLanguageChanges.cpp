#include "TessalApp/Basics/TessalLanguageChanges.h"

#include "Platform/Immortal.h"

namespace tessal {

TessalLanguageChanges& TessalLanguageChanges::instance() {
    // Never destroyed: objects that follow it may outlive static destruction's order.
    static auto& changes = immortal([] { return TessalLanguageChanges(); });
    return changes;
}

}  // namespace tessal
