/*
 * Exercises SidebarOrganization through its public methods and compares what they answer with the
 * expected paths, names, folders and orders. Most checks of a refused change go through
 * projectChange, which turns a thrown SidebarOrganizationError into its message and also asserts
 * that the record is still equal to a copy taken beforehand. The tables list raw input beside the
 * stored form, with an empty stored value meaning refusal, and give each row a new organization so
 * that rows can't affect each other. Later tests chain calls on one organization, so there the
 * order of the statements is part of what is tested.
 */
#include <gtest/gtest.h>

#include <functional>

#include "TessalCore/Organisation/SidebarOrganization.h"
#include "TessalCore/Organisation/SidebarOrganizationError.h"
#include "TessalCore/Organisation/SidebarText.h"

using namespace tessal;

namespace {

// "ok" or the message of the error `change` threw; a failing change must leave the
// record exactly as it was.
std::string projectChange(SidebarOrganization& organization, const std::function<void()>& change) {
    // A full copy, taken before the change runs. The callers' lambdas capture the same
    // organization by reference, so the comparison in the handler sees whatever the change did
    // before it threw.
    const SidebarOrganization before = organization;
    try {
        change();
        return "ok";
    } catch (const SidebarOrganizationError& error) {
        // EXPECT rather than ASSERT, because ASSERT returns without a value and can't be used in a
        // function that returns a string. The message is still returned, so a caller reports both
        // problems.
        EXPECT_EQ(organization, before) << "a failed change left the record changed";
        return error.message();
    }
}

// These texts are compared in full, so a change of wording in the error type has to be made here
// as well.
const std::string kInvalidProjectPath = "The project must have a valid absolute local path.";
const std::string kInvalidProjectName =
    "Use a project name between 1 and 80 characters without line breaks or control characters.";
const std::string kInvalidSourceFolders =
    "Choose between 1 and 16 unique source folders with valid absolute local paths.";

// The count decides the length, whatever the name suggests: 16 gives /src/0 to /src/15, and 17
// adds /src/16. The paths are all different and already in standard form, so a refusal can only
// come from the number of folders.
std::vector<std::string> sixteenFolders(int count) {
    std::vector<std::string> folders;
    for (int i = 0; i < count; ++i) folders.push_back("/src/" + std::to_string(i));
    return folders;
}

}  // namespace

// None of these paths is created first, so the results come from the text alone. An accepted path
// is stored in its standard form, while a refused one must leave nothing registered.
TEST(SidebarProjects, PathsAreStandardisedWithoutTheDisk) {
    struct Case {
        std::string path;
        std::string stored;  // "" when refused
    };
    // In "/a/../../b" the first ".." removes "a", the second has nothing left to remove at the
    // root, and "b" gives "/b". A tilde is an ordinary character after the slash, but can't start
    // a path. The length limit counts the slash: 1 + 4095 = 4096 bytes pass and 4097 don't.
    // Literals are split after a hex escape where a "b" follows, since "\x85b" would be read as
    // one longer escape.
    const Case cases[] = {
        {"//a", "/a"},
        {"/..", "/"},
        {"/", "/"},
        {"/a/./b/", "/a/b"},
        {"/a/b/../c", "/a/c"},
        {"/a//b///", "/a/b"},
        {"/a/../../b", "/b"},
        {"/Users/me/app/", "/Users/me/app"},
        {"/~/x", "/~/x"},
        {"", ""},
        {"a/b", ""},
        {" /a", ""},
        {"~/a", ""},
        {"/a\tb", ""},
        {"/a\nb", ""},
        {"/a\xC2\x85"
         "b",
         ""},  // next line (Cc)
        {"/a\xE2\x80\x8B"
         "b",
         "/a\xE2\x80\x8B"
         "b"},                                           // zero-width space (Cf), legal in a folder name
        {"/w/evil\u202Etxt.py", "/w/evil\u202Etxt.py"},  // a direction override (Cf)
        {"/" + std::string(4095, 'p'), "/" + std::string(4095, 'p')},
        {"/" + std::string(4096, 'p'), ""},
    };
    for (const auto& c : cases) {
        SidebarOrganization organization;
        auto outcome = projectChange(organization, [&] { organization.registerProject(c.path); });
        // Empty can stand for refusal because an accepted path has at least its leading slash, so
        // no valid result is lost.
        if (c.stored.empty()) {
            EXPECT_EQ(outcome, kInvalidProjectPath) << c.path;
        } else {
            // ASSERT leaves the whole test at the first wrong row, so the rows after it aren't
            // run; the EXPECT in the other branch lets the loop go on.
            ASSERT_EQ(outcome, "ok") << c.path;
            EXPECT_EQ(organization.allProjects(), std::vector<std::string>{c.stored}) << c.path;
            // Asked with the raw spelling, not the stored one, so the lookup has to standardise
            // its argument too. A newly registered project starts expanded.
            EXPECT_TRUE(organization.isProjectExpanded(c.path));
        }
    }
}

