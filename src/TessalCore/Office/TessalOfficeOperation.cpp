/*
 * Converts Office operations to their command words and back.
 */
#include "TessalCore/Office/TessalOfficeOperation.h"

namespace tessal {

std::string toRaw(TessalOfficeOperation operation) {
    switch (operation) {
        case TessalOfficeOperation::status:
            return "status";
        case TessalOfficeOperation::convert:
            return "convert";
        case TessalOfficeOperation::render:
            return "render";
        case TessalOfficeOperation::recalculate:
            return "recalculate";
    }
    return {};
}

// Searches by way of toRaw, so both directions share one spelling; a new case must also join this
// list or its word gives nullopt. The match is exact, so "Render" is not recognized.
std::optional<TessalOfficeOperation> officeOperationFromRaw(std::string_view raw) {
    for (auto operation : {TessalOfficeOperation::status, TessalOfficeOperation::convert, TessalOfficeOperation::render,
                           TessalOfficeOperation::recalculate}) {
        if (toRaw(operation) == raw) return operation;
    }
    return std::nullopt;
}

}  // namespace tessal
