#pragma once

// The one table of the development agent's own tools: a row per tool says where its
// definition comes from, which handler of the run takes its calls, what it means for
// the other calls of its batch, whether plan mode allows it and the activity category
// of its events. The reserved names, the routing, the batch facts, both plan-mode lists
// and the categories are derived from it; a tool's schema stays with its definition
// (DevelopmentToolDefinition, the TaskState and Agent tool files) and its behaviour with
// its handler in the run. Adding a tool is one row here and its handler.

#include <array>
#include <string_view>
#include <vector>

#include "ModelDomain/Basics/DevelopmentMode.h"
#include "ModelDomain/Basics/TessalActivityCategory.h"

namespace tessal {

// Where a tool's definition comes from.
enum class DevelopmentToolOffer {
    // `DevelopmentToolDefinition::all`, in row order.
    nativeCatalogue,
    // Added by the run's set-up when the application gave it file-operation access.
    fileOperationAccess,
    // Added by the run's set-up when the helpers' progress has somewhere to go.
    delegation,
};

// The handler of the run that takes a call of the tool. Calls whose name has no row go
// to the run's external tool of that name, or else to native decoding.
enum class DevelopmentToolRoute { fileOperation, folder, resume, plan, delegation, question, native };

// What a call of the tool means for the other calls of its batch.
enum class DevelopmentToolBatchRule {
    // Nothing of its own.
    none,
    // A move, rename or Trash call must be the only call.
    fileOperationAlone,
    // A folder call must be the only call.
    folderAlone,
    // Only the plan save runs.
    planFirst,
    // Only the resume runs; it wins over a plan save.
    resumeFirst,
    // The rest of the batch waits for the user's answers.
    question,
    // Nothing but the delegation (and a question) runs.
    delegation,
};

struct DevelopmentToolRow {
    std::string_view name;
    DevelopmentToolOffer offer;
    DevelopmentToolRoute route;
    DevelopmentToolBatchRule batchRule;
    // Offered in plan mode; for a native tool also allowed to run there.
    bool allowedInPlanMode;
    // The category of the activity lines of its events.
    TessalActivityCategory category;
};

namespace DevelopmentToolTable {

using Offer = DevelopmentToolOffer;
using Route = DevelopmentToolRoute;
using Batch = DevelopmentToolBatchRule;
using Category = TessalActivityCategory;

// The native catalogue's rows come first, in catalogue order.
inline constexpr std::array<DevelopmentToolRow, 15> rows{{
    {"list_files", Offer::nativeCatalogue, Route::native, Batch::none, true, Category::files},
    {"read_file", Offer::nativeCatalogue, Route::native, Batch::none, true, Category::read},
    {"search", Offer::nativeCatalogue, Route::native, Batch::none, true, Category::search},
    {"edit_file", Offer::nativeCatalogue, Route::native, Batch::none, false, Category::edit},
    {"write_file", Offer::nativeCatalogue, Route::native, Batch::none, false, Category::edit},
    {"run_command", Offer::nativeCatalogue, Route::native, Batch::none, false, Category::command},
    {"create_folder", Offer::nativeCatalogue, Route::folder, Batch::folderAlone, false, Category::files},
    {"open_project_folder", Offer::nativeCatalogue, Route::folder, Batch::folderAlone, false, Category::files},
    {"request_user_input", Offer::nativeCatalogue, Route::question, Batch::question, true, Category::question},
    // The planning tools' events belong to no area of work of their own.
    {"update_plan", Offer::nativeCatalogue, Route::plan, Batch::planFirst, true, Category::integration},
    {"resume_task", Offer::nativeCatalogue, Route::resume, Batch::resumeFirst, true, Category::integration},
    {"move_item", Offer::fileOperationAccess, Route::fileOperation, Batch::fileOperationAlone, false, Category::edit},
    {"rename_item", Offer::fileOperationAccess, Route::fileOperation, Batch::fileOperationAlone, false, Category::edit},
    {"trash_item", Offer::fileOperationAccess, Route::fileOperation, Batch::fileOperationAlone, false, Category::edit},
    // Read-only helpers, so plan mode offers it as well.
    {"parallel_tasks", Offer::delegation, Route::delegation, Batch::delegation, true, Category::agents},
}};

// The row of `name` (exact comparison); nothing for any other name.
constexpr const DevelopmentToolRow* find(std::string_view name) {
    for (const DevelopmentToolRow& row : rows) {
        if (row.name == name) return &row;
    }
    return nullptr;
}

// Every name in the table: no connected tool may take one of them.
constexpr bool isReserved(std::string_view name) { return find(name) != nullptr; }

// Whether a call of `name` may run, or its definition be offered, in `mode`. Names
// without a row are decided elsewhere (an external tool's read-only flag).
constexpr bool allowedIn(std::string_view name, DevelopmentMode mode) {
    const DevelopmentToolRow* row = find(name);
    return mode == DevelopmentMode::agent || (row != nullptr && row->allowedInPlanMode);
}

// The names of the rows whose route is `route`, in row order.
std::vector<std::string_view> namesWithRoute(DevelopmentToolRoute route);
// The names of the rows offered by `offer`, in row order; with `mode` plan only those
// plan mode allows.
std::vector<std::string_view> namesOffered(DevelopmentToolOffer offer, DevelopmentMode mode);

// The category of the events of `name`; `integration` for every name without a row.
constexpr TessalActivityCategory category(std::string_view name) {
    const DevelopmentToolRow* row = find(name);
    return row ? row->category : TessalActivityCategory::integration;
}

}  // namespace DevelopmentToolTable

}  // namespace tessal
