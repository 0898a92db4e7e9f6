// What the linked chats ask of the application model.

#include "TessalApp/Core/AppModelHosts.h"

namespace tessal {}  // namespace tessal
