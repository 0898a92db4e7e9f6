/*
 * Drives one TessalWorkspaceInspectorState through its public calls and checks what the inspector
 * would show. Recorded events split two ways: command output goes to the terminal text alone,
 * while other kinds join a capped event list, and command start and finish also write to the
 * terminal. The recording belongs to the chat named when it began, so the same getters return
 * empty results while another chat is displayed. Signal spies check that appends, trims, resets
 * and dropped events are announced so that a view can follow without reloading. The last test
 * covers file filtering and the selected change.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "Platform/Text.h"
#include "TessalApp/Support/AppTestSupport.h"
#include "TessalApp/Workspace/TessalWorkspaceInspectorState.h"

namespace tessal::test {
namespace {

using EventKind = DevelopmentEvent::Kind;

// GoogleTest builds a new fixture for each test, so no recording carries over from one to the
// next. The state member is constructed with the fixture, before SetUp runs.
class InspectorState : public ::testing::Test {
protected:
    void SetUp() override { ensureQtApplication(); }
    TessalWorkspaceInspectorState state;
};

// Without a beginDevelopmentOutput call the recording has no owner, and it shows although no chat
// is selected. The later tests that record straight away and read the terminal back rely on this.
TEST_F(InspectorState, AFreshStateShowsAnEmptyRecording) {
    EXPECT_TRUE(state.showsDevelopmentOutput());
    EXPECT_TRUE(state.developmentEvents().empty());
    EXPECT_EQ(state.terminalOutput(), "");
    EXPECT_EQ(state.inspectorTab(), ProjectInspectorTab::files);
}

TEST_F(InspectorState, ARecordingOfAnotherChatIsHiddenUntilItIsSelected) {
    const Uuid a = Uuid::random(), b = Uuid::random();
    // The first id is the owning chat: selecting it further down reveals the recording. Nothing is
    // displayed yet, so the three events are stored while the getters still return nothing.
    state.beginDevelopmentOutput(a, b);
    state.record(DevelopmentEvent(EventKind::commandStarted, "Running", std::nullopt, std::nullopt, "make"));
    state.record(DevelopmentEvent(EventKind::commandOutput, "", std::nullopt, std::nullopt, std::nullopt, "ok\n"));
    state.record(DevelopmentEvent(EventKind::commandFinished, "Command passed"));
    EXPECT_EQ(state.terminalOutput(), "");
    EXPECT_TRUE(state.developmentEvents().empty());
    // A write made while the recording is hidden is dropped: this word is missing from the text
    // that appears once the owner is selected.
    state.setTerminalOutput("ignored");
    // Created only now so that the count of one belongs to the chat switch alone and not to the
    // calls above.
    QSignalSpy resets(&state, &TessalWorkspaceInspectorState::terminalOutputReset);
    state.setDisplayedConversationID(a);
    EXPECT_EQ(resets.count(), 1);
    // The start event adds a blank line, "$ " and the command; the output follows unchanged; the
    // finish event adds a blank line and its message in brackets.
    EXPECT_EQ(state.terminalOutput(), "\n$ make\nok\n\n[Command passed]\n");
    // Three events were recorded but two are listed, the start and the finish, because the output
    // went to the terminal only.
    EXPECT_EQ(state.developmentEvents().size(), 2u);
    // A new empty chat hides a recording that has an owner.
    state.setDisplayedConversationID(std::nullopt);
    EXPECT_EQ(state.terminalOutput(), "");
}

TEST_F(InspectorState, CommandOutputOnlyReachesTheTerminal) {
    QSignalSpy appended(&state, &TessalWorkspaceInspectorState::terminalOutputAppended);
    QSignalSpy events(&state, &TessalWorkspaceInspectorState::developmentEventAppended);
    // The message is no substitute for missing output: with the last argument absent, nothing is
    // appended and no signal is sent. A start event differs, as the end of this test shows.
    state.record(DevelopmentEvent(EventKind::commandOutput, "output"));
    EXPECT_EQ(state.terminalOutput(), "");
    EXPECT_EQ(appended.count(), 0);
    state.record(DevelopmentEvent(EventKind::commandOutput, "output", std::nullopt, std::nullopt, std::nullopt, "x"));
    EXPECT_EQ(appended.count(), 1);
    EXPECT_EQ(appended.front().front().toString(), "x");
    EXPECT_EQ(events.count(), 0);
    EXPECT_TRUE(state.developmentEvents().empty());
    state.record(DevelopmentEvent(EventKind::commandStarted, "Running tests"));
    EXPECT_EQ(state.terminalOutput(), "x\n$ Running tests\n") << "the message stands in for an absent command";
}

TEST_F(InspectorState, The161stEventDropsTheFirst) {
    QSignalSpy dropped(&state, &TessalWorkspaceInspectorState::developmentEventsDroppedFront);
    std::vector<Uuid> ids;
    // The list holds 160 events, so indexes 0 to 159 fill it and index 160 pushes out index 0. The
    // ids are kept in recording order to prove which end was cut.
    for (int index = 0; index < 161; ++index) {
        DevelopmentEvent event(EventKind::status, "Step " + std::to_string(index));
        ids.push_back(event.id);
        state.record(event);
    }
    const auto events = state.developmentEvents();
    ASSERT_EQ(events.size(), 160u);
    EXPECT_EQ(events.front().id, ids[1]);
    EXPECT_EQ(events.back().id, ids[160]);
    // One signal for the whole loop, carrying the number of events removed, so a view can delete
    // that many rows from its top.
    ASSERT_EQ(dropped.count(), 1);
    EXPECT_EQ(dropped.front().front().toInt(), 1);
}

TEST_F(InspectorState, TrimsKeepABoundedTail) {
    const std::string omission(TessalWorkspaceInspectorState::omissionLine);
    struct Row {
        const char* name;
        std::string text;
        std::string expected;
    };
    const std::string fourBytes = "\xF0\x9F\x98\x80";  // one emoji
    std::string emojis;
    for (int index = 0; index < 60'000; ++index) emojis += fourBytes;
    std::string keptEmojis;
    for (int index = 0; index < 37'500; ++index) keptEmojis += fourBytes;
    // Up to 200,000 bytes the text stays as it is. One byte more cuts it to the last 150,000 with
    // the omission line in front, not merely back to the limit. For the emojis, 150,000 / 4 =
    // 37,500 characters remain.
    const Row rows[] = {
        {"199,999 bytes", std::string(199'999, 'a'), std::string(199'999, 'a')},
        {"200,000 bytes", std::string(200'000, 'a'), std::string(200'000, 'a')},
        {"200,001 bytes", "b" + std::string(200'000, 'a'), omission + std::string(150'000, 'a')},
        // 240,000 bytes in 60,000 characters: the tail is bounded by bytes as well.
        {"60,000 four-byte characters", emojis, omission + keptEmojis},
        {"a trim that drops nothing", "short", "short"},
    };
    for (const auto& row : rows) {
        // Every row needs its own state, since a shared one would append to the previous row's
        // output.
        TessalWorkspaceInspectorState fresh;
        fresh.record(
            DevelopmentEvent(EventKind::commandOutput, "", std::nullopt, std::nullopt, std::nullopt, row.text));
        fresh.trimTerminalOutput();
        // Comparing to a bool keeps a failure from printing two texts of some 200,000 bytes; the
        // row name and the size are reported instead.
        EXPECT_EQ(fresh.terminalOutput() == row.expected, true) << row.name << ": " << fresh.terminalOutput().size();
        EXPECT_LE(fresh.recordedTerminalBytes(), 200'000u) << row.name;
        // A second trim finds nothing more to drop.
        const auto once = fresh.terminalOutput();
        fresh.trimTerminalOutput();
        EXPECT_EQ(fresh.terminalOutput() == once, true) << row.name;
    }
}

TEST_F(InspectorState, ATrimTellsTheViewsWhatToDropFromTheFront) {
    QSignalSpy trims(&state, &TessalWorkspaceInspectorState::terminalOutputTrimmed);
    QSignalSpy resets(&state, &TessalWorkspaceInspectorState::terminalOutputReset);
    // Two-byte characters, one UTF-16 unit each, so bytes and units differ.
    std::string text;
    // 120,000 characters of two bytes make 240,000 bytes, over the limit in each round. The
    // 150,000 bytes kept are 75,000 characters, so the first trim drops 45,000 units, and a count
    // given in bytes would be wrong.
    for (int index = 0; index < 120'000; ++index) text += "\xC3\xA9";
    for (int round = 0; round < 2; ++round) {
        // What a view holds after the append and before the trim. It must be read before
        // recording; in the second round it already starts with the omission line of the first
        // trim, which the drop count has to take into account.
        const QString before = state.terminalText() + QString::fromStdString(text);
        state.record(DevelopmentEvent(EventKind::commandOutput, "", std::nullopt, std::nullopt, std::nullopt, text));
        state.trimTerminalOutput();
        ASSERT_EQ(trims.count(), round + 1);
        // The signal gives the number of UTF-16 units to remove from the front, then the text to
        // put in their place. Applying both to the old text must give exactly the state's new
        // text.
        const int characters = trims.back().at(0).toInt();
        const QString replacement = trims.back().at(1).toString();
        EXPECT_EQ(replacement + before.mid(characters), state.terminalText()) << "round " << round;
    }
    EXPECT_EQ(resets.count(), 0) << "a trim is not a reset";
}

TEST_F(InspectorState, ATrimCutsBetweenCharacters) {
    // A family emoji (several code points, one character) across the cut is dropped whole.
    const std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";
    // The family takes 18 bytes, so the text is 60,000 + 18 + 149,995 = 210,013 bytes. A plain cut
    // 150,000 bytes from the end would fall five bytes before the family ends, inside one of its
    // joiners. The cut moves forward past the whole character, leaving 149,995 bytes.
    std::string text = std::string(60'000, 'x') + family + std::string(149'995, 'y');
    state.record(DevelopmentEvent(EventKind::commandOutput, "", std::nullopt, std::nullopt, std::nullopt, text));
    state.trimTerminalOutput();
    const auto output = state.terminalOutput();
    const std::string omission(TessalWorkspaceInspectorState::omissionLine);
    // Asserted first because the next check skips exactly this many bytes, and substr throws if
    // the output is shorter than that.
    ASSERT_EQ(output.substr(0, omission.size()), omission);
    EXPECT_EQ(output.substr(omission.size()), std::string(149'995, 'y'));
}

TEST_F(InspectorState, CompletedCommandsReplaceTheTerminal) {
    state.record(DevelopmentEvent(EventKind::commandOutput, "", std::nullopt, std::nullopt, std::nullopt, "live"));
    CommandResult failed;
    failed.command = "make";
    failed.exitCode = 1;
    failed.output = "error";
    CommandResult slow;
    slow.command = "sleep 99";
    slow.timedOut = true;
    // A timeout takes precedence over the exit code: the text says "[timed out]" and the 9 appears
    // nowhere.
    slow.exitCode = 9;
    // The earlier "live" text is replaced, not extended. Each command gives its line, its output
    // and a bracketed result, with a blank line between commands; empty output still leaves its
    // line.
    state.recordCompletedCommands({failed, slow});
    EXPECT_EQ(state.terminalOutput(), "$ make\nerror\n[exit 1]\n\n$ sleep 99\n\n[timed out]\n");
    // An empty list leaves the terminal as it was instead of clearing it.
    state.recordCompletedCommands({});
    EXPECT_EQ(state.terminalOutput(), "$ make\nerror\n[exit 1]\n\n$ sleep 99\n\n[timed out]\n");
}

TEST_F(InspectorState, FilesAndChanges) {
    state.developmentFiles = {{"Sources/Main.swift", 1}, {"README.md", 2}, {"Caf\xC3\xA9.md", 3}};
    EXPECT_EQ(state.filteredDevelopmentFiles("").size(), 3u);
    // Matching ignores case and looks anywhere in the path, so the query finds the file name
    // behind its folder. The folding also covers letters outside ASCII, as the capital É below
    // shows.
    const auto found = state.filteredDevelopmentFiles("MAIN");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found.front().path, "Sources/Main.swift");
    EXPECT_EQ(state.filteredDevelopmentFiles("cafe").size(), 0u) << "accents count";
    EXPECT_EQ(state.filteredDevelopmentFiles("CAF\xC3\x89").size(), 1u);
    EXPECT_EQ(state.filteredDevelopmentFiles(" readme").size(), 0u) << "the query is not trimmed";
    // A new list is searched, not the one folded before.
    state.developmentFiles.push_back({"Docs/Main.md", 4});
    EXPECT_EQ(state.filteredDevelopmentFiles("MAIN").size(), 2u);

    EXPECT_FALSE(state.selectedDevelopmentChange());
    DevelopmentChange first, second;
    first.path = "a.txt";
    second.path = "b.txt";
    state.developmentChanges = {first, second};
    state.selectedChangePath = "missing.txt";
    // A selected path that is not among the changes falls back to the first change. Only an empty
    // list gives no selection, as checked above.
    EXPECT_EQ(state.selectedDevelopmentChange()->path, "a.txt");
    state.selectedChangePath = "b.txt";
    EXPECT_EQ(state.selectedDevelopmentChange()->path, "b.txt");
}

}  // namespace
}  // namespace tessal::test
