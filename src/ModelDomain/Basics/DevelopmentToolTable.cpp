/*
 * Checks the tool table at compile time and filters its rows into name lists, by handler route or
 * by offer and mode.
 */
#include "ModelDomain/Basics/DevelopmentToolTable.h"

#include "ModelDomain/Basics/TessalDevelopmentToolName.h"

namespace tessal::DevelopmentToolTable {

namespace Name = TessalDevelopmentToolName;
// Renaming a row without its constant stops the build here.
static_assert(isReserved(Name::createFolder) && isReserved(Name::openProjectFolder) &&
                  isReserved(Name::requestUserInput) && isReserved(Name::parallelTasks) &&
                  isReserved(Name::updatePlan) && isReserved(Name::resumeTask) && isReserved(Name::listFiles) &&
                  isReserved(Name::search),
              "every named tool has a row");

std::vector<std::string_view> namesWithRoute(DevelopmentToolRoute route) {
    std::vector<std::string_view> names;
    for (const DevelopmentToolRow& row : rows) {
        if (row.route == route) names.push_back(row.name);
    }
    return names;
}

std::vector<std::string_view> namesOffered(DevelopmentToolOffer offer, DevelopmentMode mode) {
    std::vector<std::string_view> names;
    for (const DevelopmentToolRow& row : rows) {
        // Agent mode skips the plan flag. In plan mode fileOperationAccess yields an empty list,
        // since none of its rows allow it. The views refer to the table's literals and outlive the
        // vector.
        if (row.offer == offer && (mode == DevelopmentMode::agent || row.allowedInPlanMode)) names.push_back(row.name);
    }
    return names;
}

}  // namespace tessal::DevelopmentToolTable
