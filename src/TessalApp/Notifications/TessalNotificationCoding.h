#pragma once

// The JSON form of a notification identity, as the read-state file keeps it: every
// enumeration case is an object with one key naming the case, a payload sits under
// "_0", identifiers are upper-case UUID texts. Decoding is strict (a missing key, a
// wrong type or an enumeration object with other than one case key fails with a
// DecodingError naming the path); keys it does not know are ignored. For the file
// itself see TessalNotificationReadStore.

#include "Platform/Json.h"
#include "TessalApp/Notifications/TessalNotificationID.h"

namespace tessal {

Json notificationIDJson(const TessalNotificationID& id);
TessalNotificationID notificationIDFromJson(const Json& json, std::string_view path = {});

}  // namespace tessal
