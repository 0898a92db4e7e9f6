/*
 * Checks by example when an MCP tool counts as read-only, how tools and results decode from JSON,
 * how a result becomes text, and which sentences the errors carry. A read-only verdict needs two
 * things: a readOnlyHint that is JSON true, and a name the rule accepts. Most name tests therefore
 * fix the hint at true in a tool built in memory, so that the name alone decides. The decoding
 * tests start from JSON text and also compare the exact output when a value is written back. The
 * tests share no state, so they can run in any order, but their name tables constrain one rule
 * together: a change that satisfies one table has to be checked against the others.
 */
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

// Parsing and conversion are two steps. The texts passed in below are all well-formed JSON, so an
// expected DecodingError comes from the conversion to MCPTool, which checks that the needed fields
// are there.
MCPTool toolFromText(const std::string& text) { return json::parse(text).get<MCPTool>(); }
// Works like toolFromText for results. Tests that need content too long to write as JSON text fill
// an MCPToolResult directly instead.
MCPToolResult resultFromText(const std::string& text) { return json::parse(text).get<MCPToolResult>(); }

// The one table that varies the hint as well as the name, so it shows that neither is enough
// without the other.
TEST(MCPTools, ReadOnlyRule) {
    struct Case {
        std::string name;
        // Kept as JSON text, not as a bool, so that a row can give the hint a wrong type or leave
        // it out.
        std::string annotations;  // "" for none
        bool readOnly;
    };
    // The first eight rows hold the hint at true and vary the name: runQuery gives run and query
    // and asks, while listExecutions passes because executions is a noun and not the verb execute.
    // The last five rows hold the harmless name get_file and vary the hint. The string "true" and
    // the number 1 both expect false, so a reader that converts loosely to bool would break them.
    for (const Case& c : std::vector<Case>{
             {"get_design", R"({"readOnlyHint":true})", true},
             {"runQuery", R"({"readOnlyHint":true})", false},
             {"export-shapes", R"({"readOnlyHint":true})", false},
             {"executeCode", R"({"readOnlyHint":true})", false},
             {"delete_file", R"({"readOnlyHint":true})", false},
             {"setup_info", R"({"readOnlyHint":true})", true},  // one word, setup
             {"listExecutions", R"({"readOnlyHint":true})", true},
             {"SET.value", R"({"readOnlyHint":true})", false},
             {"get_file", "", false},
             {"get_file", "{}", false},
             {"get_file", R"({"readOnlyHint":false})", false},
             {"get_file", R"({"readOnlyHint":"true"})", false},
             {"get_file", R"({"readOnlyHint":1})", false},
         }) {
        // The initializer goes by position, with the annotations as the fourth member. A member
        // added before it in MCPTool would shift the values here and in the other tables.
        MCPTool tool{c.name, std::nullopt, {}, std::nullopt};
        // An empty string leaves the optional unset, while "{}" stores a present but empty object.
        // Both must give false, so the rule has to cope with missing annotations as well as with a
        // missing key.
        if (!c.annotations.empty()) tool.annotations = json::parse(c.annotations).get<DevelopmentJSONObject>();
        EXPECT_EQ(tool.isReadOnly(), c.readOnly) << c.name << " " << c.annotations;
    }
}

