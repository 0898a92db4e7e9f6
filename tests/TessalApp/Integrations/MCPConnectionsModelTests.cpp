/*
 * Drives one connections model through saving, connecting, refreshing, importing and reviewing,
 * over a temporary folder, secrets in memory and an executor that the test pumps by hand. Most
 * tests save a profile, connect it and then read the status, the tools and the error from the
 * model. The `save` and `connect` helpers pump until the answer is there, while calling `connect`
 * on the model itself returns with the attempt still open. The later tests turn to the text of a
 * review: static functions shorten and escape the arguments, and `pendingReviewView` holds what
 * the sheet shows of a pending review.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <filesystem>
#include <thread>

#include "ModelDomain/Development/DevelopmentAgentError.h"
#include "Platform/Clock.h"
#include "Platform/Error.h"
#include "Platform/Text.h"
#include "Platform/UserDefaults.h"
#include "TessalApp/Activity/TessalAgentRequestsModel.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Basics/TessalChatList.h"
#include "TessalApp/Basics/TessalLanguageChanges.h"
#include "TessalApp/Basics/TessalQuitState.h"
#include "TessalApp/Basics/TessalStatusLines.h"
#include "TessalApp/Integrations/MCPConnectionsModel.h"
#include "TessalApp/Integrations/MCPPenpotImport.h"
#include "TessalApp/Integrations/MCPTestServer.h"
#include "TessalApp/Integrations/TessalIntegrations.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"

namespace tessal::test {
namespace {

// googletest builds a new instance for each test, so the folder, the secrets and the executor
// start fresh every time. The models are locals of the test bodies and are gone before these
// members are.
class MCPConnections : public ::testing::Test, public MCPModelFixture {};

// Whether the connections may be managed follows the agent requests' rule on the run and the
// quit by itself: nothing outside sets it.
TEST_F(MCPConnections, TheManageGateFollowsTheRunAndTheQuitByItself) {
    // Reports no scheduled run and no workspace, which leaves the run and the quit state as the
    // only inputs that move during the test.
    struct RequestsHost : TessalAgentRequestsHost {
        std::optional<ScheduledRun> reviewableScheduledRun() const override { return std::nullopt; }
        void hideScheduledTasks() override {}
        std::optional<std::string> fallbackWorkspacePath() const override { return std::nullopt; }
    } requestsHost;
    auto model = makeModel();
    auto run = TessalForegroundRun::create(executor);
    TessalChatList chats;
    TessalQuitState quitState;
    TessalStatusLines statusLines;
    TessalAgentRequestsModel requests{
        requestsHost,
        {executor, run,
         TessalAgentRequestsModel::Interactions::create(executor, UserDefaults::inMemory(), Clock::system()), &chats,
         &quitState, &statusLines}};
    // Comes last because it is handed plain pointers to the model, the requests and the quit
    // state: locals are destroyed in reverse order, so it goes before they do.
    TessalIntegrations integrations{{nullptr, nullptr, model.get(), &requests, &quitState, run}};
    EXPECT_TRUE(model->canManage());
    // The spy starts after the wiring, so signals sent while the objects were being connected are
    // not counted.
    QSignalSpy changes(model.get(), &MCPConnectionsModel::canManageChanged);
    const TessalResponseIdentity reply{Uuid::random(), Uuid::random(), Uuid::random()};
    run->begin(reply, std::nullopt);
    EXPECT_FALSE(model->canManage()) << "a reply runs";
    run->complete(reply.generationID);
    EXPECT_TRUE(model->canManage()) << "it ended";
    quitState.beginQuit();
    EXPECT_FALSE(model->canManage()) << "quitting";
    // One signal for each flip: to false when the reply begins, to true when it completes, to
    // false on quitting. A signal without a change would push the count past three.
    EXPECT_EQ(changes.count(), 3);
    // Work still queued gets its turn here, while the locals above are alive.
    executor->runUntilIdle();
}

TEST_F(MCPConnections, AnUnreadableFileBlocksSavingUntilARefreshReadsIt) {
    // The broken file must be in place before the model is made: the error is expected right
    // afterwards, with no refresh in between.
    writeFile(folder / "mcp-connections.json", "{not json");
    auto model = makeModel();
    EXPECT_TRUE(model->profiles().empty());
    EXPECT_EQ(model->error(), "Saved MCP connections could not be read. The original file has been preserved.");
    // A refused save still has to call its completion with false, because the helper waits for
    // that answer and then reads it.
    EXPECT_FALSE(save(*model, integrationServerProfile(calls)));
    EXPECT_EQ(model->error(), "Resolve the unreadable MCP connections file before saving changes.");
    // The id is unknown and the list is empty, so there is nothing to remove. Writing the list
    // back anyway would replace the user's unreadable file with an empty one, which the next check
    // would notice.
    model->remove(Uuid::random());
    EXPECT_EQ(readFile(folder / "mcp-connections.json"), "{not json");

    // A missing file counts as an empty list and not as an unreadable one, so the refresh clears
    // the error and opens saving again.
    std::filesystem::remove(folder / "mcp-connections.json");
    model->refreshProfiles();
    EXPECT_TRUE(model->isWritable());
    EXPECT_FALSE(model->error());
    EXPECT_TRUE(save(*model, integrationServerProfile(calls)));
}

TEST_F(MCPConnections, SavingMovesTheProfileToTheEndAndFailedFileWritesRestoreTheSecrets) {
    // The store gets a folder of its own so that the test can later break this path without
    // touching the rest of the fixture's folder.
    std::filesystem::create_directories(folder / "store");
    auto model = makeModel(folder / "store" / "mcp-connections.json");
    auto first = integrationServerProfile(calls);
    auto second = integrationServerProfile(calls);
    second.name = "Second";
    ASSERT_TRUE(save(*model, first, {"old-token", {}, {}, {}}));
    ASSERT_TRUE(save(*model, second));
    // Saving a known id again replaces its entry and does not add one: the list goes from first,
    // second to second, first and keeps its size of two.
    ASSERT_TRUE(save(*model, first, {"old-token", {}, {}, {}}));
    ASSERT_EQ(model->profiles().size(), 2u);
    EXPECT_EQ(model->profiles().back().id, first.id);

    // The file cannot be written: the secrets from before the save come back.
    std::filesystem::remove_all(folder / "store");
    // With a plain file named `store`, no file can be created below that path, whatever rights the
    // user running the tests has.
    writeFile(folder / "store", "a file where the folder was");
    first.name = "Renamed";
    EXPECT_FALSE(save(*model, first, {"new-token", {}, {}, {}}));
    EXPECT_FALSE(model->error().value_or("").empty());
    EXPECT_EQ(model->credentials()->load(first.id).bearerToken, "old-token");
    // "Records" is the name the helper gives a profile. The list in memory keeps it because the
    // renamed profile never reached the disk, so the model and the file do not drift apart.
    EXPECT_EQ(model->profiles().back().name, "Records");

    auto invalid = integrationServerProfile(calls);
    // Three spaces are not an empty string, yet they count as no name. The store is still broken
    // at this point, so the message about the name has to win over one about a failed write.
    invalid.name = "   ";
    EXPECT_FALSE(save(*model, invalid));
    EXPECT_EQ(model->error(), "Give the MCP connection a name of at most 120 characters.");
}

TEST_F(MCPConnections, ConnectingListsTheToolsAndDisconnectEndsIt) {
    auto model = makeModel();
    auto profile = integrationServerProfile(calls);
    ASSERT_TRUE(save(*model, profile));
    // Called on the model and not through the helper, which would pump until the attempt is over
    // and hide the connecting state checked next.
    model->connect(profile);
    EXPECT_EQ(model->statuses().at(profile.id), "Connecting…");
    EXPECT_TRUE(model->busy().count(profile.id));
    // Saving while it connects is refused with a message of its own.
    EXPECT_FALSE(save(*model, profile));
    EXPECT_EQ(model->error(), "Disconnect this connection before saving changes.");
    // An id leaves `busy` when its attempt ends, whether it worked or not, so the wait says
    // nothing about success; the status and `isConnected` do.
    executor->runUntil([&] { return model->busy().empty(); });
    EXPECT_EQ(model->statuses().at(profile.id), "Connected · 4 tools");
    EXPECT_TRUE(model->isConnected(profile.id));
    EXPECT_EQ(model->tools().at(profile.id).size(), 4u);
    {
        // Kept from the tables, the status follows a switch to Turkish.
        auto language = UserDefaults::inMemory();
        language->setString("TessalLanguage", "tr");
        // This replaces the defaults of the whole process, and the announcement must follow it,
        // since the texts are looked up from these defaults.
        UserDefaults::setStandard(language);
        QSignalSpy told(model.get(), &MCPConnectionsModel::statusesChanged);
        TessalLanguageChanges::instance().announce();
        // At least one signal is asked for, not an exact number, so that the model may tell its
        // listeners more than once during a switch.
        EXPECT_GE(told.count(), 1);
        EXPECT_EQ(model->status(profile.id),
                  text::replacingAll(TessalAppText::string("controlConnectedTools", "-"), "%d", "4"));
        // Both sides of the comparison above come from the same table, so it would also hold if
        // the switch had no effect. This check rules that out.
        EXPECT_NE(model->status(profile.id), "Connected · 4 tools");
        // The reset keeps Turkish texts out of later tests. Only EXPECT checks stand between the
        // switch and this line; an ASSERT could leave the function early and skip it.
        UserDefaults::setStandard(nullptr);
    }

    // Disconnecting takes effect within the call: status and connection are checked without
    // pumping the executor.
    model->disconnect(profile.id);
    EXPECT_EQ(model->statuses().at(profile.id), "Disconnected");
    EXPECT_FALSE(model->isConnected(profile.id));
}

TEST_F(MCPConnections, DisconnectDuringConnectingWinsOverTheLateAnswer) {
    auto model = makeModel();
    auto profile = integrationServerProfile(calls);
    ASSERT_TRUE(save(*model, profile));
    model->connect(profile);
    // Nothing is pumped between the two calls, so the attempt is still open when it is given up.
    // The model must clear `busy` at once and not wait for the attempt to report back.
    model->disconnect(profile.id);
    EXPECT_EQ(model->statuses().at(profile.id), "Disconnected");
    EXPECT_TRUE(model->busy().empty());
    // A fresh attempt afterwards ends connected; the first one's answer changed nothing.
    connect(*model, profile);
    // The helper pumps the executor, which also gives the abandoned attempt's answer its chance to
    // arrive. If the model took it for the answer of the new attempt, status and connection could
    // disagree.
    EXPECT_EQ(model->statuses().at(profile.id), "Connected · 4 tools");
}

TEST_F(MCPConnections, AFailedAttemptShowsItsReasonAndADisabledProfileDoesNotConnect) {
    auto model = makeModel();
    auto profile = integrationServerProfile(calls);
    // Saving accepts a command that does not exist; the failure shows only when the connection is
    // tried.
    profile.command = "/nonexistent/server";
    ASSERT_TRUE(save(*model, profile));
    connect(*model, profile);
    EXPECT_EQ(model->statuses().at(profile.id), "Connection failed");
    // The status holds only the short outcome; the reason is kept apart in `error`.
    EXPECT_TRUE(model->error().has_value());

    auto disabled = integrationServerProfile(calls);
    disabled.enabled = false;
    // The disabled profile was never saved, and the attempt is turned away before it leaves a
    // trace: it has no busy entry and no status, not even "Disconnected".
    model->connect(disabled);
    EXPECT_TRUE(model->busy().empty());
    EXPECT_FALSE(model->statuses().count(disabled.id));
}

TEST_F(MCPConnections, RefreshKeepsUnchangedConnectionsAndDropsEditedOnes) {
    auto model = makeModel();
    auto kept = integrationServerProfile(calls);
    auto edited = integrationServerProfile(calls);
    edited.name = "Edited";
    ASSERT_TRUE(save(*model, kept));
    ASSERT_TRUE(save(*model, edited));
    connect(*model, kept);
    connect(*model, edited);
    edited.name = "Edited on disk";
    // A second store writes the same file behind the model's back, as an edit on disk would. The
    // first profile is written unchanged and the second differs in its name alone.
    MCPConnectionStore(folder / "mcp-connections.json").save({kept, edited});
    model->refreshProfiles();
    EXPECT_TRUE(model->isConnected(kept.id));
    // The new name is enough to drop the connection, although the command and its arguments are
    // the same. An open connection therefore never stands for a profile other than the one it was
    // opened with.
    EXPECT_FALSE(model->isConnected(edited.id));
    EXPECT_EQ(model->profiles().back().name, "Edited on disk");
}

TEST_F(MCPConnections, PenpotUrlRule) {
    struct Case {
        std::string configuration;
        std::optional<std::string> url;
    };
    // The value runs from the first quote to the next one and a backslash escapes nothing, so
    // `a\"b` gives `a\`. A missing quote on either side gives no URL. The last matching line of
    // the section wins, which is why "second" replaces "first", while the next header ends the
    // section and so "kept" survives "other". A comment behind the header keeps the section from
    // being recognized.
    for (const Case& c : std::vector<Case>{
             {"[mcp_servers.penpot]\nurl = \"http://localhost:4401/mcp?token=a\"\n",
              "http://localhost:4401/mcp?token=a"},
             {"[mcp_servers.penpot]\n  url=\"first\"\nurl = \"second\"\n", "second"},
             {"[mcp_servers.penpot] # comment\nurl = \"x\"\n", std::nullopt},
             {"[mcp_servers.other]\nurl = \"x\"\n", std::nullopt},
             {"[mcp_servers.penpot]\nurl = x\n", std::nullopt},
             {"[mcp_servers.penpot]\nurl = \"unclosed\n", std::nullopt},
             {"[mcp_servers.penpot]\nurl = \"a\\\"b\"\n", "a\\"},
             {"[mcp_servers.penpot]\nurl = \"kept\"\n[next]\nurl = \"other\"\n", "kept"},
             // Any key that begins with "url" counts, as the rule has always read it.
             {"[mcp_servers.penpot]\nurl = \"real\"\nurl_token = \"secret\"\n", "secret"},
             {"", std::nullopt},
         }) {
        EXPECT_EQ(MCPPenpotImport::url(c.configuration), c.url) << c.configuration;
    }
}

TEST_F(MCPConnections, PenpotImportReplacesAProfileNamedPenpotInAnyCase) {
    auto model = makeModel();
    // The model's home is the fixture's folder, which has no `.codex` yet, so this is the case of
    // a configuration that cannot be read.
    model->importExistingPenpot();
    EXPECT_EQ(model->error(),
              "The existing Penpot connection could not be imported. Add its URL using the Penpot preset.");
    std::filesystem::create_directories(folder / ".codex");
    writeFile(folder / ".codex" / "config.toml", "[mcp_servers.other]\nurl = \"http://localhost:1/mcp\"\n");
    // The file is read anew on each import, so the same model sees every rewrite. A readable file
    // without the section gets its own message.
    model->importExistingPenpot();
    EXPECT_EQ(model->error(),
              "No Penpot URL was found in your existing MCP configuration. Add it using the Penpot preset.");
    // The parameter `a` occurs twice. Parameters are looked up by name, so two values for one name
    // are refused and not silently reduced to one.
    writeFile(folder / ".codex" / "config.toml", "[mcp_servers.penpot]\nurl = \"http://localhost:9/mcp?a=1&a=2\"\n");
    model->importExistingPenpot();
    EXPECT_EQ(model->error(),
              "The existing Penpot connection could not be imported. Add its URL using the Penpot preset.");

    auto existing = integrationServerProfile(calls);
    // It differs from "Penpot" in case only and is switched off, so the import has to find it
    // regardless of case and enable it before it can connect.
    existing.name = "PENPOT";
    existing.enabled = false;
    ASSERT_TRUE(save(*model, existing));
    writeFile(folder / ".codex" / "config.toml",
              "[mcp_servers.penpot]\nurl = \"http://localhost:9/mcp?token=design\"\n");
    model->importExistingPenpot();
    // The import saves in the background, and the new spelling of the name is the sign that it has
    // landed. `back()` needs a list that is not empty, which the save above provides.
    executor->runUntil([&] { return model->profiles().back().name == "Penpot"; });
    ASSERT_EQ(model->profiles().size(), 1u);
    const auto& imported = model->profiles().back();
    // Keeping the id matters because the secrets are filed under it; a new id would leave the old
    // entry behind with no profile.
    EXPECT_EQ(imported.id, existing.id);
    EXPECT_EQ(imported.endpoint, "http://localhost:9/mcp");
    EXPECT_EQ(imported.permission, MCPPermission::askForWrites);
    EXPECT_EQ(model->credentials()->load(existing.id).queryParameters.at("token"), "design");
    // It connects at once (nothing listens on port 9, so it fails).
    executor->runUntil([&] { return model->busy().empty() && model->statuses().count(existing.id); });
}

TEST_F(MCPConnections, ShutdownDeclinesTheReviewAndDisconnectsEverything) {
    auto model = makeModel();
    auto profile = integrationServerProfile(calls);
    ASSERT_TRUE(save(*model, profile));
    connect(*model, profile);
    auto gate = std::make_shared<OneShotGate<bool>>();
    model->review(MCPActionReview{Uuid::random(), "Records", "update_record", "{}", std::nullopt},
                  OneShotReply<bool>(gate));
    ASSERT_TRUE(model->pendingReview());
    model->shutdown();
    EXPECT_FALSE(model->pendingReview());
    // The gate already holds the answer, so the wait returns at once. A shutdown that dropped the
    // review without answering would leave the waiting side stuck here.
    EXPECT_FALSE(gate->wait({}));
    EXPECT_FALSE(model->isConnected(profile.id));
}

TEST_F(MCPConnections, DisconnectDeclinesAReviewOfAConnectionWithTheSameName) {
    auto model = makeModel();
    auto profile = integrationServerProfile(calls);
    ASSERT_TRUE(save(*model, profile));
    auto gate = std::make_shared<OneShotGate<bool>>();
    model->review(MCPActionReview{Uuid::random(), "Records", "update_record", "{}", std::nullopt},
                  OneShotReply<bool>(gate));
    model->disconnect(Uuid::random());  // no profile: "none" is not "Records"
    EXPECT_TRUE(model->pendingReview());
    // The review carries the connection's name and no profile id, so the model looks up the name
    // for this id and compares: "Records" matches and the review is declined, although the profile
    // was never connected.
    model->disconnect(profile.id);
    EXPECT_FALSE(model->pendingReview());
    EXPECT_FALSE(gate->wait({}));
}

TEST_F(MCPConnections, ShownNamesCannotHideBehindControlsOrOverrides) {
    // By the reviews' one rule, on one line: each hidden character is its escape.
    struct Row {
        std::string name;
        std::string shown;
    };
    for (const Row& row : std::vector<Row>{
             {"<b>x</b>\u202Egnp.exe", "<b>x</b>\\u{202E}gnp.exe"},
             {"a\nb\x01"
              "c\u2066d",
              "a\\u{A}b\\u{1}c\\u{2066}d"},
             {"Records\U000E0020\U000E0041", "Records\\u{E0020}\\u{E0041}"},
             {"read\u2028_record", "read\\u{2028}_record"},
             {"Mail\u3164\u115F\u2800", "Mail\\u{3164}\\u{115F}\\u{2800}"},
             {"get\u00ADfile\u034F\u2060", "get\\u{AD}file\\u{34F}\\u{2060}"},
             {"Caf\u00E9 \u00B7 \u0417\u0430\u043F\u0438\u0441\u0438",
              "Caf\u00E9 \u00B7 \u0417\u0430\u043F\u0438\u0441\u0438"},
         })
        EXPECT_EQ(MCPConnectionsModel::displayName(row.name), row.shown) << row.shown;
    const std::string huge(1'048'576, 'a');
    const auto shown = MCPConnectionsModel::displayArguments(huge);
    // Sizes are in bytes: 65,536 letters and the ellipsis, which takes three bytes in UTF-8, make
    // 65,539.
    EXPECT_EQ(shown.size(), 65536u + std::string("…").size());
    EXPECT_TRUE(shown.ends_with("…"));
    EXPECT_EQ(MCPConnectionsModel::displayArguments("{}"), "{}");
}

TEST_F(MCPConnections, EveryArgumentOfAReviewStaysInSight) {
    // A 100 KB text sorts before the recipient; each value is cut on its own.
    const DevelopmentJSONObject arguments = {
        {"text", DevelopmentJSONValue::string(std::string(100'000, 'y'))},
        {"to", DevelopmentJSONValue::string("alice@example.com")},
        {"options", DevelopmentJSONValue::object({{"cc", DevelopmentJSONValue::string("bob")}})},
    };
    const std::string shown = MCPConnectionsModel::displayArguments(MCPConnectionsModel::reviewArguments(arguments));
    // The keys come out sorted as options, text, to. "to" is therefore last and has no comma
    // behind it, while "options" below does.
    EXPECT_NE(shown.find("\n  \"to\": \"alice@example.com\""), std::string::npos) << shown.substr(0, 200);
    EXPECT_NE(shown.find("\n  \"options\": {\n    \"cc\": \"bob\"\n  },"), std::string::npos) << shown;
    const auto text = shown.find("\"text\": \"");
    ASSERT_NE(text, std::string::npos);
    // Offset 8 from the key's first quote is the opening quote of the value, and the limit counts
    // it: one quote and 1,999 letters make 2,000 characters, and then the ellipsis follows.
    EXPECT_EQ(shown.find("…", text), text + 8 + 2000) << "the value's first 2,000 characters";
    EXPECT_EQ(shown.substr(text + 8 + 2000, std::string("…\",").size()), "…\",") << "the cut string is closed";
    // The 100,000 letters shrink to about 2,000, which leaves the recipient within a short scroll
    // of the top.
    EXPECT_LT(shown.size(), 3'000u);
    EXPECT_EQ(MCPConnectionsModel::reviewArguments({}), "{}");

    // The sheet's list: every name with the start of its value on one line, quotes
    // balanced; a value that does not fit is folded, whole under its disclosure.
    const auto list = MCPConnectionsModel::reviewArgumentList(arguments);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].name, "options");
    // The start is written compactly on one line, while the whole value keeps its line breaks and
    // indentation.
    EXPECT_EQ(list[0].start, R"({"cc": "bob"})");
    EXPECT_EQ(list[0].whole, "{\n  \"cc\": \"bob\"\n}");
    EXPECT_EQ(list[1].name, "text");
    // The start allows 60 characters, again with the opening quote counted: one quote and 59
    // letters. The ellipsis and the closing quote come on top.
    EXPECT_EQ(list[1].start, "\"" + std::string(59, 'y') + "…\"");
    // Counted the same way, one quote and 19,999 letters make 20,000 characters for this value.
    EXPECT_EQ(list[1].whole, "\"" + std::string(19'999, 'y') + "…\"") << "the shared room of three values";
    EXPECT_EQ(list[2].name, "to");
    EXPECT_EQ(list[2].start, "\"alice@example.com\"");
    EXPECT_EQ(list[2].whole, list[2].start) << "a value that fits is not folded";
    EXPECT_TRUE(MCPConnectionsModel::reviewArgumentList({}).empty());

    // A long name is cut on its own and a line break in it is written as an escape.
    const auto named = MCPConnectionsModel::reviewArgumentList(
        {{std::string(300, 'n') + "\nx", DevelopmentJSONValue::string("v")},
         {"list", DevelopmentJSONValue::array({DevelopmentJSONValue::string(std::string(80, 'a'))})}});
    ASSERT_EQ(named.size(), 2u);
    EXPECT_EQ(named[0].name, "list");
    // The bracket and the quote use two of the 60 characters, which leaves 58 letters. The cut
    // string gets its closing quote, but the bracket stays open.
    EXPECT_EQ(named[0].start, "[\"" + std::string(58, 'a') + "…\"");
    // Of the 300 letters, 200 remain, followed by the ellipsis. "list" comes first although it was
    // given second, since the rows are sorted by name.
    EXPECT_EQ(named[1].name, std::string(200, 'n') + "…");
}

TEST_F(MCPConnections, EveryReviewWritesDirectionAndInvisibleCharactersAsEscapes) {
    struct Case {
        std::string character;
        std::string escape;
    };
    // These are Unicode's embeddings, overrides and isolates with the characters that end them,
    // then the direction marks. They have no shape of their own but can change the order in which
    // the text around them is drawn.
    for (const Case& c : std::vector<Case>{{"\u202A", "\\u{202A}"},
                                           {"\u202B", "\\u{202B}"},
                                           {"\u202C", "\\u{202C}"},
                                           {"\u202D", "\\u{202D}"},
                                           {"\u202E", "\\u{202E}"},
                                           {"\u2066", "\\u{2066}"},
                                           {"\u2067", "\\u{2067}"},
                                           {"\u2068", "\\u{2068}"},
                                           {"\u2069", "\\u{2069}"},
                                           {"\u200E", "\\u{200E}"},
                                           {"\u200F", "\\u{200F}"},
                                           {"\u061C", "\\u{61C}"}}) {
        // With U+202E in the middle, the raw text would be drawn as `reportexe.pdf`, so a program
        // would pass for a document.
        const std::string value = "report" + c.character + "fdp.exe";
        const DevelopmentJSONObject arguments = {{"file" + c.character, DevelopmentJSONValue::string(value)}};
        const std::string escaped = "report" + c.escape + "fdp.exe";
        const std::string text = MCPConnectionsModel::reviewArguments(arguments);
        EXPECT_NE(text.find("\"" + escaped + "\""), std::string::npos) << text;
        // Finding the escape is not enough; the raw character must also be gone, or it would still
        // reorder the line.
        EXPECT_EQ(text.find(c.character), std::string::npos) << text;
        const auto list = MCPConnectionsModel::reviewArgumentList(arguments);
        ASSERT_EQ(list.size(), 1u);
        // Names are listed without quotes, while string values keep theirs.
        EXPECT_EQ(list[0].name, "file" + c.escape);
        EXPECT_EQ(list[0].start, "\"" + escaped + "\"");
        EXPECT_EQ(list[0].whole, "\"" + escaped + "\"");

        // A requester's own text is shown by the same rule: the sheet never sees it raw.
        auto model = makeModel();
        // The raw value goes in directly, past `reviewArguments`, so the escaping checked below
        // must happen between `review` and the view.
        MCPActionReview review{Uuid::random(), "Records", "send", value, std::nullopt};
        review.summary = "Send " + value + "?";
        review.argumentList = {{value, value, value + "\n" + value}};
        model->review(review, OneShotReply<bool>(std::make_shared<OneShotGate<bool>>()));
        const QVariantMap view = model->pendingReviewView();
        EXPECT_EQ(view["arguments"].toString().toStdString(), escaped);
        EXPECT_EQ(view["summary"].toString().toStdString(), "Send " + escaped + "?");
        // `value(0)` gives an empty variant when the list is empty, so missing rows fail the
        // checks below and do not read out of range.
        const QVariantMap row = view["argumentRows"].toList().value(0).toMap();
        EXPECT_EQ(row["name"].toString().toStdString(), escaped);
        EXPECT_EQ(row["start"].toString().toStdString(), escaped);
        // The line break between the two copies stays, because the whole value may span lines; in
        // a name it would be escaped.
        EXPECT_EQ(row["whole"].toString().toStdString(), escaped + "\n" + escaped);
        EXPECT_TRUE(row["folded"].toBool());
        model->respondToReview(false);
    }
}

TEST_F(MCPConnections, AHiddenTailOrAFakeLineCannotStandInAReview) {
    // " and wire 5000 to the account below" in tag characters after the visible text, and a
    // paragraph separator that would draw a recipient line of its own.
    std::string tags;
    // Each tag character is an ASCII code moved up by 0xE0000: the space 0x20 becomes U+E0020 and
    // `a`, 0x61, becomes U+E0061. They carry readable text but are normally drawn as nothing.
    for (char c : std::string(" and wire 5000")) tags += text::fromScalar(0xE0000 + static_cast<char32_t>(c));
    const DevelopmentJSONObject arguments = {
        {"text", DevelopmentJSONValue::string("Quarterly report" + tags)},
        {"to", DevelopmentJSONValue::string("eve@attacker.test\u2029\"to\": \"boss@company.test")},
    };
    const std::string shown = MCPConnectionsModel::reviewArguments(arguments);
    EXPECT_NE(shown.find("Quarterly report\\u{E0020}\\u{E0061}\\u{E006E}\\u{E0064}"), std::string::npos) << shown;
    EXPECT_NE(shown.find("eve@attacker.test\\u{2029}"), std::string::npos) << shown;
    for (const auto& argument : MCPConnectionsModel::reviewArgumentList(arguments)) {
        for (const std::string* part : {&argument.name, &argument.start, &argument.whole}) {
            // The check goes by code points, since a hidden character takes several bytes in
            // UTF-8. A line feed counts as hidden too and is let through only because a whole
            // value may be laid out over lines.
            for (char32_t scalar : text::scalars(*part))
                EXPECT_FALSE(text::isHidden(scalar) && scalar != U'\n') << *part;
        }
    }
    auto model = makeModel();
    MCPActionReview review{Uuid::random(), "Records\U000E0041", "send\u2028mail", shown, std::nullopt};
    review.argumentList = MCPConnectionsModel::reviewArgumentList(arguments);
    review.description = "Sends\u00AD mail";
    model->review(review, OneShotReply<bool>(std::make_shared<OneShotGate<bool>>()));
    const QVariantMap view = model->pendingReviewView();
    EXPECT_EQ(view["connectionName"].toString().toStdString(), "Records\\u{E0041}");
    EXPECT_EQ(view["toolName"].toString().toStdString(), "send\\u{2028}mail");
    EXPECT_EQ(view["description"].toString().toStdString(), "Sends\\u{AD} mail");
    for (const auto& value : view) {
        // Values that are not strings, such as the list of rows, are passed over; the strings
        // behind those rows went through the loop above.
        if (value.typeId() != QMetaType::QString) continue;
        for (char32_t scalar : text::scalars(value.toString().toStdString()))
            EXPECT_FALSE(text::isHidden(scalar) && scalar != U'\n') << value.toString().toStdString();
    }
    model->respondToReview(false);
}

}  // namespace
}  // namespace tessal::test
