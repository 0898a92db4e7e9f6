#pragma once

namespace tessal {

// How a record writes and reads its dates: the file that holds it decides. The
// conversation history keeps the platform default (seconds since 2001-01-01 as a
// JSON number); other files write ISO-8601 text.
enum class JsonDateCoding { referenceSeconds, iso8601 };

}  // namespace tessal