// Both spellings reduce to /Users/me/app, so the second registration finds the first entry instead
// of adding one.
TEST(SidebarProjects, RegisteringTwiceKeepsOneEntryAndItsExpansion) {
    SidebarOrganization organization;
    organization.registerProject("/Users/me/app/");
    organization.registerProject("/Users/me/./app");
    EXPECT_EQ(organization.allProjects(), std::vector<std::string>{"/Users/me/app"});
    organization.setProjectExpanded("/Users/me/app", false);
    // Registering a known project again must not reset its state: it was collapsed just before and
    // has to stay collapsed.
    organization.registerProject("/Users/me/app");
    EXPECT_FALSE(organization.isProjectExpanded("/Users/me/app"));
    // Setting the expansion of an unknown project registers it first, then applies the value, so
    // /new exists and is collapsed at once.
    organization.setProjectExpanded("/new", false);
    EXPECT_TRUE(organization.contains(SidebarItem::project("/new")));
    EXPECT_FALSE(organization.isProjectExpanded("/new"));
    // Reading and writing treat a bad path differently: the question is answered with false, while
    // the change throws.
    EXPECT_FALSE(organization.isProjectExpanded("relative"));
    EXPECT_EQ(projectChange(organization, [&] { organization.setProjectExpanded("relative", true); }),
              kInvalidProjectPath);
}

// A name is trimmed at both ends and brought to composed form before it is stored; what remains
// must have 1 to 80 characters and no line break inside.
TEST(SidebarProjects, ProjectNameRule) {
    struct Case {
        std::string typed;
        std::string stored;  // "" when refused
    };
    // "Cafe" followed by the combining accent CC 81 is stored with the single letter C3 A9. The
    // last row counts characters, not code points or bytes: each thumb with its skin tone is one
    // character, so 79 + 3 = 82 is over the limit of 80.
    const Case cases[] = {
        {" \n My App \r\n", "My App"},
        {"Cafe\xCC\x81", "Caf\xC3\xA9"},
        {std::string(80, 'n'), std::string(80, 'n')},
        {"", ""},
        {"   ", ""},
        {std::string(81, 'n'), ""},
        {"two\nwords", ""},
        {std::string(79, 'n') + "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"
                                "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"
                                "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD",
         ""},
    };
    for (const auto& c : cases) {
        SidebarOrganization organization;
        auto outcome = projectChange(organization, [&] { organization.renameProject("/p/app", c.typed); });
        if (c.stored.empty()) {
            EXPECT_EQ(outcome, kInvalidProjectName) << c.typed;
        } else {
            ASSERT_EQ(outcome, "ok") << c.typed;
            // Renamed as /p/app but read as /p/app/, so the label must be filed under the standard
            // path.
            EXPECT_EQ(organization.projectDisplayName("/p/app/"), c.stored);
        }
    }
    SidebarOrganization organization;
    // Path and name are both invalid here, and the path's message is expected, which fixes the
    // order of the two checks.
    EXPECT_EQ(projectChange(organization, [&] { organization.renameProject("rel", ""); }), kInvalidProjectPath);
}

