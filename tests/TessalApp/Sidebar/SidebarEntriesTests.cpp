/*
 * Tests for the sidebar's row list, its text search and its hover popover. The list tests set up
 * chats, folders and projects, build the entries from a snapshot and compare them as pairs of row
 * id and depth, so order and nesting are checked together. The search tests hold a table of
 * matches against both the app's folded search and ICU's own string search. The hover tests drive
 * the state machine with a clock that moves only when a test advances it, so no test waits in real
 * time.
 */
#include <gtest/gtest.h>
#include <unicode/coll.h>
#include <unicode/stsearch.h>

#include <algorithm>
#include <set>
#include <utility>

#include "TessalApp/Sidebar/TessalSidebarEntries.h"
#include "TessalApp/Sidebar/TessalSidebarHoverMachine.h"
#include "TessalApp/Sidebar/TessalSidebarSearch.h"

namespace tessal::test {
namespace {

using Rows = std::vector<std::pair<std::string, int>>;

// Tests change these members directly between calls to rows(). Each call builds a snapshot from
// their current state, so a change shows in the next call.
struct SidebarFixture {
    SidebarOrganization organization;
    std::vector<TessalSidebarChatRecord> chats;
    std::optional<Uuid> selected;
    std::set<std::string> showsAll;

    // A chat has to go into both the record list and the organization, under the same id. Without
    // a project path the chat is loose. With one, the same path also serves as its workspace.
    Uuid chat(const std::string& title, std::optional<std::string> project = std::nullopt) {
        Conversation conversation;
        conversation.id = Uuid::random();
        conversation.title = title;
        conversation.projectPath = project;
        conversation.workspacePath = project;
        chats.push_back(sidebarChatRecord(conversation));
        organization.registerConversation(conversation.id);
        return conversation.id;
    }
    // Uses a new builder for each call, so nothing indexed for an earlier query can affect the
    // result. The language is fixed to English.
    Rows rows(const std::string& query = {}) {
        TessalSidebarEntriesBuilder builder;
        TessalSidebarSnapshot snapshot{organization, chats, selected, query, showsAll, "en"};
        Rows result;
        for (const auto& entry : builder.build(snapshot))
            result.emplace_back(sidebarEntryID(entry, chats), entry.depth);
        return result;
    }
};

// Has to spell the id the way sidebarEntryID does for a chat row, since the expected rows are
// compared as plain strings.
std::string chatID(const Uuid& id) { return "chat:" + id.text(); }

TEST(SidebarEntries, AnEmptyOrganisationShowsTheNoProjectsHintThenLooseChats) {
    SidebarFixture f;
    EXPECT_EQ(f.rows(), (Rows{{"hint:projects", 0}}));
    const auto loose = f.chat("Loose");
    EXPECT_EQ(f.rows(), (Rows{{"hint:projects", 0}, {"section:chats", 0}, {chatID(loose), 0}}));
    // A search without hits replaces both the loose chat and the projects hint with a single
    // search hint.
    EXPECT_EQ(f.rows("zzz"), (Rows{{"hint:search", 0}}));
}

TEST(SidebarEntries, AProjectShowsFiveChatsAndKeepsTheSelectedSeventh) {
    SidebarFixture f;
    f.organization.registerProject("/work/app");
    f.organization.setProjectExpanded("/work/app", true);
    std::vector<Uuid> ids;
    // The chats carry "/work/app/." while the project is registered as "/work/app". They are still
    // expected under that project, so the two spellings must count as one path.
    for (int i = 1; i <= 7; ++i) ids.push_back(f.chat("Chat " + std::to_string(i), "/work/app/."));
    Rows five{{"section:projects", 0}, {"project:/work/app", 0}};
    for (int i = 0; i < 5; ++i) five.emplace_back(chatID(ids[i]), 1);
    five.emplace_back("overflow:/work/app", 1);
    EXPECT_EQ(f.rows(), five);

    // Selecting the seventh chat does not lengthen the list. It takes the fifth place: chats 1 to
    // 4 stay, chat 7 follows, and chats 5 and 6 are left behind the overflow row.
    f.selected = ids[6];
    Rows kept{{"section:projects", 0}, {"project:/work/app", 0}};
    for (int i = 0; i < 4; ++i) kept.emplace_back(chatID(ids[i]), 1);
    kept.emplace_back(chatID(ids[6]), 1);
    kept.emplace_back("overflow:/work/app", 1);
    EXPECT_EQ(f.rows(), kept);

    // The set is keyed by project path. The count is two rows for section and project, seven chats
    // and the overflow row, which stays when all chats are shown.
    f.showsAll.insert("/work/app");
    EXPECT_EQ(f.rows().size(), 2u + 7u + 1u);
    // A closed project lists no chats; a search opens it and drops the overflow row.
    f.organization.setProjectExpanded("/work/app", false);
    EXPECT_EQ(f.rows(), (Rows{{"section:projects", 0}, {"project:/work/app", 0}}));
    EXPECT_EQ(f.rows("chat 7"), (Rows{{"section:projects", 0}, {"project:/work/app", 0}, {chatID(ids[6]), 1}}));
}

TEST(SidebarEntries, FoldersOpenThroughTheirBreadcrumbAndStopOnACycle) {
    SidebarFixture f;
    const auto top = f.organization.createFolder("Top");
    const auto middle = f.organization.createFolder("Middle", top);
    const auto leaf = f.organization.createFolder("Leaf", middle);
    const auto other = f.organization.createFolder("Other");
    // Only Top is closed. Other keeps the state it was created with, and the rows below expect it
    // open, with an "empty" row at depth 1.
    f.organization.setFolderExpanded(top, false);
    const std::string t = "folder:" + top.text(), m = "folder:" + middle.text(), l = "folder:" + leaf.text(),
                      o = "folder:" + other.text();
    EXPECT_EQ(f.rows(),
              (Rows{{"section:folders", 0}, {t, 0}, {o, 0}, {"empty:" + other.text(), 1}, {"hint:projects", 0}}));
    EXPECT_EQ(TessalSidebarEntriesBuilder::folderBreadcrumb(f.organization, leaf), "Top / Middle / Leaf");
    // The query spans two folder names, so it can match only the joined breadcrumb "Top / Middle /
    // Leaf". The hit brings its parents along and opens Top although it is closed, while Other and
    // the projects hint drop out.
    EXPECT_EQ(f.rows("middle / leaf"), (Rows{{"section:folders", 0}, {t, 0}, {m, 1}, {l, 2}}));
    // A closed empty folder shows only its row.
    f.organization.setFolderExpanded(other, false);
    EXPECT_EQ(f.rows()[2], (std::pair<std::string, int>{o, 0}));
    EXPECT_EQ(f.rows().size(), 4u);
}

TEST(SidebarEntries, APinnedProjectInAMatchingFolderShowsInPinnedWithItsChats) {
    SidebarFixture f;
    const auto folder = f.organization.createFolder("Clients");
    f.organization.registerProject("/work/site");
    f.organization.move(SidebarItem::project("/work/site"), folder);
    f.organization.togglePin(SidebarItem::project("/work/site"));
    const auto a = f.chat("Alpha", "/work/site");
    // Neither the project path nor the title "Alpha" contains "clients". The project and its chat
    // are found only through the folder that holds them, yet they appear under the pinned section
    // at depth 0 and 1.
    const auto rows = f.rows("clients");
    // Stops the test here if rows are missing, because the lines below index the vector directly.
    ASSERT_GE(rows.size(), 3u);
    EXPECT_EQ(rows[0], (std::pair<std::string, int>{"section:pinned", 0}));
    EXPECT_EQ(rows[1], (std::pair<std::string, int>{"project:/work/site", 0}));
    EXPECT_EQ(rows[2], (std::pair<std::string, int>{chatID(a), 1}));
}

// A search reads a chat's title, its project path (else its workspace path), the
// workspace path beside a project path and its project's name, each on its own: a query
// made of the end of one chat's text and the start of the next chat's finds neither.
TEST(SidebarEntries, ASearchReadsEachChatsOwnTextsAndNoneAcrossTwoChats) {
    SidebarFixture f;
    // The name "Fruit" does not occur in the path, so a hit for "fruit" proves that the project's
    // name was read.
    f.organization.updateProject("/work/orchard", "Fruit", {"/work/orchard"});
    const auto misc = f.organization.createFolder("Misc");
    const auto first = f.chat("Alpha ab");
    const auto second = f.chat("cd beta");
    Conversation scratch;
    scratch.id = Uuid::random();
    scratch.title = "Gamma";
    scratch.projectPath = "/work/orchard";
    scratch.workspacePath = "/tmp/scratchpad";
    f.chats.push_back(sidebarChatRecord(scratch));
    f.organization.registerConversation(scratch.id);
    // In a folder, so that only the project's name, not the project's own row, brings it.
    f.organization.move(SidebarItem::conversation(scratch.id), misc);
    const auto loose = f.chat("Delta", "/srv/lemon-tree");
    const std::vector<Uuid> all{first, second, scratch.id, loose};
    // "b cd" would match if "Alpha ab" and "cd beta" were joined with a space, and "abcd" if they
    // were joined without one. "a" occurs in all four titles.
    const struct {
        const char* query;
        std::vector<Uuid> found;
    } cases[] = {
        {"ab", {first}},
        {"b cd", {}},
        {"abcd", {}},
        {"scratch", {scratch.id}},
        {"fruit", {scratch.id}},
        {"work/orch", {scratch.id}},
        {"lemon", {loose}},
        {"a", {first, second, scratch.id, loose}},
    };
    for (const auto& row : cases) {
        std::set<std::string> shown;
        for (const auto& [id, depth] : f.rows(row.query)) shown.insert(id);
        // Checks each chat both ways, so an unexpected hit fails as well as a missing one. Folder,
        // project and section rows are ignored.
        for (const auto& id : all) {
            const bool expected = std::find(row.found.begin(), row.found.end(), id) != row.found.end();
            EXPECT_EQ(shown.contains(chatID(id)), expected) << row.query << " " << id.text();
        }
    }
}

// The list keeps one builder, which keeps what it indexed between builds; each build
// must come out as a new builder's would, whatever changed in between, whether the
// snapshot says when its records change (a revision) or the builder compares them.
TEST(SidebarEntries, AKeptBuilderBuildsAsANewOneAcrossChanges) {
    for (const bool revisions : {false, true}) {
        SCOPED_TRACE(revisions ? "with revisions" : "records compared");
        SidebarFixture f;
        f.organization.registerProject("/work/app");
        f.organization.setProjectExpanded("/work/app", true);
        const auto quarterly = f.chat("Quarterly report", "/work/app");
        const auto marked = f.chat("q\u0301 mark");
        const auto trip = f.chat("\u0130stanbul trip");
        const auto notes = f.chat("Caf\u00E9 notes");
        TessalSidebarEntriesBuilder kept;
        std::vector<TessalSidebarEntry> keptEntries;  // as a list keeps them, filled again each time
        std::string language = "en";
        std::uint64_t revision = 1;
        // Builds the same snapshot with the kept builder and a new one, and expects equal entries.
        // The returned ids come from the new builder, so the checks below state what is right and
        // the comparison ties the kept builder to it.
        auto shown = [&](const std::string& query) {
            TessalSidebarSnapshot snapshot{f.organization, f.chats, f.selected, query, f.showsAll, language};
            // Zero selects the pass in which records are compared, so the counter starts at 1 to
            // stay distinct from it.
            snapshot.chatsRevision = revisions ? revision : 0;
            const auto fresh = TessalSidebarEntriesBuilder().build(snapshot);
            kept.build(snapshot, keptEntries);
            EXPECT_EQ(keptEntries, fresh) << query << " (" << language << ")";
            std::set<std::string> ids;
            for (const auto& entry : fresh) ids.insert(sidebarEntryID(entry, f.chats));
            return ids;
        };
        // Typing on; a combining mark after "q" ends the earlier "q" among a letter's marks.
        EXPECT_FALSE(shown("q").contains(chatID(marked)));
        // Here a longer query gains a hit: "q" does not find this chat, "q" with the accent does.
        // Searching only among the hits for "q" would lose it.
        EXPECT_TRUE(shown("q\u0301").contains(chatID(marked)));
        for (const auto* query : {"q", "qu", "qua", "quar"}) EXPECT_TRUE(shown(query).contains(chatID(quarterly)));
        // A chat retitled, a project renamed to what is typed, a chat moved into a matching
        // folder, a chat archived: each between two keystrokes.
        f.chats[0].title = "Annual report";
        // The title was changed in place, so the number of records is the same, and with revisions
        // this counter is what announces the change. It is not raised again below: renaming,
        // moving and archiving alter the organization, not the records, and must be noticed
        // without it.
        ++revision;
        EXPECT_FALSE(shown("quar").contains(chatID(quarterly)));
        // The chat is now titled "Annual report" and its path has no "quarr", so only the new
        // project name can bring it back.
        f.organization.renameProject("/work/app", "Quarry");
        EXPECT_TRUE(shown("quarr").contains(chatID(quarterly)));
        f.organization.move(SidebarItem::conversation(notes), f.organization.createFolder("Quartz"));
        EXPECT_TRUE(shown("quart").contains(chatID(notes)));
        f.organization.archiveConversations({notes});
        EXPECT_FALSE(shown("quartz").contains(chatID(notes)));
        shown("");
        // The Turkish rule folds the texts anew.
        for (const auto* query : {"i", "is"}) shown(query);
        EXPECT_FALSE(shown("ist").contains(chatID(trip)));
        // Records and revision stay the same, only the language changes. In English the dotted
        // capital İ differs from "i" by its mark, in Turkish it is the capital of "i", so texts
        // folded for one language cannot serve the other.
        language = "tr";
        for (const auto* query : {"i", "is"}) shown(query);
        EXPECT_TRUE(shown("ist").contains(chatID(trip)));
    }
}

TEST(SidebarEntries, TwoProjectsOfOneNameAreToldApartByTheirParents) {
    SidebarOrganization organization;
    organization.registerProject("/work/client/app");
    organization.registerProject("/home/client/app");
    organization.registerProject("/a/x/app2");
    // Both projects are called "app" and both parents are called "client", so one level is not
    // enough and the label grows to "work/client". The name "app2" is unique and gets no label.
    EXPECT_EQ(TessalSidebarEntriesBuilder::projectDisambiguation(organization, "/work/client/app"), "work/client");
    EXPECT_EQ(TessalSidebarEntriesBuilder::projectDisambiguation(organization, "/a/x/app2"), std::nullopt);
}

TEST(SidebarEntries, TheFailedMarkReadsOnlyTheNewestReply) {
    Conversation chat;
    ResponseActivity failed(Date::now());
    failed.finish(ResponseActivity::State::failed, Date::now());
    chat.messages.emplace_back(Uuid::random(), "assistant", "", failed);
    // The user's message comes after the failed reply but is no reply itself, so the mark stays
    // until a newer assistant message completes.
    chat.messages.emplace_back(Uuid::random(), "user", "again");
    EXPECT_TRUE(sidebarHasFailedResponse(chat));
    ResponseActivity done(Date::now());
    done.finish(ResponseActivity::State::completed, Date::now());
    chat.messages.emplace_back(Uuid::random(), "assistant", "ok", done);
    EXPECT_FALSE(sidebarHasFailedResponse(chat));
}

// ICU's secondary-strength search, the rule the folded forms stand in for.
bool icuSecondaryContains(const std::string& language, const std::string& text, const std::string& query) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(icu::Locale(language.c_str()), status));
    collator->setStrength(icu::Collator::SECONDARY);
    auto pattern = icu::UnicodeString::fromUTF8(query);
    auto target = icu::UnicodeString::fromUTF8(text);
    icu::StringSearch search(pattern, target, static_cast<icu::RuleBasedCollator*>(collator.get()), nullptr, status);
    return U_SUCCESS(status) && search.first(status) != USEARCH_DONE;
}

