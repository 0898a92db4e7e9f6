#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tessal {

// What the Office helper is asked to do; each word on its command line is the case's name.
enum class TessalOfficeOperation { status, convert, render, recalculate };

std::string toRaw(TessalOfficeOperation operation);
std::optional<TessalOfficeOperation> officeOperationFromRaw(std::string_view raw);

}  // namespace tessal