// Folder names may hold characters that a typed name may not, so nameFromFolder cleans and
// shortens them where typedName would refuse. The two have to agree: whatever the first produces,
// the second must accept unchanged.
TEST(SidebarProjects, ANameTakenFromAFolderIsAcceptedWithoutItsFormatCharacters) {
    struct Row {
        const char* what;
        std::string folder;
        std::string name;
    };
    const std::string override = "\xE2\x80\xAE";
    const std::string thumb = "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD";  // eight bytes, one character
    const auto repeated = [](const std::string& piece, int count) {
        std::string text;
        for (int i = 0; i < count; ++i) text += piece;
        return text;
    };
    // Two limits apply when shortening. A hundred letters are cut to 80 characters, but 70 thumbs
    // are under 80 characters and still take 70 * 8 = 560 bytes, so they are cut to 320 / 8 = 40
    // whole characters. If cleaning leaves nothing, the replacement character EF BF BD serves as
    // the name, since an empty one would be refused.
    const Row rows[] = {
        {"plain", "app", "app"},
        {"a right-to-left override", "evil" + override + "txt.py", "eviltxt.py"},
        {"a zero-width space and a line break",
         "a\xE2\x80\x8B"
         "b\nc",
         "abc"},
        {"spaces around", "  spaced ", "spaced"},
        {"decomposed", "Cafe\xCC\x81", "Caf\xC3\xA9"},
        {"over eighty characters", std::string(100, 'n'), std::string(80, 'n')},
        {"over 320 bytes in fewer characters", repeated(thumb, 70), repeated(thumb, 40)},
        {"nothing but a format character", override, "\xEF\xBF\xBD"},
    };
    for (const auto& row : rows) {
        const auto name = sidebar_text::nameFromFolder(row.folder);
        EXPECT_EQ(name, row.name) << row.what;
        // Feeding the result back through the typed-name rule must change nothing; otherwise
        // saving a project with its suggested name would fail or alter it.
        EXPECT_EQ(sidebar_text::typedName(name), name) << row.what;
    }
    // A project registered under such a folder shows and saves its cleaned name; a typed
    // name is still held to the typed-name rule.
    SidebarOrganization organization;
    // The path keeps the override character, because it must still lead to the real folder; only
    // the name derived from it is cleaned.
    organization.registerProject("/p/evil" + override + "txt.py");
    EXPECT_EQ(organization.projectDisplayName("/p/evil" + override + "txt.py"), "eviltxt.py");
    EXPECT_EQ(projectChange(organization,
                            [&] {
                                organization.updateProject(
                                    "/p/evil" + override + "txt.py",
                                    organization.projectDisplayName("/p/evil" + override + "txt.py"),
                                    {"/p/evil" + override + "txt.py"});
                            }),
              "ok");
    // The same character in a typed name is refused, not silently removed.
    EXPECT_EQ(projectChange(organization, [&] { organization.renameProject("/p/app", "evil" + override + "txt"); }),
              kInvalidProjectName);
}

// Project path and name are valid in each row, so the source folders alone decide the outcome.
TEST(SidebarProjects, SourceFolderRule) {
    struct Case {
        std::vector<std::string> folders;
        std::vector<std::string> stored;  // empty when refused
    };
    // Folders keep the order given, /b before /a/c, and are standardised one by one. Uniqueness is
    // judged after that step: "/a" and "/b/../a" look different but are both /a, so the pair is
    // refused. The project's own path needn't be among them, as the /elsewhere row shows.
    const Case cases[] = {
        {{"/b/", "/a/./c"}, {"/b", "/a/c"}},
        {{"/elsewhere"}, {"/elsewhere"}},
        {sixteenFolders(16), sixteenFolders(16)},
        {{}, {}},
        {sixteenFolders(17), {}},
        {{"relative"}, {}},
        {{"/a", "/a/"}, {}},
        {{"/a", "/b/../a"}, {}},
        {{"/a\nb"}, {}},
    };
    for (const auto& c : cases) {
        SidebarOrganization organization;
        auto outcome = projectChange(organization, [&] { organization.updateProject("/p/app", "App", c.folders); });
        if (c.stored.empty()) {
            EXPECT_EQ(outcome, kInvalidSourceFolders) << c.folders.size();
            // updateProject registers an unknown project when it succeeds, so a refused call must
            // not leave it behind half made.
            EXPECT_FALSE(organization.contains(SidebarItem::project("/p/app")));
        } else {
            ASSERT_EQ(outcome, "ok");
            EXPECT_EQ(organization.projectSourceFolders("/p/app"), c.stored);
        }
    }
}