TEST(SidebarSearch, FoldedMatchingAgreesWithSecondaryStrengthSearch) {
    struct Row {
        const char* language;
        const char* text;
        const char* query;
        bool expected;
    };
    // Each row is checked against both searches. Case is ignored, accents count, and a precomposed
    // é equals "e" plus a combining mark. The ligature ﬁ unfolds to "f" and a dotted "i", so under
    // Turkish rules it matches "ifi" after İ but not the dotless "fıle".
    const Row rows[] = {
        {"en", "Café Notes", "café", true},
        {"en", "Café Notes", "cafe", false},
        {"en", "CAFE", "cafe", true},
        {"en", "Straße", "STRASSE", false},
        {"en", "STRAẞE", "straße", true},
        {"en", "Cafe\u0301", "café", true},
        {"en", "İstanbul", "istanbul", false},
        {"tr", "ISPARTA", "ısparta", true},
        {"tr", "İSTANBUL", "istanbul", true},
        {"tr", "ISPARTA", "isparta", false},
        {"fr", "Élève", "élève", true},
        {"fr", "Élève", "eleve", false},
        {"fr", "côte", "CÔTE", true},
        // Compatibility forms: a ligature, full-width letters, a superscript, a numeral.
        {"en", "\uFB01le", "file", true},
        {"en", "\uFF46\uFF49\uFF4C\uFF45", "FILE", true},
        {"en", "x\u00B2", "x2", true},
        {"en", "\u2163", "iv", true},
        {"tr", "\uFB01LE", "fıle", false},
        {"tr", "İ\uFB01", "ifi", true},
    };
    for (const auto& row : rows) {
        TessalSidebarSearch search;
        search.reset(row.language, row.query);
        EXPECT_EQ(search.matches(row.text), row.expected) << row.language << " " << row.text << " / " << row.query;
        EXPECT_EQ(icuSecondaryContains(row.language, row.text, row.query), row.expected)
            << "ICU: " << row.language << " " << row.text << " / " << row.query;
    }
}