TEST(MCPTools, NameWordsSplitAtCamelCaseHumps) {
    // With the hint fixed at true, a false result can come from the name alone.
    auto readOnly = [](const std::string& name) {
        MCPTool tool{name, std::nullopt, {}, DevelopmentJSONObject{{"readOnlyHint", true}}};
        return tool.isReadOnly();
    };
    // "aBC" gives the words a and bc; "a1B2C" gives a, 1, b, 2 and c (after a leading get).
    EXPECT_TRUE(readOnly("get_aBC"));        // a and bc, no changing verb
    // The step from small a to capital P starts a word, and the capitals that follow stay together
    // as pdf.
    EXPECT_TRUE(readOnly("get_aPDF"));       // a and pdf
    EXPECT_FALSE(readOnly("get_delete2"));   // delete and 2
    // Digits form words of their own, so the 2 ends v and Delete starts afresh. The name gives
    // get, v, 2, delete, and the last word makes it ask.
    EXPECT_FALSE(readOnly("get_v2Delete"));  // v, 2 and delete
    // In a run of capitals followed by a small letter, the last capital belongs to the next word:
    // HTTPPost splits before its second P, not after it. Post then stands alone as a changing
    // verb.
    EXPECT_FALSE(readOnly("get_HTTPPost"));  // http and post
    // The same split as for HTTPPost, but the second word is a reading verb, which shows that the
    // acronym itself does not make a name ask.
    EXPECT_TRUE(readOnly("get_HTTPGet"));
    EXPECT_FALSE(readOnly("get_xRun"));
    EXPECT_FALSE(readOnly("get_a1Run"));
    // The verdict differs from get_xRun and get_a1Run above, which end in the same verb. Here run
    // directly follows the article a and reads as a noun. The next line shows that the article
    // does not excuse delete.
    EXPECT_TRUE(readOnly("get_aRUN"));      // a and run: a run, a thing
    EXPECT_FALSE(readOnly("get_aDELETE"));  // a and delete
    EXPECT_TRUE(readOnly("get_RUNNER"));    // one word, runner
    // The last capital of the run goes to File, which leaves GET as a whole word. Splitting after
    // the F would give getf and ile.
    EXPECT_TRUE(readOnly("GETFile"));       // get and file
    EXPECT_TRUE(readOnly("Getaway"));       // one word, getaway, no changing verb
}

// The hint is true in each row, so each false row shows the name overruling what the server
// claims.
TEST(MCPTools, MutatingVerbsInEveryNamingStyleAreNeverReadOnly) {
    // A server's read-only hint is believed only for names without a mutating verb.
    struct Case {
        std::string name;
        bool readOnly;
    };
    // The verb stands first in some rows and last in others, such as message.send, record.put and
    // cache.clear, and some names are a bare verb. The six true rows at the end guard against
    // plain substring matching: senders contains send, startup contains start, and address
    // contains add, yet none of these names changes anything.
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
             {"startup_status", true},  // no reading verb needs to lead it
             {"address_lookup", true},
         }) {
        MCPTool tool{c.name, std::nullopt, {}, DevelopmentJSONObject{{"readOnlyHint", true}}};
        EXPECT_EQ(tool.isReadOnly(), c.readOnly) << c.name;
    }
}

