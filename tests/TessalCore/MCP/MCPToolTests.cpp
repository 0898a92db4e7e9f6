#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Platform/Json.h"
#include "TessalCore/MCP/MCPError.h"
#include "TessalCore/MCP/MCPTool.h"
#include "TessalCore/MCP/MCPToolResult.h"

namespace tessal {
namespace {

MCPTool toolFromText(const std::string& text) { return json::parse(text).get<MCPTool>(); }
MCPToolResult resultFromText(const std::string& text) { return json::parse(text).get<MCPToolResult>(); }

TEST(MCPTools, ReadOnlyRule) {
    struct Case {
        std::string name;
        std::string annotations;  // "" for none
        bool readOnly;
    };
    for (const Case& c : std::vector<Case>{
             {"get_design", R"({"readOnlyHint":true})", true},
             {"runQuery", R"({"readOnlyHint":true})", false},
             {"export-shapes", R"({"readOnlyHint":true})", false},
             {"executeCode", R"({"readOnlyHint":true})", false},
             {"delete_file", R"({"readOnlyHint":true})", false},
             {"setup_info", R"({"readOnlyHint":true})", false},  // leads with no reading verb
             {"listExecutions", R"({"readOnlyHint":true})", true},
             {"SET.value", R"({"readOnlyHint":true})", false},
             {"get_file", "", false},
             {"get_file", "{}", false},
             {"get_file", R"({"readOnlyHint":false})", false},
             {"get_file", R"({"readOnlyHint":"true"})", false},
             {"get_file", R"({"readOnlyHint":1})", false},
         }) {
        MCPTool tool{c.name, std::nullopt, {}, std::nullopt};
        if (!c.annotations.empty()) tool.annotations = json::parse(c.annotations).get<DevelopmentJSONObject>();
        EXPECT_EQ(tool.isReadOnly(), c.readOnly) << c.name << " " << c.annotations;
    }
}

TEST(MCPTools, NameWordsSplitAtCamelCaseHumps) {
    auto readOnly = [](const std::string& name) {
        MCPTool tool{name, std::nullopt, {}, DevelopmentJSONObject{{"readOnlyHint", true}}};
        return tool.isReadOnly();
    };
    // "aBC" gives the words a and bc; "a1B2C" gives a, 1, b, 2 and c (after a leading get).
    EXPECT_FALSE(readOnly("get_aBC"));       // a and bc, a word it does not know
    EXPECT_TRUE(readOnly("get_aPDF"));       // a and pdf
    EXPECT_FALSE(readOnly("get_delete2"));   // delete and 2
    EXPECT_FALSE(readOnly("get_v2Delete"));  // v, 2 and delete
    EXPECT_FALSE(readOnly("get_HTTPPost"));  // http and post
    EXPECT_TRUE(readOnly("get_HTTPGet"));
    EXPECT_FALSE(readOnly("get_xRun"));
    EXPECT_FALSE(readOnly("get_a1Run"));
    EXPECT_FALSE(readOnly("get_aRUN"));   // a and run
    EXPECT_TRUE(readOnly("get_RUNNER"));  // one word, runner
    EXPECT_TRUE(readOnly("GETFile"));     // get and file
    EXPECT_FALSE(readOnly("Getaway"));    // one word, getaway
}

TEST(MCPTools, MutatingVerbsInEveryNamingStyleAreNeverReadOnly) {
    // A server's read-only hint is believed only for names without a mutating verb.
    struct Case {
        std::string name;
        bool readOnly;
    };
    for (const Case& c : std::vector<Case>{
             {"sendMessage", false},
             {"send_message", false},
             {"send-message", false},
             {"message.send", false},
             {"postComment", false},
             {"publish_page", false},
             {"upload-file", false},
             {"record.put", false},
             {"patchRecord", false},
             {"insert_row", false},
             {"addMember", false},
             {"drop_table", false},
             {"moveFile", false},
             {"rename-page", false},
             {"cache.clear", false},
             {"resetPassword", false},
             {"kill_process", false},
             {"stopJob", false},
             {"start-build", false},
             {"submitForm", false},
             {"approve_request", false},
             {"mergePullRequest", false},
             {"git.push", false},
             {"commit_changes", false},
             {"payInvoice", false},
             {"transfer_funds", false},
             {"invite-user", false},
             {"shareDocument", false},
             {"archive_thread", false},
             {"restoreBackup", false},
             {"rm", false},
             {"rmdir", false},
             {"unlink", false},
             {"truncate_table", false},
             {"purge_cache", false},
             {"wipe_disk", false},
             {"destroy_vm", false},
             {"erase_volume", false},
             {"format_disk", false},
             {"upsert", false},
             {"deploy", false},
             {"grant_access", false},
             {"revoke_token", false},
             {"shutdown", false},
             {"reboot", false},
             {"spawn", false},
             {"chmod", false},
             {"chown", false},
             {"install_package", false},
             {"uninstall", false},
             {"restart_service", false},
             {"overwrite", false},
             {"append_line", false},
             {"save_document", false},
             {"store_secret", false},
             {"modify", false},
             {"replace_text", false},
             {"apply_changes", false},
             {"sync", false},
             {"buy", false},
             {"order", false},
             {"cancel_subscription", false},
             {"delete2", false},
             {"get_messages", true},
             {"listSenders", true},
             {"read-posts", true},
             {"search.archives", true},
             {"startup_status", false},  // a hinted name asks unless a reading verb leads it
             {"address_lookup", false},
         }) {
        MCPTool tool{c.name, std::nullopt, {}, DevelopmentJSONObject{{"readOnlyHint", true}}};
        EXPECT_EQ(tool.isReadOnly(), c.readOnly) << c.name;
    }
}

TEST(MCPTools, OnlyANameThatLeadsWithAReadingVerbKeepsItsReadOnlyHint) {
    struct Case {
        std::string name;
        bool readOnly;
    };
    for (const Case& c : std::vector<Case>{
             // What servers name their changing tools, beyond any list of changing verbs.
             {"terminate_instance", false},
             {"mkdir", false},
             {"mv", false},
             {"refund", false},
             {"charge_card", false},
             {"email", false},
             {"alter_table", false},
             {"click", false},
             {"echo", false},
             {"hang", false},
             {"prepare_compatible_connections", false},
             {"budget_list", false},
             {"", false},
             {"_", false},
             // The reading verbs, their plurals and case forms, in every naming style.
             {"get_user", true},
             {"GetUser", true},
             {"GET_USER", true},
             {"gets-user", true},
             {"list.items", true},
             {"ListItems", true},
             {"lists_items", true},
             {"read_file", true},
             {"reads", true},
             {"searchDocs", true},
             {"searches-docs", true},
             {"find_file", true},
             {"finds", true},
             {"fetchPage", true},
             {"fetches_page", true},
             {"query_rows", true},
             {"QueriesRows", true},
             {"describe-table", true},
             {"describes", true},
             {"show.status", true},
             {"shows", true},
             {"viewIssue", true},
             {"views", true},
             {"count_rows", true},
             {"counts", true},
             {"inspect_element", true},
             {"Inspects", true},
             {"lookup_user", true},
             {"lookups", true},
             {"lookUpUser", true},
             {"browse_catalog", true},
             {"browses", true},
             {"stat_file", true},
             {"STATS", true},
             // A reading verb first does not cover a changing verb later.
             {"get_and_delete", false},
             {"list-then-send", false},
             {"query.run", false},
         }) {
        MCPTool tool{c.name, std::nullopt, {}, DevelopmentJSONObject{{"readOnlyHint", true}}};
        EXPECT_EQ(tool.isReadOnly(), c.readOnly) << c.name;
        tool.annotations.reset();
        EXPECT_FALSE(tool.isReadOnly()) << c.name << " without the hint";
    }
}

TEST(MCPTools, AHintedNameIsReadOnlyOnlyWhenEveryClauseOfItReads) {
    struct Case {
        std::string name;
        bool readOnly;
    };
    for (const Case& c : std::vector<Case>{
             // A second verb after "and", "then", "or" and the other joining words.
             {"get_and_terminate_instance", false},
             {"list_and_refund", false},
             {"fetch_and_charge_card", false},
             {"read_then_email", false},
             {"find_and_mv", false},
             {"get_or_provision", false},
             {"count_and_scale_down", false},
             {"getAndTerminateInstance", false},
             {"ListThenRefund", false},
             {"search-or-enroll", false},
             {"fetch.then.notify", false},
             {"query_and_then_truncate", false},
             {"read_file_and_chmod_it", false},
             {"get_user_and_ban", false},
             {"lookup_and_suspend_account", false},
             {"view_plus_approve", false},
             {"describe_also_tag", false},
             {"get_else_provision_bucket", false},
             {"show_if_missing_provision", false},
             {"browse_unless_locked_evict", false},
             {"inspect_while_draining", false},
             {"list_nor_prune", false},
             {"stat_but_rotate_keys", false},
             {"get_", true},
             {"get_and", false},
             // A combining mark belongs to its word; the word is read without its accents.
             {"get_de\u0301lete_file", false},
             {"get_file_an\u0301d_wipe", false},
             {"ge\u0301t_user", true},
             {"re\u0308ad_then_e\u0301mail", false},
             // An invisible character could join or split what the reader sees.
             {"get_de\u200Blete", false},
             {"get\u00ADuser", false},
             {"list\U000E0020items", false},
             {"get_user\u2028", false},
             // A look-alike letter or another script cannot be read as a plain word.
             {"get_d\u0435lete", false},
             {"get_\u7528\u6237", false},
             {"\uFF47\uFF45\uFF54_user", false},
             // Every clause that reads keeps the hint.
             {"get_user_profile", true},
             {"list_open_issues", true},
             {"search_files", true},
             {"get_and_list_users", true},
             {"find_then_read_file", true},
             {"get_or_lookUp_user", true},
             {"get_brand_colors", true},
             {"list_orders_by_vendor", true},
             {"query_origin", true},
             {"get_organization_members", true},
             {"get_file_stats_v2", true},
             {"get_user_by_id", true},
             {"list_pull_requests", true},
             {"getPullRequest", true},
             {"list_open_pull_requests", true},
             {"get_entries", true},
             {"list_indexes", true},
             {"get_latest_release", true},
             {"list_repository_branches", true},
             {"search_issues_by_label", true},
             {"get_weather_forecast", true},
             {"read_local_skill", true},
             {"list_cached_plugins", true},
             {"list_compatible_connections", true},
             {"lookup_7", true},
             {"list_tags", true},
             {"get-structured-content", true},
             {"get-tiny-image", true},
             {"get-annotated-message", true},
             {"get-roots-list", true},
             {"get-sum", true},
             {"get-resource-links", true},
             {"list_posts", true},
             // A word it does not know asks, whatever it starts with or means.
             {"read_andromeda_notes", false},
             {"fetch_thenable", false},
             {"count_ifs", false},
             {"get_frobnicate", false},
             {"get_tag", false},
             {"get_pull", false},
             {"get_user_ban", false},
             {"fetch_card_charge", false},
             {"list_vms_terminate", false},
             {"read_mail_forward", false},
             {"get_account_suspend", false},
             // A changing verb of another language, joined or not to a reading verb.
             {"get_und_loeschen", false},
             {"list_y_borrar", false},
             {"get_ve_sil", false},
             {"fetch_et_supprimer", false},
             {"read_e_cancella", false},
             {"get_und_l\u00f6schen", false},
             {"get_und_lo\u0308schen", false},
             {"listUndEntfernen", false},
             {"getUndL\u00f6schen", false},
             {"getUNDloeschen", false},
             {"GET_UND_LOESCHEN", false},
             {"get-und-loeschen", false},
             {"get.und.loeschen", false},
             {"get_und2loeschen", false},
             {"get_loeschen", false},
             {"get_benutzer_loeschen", false},
             {"get_user_und_loeschen", false},
             {"search_und_vernichten", false},
             {"fetch_und_bezahlen", false},
             {"read_und_senden", false},
             {"get_y_eliminar", false},
             {"list_files_y_borrar_todo", false},
             {"list_y_enviar", false},
             {"get_borrar", false},
             {"list_e_apagar", false},
             {"get_e_elimina", false},
             {"read_et_effacer", false},
             {"list_supprimer", false},
             {"query_rows_ve_sil", false},
             {"get_ve_kaldir", false},
             {"get_i_usun", false},
             {"read_och_radera", false},
             {"fetch_en_verwijderen", false},
             {"get_ja_poista", false},
             {"list_og_slett", false},
             {"get_a_smazat", false},
         }) {
        MCPTool tool{c.name, std::nullopt, {}, DevelopmentJSONObject{{"readOnlyHint", true}}};
        EXPECT_EQ(tool.isReadOnly(), c.readOnly) << c.name;
    }
}

// A name splits into words at every change of case, so a run of capitals cannot hide a
// second step; acronyms in a reading name keep its hint.
TEST(MCPTools, ACapitalRunHidesNoSecondVerb) {
    struct Case {
        std::string name;
        bool readOnly;
    };
    for (const Case& c : std::vector<Case>{
             {"getANDdelete", false},
             {"listANDDELETE", false},
             {"fetchTHENcharge", false},
             {"readORwrite", false},
             {"getUsersANDremoveThem", false},
             {"searchORdrop", false},
             {"findTHENPUSH", false},
             {"viewANDDELETEfile", false},
             {"getUsersANDREMOVEThem", false},
             {"queryTHENcharge_card", false},
             {"listIDsANDwipe", false},
             {"getXMLandDelete", false},
             {"countANDRESET", false},
             {"fetchDATATHENPOST", false},
             {"showORrun2", false},
             {"getALSOterminate", false},
             {"lookUpTHENban", false},
             // A clause after a joining word that reads keeps the hint.
             {"getANDlist", true},
             {"listTHENread_file", true},
             // Acronyms and capital words in reading names.
             {"getHTTPStatus", true},
             {"listURLs", true},
             {"getIDs", true},
             {"fetchJSONData", true},
             {"GETFile", true},
             {"readPDFText", true},
             {"getUserByID", true},
             {"listAPIKeys", true},
         }) {
        MCPTool tool{c.name, std::nullopt, {}, DevelopmentJSONObject{{"readOnlyHint", true}}};
        EXPECT_EQ(tool.isReadOnly(), c.readOnly) << c.name;
    }
}

TEST(MCPTools, Decoding) {
    EXPECT_THROW(toolFromText(R"({"name":"get"})"), DecodingError);
    MCPTool extra = toolFromText(R"({"name":"get","inputSchema":{"type":"object"},"title":"Get","description":null})");
    EXPECT_EQ(extra.name, "get");
    EXPECT_FALSE(extra.description.has_value());
    EXPECT_FALSE(extra.annotations.has_value());
    EXPECT_EQ(extra.id(), "get");
    EXPECT_EQ(Json(extra).dump(), R"({"name":"get","inputSchema":{"type":"object"}})");
}

TEST(MCPTools, ResultDecoding) {
    MCPToolResult empty = resultFromText("{}");
    EXPECT_TRUE(empty.content.empty());
    EXPECT_FALSE(empty.structuredContent.has_value());
    EXPECT_FALSE(empty.isError);
    EXPECT_FALSE(resultFromText(R"({"isError":null})").isError);
    EXPECT_TRUE(resultFromText(R"({"isError":true})").isError);
    EXPECT_THROW(resultFromText(R"({"isError":"yes"})"), DecodingError);
    EXPECT_THROW(resultFromText(R"({"content":[1]})"), DecodingError);
    EXPECT_EQ(Json(empty).dump(), R"({"content":[],"isError":false})");
}

TEST(MCPTools, ReadableText) {
    struct Case {
        std::string result;
        std::string text;
    };
    for (const Case& c : std::vector<Case>{
             {R"({"content":[{"type":"text","text":"a"},{"type":"image","data":"AAAA"},)"
              R"({"type":"resource","resource":{"text":"b"}},{"foo":1}]})",
              "a\n[MCP image content]\nb"},
             {R"({"content":[{"type":"text","text":5}]})", "[MCP text content]"},
             {R"({"content":[{"type":"text","text":"hello"}],"structuredContent":{"ok":true}})",
              "hello\n{\"ok\":true}"},
             {R"({"structuredContent":{"path":"/a/b"}})", R"({"path":"\/a\/b"})"},
             {R"({"content":[],"isError":true})", ""},
         }) {
        EXPECT_EQ(resultFromText(c.result).readableText(), c.text) << c.result;
    }
}

TEST(MCPTools, ReadableTextKeepsWholeCharacters) {
    MCPToolResult result;
    result.content.push_back({{"type", "text"}, {"text", std::string(48001, 'x')}});
    EXPECT_EQ(result.readableText().size(), 48000u);

    std::string accented = std::string(47999, 'x') + "e\xCC\x81" + "y";  // e + combining acute: one character
    result.content = {{{"type", "text"}, {"text", accented}}};
    EXPECT_EQ(result.readableText(), std::string(47999, 'x') + "e\xCC\x81");
}

TEST(MCPErrors, Sentences) {
    EXPECT_EQ(MCPError::http(401).message(),
              "The MCP server returned HTTP 401. Check its URL, credentials, and server status.");
    EXPECT_EQ(MCPError::server(-32601).message(),
              "The MCP server returned error -32601. Check the server and its connection to the design file.");
    EXPECT_EQ(MCPError::timeout().message(), "The MCP server did not respond before the request timed out.");
    EXPECT_EQ(MCPError::disconnected().message(),
              "The MCP connection is closed. Connect again before using its tools.");
    EXPECT_EQ(MCPError::busy().message(), "This MCP connection is already handling a request.");
    EXPECT_NE(MCPError::configuration("One."), MCPError::configuration("Two."));
    EXPECT_EQ(MCPError::http(401), MCPError::http(401));
}

}  // namespace
}  // namespace tessal
