/*
 * Exercises the folder tree of the sidebar: naming, sibling clashes, moving, removal and
 * expansion, with a save and reload at one point. Folders sit in one list in order of creation and
 * refer to a parent, where no parent means the top level, so changing a parent does not change the
 * list order. Names are trimmed, composed and checked before they are stored, and siblings are
 * compared without regard to case. folderChange wraps changes that may be refused, and also checks
 * that a refusal leaves the record untouched.
 */
#include <gtest/gtest.h>

#include <functional>

#include "Platform/Text.h"
#include "TessalCore/Organisation/SidebarOrganization.h"
#include "TessalCore/Organisation/SidebarOrganizationError.h"
#include "TessalCore/Organisation/SidebarOrganizationStore.h"
#include "support/TestSupport.h"

using namespace tessal;

namespace {

// "ok" or the message of the error `change` threw; a failing change must leave the
// record exactly as it was.
std::string folderChange(SidebarOrganization& organization, const std::function<void()>& change) {
    // A full copy, taken before the change runs, because change works on organization through the
    // caller's captured reference.
    const SidebarOrganization before = organization;
    try {
        change();
        return "ok";
    } catch (const SidebarOrganizationError& error) {
        EXPECT_EQ(organization, before) << "a failed change left the record changed";
        return error.message();
    }
}

// The count constructor of std::string repeats a single byte, so characters of several bytes need
// this loop.
std::string repeatedPiece(const std::string& piece, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += piece;
    return out;
}

std::vector<std::string> childNames(const SidebarOrganization& organization, std::optional<Uuid> parent) {
    std::vector<std::string> names;
    for (const auto& folder : organization.folderChildren(parent)) names.push_back(folder.name);
    return names;
}

// This text also answers a name that is too long in bytes: 41 characters of 8 bytes each get it,
// although 41 is below 80.
const std::string kInvalidFolderName =
    "Use a folder name between 1 and 80 characters without line breaks or control characters.";
const std::string kDuplicateFolderName = "A folder with this name already exists in that location.";
const std::string kFolderNotFound = "The sidebar folder no longer exists.";
const std::string kFolderCycle = "A folder cannot be moved inside itself or one of its children.";

}  // namespace

TEST(SidebarFolders, FolderNameRule) {
    struct Case {
        std::string typed;
        std::string stored;  // "" when refused
    };
    // White space is trimmed at both ends and kept as typed inside, so a line break after Work is
    // dropped but one within it is refused. Length has two limits: 80 characters and 320 bytes.
    // Eighty four-byte characters reach both exactly, while 41 thumbs with a skin tone count as 41
    // characters but take 41 x 8 = 328 bytes.
    const Case cases[] = {
        {"  Work \n", "Work"},
        {"\xE3\x80\x80Work\xC2\xA0\t", "Work"},  // ideographic space, no-break space, tab
        {"\xC2\x85Work\xE2\x80\xA8", "Work"},    // NEL and the line separator
        {"Cafe\xCC\x81", "Caf\xC3\xA9"},         // stored composed
        {"Work  Notes", "Work  Notes"},
        {"", ""},
        {" \t\r\n ", ""},
        {"Wo\nrk", ""},
        {"Wo\trk", ""},
        {"a\xE2\x80\x8D"
         "b",
         ""},                      // zero-width joiner (Cf)
        {"\xE2\x80\x8EWork", ""},  // left-to-right mark (Cf)
        {"soft\xC2\xADhyphen", ""},
        {std::string(80, 'a'), std::string(80, 'a')},
        {std::string(81, 'a'), ""},
        {repeatedPiece("\xF0\x9F\x98\x80", 80), repeatedPiece("\xF0\x9F\x98\x80", 80)},  // 320 bytes
        {repeatedPiece("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", 41), ""},                     // 41 characters, 328 bytes
    };
    for (const auto& c : cases) {
        // A new record for each row, so a name from an earlier row cannot cause a clash.
        SidebarOrganization organization;
        std::optional<Uuid> id;
        auto outcome = folderChange(organization, [&] { id = organization.createFolder(c.typed); });
        if (c.stored.empty()) {
            EXPECT_EQ(outcome, kInvalidFolderName) << c.typed;
        } else {
            // Stops here on a refusal, because front() on an empty list is undefined.
            ASSERT_EQ(outcome, "ok") << c.typed;
            EXPECT_EQ(organization.folders().front().name, c.stored);
        }
    }
}

