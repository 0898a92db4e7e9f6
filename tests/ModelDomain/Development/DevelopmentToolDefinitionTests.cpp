/*
 * Checks the tool catalogue that a development mode offers: which native tools appear and in what
 * order, how external tools are filtered and appended, and which external names, counts and
 * schemas make the whole request fail. The fixture tests go through
 * DevelopmentToolDefinition::available and share one failure check that pins both the error kind
 * and its English text. The remaining tests look at the JSON form of single definitions, either as
 * exact compact text, where member order counts, or through wire(), where it does not. Several of
 * them pick tools out of all() by position, so reordering the catalogue breaks them.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ModelDomain/Basics/TessalDevelopmentToolName.h"
#include "ModelDomain/Development/DevelopmentAgentError.h"
#include "ModelDomain/Development/DevelopmentToolDefinition.h"
#include "ModelDomain/Development/TessalDevelopmentFolderToolSchema.h"
#include "ModelDomain/Development/TessalDevelopmentPlanToolSchema.h"
#include "ModelDomain/Development/TessalDevelopmentResumeToolSchema.h"
#include "Platform/Json.h"
#include "TessalLocalization/LocalizationTestSupport.h"

namespace tessal {
namespace {

// Keeps the order of the input, so comparing the result with a literal vector checks position as
// well as membership.
std::vector<std::string> names(const std::vector<DevelopmentToolDefinition>& tools) {
    std::vector<std::string> result;
    for (const auto& tool : tools) result.push_back(tool.function.name);
    return result;
}

// Unordered view of a definition's wire form, for comparisons that ignore member order.
nlohmann::json wire(const DevelopmentToolDefinition& definition) {
    // Goes through the compact text and parses it again, so the comparison sees what is really
    // written. nlohmann::json keeps object keys sorted, which is what drops the member order.
    return nlohmann::json::parse(json::writeCompact(Json(definition)));
}

// The defaults form a tool that the catalogue accepts, read-only and with the smallest valid
// schema, so a test spells out just the property it wants to vary.
DevelopmentExternalTool tool(std::string name, bool readOnly = true,
                             DevelopmentJSONObject schema = {{"type", "object"}}) {
    return DevelopmentExternalTool(std::move(name), "An external tool.", std::move(schema), readOnly);
}

class DevelopmentToolCatalogTest : public ::testing::Test {
protected:
    // ADD_FAILURE records the failure without throwing, so a catalogue that is accepted by mistake
    // is reported and the test goes on. An exception of another type is not caught here and fails
    // the calling test through GoogleTest.
    void expectCatalogFailure(DevelopmentMode mode, const std::vector<DevelopmentExternalTool>& tools) {
        try {
            DevelopmentToolDefinition::available(mode, tools);
            ADD_FAILURE() << "accepted an invalid catalogue";
        } catch (const DevelopmentAgentError& error) {
            EXPECT_EQ(error.kind(), DevelopmentAgentError::Kind::invalidTool);
            EXPECT_EQ(error.message(),
                      "The development tool request could not be used. The connected tool catalog is too large or "
                      "contains invalid schemas.");
        }
    }

    // The error text depends on the interface language. These members are built before the test
    // body runs, so the English wording expected above holds wherever the tests run.
    test::ScopedStandardDefaults standard_;
    test::ScopedPreferredLanguages preferred_{"en_US"};
};

// Agent mode lists eleven native tools. Plan mode leaves out edit_file, write_file, run_command,
// create_folder and open_project_folder, which gives the six that the size check further down
// counts on.
TEST_F(DevelopmentToolCatalogTest, ModesOfferTheirNativeToolsInCatalogueOrder) {
    EXPECT_EQ(names(DevelopmentToolDefinition::available(DevelopmentMode::agent, {})),
              (std::vector<std::string>{"list_files", "read_file", "search", "edit_file", "write_file", "run_command",
                                        "create_folder", "open_project_folder", "request_user_input", "update_plan",
                                        "resume_task"}));
    EXPECT_EQ(names(DevelopmentToolDefinition::available(DevelopmentMode::plan, {})),
              (std::vector<std::string>{"list_files", "read_file", "search", "request_user_input", "update_plan",
                                        "resume_task"}));
}

TEST_F(DevelopmentToolCatalogTest, PlanModeOffersOnlyReadOnlyExternalToolsAfterTheNativeOnes) {
    // The tool that is not read-only sits between two that are, so the plan result also shows that
    // filtering keeps the order of the remaining ones.
    const std::vector<DevelopmentExternalTool> tools{tool("browser_read", true), tool("browser_click", false),
                                                     tool("mcp_query", true)};
    auto plan = names(DevelopmentToolDefinition::available(DevelopmentMode::plan, tools));
    // Looks at the tail because external tools follow the native ones. The names are held in a
    // local vector so that both iterators belong to the same container.
    EXPECT_EQ(std::vector<std::string>(plan.end() - 2, plan.end()),
              (std::vector<std::string>{"browser_read", "mcp_query"}));
    auto agent = names(DevelopmentToolDefinition::available(DevelopmentMode::agent, tools));
    EXPECT_EQ(std::vector<std::string>(agent.end() - 3, agent.end()),
              (std::vector<std::string>{"browser_read", "browser_click", "mcp_query"}));
}

TEST_F(DevelopmentToolCatalogTest, AtMostSixtyFourExternalToolsAreOffered) {
    std::vector<DevelopmentExternalTool> tools;
    // Tools 0 to 63 are read-only and 64 to 99 are not. Plan mode therefore sees exactly 64
    // external tools and succeeds with 6 + 64 = 70 entries, while agent mode sees all 100 and
    // fails.
    for (int i = 0; i < 100; ++i) tools.push_back(tool("tool_" + std::to_string(i), i < 64));
    EXPECT_EQ(DevelopmentToolDefinition::available(DevelopmentMode::plan, tools).size(), 6u + 64u);
    expectCatalogFailure(DevelopmentMode::agent, tools);

    // Makes a 65th tool read-only, one past the limit. Together with the success above, this shows
    // that the limit counts the tools left after the mode's filter, and that an excess is refused
    // rather than cut off.
    tools[64].isReadOnly = true;
    expectCatalogFailure(DevelopmentMode::plan, tools);
}

TEST_F(DevelopmentToolCatalogTest, NamesMustBeUniqueAndFollowTheNameRule) {
    // 64 characters is the longest accepted name; the invalid list below adds one more to reach
    // 65.
    const std::string longest(64, 'a');
    EXPECT_NO_THROW(DevelopmentToolDefinition::available(DevelopmentMode::agent, {tool(longest)}));
    EXPECT_NO_THROW(DevelopmentToolDefinition::available(DevelopmentMode::agent, {tool("Az09_-x")}));
    // Only the native tools the mode offers are taken.
    EXPECT_NO_THROW(DevelopmentToolDefinition::available(DevelopmentMode::plan, {tool("write_file")}));

    // The first two clash with native tools and the third with itself. The others break the name
    // rule by length, a space, a dot, emptiness, a trailing newline or a non-ASCII letter. The
    // newline case matters because an end anchor in some regex engines also matches just before a
    // final newline.
    const std::vector<std::vector<DevelopmentExternalTool>> invalid{
        {tool("search")},
        {tool("update_plan")},
        {tool("same"), tool("same")},
        {tool(longest + "a")},
        {tool("two words")},
        {tool("mcp.query")},
        {tool("")},
        {tool("name\n")},
        {tool("n\xC3\xA4me")},
    };
    for (const auto& tools : invalid) expectCatalogFailure(DevelopmentMode::agent, tools);
}

TEST_F(DevelopmentToolCatalogTest, SchemasMustBeObjectSchemas) {
    EXPECT_NO_THROW(
        DevelopmentToolDefinition::available(DevelopmentMode::agent, {tool("t", true, {{"type", "object"}})}));
    // In order: no members, no type, another type, wrong letter case, and a type given as a list.
    // The last is refused even though the list holds "object", so the type has to be exactly that
    // string.
    const std::vector<DevelopmentJSONObject> invalid{
        {},
        {{"properties", DevelopmentJSONObject{}}},
        {{"type", "array"}},
        {{"type", "Object"}},
        {{"type", DevelopmentJSONArray{"object"}}},
    };
    for (const auto& schema : invalid) expectCatalogFailure(DevelopmentMode::agent, {tool("t", true, schema)});
}

TEST_F(DevelopmentToolCatalogTest, SchemasMayTakeUpToFortyEightThousandCompactBytes) {
    // [{"description":"...","type":"object"}] around the filler.
    const std::size_t frame = std::string(R"([{"description":"","type":"object"}])").size();
    auto schemaOf = [](std::string description) {
        return DevelopmentJSONObject{{"type", "object"}, {"description", std::move(description)}};
    };
    const std::string exact(48000 - frame, 'a');
    EXPECT_NO_THROW(DevelopmentToolDefinition::available(DevelopmentMode::agent, {tool("t", true, schemaOf(exact))}));
    expectCatalogFailure(DevelopmentMode::agent, {tool("t", true, schemaOf(exact + "a"))});
    // The compact writer escapes "/" as two bytes.
    expectCatalogFailure(DevelopmentMode::agent,
                         {tool("t", true, schemaOf(std::string(48000 - frame - 1, 'a') + "/"))});
}

TEST(DevelopmentToolDefinition, SimpleFormIsWrittenWithEveryMember) {
    // The positions used below follow the agent order checked earlier: 0 is list_files, 1 is
    // read_file and 5 is run_command.
    const auto& catalogue = DevelopmentToolDefinition::all();
    EXPECT_EQ(json::writeCompact(Json(catalogue[1])),
              R"({"type":"function","function":{"name":"read_file","description":"Read a bounded excerpt of a )"
              R"(project file before editing. Truncation is explicit.","parameters":{"type":"object","properties":)"
              R"({"path":{"type":"string","description":"Project-relative file path."}},"required":["path"],)"
              R"("additionalProperties":false}}})");
    // A tool without required parameters still writes an empty list. If the member were left out,
    // the lookup would give null and the comparison would fail.
    EXPECT_EQ(wire(catalogue[0])["function"]["parameters"]["required"], nlohmann::json::array());
    EXPECT_EQ(wire(catalogue[5])["function"]["parameters"]["properties"]["timeout_seconds"],
              (nlohmann::json{{"type", "integer"}, {"description", "Timeout from 5 to 180 seconds, default 120."}}));
}

TEST(DevelopmentToolDefinition, RawFormIsWrittenWithExactlyTheSchemaMembers) {
    // A single external tool comes last in the catalogue, so back() picks it. Its schema must come
    // out as given, without the required or additionalProperties members that the simple form
    // adds.
    const auto tools = DevelopmentToolDefinition::available(DevelopmentMode::agent, {tool("probe")});
    EXPECT_EQ(json::writeCompact(Json(tools.back())),
              R"({"type":"function","function":{"name":"probe","description":"An external tool.",)"
              R"("parameters":{"type":"object"}}})");
}

TEST(DevelopmentToolDefinition, QuestionToolSchema) {
    // Held in a named variable because the references taken below point into this document.
    const auto definition = wire(DevelopmentToolDefinition::userInput());
    EXPECT_EQ(definition["function"]["name"], "request_user_input");
    const auto& parameters = definition["function"]["parameters"];
    EXPECT_EQ(parameters["required"], nlohmann::json::array({"questions"}));
    EXPECT_EQ(parameters["additionalProperties"], false);
    const auto& questions = parameters["properties"]["questions"];
    EXPECT_EQ(questions["minItems"], 1);
    // nlohmann::json treats 3 and 3.0 as equal, so these number checks say nothing about how a
    // number is written. The text search near the end of this test covers that.
    EXPECT_EQ(questions["maxItems"], 3);
    const auto& item = questions["items"];
    // Options are not listed as required, so a question may come without them.
    EXPECT_EQ(item["required"], nlohmann::json::array({"id", "question"}));
    EXPECT_EQ(item["properties"]["id"]["maxLength"], 80);
    EXPECT_EQ(item["properties"]["question"]["maxLength"], 800);
    const auto& options = item["properties"]["options"];
    // Uses contains because operator[] on a const nlohmann::json needs the key to exist.
    EXPECT_FALSE(options.contains("minItems"));
    EXPECT_EQ(options["maxItems"], 3);
    EXPECT_EQ(options["items"]["properties"],
              (nlohmann::json{{"label", {{"type", "string"}, {"minLength", 1}, {"maxLength", 160}}},
                              {"description", {{"type", "string"}, {"minLength", 1}, {"maxLength", 400}}}}));
    // Numbers are written as integers.
    EXPECT_NE(json::writeCompact(Json(DevelopmentToolDefinition::userInput())).find(R"("maxItems":3,)"),
              std::string::npos);
    EXPECT_EQ(names({DevelopmentToolDefinition::all()[8]}), std::vector<std::string>{"request_user_input"});
}

TEST(DevelopmentToolSchemas, FolderTools) {
    const auto create = wire(TessalDevelopmentFolderToolSchema::definition());
    EXPECT_EQ(create["function"]["name"], std::string(TessalDevelopmentToolName::createFolder));
    // Leaves open_as_project optional, since path alone is required.
    EXPECT_EQ(create["function"]["parameters"]["required"], nlohmann::json::array({"path"}));
    EXPECT_EQ(create["function"]["parameters"]["properties"]["open_as_project"]["type"], "boolean");
    EXPECT_EQ(create["function"]["parameters"]["additionalProperties"], false);
    const auto open = wire(TessalDevelopmentFolderToolSchema::openDefinition());
    EXPECT_EQ(open["function"]["name"], "open_project_folder");
    // Compares the whole properties object, so an added parameter fails here as well as a changed
    // one.
    EXPECT_EQ(open["function"]["parameters"]["properties"],
              (nlohmann::json{
                  {"path", {{"type", "string"}, {"description", "Project-relative, absolute, or ~/ folder path."}}}}));
}

TEST(DevelopmentToolSchemas, PlanAndResumeToolsAreReadOnlyRawSchemas) {
    const auto& plan = TessalDevelopmentPlanToolSchema::definition();
    EXPECT_EQ(plan.name, "update_plan");
    EXPECT_TRUE(plan.isReadOnly);
    // Written and parsed the same way as in wire(), so that it can be compared with the catalogue
    // entry at the end of the test.
    const auto planSchema = nlohmann::json::parse(json::writeCompact(Json(plan.inputSchema)));
    EXPECT_EQ(planSchema["required"], nlohmann::json::array({"plan"}));
    EXPECT_EQ(planSchema["properties"]["explanation"]["maxLength"], 1024);
    const auto& steps = planSchema["properties"]["plan"];
    EXPECT_EQ(steps["minItems"], 1);
    EXPECT_EQ(steps["maxItems"], 12);
    EXPECT_EQ(steps["items"]["required"], nlohmann::json::array({"step", "status"}));
    EXPECT_EQ(steps["items"]["properties"]["step"]["minLength"], 1);
    EXPECT_EQ(steps["items"]["properties"]["step"]["maxLength"], 512);
    EXPECT_EQ(steps["items"]["properties"]["status"]["enum"],
              nlohmann::json::array({"pending", "in_progress", "completed"}));

    const auto& resume = TessalDevelopmentResumeToolSchema::definition();
    EXPECT_EQ(resume.name, "resume_task");
    EXPECT_TRUE(resume.isReadOnly);
    // The tool takes no arguments: its properties are empty and extra ones are refused. The empty
    // object is spelled out because empty braces would make a null value.
    EXPECT_EQ(nlohmann::json::parse(json::writeCompact(Json(resume.inputSchema))),
              (nlohmann::json{
                  {"type", "object"}, {"properties", nlohmann::json::object()}, {"additionalProperties", false}}));
    // The catalogue carries both as raw-form definitions of their schemas.
    EXPECT_EQ(wire(DevelopmentToolDefinition::all()[9])["function"]["parameters"], planSchema);
    EXPECT_EQ(wire(DevelopmentToolDefinition::all()[10])["function"]["description"], resume.description);
}

}  // namespace
}  // namespace tessal