// A project has at most one label and one list of sources, however its path is spelled, and a
// later change replaces the earlier value instead of adding to it.
TEST(SidebarProjects, LabelsAndSourcesAreReplacedWhole) {
    SidebarOrganization organization;
    // Nothing is registered yet, so these are the fallbacks: the last path component as the name,
    // and the project's own standardised path as its only source folder.
    EXPECT_EQ(organization.projectDisplayName("/p/app/"), "app");
    EXPECT_EQ(organization.projectSourceFolders("/p/./app"), std::vector<std::string>{"/p/app"});
    organization.renameProject("/p/app", "First");
    organization.renameProject("/p/app/", "Second");
    organization.updateProject("/p/app", "Third", {"/x"});
    organization.updateProject("/p/app", "Fourth", {"/y", "/z"});
    EXPECT_EQ(organization.projectDisplayName("/p/app"), "Fourth");
    // Only the second list is left; /x from the update before it must not be merged in.
    EXPECT_EQ(organization.projectSourceFolders("/p/app"), (std::vector<std::string>{"/y", "/z"}));
    EXPECT_NO_THROW(organization.validate());
    // The name and the folder list are both invalid, and the name's message wins.
    EXPECT_EQ(projectChange(organization, [&] { organization.updateProject("/p/app", "", {}); }), kInvalidProjectName);
}

TEST(SidebarConversations, ManyAreRegisteredOnceEachInTheirOrder) {
    SidebarOrganization organization;
    const Uuid a = Uuid::random();
    const Uuid b = Uuid::random();
    const Uuid c = Uuid::random();
    organization.registerConversation(b);
    // b keeps its earlier place, a and c are appended in the order given, and the second a is
    // skipped, which gives b, a, c.
    organization.registerConversations({a, b, c, a});
    EXPECT_EQ(organization.conversationIDs(), (std::vector<Uuid>{b, a, c}));
    organization.registerConversations({});
    EXPECT_EQ(organization.conversationIDs(), (std::vector<Uuid>{b, a, c}));
}

TEST(SidebarConversations, ArchiveAndRestore) {
    SidebarOrganization organization;
    Uuid a = Uuid::random();
    Uuid b = Uuid::random();
    organization.registerConversation(a);
    // One unknown id refuses the whole call: a is registered and could be archived, but the
    // comparison inside projectChange requires that it wasn't.
    EXPECT_EQ(projectChange(organization,
                            [&] {
                                organization.archiveConversations({a, b});
                            }),
              "The sidebar organization is invalid. An archived conversation is not registered.");
    EXPECT_EQ(projectChange(organization, [&] { organization.archiveConversations({}); }), "ok");
    auto folder = organization.createFolder("Chats");
    organization.move(SidebarItem::conversation(a), folder);
    organization.togglePin(SidebarItem::conversation(a));
    // An id repeated within one call is harmless, unlike an unregistered one.
    organization.archiveConversations({a, a});
    EXPECT_TRUE(organization.isConversationArchived(a));
    // Registering a known conversation again doesn't bring it out of the archive; only restoring
    // does.
    organization.registerConversation(a);
    EXPECT_TRUE(organization.isConversationArchived(a));
    EXPECT_NO_THROW(organization.validate());  // archived, pinned and placed
    organization.restoreConversation(a);
    // Restoring an unknown id neither throws nor registers it, as the final list holding only a
    // confirms. The pin and the folder of a survive both archiving and restoring.
    organization.restoreConversation(b);
    EXPECT_FALSE(organization.isConversationArchived(a));
    EXPECT_TRUE(organization.isPinned(SidebarItem::conversation(a)));
    EXPECT_EQ(organization.folderID(SidebarItem::conversation(a)), folder);
    EXPECT_EQ(organization.conversationIDs(), std::vector<Uuid>{a});
}