TEST(SidebarFolders, SiblingNameRule) {
    struct Case {
        std::string first;
        std::string second;
        bool sameParent;
        bool clash;
    };
    // Case folding turns the sharp s into ss, so the fifth-letter spelling meets STRASSE. Composed
    // and decomposed accents are equal, but a letter with an accent differs from one without. The
    // same name twice is accepted when one folder lies inside Parent and the other at the top
    // level.
    const Case cases[] = {
        {"Work", "WORK", true, true},
        {"Work", "work", true, true},
        {"Caf\xC3\xA9", "Cafe\xCC\x81", true, true},
        {"Stra\xC3\x9F"
         "e",
         "STRASSE", true, true},  // full case folding
        {"Cafe", "Caf\xC3\xA9", true, false},
        {"Work", "Work", false, false},
        {"Work", "Work 2", true, false},
    };
    for (const auto& c : cases) {
        SidebarOrganization organization;
        auto parent = organization.createFolder("Parent");
        organization.createFolder(c.first, parent);
        auto outcome = folderChange(organization, [&] {
            organization.createFolder(c.second, c.sameParent ? std::optional<Uuid>(parent) : std::nullopt);
        });
        EXPECT_EQ(outcome, c.clash ? kDuplicateFolderName : "ok") << c.first << " / " << c.second;
    }
}

TEST(SidebarFolders, CreateChecksTheParentFirstAndAppendsExpanded) {
    SidebarOrganization organization;
    // Both the parent and the name are wrong here, and the missing parent is the one reported.
    EXPECT_EQ(folderChange(organization, [&] { organization.createFolder("", Uuid::random()); }), kFolderNotFound);
    auto parent = organization.createFolder("Parent");
    organization.createFolder("B", parent);
    auto last = organization.createFolder("A", parent);
    // Children come in order of creation, not sorted by name.
    EXPECT_EQ(childNames(organization, parent), (std::vector<std::string>{"B", "A"}));
    EXPECT_TRUE(organization.isFolderExpanded(last));
}

TEST(SidebarFolders, RenameKeepsPlaceAndRefusesAClash) {
    SidebarOrganization organization;
    auto work = organization.createFolder("Work");
    auto home = organization.createFolder("Home");
    // The new name equals the old one apart from case, so a folder must not be counted as its own
    // clashing sibling.
    EXPECT_EQ(folderChange(organization, [&] { organization.renameFolder(work, "WORK"); }), "ok");
    EXPECT_EQ(childNames(organization, std::nullopt), (std::vector<std::string>{"WORK", "Home"}));
    EXPECT_EQ(folderChange(organization, [&] { organization.renameFolder(home, " work "); }), kDuplicateFolderName);
    // The folder is looked up before the name is checked: an unknown id with a bad name reports
    // the id, and a known one reports the name.
    EXPECT_EQ(folderChange(organization, [&] { organization.renameFolder(Uuid::random(), "\n"); }), kFolderNotFound);
    EXPECT_EQ(folderChange(organization, [&] { organization.renameFolder(home, "\n"); }), kInvalidFolderName);
}

