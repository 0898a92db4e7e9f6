/*
 * Tests the editor for one MCP connection, above all the rule that stored credentials belong to
 * the destination they were loaded for. Static helpers are checked first with plain tables. The
 * other tests open an editor over a profile, wait on the fixture's executor until the credentials
 * have arrived, change fields and save, then read the store back through the model. Loading and
 * saving both finish on that executor, so results may be checked only after it has run. Credential
 * texts reach the tests through signals, which the fixture records.
 */
#include <gtest/gtest.h>

#include <QMetaProperty>
#include <QSignalSpy>

#include "Platform/UserDefaults.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Basics/TessalLanguageChanges.h"
#include "TessalApp/Integrations/MCPTestServer.h"
#include "TessalApp/Integrations/TessalMCPConnectionEditor.h"

namespace tessal::test {
namespace {

// Leaves the transport at its default, which is HTTP. The random id gives each profile its own
// entry in the credential store.
MCPConnectionProfile httpProfile(const std::string& endpoint) {
    MCPConnectionProfile profile;
    profile.id = Uuid::random();
    profile.name = "Server";
    profile.endpoint = endpoint;
    return profile;
}

MCPConnectionProfile localProfile(const std::string& command, std::vector<std::string> arguments) {
    MCPConnectionProfile profile;
    profile.id = Uuid::random();
    profile.name = "Local";
    profile.transport = MCPTransport::stdio;
    profile.command = command;
    profile.arguments = std::move(arguments);
    return profile;
}

TEST(MCPConnectionEditorDestination, CredentialsStayOnlyWithTheSameServerOrProgram) {
    // For HTTP the destination is scheme, host and port, with the host in lower case and the port
    // written out even when the URL leaves it to the default. Path, query and fragment are left
    // out, so editing them keeps the credentials.
    const auto base = TessalMCPConnectionEditor::destination(httpProfile("https://mcp.example.com/mcp"));
    ASSERT_EQ(base, "https://mcp.example.com:443");
    struct Case {
        const char* what;
        MCPConnectionProfile profile;
        bool same;
    };
    // The rows marked false each change one of the three parts that count: port, host or scheme.
    const Case http[] = {
        {"another path", httpProfile("https://mcp.example.com/other"), true},
        {"host and scheme in capitals", httpProfile("HTTPS://MCP.Example.COM/mcp"), true},
        {"the default port written", httpProfile("https://mcp.example.com:443/mcp"), true},
        {"a pasted leading space", httpProfile("  https://mcp.example.com/mcp"), true},
        {"a query and a fragment", httpProfile("https://mcp.example.com/mcp?token=1#x"), true},
        {"another port", httpProfile("https://mcp.example.com:8443/mcp"), false},
        {"another host", httpProfile("https://evil.example.com/mcp"), false},
        {"another scheme", httpProfile("http://mcp.example.com/mcp"), false},
    };
    for (const auto& row : http)
        EXPECT_EQ(TessalMCPConnectionEditor::destination(row.profile) == base, row.same) << row.what;
    EXPECT_EQ(TessalMCPConnectionEditor::destination(httpProfile("http://127.0.0.1/mcp")), "http://127.0.0.1:80");
    // A text that is no URL and a command of blanks both have no destination at all, which is
    // different from having another one.
    EXPECT_FALSE(TessalMCPConnectionEditor::destination(httpProfile("not a url")));
    EXPECT_FALSE(TessalMCPConnectionEditor::destination(localProfile("  ", {})));

    // A local command is its executable with every argument: with a launcher the
    // program to run is an argument.
    for (const char* launcher : {"python3", "node", "npx", "uvx", "sh", "bash", "env"}) {
        const auto first = TessalMCPConnectionEditor::destination(localProfile(launcher, {"server-a.py"}));
        const auto second = TessalMCPConnectionEditor::destination(localProfile(launcher, {"server-b.py"}));
        EXPECT_NE(first, second) << launcher;
        // White space around the command is trimmed, so " node\n" and "node" are the same program
        // and keep their credentials.
        EXPECT_EQ(first, TessalMCPConnectionEditor::destination(
                             localProfile(std::string(" ") + launcher + "\n", {"server-a.py"})))
            << launcher;
    }
}

TEST(MCPConnectionEditorRules, ArgumentsSplitAtLineBreaksAndRunnersAreNoticed) {
    // "\r\n" counts as one break and empty lines are dropped, but a line of two spaces is kept as
    // an argument. U+2028 splits too, hence four entries from this text.
    EXPECT_EQ(TessalMCPConnectionEditor::splitArguments("a\r\n\r\n  \nb\u2028c"),
              (std::vector<std::string>{"a", "  ", "b", "c"}));
    // The last part of the path decides, so "/usr/bin/uvx" is noticed even without arguments. For
    // pnpm the subcommand matters as well: "dlx" counts, "install" does not.
    EXPECT_TRUE(TessalMCPConnectionEditor::isPackageRunner("npx", {"server"}));
    EXPECT_TRUE(TessalMCPConnectionEditor::isPackageRunner("/usr/bin/uvx", {}));
    EXPECT_TRUE(TessalMCPConnectionEditor::isPackageRunner("pipx", {"run", "server"}));
    EXPECT_TRUE(TessalMCPConnectionEditor::isPackageRunner("pnpm", {"dlx", "server"}));
    EXPECT_FALSE(TessalMCPConnectionEditor::isPackageRunner("pnpm", {"install"}));
    EXPECT_FALSE(TessalMCPConnectionEditor::isPackageRunner("/usr/bin/python3", {"server.py"}));
}

class MCPConnectionEditorTest : public ::testing::Test, public MCPModelFixture {
protected:
    // An editor over `profile` with its credentials loaded.
    std::unique_ptr<TessalMCPConnectionEditor> open(MCPConnectionsModel& model, const MCPConnectionProfile& profile) {
        auto editor = std::make_unique<TessalMCPConnectionEditor>();
        // Both signals are connected before begin(), so that no value sent during loading is
        // missed.
        QObject::connect(editor.get(), &TessalMCPConnectionEditor::tokenLoaded,
                         [this](const QString& token) { shownToken = token; });
        QObject::connect(editor.get(), &TessalMCPConnectionEditor::credentialTextsReset,
                         [this](const QString& headers, const QString&, const QString&) { shownHeaders = headers; });
        editor->begin(&model, profile);
        // Stops on an error as well as on success; waiting for the loaded flag alone could go on
        // forever after a failed load.
        executor->runUntil([&] { return editor->credentialsLoaded() || editor->error(); });
        return editor;
    }
    // Saving ends in both outcomes, so the end of saving() says nothing about success. The
    // dismissed signal does: an editor that refuses to save stays open and gives false here.
    bool saveAndWait(MCPConnectionsModel&, TessalMCPConnectionEditor& editor) {
        bool dismissed = false;
        QObject::connect(&editor, &TessalMCPConnectionEditor::dismissed, [&] { dismissed = true; });
        editor.save();
        executor->runUntil([&] { return !editor.saving(); });
        return dismissed;
    }
    // The latest texts sent by the editor. They are kept here because the secrets are deliberately
    // not readable as properties.
    QString shownToken;
    QString shownHeaders;
};

TEST_F(MCPConnectionEditorTest, StoredValuesAreMaskedAndNeverReachAProperty) {
    auto model = makeModel();
    auto profile = httpProfile("https://mcp.example.com/mcp");
    // The credentials are given in the order bearer token, headers, environment, query parameters.
    ASSERT_TRUE(
        save(*model, profile, {"token-secret", {{"Authorization", "header-secret"}}, {}, {{"key", "q-secret"}}}));
    auto editor = open(*model, profile);
    ASSERT_TRUE(editor->credentialsLoaded());
    EXPECT_TRUE(editor->valuesMasked());
    // Header names stay readable and the values are replaced. The token is not masked in its
    // signal, so the next check sees the real text.
    EXPECT_EQ(shownHeaders.toStdString(), "{\n  \"Authorization\": \"••••\"\n}");
    EXPECT_EQ(shownToken.toStdString(), "token-secret");
    const QMetaObject* meta = editor->metaObject();
    // Goes through the meta-object instead of a list of names, so a property added to the editor
    // later is checked too.
    for (int index = 0; index < meta->propertyCount(); ++index) {
        const QString value = meta->property(index).read(editor.get()).toString();
        for (const char* secret : {"header-secret", "q-secret", "token-secret"})
            EXPECT_FALSE(value.contains(QString::fromUtf8(secret))) << meta->property(index).name();
    }
    // Kept unless edited: a save without touching them stores the same values.
    editor->setName("Renamed");
    EXPECT_TRUE(saveAndWait(*model, *editor));
    // The text fields held dots when the save ran. Reading the store back proves that the loaded
    // values were written and not the mask.
    const auto stored = model->credentials()->load(profile.id);
    EXPECT_EQ(stored.headers.at("Authorization"), "header-secret");
    EXPECT_EQ(stored.queryParameters.at("key"), "q-secret");
    EXPECT_EQ(stored.bearerToken, "token-secret");

    editor = open(*model, profile);
    editor->revealValues();
    EXPECT_FALSE(editor->valuesMasked());
    EXPECT_TRUE(shownHeaders.contains("header-secret"));
}

TEST_F(MCPConnectionEditorTest, ChangingAnArgumentEmptiesTheCredentialsWithAMessage) {
    auto model = makeModel();
    auto profile = localProfile("/usr/bin/python3", {"server-a.py"});
    ASSERT_TRUE(save(*model, profile, {"", {}, {{"API_KEY", "env-secret"}}, {}}));
    auto editor = open(*model, profile);
    // The executable stays the same, but the script it runs is part of the destination, so this
    // counts as another server.
    editor->setArgumentsText("server-b.py");
    EXPECT_EQ(editor->errorText().toStdString(),
              "The server changed. Previous credentials were cleared; enter credentials for this server below.");
    // The fields are reset to an empty JSON object, not to an empty text, so they still parse when
    // the editor is saved.
    EXPECT_EQ(shownHeaders.toStdString(), "{}");
    EXPECT_TRUE(saveAndWait(*model, *editor));
    EXPECT_TRUE(model->credentials()->load(profile.id).environment.empty());
}

TEST_F(MCPConnectionEditorTest, StoredValuesGoOnlyToTheDestinationTheyWereLoadedFor) {
    auto model = makeModel();
    auto profile = httpProfile("https://mcp.example.com/mcp");
    ASSERT_TRUE(save(*model, profile, {"token-secret", {{"Authorization", "header-secret"}}, {}, {}}));
    auto editor = open(*model, profile);
    // Local command with no executable yet: no destination, the fields stay, but a save
    // would not send them anywhere.
    editor->setTransportIndex(1);
    EXPECT_FALSE(editor->error());
    EXPECT_EQ(shownToken.toStdString(), "token-secret");
    // candidate() pairs the profile with the credentials a save would use. The token is still on
    // show, yet it is held back here.
    EXPECT_TRUE(editor->candidate().second.headers.empty());
    EXPECT_TRUE(editor->candidate().second.bearerToken.empty());
    editor->setTransportIndex(0);
    // Going back to the original server makes the loaded values usable again, so trying the other
    // transport loses nothing.
    EXPECT_EQ(editor->candidate().second.headers.at("Authorization"), "header-secret");

    // In the JSON form another server empties them as soon as the document parses.
    editor->setJSONMode(true);
    // The document breaks off inside the URL. Half-typed JSON must not clear anything, since the
    // server it will name is not known yet.
    editor->setConfigurationJSON("{\"name\": \"Server\", \"type\": \"http\", \"url\": \"https://evil");
    EXPECT_FALSE(editor->error());
    editor->setConfigurationJSON(
        "{\"name\": \"Server\", \"type\": \"http\", \"url\": \"https://evil.example.com/mcp\"}");
    // The complete document names another host, so the clearing and its message happen without a
    // save.
    EXPECT_TRUE(editor->error());
    EXPECT_TRUE(editor->candidate().second.headers.empty());
    EXPECT_TRUE(editor->candidate().second.bearerToken.empty());
}

TEST_F(MCPConnectionEditorTest, BadJSONAndRepeatedParametersSaveNothing) {
    auto model = makeModel();
    auto profile = httpProfile("https://mcp.example.com/mcp");
    auto editor = open(*model, profile);
    // Valid JSON, but the value is a number and credential values have to be texts.
    editor->setCredentialText(TessalMCPConnectionEditor::headers, "{\"a\": 1}");
    EXPECT_FALSE(saveAndWait(*model, *editor));
    EXPECT_EQ(editor->errorText().toStdString(),
              "Check the JSON syntax. Credential fields must be JSON objects with text values.");
    editor->setCredentialText(TessalMCPConnectionEditor::headers, "{}");
    // The parameter "a" appears twice, and a set of parameters keyed by name could hold only one
    // of the two values.
    editor->setEndpoint("https://mcp.example.com/mcp?a=1&a=2");
    EXPECT_FALSE(saveAndWait(*model, *editor));
    EXPECT_EQ(editor->errorText().toStdString(), "The MCP URL contains a repeated query parameter.");
    editor->setJSONMode(true);
    editor->setConfigurationJSON("{not json");
    // The switch is refused while the document does not parse, because the form could not be
    // filled from it; the editor stays in JSON mode.
    editor->setJSONMode(false);
    EXPECT_TRUE(editor->jsonMode());
    EXPECT_EQ(editor->errorText().toStdString(), "Fix the connection JSON before switching to the form.");
    // The profile was opened but not stored beforehand, so an empty list proves that neither
    // refused save wrote it.
    EXPECT_TRUE(model->profiles().empty());
    {
        // The error is kept from the tables: a switch to Turkish reaches it.
        auto language = UserDefaults::inMemory();
        language->setString("TessalLanguage", "tr");
        UserDefaults::setStandard(language);
        QSignalSpy told(editor.get(), &TessalMCPConnectionEditor::changed);
        // The error text has to be looked up again in the new language, and the changed signal is
        // what tells a view to read it again.
        TessalLanguageChanges::instance().announce();
        EXPECT_GE(told.count(), 1);
        EXPECT_EQ(editor->errorText().toStdString(), TessalAppText::string("pluginsEditorInvalidForm", "-"));
        EXPECT_NE(editor->errorText().toStdString(), "Fix the connection JSON before switching to the form.");
        // The standard defaults are shared by the whole process; without this, later tests would
        // read Turkish texts.
        UserDefaults::setStandard(nullptr);
    }

    // The round trip: the document of the form gives the form back.
    editor->setConfigurationJSON(
        "{\"name\": \"Docs\", \"type\": \"stdio\", \"command\": \"/usr/bin/node\", \"args\": [\"a\", \"b\"]}");
    editor->setJSONMode(false);
    EXPECT_FALSE(editor->jsonMode());
    // Arguments are shown one to a line, the reverse of splitArguments.
    EXPECT_EQ(editor->argumentsText().toStdString(), "a\nb");
    editor->setJSONMode(true);
    EXPECT_NE(editor->configurationJSON().indexOf("\"/usr/bin/node\""), -1);
}

TEST_F(MCPConnectionEditorTest, ABrokenKeyringItemShowsItsErrorAndCanBeOverwritten) {
    auto model = makeModel();
    auto profile = httpProfile("https://mcp.example.com/mcp");
    ASSERT_TRUE(save(*model, profile, {"old", {}, {}, {}}));
    // Overwrites the saved item behind the model's back with text that does not parse, under the
    // service name and profile id that the model uses.
    secrets->write("tests.tessal.mcp", profile.id.text(), "{broken");
    auto editor = open(*model, profile);
    // A damaged item counts as loaded and shows an error at the same time. If it blocked saving,
    // the user could not replace it.
    EXPECT_TRUE(editor->credentialsLoaded());
    EXPECT_TRUE(editor->canSave());
    EXPECT_FALSE(editor->errorText().isEmpty());
    editor->setToken("new-token");
    EXPECT_TRUE(saveAndWait(*model, *editor));
    EXPECT_EQ(model->credentials()->load(profile.id).bearerToken, "new-token");
}

TEST_F(MCPConnectionEditorTest, SavingIsDisabledWhileTheConnectionConnects) {
    auto model = makeModel();
    auto profile = integrationServerProfile(calls);
    ASSERT_TRUE(save(*model, profile));
    auto editor = open(*model, profile);
    EXPECT_TRUE(editor->canSave());
    // The connection is busy as soon as connect() returns, before the executor runs, so the first
    // check sees the state in between.
    model->connect(profile);
    EXPECT_FALSE(editor->canSave());
    executor->runUntil([&] { return model->busy().empty(); });
    EXPECT_TRUE(editor->canSave());
    model->disconnect(profile.id);
}

TEST_F(MCPConnectionEditorTest, SavingFollowsWhetherTheConnectionsMayChange) {
    auto model = makeModel();
    auto profile = httpProfile("https://mcp.example.com/mcp");
    ASSERT_TRUE(save(*model, profile));
    auto editor = open(*model, profile);
    // Created after open(), so that signals sent while loading are not counted. A change of
    // permission in the model must then reach the editor exactly once.
    QSignalSpy changed(editor.get(), &TessalMCPConnectionEditor::changed);
    model->setCanManage(false);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(editor->canSave());
    model->setCanManage(true);
    EXPECT_TRUE(editor->canSave());
}

}  // namespace
}  // namespace tessal::test