TEST(SidebarItems, PlacingRegistersAndChecksTheFolderFirst) {
    SidebarOrganization organization;
    auto folder = organization.createFolder("F");
    auto chat = SidebarItem::conversation(Uuid::random());
    // The chat isn't registered at this point, and the unchanged record shows that a failed move
    // doesn't register it. The next call has both a bad path and an unknown folder, and the folder
    // is reported first.
    EXPECT_EQ(projectChange(organization, [&] { organization.move(chat, Uuid::random()); }),
              "The sidebar folder no longer exists.");
    EXPECT_EQ(projectChange(organization, [&] { organization.move(SidebarItem::project("rel"), Uuid::random()); }),
              "The sidebar folder no longer exists.");
    EXPECT_EQ(projectChange(organization, [&] { organization.move(SidebarItem::project("rel"), folder); }),
              kInvalidProjectPath);
    // Moving to no folder still registers an unknown item, which then stands at the top level.
    organization.move(chat, std::nullopt);
    EXPECT_TRUE(organization.contains(chat));
    EXPECT_EQ(organization.items(folder).size(), 0u);
    organization.move(chat, folder);
    organization.move(SidebarItem::project("/w/a/../app"), folder);
    EXPECT_EQ(organization.folderID(SidebarItem::project("/w/app/")), folder);
    EXPECT_EQ(organization.folderID(SidebarItem::project("/w/a/../app")), folder);
    organization.move(chat, folder);  // again: the placement moves to the end
    EXPECT_EQ(organization.items(folder), (std::vector<SidebarItem>{SidebarItem::project("/w/app"), chat}));
    organization.move(chat, std::nullopt);
    EXPECT_EQ(organization.folderID(chat), std::nullopt);
    // The project is still in the folder, so the chat alone is listed at the top level.
    EXPECT_EQ(organization.items(std::nullopt), std::vector<SidebarItem>{chat});
    EXPECT_NO_THROW(organization.validate());
}

TEST(SidebarItems, ItemsListProjectsThenChatsInRegistrationOrder) {
    SidebarOrganization organization;
    EXPECT_TRUE(organization.items(std::nullopt).empty());
    auto c = SidebarItem::conversation(Uuid::random());
    organization.registerProject("/a");
    organization.registerConversation(c.conversationID());
    // Registered after the chat, yet listed before it: the projects come first, and registration
    // order counts only within each kind.
    organization.registerProject("/b");
    auto folder = organization.createFolder("F");
    EXPECT_EQ(organization.items(std::nullopt),
              (std::vector<SidebarItem>{SidebarItem::project("/a"), SidebarItem::project("/b"), c}));
    organization.move(c, folder);
    // Archived and pinned items aren't filtered out by items(). The chat leaves the top level
    // because it was moved to the folder, not because it was archived, and /b keeps its place
    // despite its pin.
    organization.archiveConversations({c.conversationID()});
    organization.togglePin(SidebarItem::project("/b"));
    EXPECT_EQ(organization.items(std::nullopt),
              (std::vector<SidebarItem>{SidebarItem::project("/a"), SidebarItem::project("/b")}));
    EXPECT_EQ(organization.items(folder), std::vector<SidebarItem>{c});
    EXPECT_TRUE(organization.contains(c));
}