TEST(SidebarFolders, MoveRefusesCyclesAndKeepsListOrder) {
    SidebarOrganization organization;
    auto a = organization.createFolder("A");
    auto b = organization.createFolder("B", a);
    auto c = organization.createFolder("C", b);
    auto d = organization.createFolder("D");
    EXPECT_EQ(folderChange(organization, [&] { organization.moveFolder(a, a); }), kFolderCycle);
    // C lies two levels below A, so the check has to follow the whole chain of parents, not just
    // the direct one.
    EXPECT_EQ(folderChange(organization, [&] { organization.moveFolder(a, c); }), kFolderCycle);
    EXPECT_EQ(folderChange(organization, [&] { organization.moveFolder(a, Uuid::random()); }), kFolderNotFound);
    EXPECT_EQ(folderChange(organization, [&] { organization.moveFolder(Uuid::random(), std::nullopt); }),
              kFolderNotFound);
    // Moving to the current parent succeeds, since the folder does not clash with itself.
    EXPECT_EQ(folderChange(organization, [&] { organization.moveFolder(b, a); }), "ok");  // its own parent

    organization.createFolder("b", d);
    // The new folder b differs from B in case alone, so the move is refused and B stays in A.
    EXPECT_EQ(folderChange(organization, [&] { organization.moveFolder(b, d); }), kDuplicateFolderName);
    EXPECT_EQ(folderChange(organization, [&] { organization.moveFolder(c, d); }), "ok");
    organization.createFolder("E", d);
    organization.moveFolder(b, std::nullopt);
    // C keeps its place in the list: before b and E, which were made later.
    EXPECT_EQ(childNames(organization, d), (std::vector<std::string>{"C", "b", "E"}));
    EXPECT_EQ(childNames(organization, std::nullopt), (std::vector<std::string>{"A", "B", "D"}));

    std::vector<std::string> crumbs;
    // The path runs from the top level down to the folder itself, so C inside D gives D, then C.
    // No folder and an unknown id both give an empty path.
    for (const auto& folder : organization.breadcrumb(c)) crumbs.push_back(folder.name);
    EXPECT_EQ(crumbs, (std::vector<std::string>{"D", "C"}));
    EXPECT_EQ(organization.breadcrumb(a).size(), 1u);
    EXPECT_TRUE(organization.breadcrumb(std::nullopt).empty());
    EXPECT_TRUE(organization.breadcrumb(Uuid::random()).empty());
}

TEST(SidebarFolders, RemovingATopLevelFolderLiftsChildrenAndFreesItems) {
    SidebarOrganization organization;
    auto top = organization.createFolder("Top");
    auto child = organization.createFolder("Child", top);
    auto grandchild = organization.createFolder("Grandchild", child);
    auto chat = SidebarItem::conversation(Uuid::random());
    organization.move(chat, top);
    organization.move(SidebarItem::project("/p"), child);
    organization.removeFolder(top);
    // Direct contents of the removed folder move up to the top level. The project and the
    // grandchild belong to child, which moves as a whole, so they keep their place.
    EXPECT_EQ(organization.folderID(chat), std::nullopt);
    EXPECT_EQ(organization.folderChildren(std::nullopt).front().id, child);
    EXPECT_EQ(organization.folderChildren(child).front().id, grandchild);
    EXPECT_EQ(organization.folderID(SidebarItem::project("/p")), child);
    // The removed folder's expansion flag has to go with it, while the surviving child keeps its
    // own.
    EXPECT_FALSE(organization.isFolderExpanded(top));
    EXPECT_TRUE(organization.isFolderExpanded(child));
    EXPECT_EQ(folderChange(organization, [&] { organization.removeFolder(top); }), kFolderNotFound);
    EXPECT_EQ(folderChange(organization, [&] { organization.setFolderExpanded(top, true); }), kFolderNotFound);
    EXPECT_NO_THROW(organization.validate());
}

TEST(SidebarFolders, RemovingANestedFolderPlacesItsContentsInItsParent) {
    SidebarOrganization organization;
    auto parent = organization.createFolder("Parent");
    auto nested = organization.createFolder("Nested", parent);
    auto inner = organization.createFolder("Inner", nested);
    auto chat = SidebarItem::conversation(Uuid::random());
    organization.move(chat, nested);
    // Contents go up one level to Parent, not to the top level as they would from a folder without
    // a parent.
    organization.removeFolder(nested);
    EXPECT_EQ(organization.folderID(chat), parent);
    EXPECT_EQ(organization.folderChildren(parent).front().id, inner);
}

