/*
 * Holds the tool table, the tool definitions and the mode rules to one another, so that a tool
 * changed in one place but not in the others fails here. Expected names are written out in full
 * and compared in order, against the table's own queries and against the definitions offered to
 * the agent. Loops over the table's rows check lookup and reservation for whatever rows exist, and
 * near-miss names check that matching is exact.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "ModelDomain/Basics/DevelopmentToolTable.h"
#include "ModelDomain/Development/DevelopmentToolDefinition.h"

namespace tessal {
namespace {

using Names = std::vector<std::string_view>;
using Route = DevelopmentToolRoute;
using Category = TessalActivityCategory;

std::vector<std::string> definitionNames(const std::vector<DevelopmentToolDefinition>& tools) {
    std::vector<std::string> result;
    for (const auto& tool : tools) result.push_back(tool.function.name);
    return result;
}

// A vector of views does not compare with a vector of strings. The range constructor builds each
// string explicitly, as a view does not convert to a string by itself.
std::vector<std::string> strings(const Names& names) { return {names.begin(), names.end()}; }

// Combines the route and the mode rule, which the table answers separately, and keeps the order of
// the rows, so reordering the table changes the result.
Names nativeNamesAllowedIn(DevelopmentMode mode) {
    Names names;
    for (const auto& row : DevelopmentToolTable::rows) {
        if (row.route == Route::native && DevelopmentToolTable::allowedIn(row.name, mode)) names.push_back(row.name);
    }
    return names;
}

// The catalogue and its plan-mode selection, in catalogue order.
TEST(DevelopmentToolTable, CatalogueAndPlanModeSelection) {
    // Agent mode offers all eleven names. Plan mode drops the three that edit, write or run
    // commands and the two folder tools, which leaves six in unchanged order.
    const Names catalogue{"list_files",         "read_file",   "search",        "edit_file",
                          "write_file",         "run_command", "create_folder", "open_project_folder",
                          "request_user_input", "update_plan", "resume_task"};
    const Names planCatalogue{"list_files", "read_file", "search", "request_user_input", "update_plan", "resume_task"};

    EXPECT_EQ(DevelopmentToolTable::namesOffered(DevelopmentToolOffer::nativeCatalogue, DevelopmentMode::agent),
              catalogue);
    EXPECT_EQ(DevelopmentToolTable::namesOffered(DevelopmentToolOffer::nativeCatalogue, DevelopmentMode::plan),
              planCatalogue);
    EXPECT_EQ(definitionNames(DevelopmentToolDefinition::all()), strings(catalogue));
    // With an empty second argument the result is exactly the catalogue for the mode, with nothing
    // added.
    EXPECT_EQ(definitionNames(DevelopmentToolDefinition::available(DevelopmentMode::agent, {})), strings(catalogue));
    EXPECT_EQ(definitionNames(DevelopmentToolDefinition::available(DevelopmentMode::plan, {})), strings(planCatalogue));
}

// The native tools and the three that plan mode lets run.
TEST(DevelopmentToolTable, NativeToolsAndThePlanModeRule) {
    // The extra parentheses keep the macro from splitting the list at its commas, since braces do
    // not protect them. Lists of one name need none.
    EXPECT_EQ(nativeNamesAllowedIn(DevelopmentMode::agent),
              (Names{"list_files", "read_file", "search", "edit_file", "write_file", "run_command"}));
    EXPECT_EQ(nativeNamesAllowedIn(DevelopmentMode::plan), (Names{"list_files", "read_file", "search"}));
}

// The dispatch's handlers by name, and the other tools offered beside the catalogue.
TEST(DevelopmentToolTable, RoutesAndOffers) {
    EXPECT_EQ(DevelopmentToolTable::namesWithRoute(Route::fileOperation),
              (Names{"move_item", "rename_item", "trash_item"}));
    EXPECT_EQ(DevelopmentToolTable::namesWithRoute(Route::folder), (Names{"create_folder", "open_project_folder"}));
    EXPECT_EQ(DevelopmentToolTable::namesWithRoute(Route::resume), Names{"resume_task"});
    EXPECT_EQ(DevelopmentToolTable::namesWithRoute(Route::plan), Names{"update_plan"});
    EXPECT_EQ(DevelopmentToolTable::namesWithRoute(Route::delegation), Names{"parallel_tasks"});
    EXPECT_EQ(DevelopmentToolTable::namesWithRoute(Route::question), Names{"request_user_input"});

    EXPECT_EQ(DevelopmentToolTable::namesOffered(DevelopmentToolOffer::fileOperationAccess, DevelopmentMode::agent),
              (Names{"move_item", "rename_item", "trash_item"}));
    // Plan mode empties the file operation offer, whereas delegation is still offered there.
    EXPECT_EQ(DevelopmentToolTable::namesOffered(DevelopmentToolOffer::fileOperationAccess, DevelopmentMode::plan),
              Names{});
    EXPECT_EQ(DevelopmentToolTable::namesOffered(DevelopmentToolOffer::delegation, DevelopmentMode::plan),
              Names{"parallel_tasks"});
}

// Every tool of the agent is reserved against connected tools; nothing else is.
TEST(DevelopmentToolTable, ReservedNames) {
    // The loop must bind by reference, because find is expected to return the address of the
    // table's own row. This also rules out duplicate names: one lookup cannot return the addresses
    // of two rows.
    for (const auto& row : DevelopmentToolTable::rows) {
        EXPECT_TRUE(DevelopmentToolTable::isReserved(row.name)) << row.name;
        EXPECT_EQ(DevelopmentToolTable::find(row.name), &row);
    }
    // Wrong case, a trailing space, a longer name containing "search" and an empty name must all
    // stay free for connected tools.
    for (const std::string_view other : {"Read_File", "read_file ", "web_search", ""}) {
        EXPECT_FALSE(DevelopmentToolTable::isReserved(other)) << other;
    }
}

// Being in the table does not bring a category of its own: "update_plan" and "resume_task" are
// rows, yet they get integration, the same result as the unknown "lookup".
TEST(DevelopmentToolTable, ActivityCategories) {
    struct Row {
        std::string_view name;
        Category category;
    };
    const Row rows[] = {
        {"request_user_input", Category::question},
        {"parallel_tasks", Category::agents},
        {"open_project_folder", Category::files},
        {"list_files", Category::files},
        {"create_folder", Category::files},
        {"read_file", Category::read},
        {"search", Category::search},
        {"edit_file", Category::edit},
        {"write_file", Category::edit},
        {"move_item", Category::edit},
        {"rename_item", Category::edit},
        {"trash_item", Category::edit},
        {"run_command", Category::command},
        {"update_plan", Category::integration},
        {"resume_task", Category::integration},
        {"READ_FILE", Category::integration},
        {"lookup", Category::integration},
    };
    for (const Row& row : rows) EXPECT_EQ(DevelopmentToolTable::category(row.name), row.category) << row.name;
}

}  // namespace
}  // namespace tessal
