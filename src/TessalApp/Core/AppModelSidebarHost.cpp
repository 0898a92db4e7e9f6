// The application's side of the sidebar: the calls that are not AppModel's own.

#include "TessalApp/Core/AppModelHosts.h"

namespace tessal {}  // namespace tessal
