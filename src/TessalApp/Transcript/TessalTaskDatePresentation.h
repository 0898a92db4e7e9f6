#pragma once

// The words of a task's start time in the transcript: "Today 14:05", "Yesterday 14:05",
// or the medium date with the short time, in the interface language and the time zone of
// the given formatters (Platform/DateLabels.h).

#include <string>

#include "Platform/Date.h"
#include "Platform/DateLabels.h"

namespace tessal::TessalTaskDatePresentation {

// The label of `date` seen at `reference`.
std::string label(Date date, Date reference, const locale::DateLabels& labels);
// The time of day alone, with seconds (medium time style).
std::string eventTime(Date date, const locale::DateLabels& labels);

}  // namespace tessal::TessalTaskDatePresentation