// Reading verbs are not required for a pass; what counts is that no changing verb is found. A name
// that yields no words gives the rule nothing to judge, so it falls on the asking side.
TEST(MCPTools, AHintedNameAsksForAChangingVerbWhereverItStands) {
    struct Case {
        std::string name;
        bool readOnly;
    };
    // The empty name and "_" both split into zero words and expect false, while echo, with one
    // unremarkable word, expects true. In the last rows the reading verb comes first and the
    // changing one later, so a check that stops at the first word would wrongly pass
    // get_and_delete.
    for (const Case& c : std::vector<Case>{
             // What servers name their changing tools.
             {"terminate_instance", false},
             {"mkdir", false},
             {"mv", false},
             {"refund", false},
             {"charge_card", false},
             {"email", false},
             {"alter_table", false},
             {"click", false},
             {"hang", false},
             {"prepare_compatible_connections", false},
             // A name without a changing verb reads, whatever leads it; one without words asks.
             {"echo", true},
             {"budget_list", true},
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
        // The same tool is checked again without annotations, so this has to come after the first
        // expectation. It proves for each name, including the plain reading ones, that a good name
        // does not replace the hint.
        tool.annotations.reset();
        EXPECT_FALSE(tool.isReadOnly()) << c.name << " without the hint";
    }
}

// A joining word such as and, then, or, if or while ends one clause and starts another, and each
// clause is judged by itself. In get_and_list_users the clauses are get and list users, and both
// read. In get_and_terminate_instance the second does not, so the whole name asks.
TEST(MCPTools, AHintedNameIsReadOnlyOnlyWhenEveryClauseOfItReads) {
    struct Case {
        std::string name;
        // The verdict expected with the hint set. False means the hint is not believed for this
        // name.
        bool readOnly;
    };
    // A trailing separator adds no word, so get_ passes, but get_and leaves an empty clause after
    // the joining word and asks. Joining words match whole: ifs in count_ifs and thenable in
    // fetch_thenable start no new clause. Position and the verb both count: get_tag passes and
    // get_user_ban does not, while get_delete2 asks in an earlier test although delete directly
    // follows get.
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
             // A word it does not know, a noun or a qualifier keeps the hint.
             {"read_andromeda_notes", true},
             {"fetch_thenable", true},
             {"count_ifs", true},
             {"get_frobnicate", true},
             {"get_tag", true},
             {"get_pull", true},
             // A changing verb after the thing it changes asks.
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
    // A change of case alone does not separate everything here. In getANDdelete it marks off AND,
    // but in listANDDELETE the joining word and the verb form one run of capitals, so the rule has
    // to find both inside it. The rows at the end set the opposite limit: plural acronyms such as
    // URLs and IDs, and runs such as JSON in fetchJSONData, must not be taken for hidden steps.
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

// Used by the two tests below, which need just a name per row. The hint is true, so a false result
// means the name made the tool ask.
bool hintedReadOnly(const std::string& name) {
    return MCPTool{name, std::nullopt, {}, DevelopmentJSONObject{{"readOnlyHint", true}}}.isReadOnly();
}

// The read-only tools of well-known servers, named as their servers name them: a noun, a
// qualifier or a product name never makes one ask.
TEST(MCPTools, TheReadingToolsOfWellKnownServersKeepTheirHint) {
    // Many names here contain words that make a tool ask in the next test. Pairs to keep apart are
    // get_commit and git_commit, get_tag and git_tag, workflow_run and rerun_workflow_run,
    // log_entries and log_event. Adding a verb to the rule can easily break one side of such a
    // pair, so run both tests after a change.
    for (const char* name :
         {// A file-system server.
          "read_multiple_files", "directory_tree", "list_allowed_directories", "read_text_file",
          "list_directory_with_sizes", "get_file_info",
          // A git server: a product first, and a thing that is also a verb ("log").
          "git_status", "git_log", "git_diff", "git_diff_staged", "git_diff_unstaged", "git_show", "git_branch",
          // Memory, time, maps, search, chat.
          "open_nodes", "read_graph", "convert_time", "get_current_time", "maps_geocode", "maps_reverse_geocode",
          "maps_search_places", "maps_place_details", "maps_distance_matrix", "maps_autocomplete", "brave_web_search",
          "brave_local_search", "slack_list_channels", "slack_get_channel_history", "slack_get_users",
          "slack_get_thread_replies", "getOrgUnits", "sequentialthinking", "resolve-library-id", "get-library-docs",
          // Forges: things after a reading verb, plurals and compounds.
          "get_workflow_run", "list_workflow_runs", "get_workflow_run_logs", "get_job_logs", "get_commit",
          "list_commits", "get_tag", "list_tags", "get_release_by_tag", "get_latest_release", "get_merge_request",
          "list_merge_requests", "get_milestone_merge_requests", "pull_request_read", "issue_read", "get_issue_link",
          "get_pull_request_reviews", "list_label", "get_me",
          // Other servers' prefixes and nouns.
          "jira_get_transitions", "jira_get_worklog", "jira_batch_get_changelogs", "confluence_get_page_children",
          "API-retrieve-a-block", "API-get-block-children", "workers_get_worker_code", "kubectl_logs",
          "browser_take_screenshot", "firecrawl_check_crawl_status", "obsidian_get_recent_changes", "getRecentlyPlayed",
          "getUsersSavedTracks", "get_anon_key", "collection-storage-size", "scan_all_keys", "get_market_movers",
          "list_disputes", "retrieve_balance", "echo", "get-annotated-message", "get-resource-reference",
          "sharepoint_list_files", "wordpress_get_posts", "postmark_get_stats", "clickhouse_list_tables",
          "firestore_get_document",
          // Things that are changing verbs too, where they name things.
          "get_post", "get_updates", "getUpdates", "list_changes", "get_edit_history", "list_stores", "workflow_run",
          "usage_report", "latest_release", "get_user_email", "audit_log_search", "log_entries", "get_bookmarks",
          "get_changelog", "list_runbooks", "datastore_lookup", "get_feature_request", "get_chat_message"}) {
        // EXPECT does not end the loop, so one run reports each name that gets the wrong verdict.
        EXPECT_TRUE(hintedReadOnly(name)) << name;
    }
}

// A changing verb asks wherever it stands and however it is written, in every language
// the rule knows.
TEST(MCPTools, AHiddenChangingVerbAsks) {
    for (const char* name :
         {// The writing tools beside the reading ones above.
          "git_commit", "git_add", "git_reset", "git_checkout", "git_init", "git_push", "git_pull", "git_merge",
          "git_tag", "slack_post_message", "slack_reply_to_thread", "create_entities", "add_observations",
          "merge_pull_request", "mark_all_notifications_read", "rerun_workflow_run", "star_repository",
          "request_copilot_review", "append_insight", "trigger-long-running-operation", "finalize_invoice",
          "API-update-a-block", "API-patch-page",
          // After the thing it changes, in the namespace's own step, or as an HTTP method.
          "issue_update", "file_move", "vm_start", "repo_fork", "task_complete", "messages.post", "chat.postMessage",
          "pulls.merge", "conversations.kick", "http_post", "get_HTTPPatch",
          // Verbs of the things done to accounts, machines and money.
          "change_password", "join_channel", "place_order", "open_account", "resolve_incident", "withdraw_funds",
          "cordon_node", "helm_upgrade", "tweet", "turn_on", "touch_file", "cherry_pick", "log_event", "jira_log_work",
          "get_then_deleting", "message_user", "request_refund", "freeze_account", "nuke_repo",
          // Other languages, joined or not to a reading verb.
          "get_und_aendern", "get_und_\u00e4ndern", "list_y_actualizar", "list_y_a\u00f1adir", "get_et_modifier",
          "read_e_scrivi", "get_ve_guncelle", "get_ve_g\u00fcncelle", "get_ve_de\u011fi\u015ftir", "get_ve_kald\u0131r",
          "fetch_i_zapisz", "wy\u0142\u0105cz_serwer", "list_och_skicka", "read_och_ta_bort", "kj\u00f8p_aksje",
          "get_og_fjern", "get_ja_lisaa", "fetch_en_toevoegen", "get_dan_hapus", "list_si_sterge", "get_es_torol",
          "get_i_vydalyty", "get_ve_sakujo", "list_and_shanchu", "get_ve_sat\u0131n_al",
          // Glued to other words, spelt apart, digits for letters, a run of capitals.
          "getundloeschen", "getanddelete", "deletefile", "userdelete", "listyborrar", "getvesil", "bulkdelete",
          "reupload", "unpublish_post", "xdelete", "de_lete", "get_de-lete", "get_de lete", "de\u2605lete_file",
          "d_e_l_e_t_e", "DeLeTe", "u_p_d_a_t_e", "d3lete_file", "get_d3l3t3", "wr1te_file", "r3m0ve", "get_5end",
          "getAndDELETEfile", "GET_AND_DELETE", "deletes", "removes_user",
          // Letters that only look like those of a changing verb.
          "get_\u0257elete", "get_\u217Belete", "get_\U0001D41Delete", "get_und_\uFF4C\u00f6schen"}) {
        EXPECT_FALSE(hintedReadOnly(name)) << name;
    }
}

TEST(MCPTools, Decoding) {
    // The text has a name but no inputSchema, and a missing schema is an error, not an empty
    // default.
    EXPECT_THROW(toolFromText(R"({"name":"get"})"), DecodingError);
    // Covers two kinds of leniency at once: the unknown key title is ignored, and a description of
    // null counts as absent.
    MCPTool extra = toolFromText(R"({"name":"get","inputSchema":{"type":"object"},"title":"Get","description":null})");
    EXPECT_EQ(extra.name, "get");
    EXPECT_FALSE(extra.description.has_value());
    EXPECT_FALSE(extra.annotations.has_value());
    EXPECT_EQ(extra.id(), "get");
    // Compares the exact text. The dropped title does not come back, unset optionals are left out
    // and not written as null, and name comes before inputSchema, which sorting the keys by
    // alphabet would reverse.
    EXPECT_EQ(Json(extra).dump(), R"({"name":"get","inputSchema":{"type":"object"}})");
}

TEST(MCPTools, ResultDecoding) {
    // No field of a result is required: an empty object decodes to no content, no structured
    // content and no error.
    MCPToolResult empty = resultFromText("{}");
    EXPECT_TRUE(empty.content.empty());
    EXPECT_FALSE(empty.structuredContent.has_value());
    EXPECT_FALSE(empty.isError);
    // Null is treated like a missing key and gives false, whereas the string "yes" below is a
    // wrong type and throws.
    EXPECT_FALSE(resultFromText(R"({"isError":null})").isError);
    EXPECT_TRUE(resultFromText(R"({"isError":true})").isError);
    EXPECT_THROW(resultFromText(R"({"isError":"yes"})"), DecodingError);
    // The array itself is fine, but its element is a number where a content block is expected, so
    // the whole result is refused and the bad element is not skipped.
    EXPECT_THROW(resultFromText(R"({"content":[1]})"), DecodingError);
    // Writing is not the mirror of reading: content and isError appear even at their defaults, so
    // "{}" does not come back as "{}". The unset structuredContent is left out.
    EXPECT_EQ(Json(empty).dump(), R"({"content":[],"isError":false})");
}

TEST(MCPTools, ReadableText) {
    struct Case {
        std::string result;
        std::string text;
    };
    // In the first row the text block gives a, the image gives a placeholder naming its type, the
    // resource gives its inner text b, and the block without a type adds nothing, not even a blank
    // line. A text block whose text is the number 5 also falls back to the placeholder. Structured
    // content follows as compact JSON on its own line, with each slash escaped. An error result
    // without content gives an empty string.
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
    // One character over the limit: 48001 are put in and 48000 come out, with no mark added where
    // the text was cut.
    result.content.push_back({{"type", "text"}, {"text", std::string(48001, 'x')}});
    EXPECT_EQ(result.readableText().size(), 48000u);

    // The limit counts characters as a reader sees them. The accented e is number 48000 and stays
    // whole, and y is number 48001 and goes. The kept text is 47999 + 3 = 48002 bytes, so a cut by
    // bytes would lose the accent, and so would a cut by code points, where the accent is number
    // 48001.
    std::string accented = std::string(47999, 'x') + "e\xCC\x81" + "y";  // e + combining acute: one character
    // Assigning replaces the block left from the first half; adding to it would leave the limit
    // already used up by the earlier text.
    result.content = {{{"type", "text"}, {"text", accented}}};
    EXPECT_EQ(result.readableText(), std::string(47999, 'x') + "e\xCC\x81");
}

// The sentences are compared word for word, so a change of wording in MCPError has to be made here
// too.
TEST(MCPErrors, Sentences) {
    EXPECT_EQ(MCPError::http(401).message(),
              "The MCP server returned HTTP 401. Check its URL, credentials, and server status.");
    // The code appears in the sentence with its minus sign.
    EXPECT_EQ(MCPError::server(-32601).message(),
              "The MCP server returned error -32601. Check the server and its connection to the design file.");
    EXPECT_EQ(MCPError::timeout().message(), "The MCP server did not respond before the request timed out.");
    EXPECT_EQ(MCPError::disconnected().message(),
              "The MCP connection is closed. Connect again before using its tools.");
    EXPECT_EQ(MCPError::busy().message(), "This MCP connection is already handling a request.");
    // Equality looks at the text an error carries and not just at its kind: both are configuration
    // errors, yet they differ. The next line shows that two separately made errors with the same
    // kind and code are equal.
    EXPECT_NE(MCPError::configuration("One."), MCPError::configuration("Two."));
    EXPECT_EQ(MCPError::http(401), MCPError::http(401));
}

}  // namespace
}  // namespace tessal
