/*
 * Tests the state behind the plugins page: which connections are listed, which one is selected or
 * edited, and what is waiting for removal. The first tests pass profiles straight to the
 * presentation and need no model. The later ones attach a connections model, let a test server
 * connect on the fixture's executor, and watch the signals of the row model. Removing is a
 * two-step path, a request that is then confirmed or cancelled, and only the confirmation changes
 * the model.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "TessalApp/Integrations/MCPTestServer.h"
#include "TessalApp/Integrations/TessalKeyedRowsModel.h"
#include "TessalApp/Integrations/TessalPluginItem.h"
#include "TessalApp/Integrations/TessalPluginsPresentation.h"

namespace tessal::test {
namespace {

// The shared default endpoint contains none of the search texts used below, so it does not cause
// hits of its own.
MCPConnectionProfile named(const std::string& name, const std::string& endpoint = "https://example.com/mcp") {
    MCPConnectionProfile profile;
    profile.id = Uuid::random();
    profile.name = name;
    profile.endpoint = endpoint;
    return profile;
}

std::vector<std::string> names(const std::vector<MCPConnectionProfile>& profiles) {
    std::vector<std::string> result;
    for (const auto& profile : profiles) result.push_back(profile.name);
    return result;
}

class PluginsPresentation : public ::testing::Test, public MCPModelFixture {};

TEST_F(PluginsPresentation, SearchFilterAndOrder) {
    TessalPluginsPresentation presentation;
    auto local = named("Docs");
    local.transport = MCPTransport::stdio;
    local.command = "/usr/bin/node";
    // This text appears nowhere else, so the query for it shows that arguments are not searched.
    local.arguments = {"--only-in-arguments"};
    const std::vector<MCPConnectionProfile> profiles = {
        named("Server 10"), named("server 9"),
        named("Alpha"),     named("Penpot", "http://localhost:4401/mcp"),
        named("Café"),      local};
    struct Case {
        const char* query;
        std::vector<std::string> expected;
    };
    // Sorting ignores case and reads digits as numbers, so "server 9" comes before "Server 10".
    // Queries are trimmed and ignore case and accents: "cafe" finds "Café". Besides the name, the
    // endpoint ("4401") and the command ("node") are searched.
    const Case cases[] = {
        {"", {"Alpha", "Café", "Docs", "Penpot", "server 9", "Server 10"}},
        {" \n ", {"Alpha", "Café", "Docs", "Penpot", "server 9", "Server 10"}},
        {" PEN ", {"Penpot"}},
        {"cafe", {"Café"}},
        {"4401", {"Penpot"}},
        {"node", {"Docs"}},
        {"only-in-arguments", {}},
        {"server 1", {"Server 10"}},
    };
    for (const auto& row : cases) {
        presentation.setSearchQuery(QString::fromUtf8(row.query));
        EXPECT_EQ(names(presentation.visibleProfiles(profiles, {})), row.expected) << row.query;
    }
    presentation.setSearchQuery("");
    presentation.setFilter(TessalPluginFilter::connected);
    EXPECT_TRUE(presentation.visibleProfiles(profiles, {}).empty());
    // The second argument holds the ids of the connected profiles; index 2 is "Alpha".
    EXPECT_EQ(names(presentation.visibleProfiles(profiles, {profiles[2].id})), std::vector<std::string>{"Alpha"});
    presentation.setFilter(TessalPluginFilter::installed);
    // Installed means present in the list, connected or not, so an empty set of connected ids
    // hides nothing.
    EXPECT_EQ(presentation.visibleProfiles(profiles, {}).size(), profiles.size());

    // Equal names keep their order.
    auto first = named("Same"), second = named("same");
    const auto sorted = presentation.visibleProfiles({first, second}, {});
    EXPECT_EQ(sorted[0].id, first.id);
}

TEST_F(PluginsPresentation, SelectionAndShowAll) {
    TessalPluginsPresentation presentation;
    const auto kept = named("Kept");
    // Section, query and filter are all set away from their defaults, to show which of them
    // select() changes: the section, since the detail page belongs to plugins, but not the query
    // or the filter.
    presentation.setSection(TessalCustomizeSection::skills);
    presentation.setSearchQuery("x");
    presentation.setFilter(TessalPluginFilter::connected);
    presentation.select(kept.id);
    EXPECT_EQ(presentation.section(), TessalCustomizeSection::plugins);
    EXPECT_EQ(presentation.selectedConnectionID(), kept.id);
    EXPECT_EQ(presentation.searchQuery(), "x");

    // A selection that still exists must not be announced again, or views would refresh for
    // nothing.
    QSignalSpy selection(&presentation, &TessalPluginsPresentation::selectionChanged);
    presentation.reconcileSelection({kept});
    EXPECT_EQ(selection.count(), 0);
    // The new list lacks the selected id, so the selection is cleared while the filter stays.
    presentation.reconcileSelection({named("Other")});
    EXPECT_FALSE(presentation.selectedConnectionID());
    EXPECT_EQ(presentation.filter(), TessalPluginFilter::connected);

    presentation.select(kept.id);
    presentation.showAll();
    EXPECT_FALSE(presentation.selectedConnectionID());
    EXPECT_EQ(presentation.filter(), TessalPluginFilter::all);
    EXPECT_TRUE(presentation.searchQuery().isEmpty());

    // Typing a search leaves a detail page.
    presentation.select(kept.id);
    presentation.setSearchQuery("k");
    EXPECT_FALSE(presentation.selectedConnectionID());
}

TEST_F(PluginsPresentation, AMissingPresetKeepsTheEditorAndSaysSo) {
    TessalPluginsPresentation presentation;
    presentation.addPenpot();
    ASSERT_TRUE(presentation.editingProfile());
    const auto penpot = *presentation.editingProfile();
    // No preset is passed, as when the helper cannot be found. The error must not throw away the
    // Penpot draft that is already being edited.
    presentation.addCodexCatalog(std::nullopt);
    EXPECT_EQ(presentation.catalogError(),
              "The Codex catalog helper or a trusted python3 is missing. Reinstall "
              "Tessal with its helper scripts.");
    EXPECT_EQ(presentation.editingProfile(), penpot);
    presentation.addAgentCatalog(std::nullopt, std::nullopt);
    EXPECT_EQ(presentation.errorMessage().toStdString(),
              "The Claude & Codex bridge or a trusted python3 is missing. Reinstall Tessal with its helper scripts.");
    // Selecting anything clears the catalog error, even an id that belongs to no connection.
    presentation.select(Uuid::random());
    EXPECT_FALSE(presentation.catalogError());
    // Replaces the Penpot draft with a blank HTTP profile.
    presentation.addConnection();
    EXPECT_EQ(presentation.editingProfile()->transport, MCPTransport::http);
    EXPECT_TRUE(presentation.editingProfile()->name.empty());
}

TEST_F(PluginsPresentation, RemovalAsksFirstAndAStatusChangeUpdatesOneRow) {
    auto model = makeModel();
    auto records = integrationServerProfile(calls);
    auto other = named("Other", "http://127.0.0.1:9/mcp");
    ASSERT_TRUE(save(*model, records, {"token", {}, {}, {}}));
    ASSERT_TRUE(save(*model, other));
    TessalPluginsPresentation presentation;
    presentation.setConnections(model.get());
    auto* rows = static_cast<TessalKeyedRowsModel*>(presentation.installedRows());
    ASSERT_EQ(rows->count(), 2);

    // The spies are created after the rows have been filled, so they count just what connecting
    // causes. "Other" sorts before "Records", which puts the connecting server in row 1.
    QSignalSpy changed(rows, &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(rows, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(rows, &QAbstractItemModel::rowsRemoved);
    QSignalSpy reset(rows, &QAbstractItemModel::modelReset);
    model->connect(records);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(rows->get(1).value("status").toString().toStdString(), "Connecting…");
    executor->runUntil([&] { return model->busy().empty(); });
    // The status changed in place. Inserting, removing or resetting rows would make a view rebuild
    // its items and could lose its scroll position or focus.
    EXPECT_EQ(inserted.count() + removed.count() + reset.count(), 0);
    EXPECT_TRUE(rows->get(1).value("connected").toBool());

    presentation.select(records.id);
    auto* tools = static_cast<TessalKeyedRowsModel*>(presentation.tools());
    EXPECT_EQ(tools->count(), 4);

    presentation.requestRemoval(QString::fromStdString(records.id.text()));
    // The request only fills the view for the question; both profiles are still there after the
    // cancel.
    EXPECT_EQ(presentation.removingView().value("name").toString(), "Records");
    presentation.cancelRemoval();
    EXPECT_EQ(model->profiles().size(), 2u);
    presentation.requestRemoval(QString::fromStdString(records.id.text()));
    presentation.confirmRemoval();
    EXPECT_TRUE(presentation.removingView().isEmpty());
    ASSERT_EQ(model->profiles().size(), 1u);
    EXPECT_EQ(rows->count(), 1);
    EXPECT_FALSE(presentation.selectedConnectionID()) << "the removed connection's page closes";
    // The profile leaves the list at once, but its stored credentials are deleted by later work on
    // the executor, so the test has to wait for that.
    executor->runUntil([&] { return !secrets->read("tests.tessal.mcp", records.id.text()); });
}

TEST_F(PluginsPresentation, ConnectionsThatMayNotChangeAreNeitherRemovedNorConnected) {
    auto model = makeModel();
    auto records = integrationServerProfile(calls);
    ASSERT_TRUE(save(*model, records));
    TessalPluginsPresentation presentation;
    presentation.setConnections(model.get());
    const auto id = QString::fromStdString(records.id.text());
    model->setCanManage(false);
    // With changes forbidden, the call must do nothing; a connection that had started would show
    // up as busy.
    presentation.connectProfile(id);
    EXPECT_TRUE(model->busy().empty());
    presentation.requestRemoval(id);
    presentation.confirmRemoval();
    EXPECT_EQ(model->profiles().size(), 1u);
    model->setCanManage(true);
    // Repeats the same two calls with changes allowed, which proves that the flag stopped them
    // before and not a wrong id.
    presentation.requestRemoval(id);
    presentation.confirmRemoval();
    EXPECT_TRUE(model->profiles().empty());
}

TEST(PluginItems, PenpotNamesAndAccessLines) {
    // Case and accents are ignored, but the whole name has to match: a leading space or an extra
    // word is enough to fail.
    for (const char* name : {"Penpot", "PENPOT", "penpot", "Pénpot"}) EXPECT_TRUE(TessalPluginItem::isPenpotName(name));
    for (const char* name : {" Penpot", "Penpot design", "Pen"}) EXPECT_FALSE(TessalPluginItem::isPenpotName(name));
    // The first argument says that the server reports the tool as read-only, and it decides alone.
    // The second matters only when the first is false, where it chooses between a review and no
    // access.
    EXPECT_EQ(TessalPluginsPresentation::accessDescription(true, false).toStdString(), "Server reports read-only");
    EXPECT_EQ(TessalPluginsPresentation::accessDescription(true, true).toStdString(), "Server reports read-only");
    EXPECT_EQ(TessalPluginsPresentation::accessDescription(false, true).toStdString(), "Review required");
    EXPECT_EQ(TessalPluginsPresentation::accessDescription(false, false).toStdString(),
              "Unavailable with Read only access");
    MCPConnectionProfile local;
    local.transport = MCPTransport::stdio;
    local.endpoint = "https://ignored.example.com";
    // A local connection is described by its command, which is empty here. The leftover endpoint
    // must not be shown in its place.
    EXPECT_TRUE(TessalPluginItem{local}.detail().empty());
}

}  // namespace
}  // namespace tessal::test