TEST(SidebarSearch, AQueryNarrowsTheOneItGoesOnFrom) {
    struct Row {
        const char* query;
        const char* previous;
        bool narrows;
    };
    // A query narrows the previous one when its hits must lie among the earlier hits. Repeating a
    // query counts, an empty previous one does not. Adding é to "caf" adds a new letter, while
    // adding a mark to "q" changes the letter already typed.
    const Row rows[] = {
        {"topic 12", "topic 1", true}, {"topic", "topic", true}, {"topic", "", false},       {"topik", "topic", false},
        {"top", "topic", false},       {"q\u0301", "q", false},  {"caf\u00E9", "caf", true},
    };
    for (const auto& row : rows) {
        TessalSidebarSearch search;
        search.reset("en", row.query);
        EXPECT_EQ(search.narrows(row.previous), row.narrows) << row.query << " / " << row.previous;
    }
}

// The hover machine on a timer the test moves.
struct FakeTimers {
    struct Pending {
        std::chrono::milliseconds due;
        std::function<void()> fire;
        // Shared between the entry and its cancel function, so cancelling still works after the
        // vector has moved its elements. It turns false on firing or cancelling, and entries stay
        // in the vector either way.
        std::shared_ptr<bool> live;
    };
    std::chrono::milliseconds now{0};
    std::vector<Pending> pending;
    // The returned function captures this object's address, so the timers have to be declared
    // before the machine and must not move while it is in use.
    TessalSidebarHoverMachine::Timer timer() {
        return [this](std::chrono::milliseconds delay, std::function<void()> fire) {
            auto live = std::make_shared<bool>(true);
            pending.push_back({now + delay, std::move(fire), live});
            return std::function<void()>([live] { *live = false; });
        };
    }
    int live() const {
        int count = 0;
        for (const auto& p : pending) count += *p.live ? 1 : 0;
        return count;
    }
    // Moves the clock by the whole step first, then fires due timers in the order they were added,
    // not by due time. A timer started by a callback counts from the end of the step: during
    // advance(700ms) from zero, a 200 ms timer falls due at 900 ms.
    void advance(std::chrono::milliseconds by) {
        now += by;
        for (std::size_t i = 0; i < pending.size(); ++i) {
            if (*pending[i].live && pending[i].due <= now) {
                *pending[i].live = false;
                // The callback may start another timer and make the vector reallocate, so it runs
                // from a copy. The loop uses an index for the same reason.
                auto fire = pending[i].fire;
                fire();
            }
        }
    }
};