TEST(SidebarFolders, RemovingSettlesNameClashesWithSuffixes) {
    struct Case {
        std::vector<std::string> children;  // each inside a top-level folder of its own, removed in order
        std::vector<std::string> existing;  // at the top level from the start
        std::vector<std::string> expected;  // the children's names afterwards
    };
    const std::string long80(80, 'x');
    const std::string thumbs = repeatedPiece("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", 40);  // 40 characters, 320 bytes
    // In the first row Work meets WORK and becomes Work (2); then work finds both names taken,
    // because case is ignored, and becomes work (3). In the second, an 80-character name gives up
    // four characters to make room for the suffix: 76 + 4 = 80. In the last, 40 thumbs of 8 bytes
    // plus the suffix would take 324 bytes, so one goes and 39 x 8 + 4 = 316 remain.
    const Case cases[] = {
        {{"Work", "work"}, {"WORK"}, {"Work (2)", "work (3)"}},
        {{long80}, {long80}, {std::string(76, 'x') + " (2)"}},
        {{"Plain"}, {"Other"}, {"Plain"}},
        // Four-byte pairs: the prefix loses whole characters until it fits 320 bytes.
        {{thumbs}, {thumbs}, {repeatedPiece("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", 39) + " (2)"}},
    };
    for (const auto& c : cases) {
        SidebarOrganization organization;
        for (const auto& name : c.existing) organization.createFolder(name);
        std::vector<std::pair<Uuid, Uuid>> removedAndChild;
        for (std::size_t i = 0; i < c.children.size(); ++i) {
            auto removed = organization.createFolder("Removed " + std::to_string(i));
            removedAndChild.emplace_back(removed, organization.createFolder(c.children[i], removed));
        }
        // The order matters: a child lifted by an earlier removal already holds its name when the
        // next one is settled.
        for (const auto& [removed, child] : removedAndChild) organization.removeFolder(removed);
        for (std::size_t i = 0; i < removedAndChild.size(); ++i) {
            auto crumb = organization.breadcrumb(removedAndChild[i].second);
            ASSERT_EQ(crumb.size(), 1u);
            EXPECT_EQ(crumb.back().name, c.expected[i]);
            EXPECT_LE(crumb.back().name.size(), 320u);
        }
        EXPECT_NO_THROW(organization.validate());
    }
}

TEST(SidebarFolders, ChildrenMovedUpEarlierTakePartInTheClashCheck) {
    SidebarOrganization organization;
    organization.createFolder("Notes");
    auto removed = organization.createFolder("Removed");
    auto first = organization.createFolder("Notes", removed);
    auto second = organization.createFolder("Notes (2)", removed);
    organization.removeFolder(removed);
    // The first child takes Notes (2) while its sibling of that name is still waiting to move. The
    // sibling then clashes with it and gets a suffix on its full name; the number it already has
    // is not counted up.
    EXPECT_EQ(organization.breadcrumb(first).back().name, "Notes (2)");
    EXPECT_EQ(organization.breadcrumb(second).back().name, "Notes (2) (2)");
}

TEST(SidebarFolders, SuffixesFromTenOnKeepSeventyFiveCharacters) {
    SidebarOrganization organization;
    const std::string name(80, 'y');
    organization.createFolder(name);
    // Takes the suffixes 2 to 9, each name being 76 + 4 = 80 characters. The next suffix, (10), is
    // one character longer, so the prefix shrinks to 75.
    for (int n = 2; n <= 9; ++n) organization.createFolder(std::string(76, 'y') + " (" + std::to_string(n) + ")");
    auto removed = organization.createFolder("Removed");
    auto child = organization.createFolder(name, removed);
    organization.removeFolder(removed);
    EXPECT_EQ(organization.breadcrumb(child).back().name, std::string(75, 'y') + " (10)");
}

TEST(SidebarFolders, FourByteCharactersStillSaveAfterARemoval) {
    test::TemporaryDirectory directory;
    SidebarOrganization organization;
    const std::string thumbs = repeatedPiece("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", 40);
    organization.createFolder(thumbs);
    auto removed = organization.createFolder("Removed");
    organization.createFolder(thumbs, removed);
    organization.removeFolder(removed);
    SidebarOrganizationStore store(directory / "sidebar.json");
    // Saving would be at risk if the suffix took the name past 320 bytes, so the renamed folder
    // goes through a real file and must come back equal.
    EXPECT_NO_THROW(store.save(organization));
    EXPECT_EQ(store.load(), organization);
}

TEST(SidebarFolders, ExpansionIsAMembershipFlag) {
    SidebarOrganization organization;
    auto id = organization.createFolder("A");
    organization.setFolderExpanded(id, false);
    // Repeating the same value is accepted and has no further effect, so a single change to true
    // is enough to expand the folder again.
    organization.setFolderExpanded(id, false);
    EXPECT_FALSE(organization.isFolderExpanded(id));
    organization.setFolderExpanded(id, true);
    EXPECT_TRUE(organization.isFolderExpanded(id));
    // Asking about an unknown folder gives false, whereas setting its flag is refused with an
    // error.
    EXPECT_FALSE(organization.isFolderExpanded(Uuid::random()));
}