// Pins are matched by the standard path, so /a/ pins what /a unpins. An item pinned again goes to
// the end, which turns a, b into b, a.
TEST(SidebarItems, PinningTogglesInOrder) {
    SidebarOrganization organization;
    auto a = SidebarItem::project("/a/");
    auto b = SidebarItem::conversation(Uuid::random());
    organization.togglePin(a);  // registers /a
    EXPECT_EQ(organization.allProjects(), std::vector<std::string>{"/a"});
    organization.togglePin(b);
    EXPECT_EQ(organization.pinnedItems(), (std::vector<SidebarItem>{SidebarItem::project("/a"), b}));
    organization.togglePin(SidebarItem::project("/a"));
    EXPECT_EQ(organization.pinnedItems(), std::vector<SidebarItem>{b});
    organization.togglePin(a);
    EXPECT_EQ(organization.pinnedItems(), (std::vector<SidebarItem>{b, SidebarItem::project("/a")}));
    EXPECT_TRUE(organization.isPinned(SidebarItem::project("/a/.")));
    // As with expansion, asking about a bad path gives false and changing it throws.
    EXPECT_FALSE(organization.isPinned(SidebarItem::project("a")));
    EXPECT_EQ(projectChange(organization, [&] { organization.togglePin(SidebarItem::project("a")); }),
              kInvalidProjectPath);
}

// Labels, sources, pin, placement and expansion all refer to the project by path, so removal has
// to clear each of them; /q and the chat are there to show that neighbours are left alone.
TEST(SidebarItems, RemovingAProjectClearsEverythingOfIt) {
    SidebarOrganization organization;
    auto folder = organization.createFolder("F");
    auto chat = SidebarItem::conversation(Uuid::random());
    organization.updateProject("/p", "P", {"/src"});
    organization.updateProject("/q", "Q", {"/q"});
    organization.move(SidebarItem::project("/p"), folder);
    organization.togglePin(SidebarItem::project("/p"));
    organization.move(chat, folder);
    SidebarOrganization expected;
    organization.removeItem(SidebarItem::project("/p/"));
    EXPECT_FALSE(organization.contains(SidebarItem::project("/p")));
    EXPECT_FALSE(organization.isPinned(SidebarItem::project("/p")));
    EXPECT_FALSE(organization.isProjectExpanded("/p"));
    // The fallbacks are back, so the label "P" and the source /src are really gone and wouldn't
    // return if /p were registered again.
    EXPECT_EQ(organization.projectDisplayName("/p"), "p");
    EXPECT_EQ(organization.projectSourceFolders("/p"), std::vector<std::string>{"/p"});
    EXPECT_EQ(organization.items(folder), std::vector<SidebarItem>{chat});
    EXPECT_EQ(organization.projectDisplayName("/q"), "Q");
    EXPECT_NO_THROW(organization.validate());

    const SidebarOrganization before = organization;
    // Removing something with a bad path is a quiet no-op, in contrast to the changes that throw
    // for it.
    organization.removeItem(SidebarItem::project("relative"));
    EXPECT_EQ(organization, before);
}

TEST(SidebarItems, RemovingAnArchivedChatClearsItsMark) {
    SidebarOrganization organization;
    Uuid id = Uuid::random();
    organization.registerConversation(id);
    organization.archiveConversations({id});
    organization.togglePin(SidebarItem::conversation(id));
    organization.removeItem(SidebarItem::conversation(id));
    EXPECT_FALSE(organization.contains(SidebarItem::conversation(id)));
    EXPECT_FALSE(organization.isConversationArchived(id));
    EXPECT_TRUE(organization.pinnedItems().empty());
    // Equality with a new organization catches any leftover in the compared state, beyond the
    // three questions asked above.
    EXPECT_EQ(organization, SidebarOrganization());
}

TEST(SidebarOrganization, EqualityTreatsSetsBySetAndListsByOrder) {
    SidebarOrganization a;
    SidebarOrganization b;
    EXPECT_EQ(a, b);
    Uuid x = Uuid::random();
    Uuid y = Uuid::random();
    // The same ids in the same order, so the archive marks and the projects are the only
    // differences made below.
    for (auto* organization : {&a, &b}) {
        organization->registerConversation(x);
        organization->registerConversation(y);
    }
    // Archived in opposite order and still equal, because the marks form a set; the projects
    // registered in opposite order make the records unequal, because their order is what the
    // sidebar shows.
    a.archiveConversations({x, y});
    b.archiveConversations({y, x});
    EXPECT_EQ(a, b);
    a.registerProject("/1");
    a.registerProject("/2");
    b.registerProject("/2");
    b.registerProject("/1");
    EXPECT_NE(a, b);
}