TEST(SidebarHover, ThePopoverFollowsItsDelays) {
    using namespace std::chrono_literals;
    FakeTimers timers;
    TessalSidebarHoverMachine machine(timers.timer());
    machine.titleEntered();
    timers.advance(500ms);
    machine.titleExited();
    // Runs well past the opening delay to show that leaving the title cancelled the pending
    // opening.
    timers.advance(1000ms);
    EXPECT_FALSE(machine.showsInfo());

    machine.titleEntered();
    timers.advance(700ms);
    EXPECT_TRUE(machine.showsInfo());
    // Title to popover and back within the closing delay keeps it open.
    machine.titleExited();
    timers.advance(100ms);
    machine.popoverEntered();
    // Entering the popover has to cancel the pending close, not just outlast it. Leaving it starts
    // a new delay, which is still running after 100 ms and over by 200 ms.
    EXPECT_EQ(timers.live(), 0);
    EXPECT_TRUE(machine.showsInfo());
    machine.popoverExited();
    timers.advance(100ms);
    EXPECT_TRUE(machine.showsInfo());
    timers.advance(100ms);
    EXPECT_FALSE(machine.showsInfo());

    // A click suppresses it until the pointer leaves the title.
    machine.titleEntered();
    machine.dismissInfo();
    // Entering again without having left must not restart the delay, since the dismissal still
    // holds.
    machine.titleEntered();
    timers.advance(1000ms);
    EXPECT_FALSE(machine.showsInfo());
    machine.titleExited();
    machine.titleEntered();
    timers.advance(700ms);
    EXPECT_TRUE(machine.showsInfo());

    // The editor's sheet schedules nothing.
    machine.dismissInfo();
    // Leaving the title lifts the suppression left by the dismissal, so the zero count below is
    // due to the editor alone.
    machine.titleExited();
    machine.setShowsEditor(true);
    machine.titleEntered();
    EXPECT_EQ(timers.live(), 0);
}

TEST(SidebarHover, DestructionCancelsWhatIsPending) {
    FakeTimers timers;
    {
        TessalSidebarHoverMachine machine(timers.timer());
        machine.titleEntered();
        // Confirms that a timer is really pending before the scope ends. The timers live outside
        // the scope so they can be counted after the machine is gone.
        EXPECT_EQ(timers.live(), 1);
    }
    EXPECT_EQ(timers.live(), 0);
}

}  // namespace
}  // namespace tessal::test
