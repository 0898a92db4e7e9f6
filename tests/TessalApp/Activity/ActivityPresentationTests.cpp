/*
 * Follows an activity log from its entries to what is shown: blocks, status and details link, the
 * summary line of a tool group, and the rows of the trail. Most tests are tables whose rows each
 * hold one rule. The trail model is given a whole log each time and works out which rows changed,
 * while unfolded entries and the last reveal id outlive each new log. The last tests cover answers
 * to questions: a draft collects them and turns them into a response, and a card passes that
 * response to its callbacks only while its request is the current one.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "TessalApp/Activity/ActivityTestSupport.h"
#include "TessalApp/Activity/TessalActivityPresentation.h"
#include "TessalApp/Activity/TessalActivityTrailModel.h"
#include "TessalApp/Activity/TessalUserInputCard.h"

namespace tessal::test {
namespace {

using State = ResponseActivity::State;
using Category = TessalActivityCategory;

// The blocks as letters: E(text) for an explanation, T(n) for a group of n entries.
std::string shape(const TessalActivityPresentation& presentation) {
    std::string out;
    for (const auto& block : presentation.blocks) {
        if (!out.empty()) out += " ";
        // Two kinds of block are known here. For a third, std::get below would throw, so a new
        // kind needs its own branch.
        if (const auto* explanation = std::get_if<TessalActivityExplanation>(&block))
            out += "E(" + explanation->text + ")";
        else
            out += "T(" + std::to_string(std::get<TessalActivityToolGroup>(block).entries.size()) + ")";
    }
    return out;
}

TEST(ActivityPresentation, EdgeCases) {
    const auto a = activityEntry('t', "A");
    const auto b = activityEntry('t', "B");
    const auto s = activityEntry('s', "S");
    // An explanation without a detail shows its title, as E(E1). With one, it shows the detail
    // without the blanks around it, as E(Second.).
    const auto e1 = activityEntry('e', "E1");
    const auto e2 = activityEntry('e', "E2", "  Second.  ");
    const auto last = activityEntry('e', "Last", "\nDone it.\n");
    struct Row {
        const char* name;
        // The entries are shared between the rows, so what differs from row to row is the log's
        // state, the order of entries, the reply and the streaming flag.
        ResponseActivity activity;
        std::string response;
        bool streaming;
        // In a completed log the last explanation is left out when the trimmed reply begins with
        // it, even if a tool follows it. For {a, last, b} the two tools then meet and give T(2),
        // not T(1) T(1). Stopped logs keep the explanation. Status entries never become blocks and
        // do not split a group.
        std::string blocks;
        // Set when the log's last entry is a status and the log is stopped, failed, or working
        // while the reply streams. A stopped or failed log drops it when the trimmed reply is the
        // same text, as " S\n" is for S, unless the status has a detail that the reply would not
        // show.
        bool hasStatus;
        // Needs an ended log, a reply that no longer streams, and something to open: a block or a
        // sub-agent. A failed log with nothing but a status has no link.
        bool link;
    };
    // For the last row: a log without entries still gets its link through a sub-agent.
    TessalSubagentActivity helper(TessalSubagentIdentity(Uuid::random(), "H", "p", "m"), Date::fromUnixSeconds(100));
    const std::vector<Row> rows = {
        {"empty live", activityLog(State::working, {}), "", true, "", false, false},
        {"empty completed", activityLog(State::completed, {}), "", false, "", false, false},
        {"status inside a group", activityLog(State::completed, {a, s, b}), "", false, "T(2)", false, true},
        {"explanations split groups", activityLog(State::working, {e1, a, e2}), "", true, "E(E1) T(1) E(Second.)",
         false, false},
        {"final explanation hidden", activityLog(State::completed, {a, last, b}), " Done it. And more.\n\nMore.", false,
         "T(2)", false, true},
        {"reply does not repeat it", activityLog(State::completed, {e2, a, last}), "Other text", false,
         "E(Second.) T(1) E(Done it.)", false, true},
        {"earlier explanation never compared", activityLog(State::completed, {e2, a, last}), "Second. Then", false,
         "E(Second.) T(1) E(Done it.)", false, true},
        {"not completed keeps it", activityLog(State::stopped, {a, last}), "Done it.", false, "T(1) E(Done it.)", false,
         true},
        {"blank detail shows title", activityLog(State::working, {activityEntry('e', "Title", " \n ")}), "", true,
         "E(Title)", false, false},
        {"stopped ends with status", activityLog(State::stopped, {a, s}), "", false, "T(1)", true, true},
        {"failed ends with status", activityLog(State::failed, {s}), "", false, "", true, false},
        {"stopped status that is the answer", activityLog(State::stopped, {a, s}), " S\n", false, "T(1)", false, true},
        {"failed status that is the answer", activityLog(State::failed, {s}), "S", false, "", false, false},
        {"status with a detail beside the same answer", activityLog(State::failed, {activityEntry('s', "S", "Why")}),
         "S", false, "", true, false},
        {"completed ends with status", activityLog(State::completed, {a, s}), "", false, "T(1)", false, true},
        {"live ends with status", activityLog(State::working, {a, s}), "", true, "T(1)", true, false},
        {"working not streaming", activityLog(State::working, {a, s}), "", false, "T(1)", false, false},
        {"live ends with tool", activityLog(State::working, {s, a}), "", true, "T(1)", false, false},
        {"finished while streaming", activityLog(State::completed, {a}), "", true, "T(1)", false, false},
        {"sub-agents only", activityLog(State::completed, {}, std::vector{helper}), "", false, "", false, true},
    };
    for (const auto& row : rows) {
        const TessalActivityPresentation presentation(row.activity, row.response, row.streaming);
        EXPECT_EQ(shape(presentation), row.blocks) << row.name;
        EXPECT_EQ(presentation.currentStatus.has_value(), row.hasStatus) << row.name;
        EXPECT_EQ(presentation.showsDetailsLink, row.link) << row.name;
    }
    const TessalActivityPresentation grouped(activityLog(State::completed, {a, s, b}), "", false);
    // A group is named by its first entry, so its id stays the same while later entries join it.
    EXPECT_EQ(tessalActivityBlockID(grouped.blocks.front()), a.id);
}

TEST(ActivityToolSummary, PhrasesInOrderOfFirstCategory) {
    ActivityLanguage language("en");
    struct Row {
        std::vector<std::optional<Category>> categories;
        const char* summary;
    };
    // Each phrase appears once, at the place of its first category: read, command, read gives two
    // phrases. Files and read share one phrase, as do general and no category at all. An empty
    // group still gets a text.
    const std::vector<Row> rows = {
        {{Category::read}, "Read files"},
        {{Category::files, Category::read}, "Read files"},
        {{Category::read, Category::command, Category::read}, "Read files, ran commands"},
        {{Category::edit, std::nullopt}, "Edited files, Used tools"},
        {{std::nullopt, Category::general}, "Used tools"},
        {{Category::agents, Category::files}, "Running parallel helpers, read files"},
        {{Category::search, Category::integration, Category::question},
         "Searched files, used integrations, asked questions"},
        {{}, "Used tools"},
    };
    for (const auto& row : rows) {
        std::vector<ResponseActivity::Entry> entries;
        for (const auto& category : row.categories) entries.push_back(activityEntry('t', "x", std::nullopt, category));
        EXPECT_EQ(tessalActivityToolSummary(entries), row.summary) << row.summary;
    }
}

TEST(ActivityToolSummary, UpperCasesTheFirstLetterInTheRootLocale) {
    // Turkish phrases would take a dotted capital I under Turkish rules; the root locale
    // gives "I" in every language.
    for (const char* language : {"en", "tr", "uk"}) {
        ActivityLanguage interface(language);
        EXPECT_EQ(tessalUpperCasingFirstCharacter("istanbul, izmir"), "Istanbul, izmir") << language;
        // One letter can become two: the sharp s turns into SS, so the result may be longer than
        // the input.
        EXPECT_EQ(tessalUpperCasingFirstCharacter("\u00DFx"), "SSx") << language;
    }
    ActivityLanguage turkish("tr");
    // Only the start of the joined line is raised; the second phrase keeps its small letter.
    EXPECT_EQ(tessalActivityToolSummary({activityEntry('t', "x", std::nullopt, Category::read),
                                         activityEntry('t', "x", std::nullopt, Category::edit)}),
              "Dosyaları okudu, dosyaları düzenledi");
}

TEST(ActivityTrail, VisibleEntries) {
    const auto a = activityEntry('t', "A");
    const auto last = activityEntry('e', "Last", "Done it.");
    const auto empty = activityEntry('e', "Empty", "  ");
    struct Row {
        const char* name;
        ResponseActivity activity;
        // The text shown above the trail, if there is any. Without it no entry can repeat it, so
        // none is hidden.
        std::optional<std::string_view> summary;
        std::size_t count;
    };
    // An explanation leaves the trail only when the log is completed and the summary begins with
    // its detail: "Done it. More" hides "Done it." and one of two entries is left. The same pair
    // stays whole while the log is working. A blank detail must not count as a repeat, although
    // trimmed text of no length begins any summary.
    const std::vector<Row> rows = {
        {"working", activityLog(State::working, {a, last}), "Done it.", 2},
        {"completed without summary", activityLog(State::completed, {a, last}), std::nullopt, 2},
        {"completed repeating", activityLog(State::completed, {last, a}), "Done it. More", 1},
        {"blank detail", activityLog(State::completed, {a, empty}), "  ", 2},
        {"summary differs", activityLog(State::completed, {a, last}), "Other", 2},
    };
    for (const auto& row : rows)
        EXPECT_EQ(tessalActivityTrailEntries(row.activity, row.summary).size(), row.count) << row.name;
}

// The times are written in the language the trail is given, before or after they were first read.
TEST(ActivityTrailModel, TimesFollowTheLanguage) {
    TessalActivityTrailModel model;
    model.setActivity(activityLog(State::working, {activityEntry('s', "Step", std::nullopt, std::nullopt, 13 * 3600)}),
                      std::nullopt);
    // Asks the model again on each call, so a time kept from the earlier language would be
    // noticed.
    const auto time = [&] { return model.data(model.index(0), TessalActivityTrailModel::TimeRole).toString(); };
    // Either half of the day will do, as the hour shown may depend on the machine's time zone.
    EXPECT_TRUE(time().contains("PM") || time().contains("AM")) << time().toStdString();
    QSignalSpy changed(&model, &TessalActivityTrailModel::languageChanged);
    model.setLanguage("tr");
    EXPECT_EQ(model.language(), "tr");
    EXPECT_FALSE(time().isEmpty());
    EXPECT_FALSE(time().contains("PM") || time().contains("AM")) << time().toStdString();
    // An empty language is English, as the trail began.
    model.setLanguage("");
    EXPECT_EQ(model.language(), "en");
    model.setLanguage("en");
    // Two changes, to Turkish and back. Setting "en" on a model that already fell back to it tells
    // nothing.
    EXPECT_EQ(changed.count(), 2);
    EXPECT_TRUE(time().contains("PM") || time().contains("AM")) << time().toStdString();
}

TEST(ActivityTrailModel, RowsFollowTheLogAndRevealNeverFolds) {
    // An empty detail counts as none, while the single blank of the next entry counts as a detail.
    // HasDetailRole is checked for both below.
    auto a = activityEntry('t', "A", "", Category::command);
    const auto b = activityEntry('t', "B", " ", Category::read);
    const auto c = activityEntry('s', "C", "detail");
    TessalActivityTrailModel model;
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    model.setActivity(activityLog(State::working, {a}), std::nullopt);
    model.setActivity(activityLog(State::working, {a, b}), std::nullopt);
    EXPECT_EQ(model.count(), 2);
    // One row for each log given: the second log holds the first entry again, so only the new one
    // is inserted and the model is not reset.
    EXPECT_EQ(inserted.count(), 2);
    EXPECT_EQ(reset.count(), 0);
    EXPECT_FALSE(model.data(model.index(0), TessalActivityTrailModel::HasDetailRole).toBool());
    EXPECT_TRUE(model.data(model.index(1), TessalActivityTrailModel::HasDetailRole).toBool());
    EXPECT_EQ(model.data(model.index(0), TessalActivityTrailModel::SymbolRole).toString(), "terminal");
    EXPECT_FALSE(model.data(model.index(0), TessalActivityTrailModel::TimeRole).toString().isEmpty());

    // First display reveals the selected entry; the same reveal id does nothing more.
    const Uuid reveal = Uuid::random();
    model.reveal(b.id, reveal);
    EXPECT_TRUE(model.isExpanded(b.id));
    // Folded by hand after the reveal. Bringing the same reveal id again, as a view that refreshes
    // may do, must not undo that.
    model.setExpanded(1, false);
    model.reveal(b.id, reveal);
    EXPECT_FALSE(model.isExpanded(b.id));
    model.reveal(c.id, reveal);
    EXPECT_FALSE(model.isExpanded(c.id));
    // A new reveal id unfolds; an unfolded entry stays unfolded.
    model.reveal(b.id, Uuid::random());
    EXPECT_TRUE(model.isExpanded(b.id));
    model.reveal(b.id, Uuid::random());
    EXPECT_TRUE(model.isExpanded(b.id));

    // A changed line keeps its row; the oldest dropped lines leave.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    // Only the title changes and the id stays, so the model sees the same row with new content:
    // one dataChanged, while the third entry comes in as an insertion.
    a.content.title = "A2";
    model.setActivity(activityLog(State::working, {a, b, c}), std::nullopt);
    EXPECT_EQ(changed.count(), 1);
    model.setActivity(activityLog(State::working, {b, c}), std::nullopt);
    EXPECT_EQ(removed.count(), 1);
    // Dropping the first entry moves this one from row 2 to row 1. The unfolded state is kept by
    // entry id, not by row, so it survives the move.
    EXPECT_EQ(model.rowOfEntry(QString::fromStdString(c.id.text())), 1);
    EXPECT_TRUE(model.isExpanded(b.id));
}

TEST(ActivityTrailModel, ATimeStampStandsOnceWhereTheTimeChanges) {
    struct Row {
        double seconds;
        bool stamped;
    };
    // Three steps within one second, one a minute later, and one in that same minute.
    const std::vector<Row> rows = {{100, true}, {100.2, false}, {100.4, false}, {160, true}, {160.1, false}};
    std::vector<ResponseActivity::Entry> entries;
    for (const auto& row : rows)
        entries.push_back(
            activityEntry('t', "Step " + std::to_string(entries.size()), std::nullopt, std::nullopt, row.seconds));
    TessalActivityTrailModel model;
    model.setActivity(activityLog(State::working, entries), std::nullopt);
    ASSERT_EQ(model.count(), static_cast<int>(rows.size()));
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(model.data(model.index(static_cast<int>(i)), TessalActivityTrailModel::TimeRole).toString().isEmpty(),
                  !rows[i].stamped)
            << i;
    // With the oldest step dropped, the first row left shows its time.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // The step at 100.2 s was blank below the one at 100 s. Now nothing stands before it, so it
    // gains a stamp, and that is the single change told; the other rows keep what they showed.
    model.setActivity(activityLog(State::working, {entries.begin() + 1, entries.end()}), std::nullopt);
    EXPECT_FALSE(model.data(model.index(0), TessalActivityTrailModel::TimeRole).toString().isEmpty());
    EXPECT_EQ(changed.count(), 1);
}

TEST(ActivityTrailModel, RevealOnFirstDisplay) {
    const auto a = activityEntry('t', "A", "detail");
    TessalActivityTrailModel model;
    model.setActivity(activityLog(State::working, {a}), std::nullopt);
    // A missing reveal id must not pass for one already handled: on a fresh model it still unfolds
    // the entry.
    model.reveal(a.id, std::nullopt);
    EXPECT_TRUE(model.isExpanded(a.id));
}

// Questions get the ids q0, q1 and so on, in order, which the answers below refer to. Zero gives a
// request with no questions.
TessalUserInputRequest request(int questions) {
    std::vector<TessalUserInputQuestion> list;
    for (int index = 0; index < questions; ++index) list.emplace_back("q" + std::to_string(index), "Question?");
    return TessalUserInputRequest(Uuid::random(), std::move(list));
}

TEST(UserInputDraft, KeepsOneAnswerPerQuestionInEditOrder) {
    TessalUserInputDraft draft;
    draft.setValue("a", "q0");
    draft.setValue("b", "q1");
    // Answering q0 again replaces its answer and moves it behind q1, so two answers remain. The
    // draft keeps the text as typed, blanks included.
    draft.setValue(" a2\n", "q0");
    ASSERT_EQ(draft.answers.size(), 2u);
    EXPECT_EQ(draft.answers[0].questionID, "q1");
    EXPECT_EQ(draft.value("q0"), " a2\n");
    // Ids are compared with case, and a question without an answer reads as empty text.
    EXPECT_EQ(draft.value("Q0"), "");
    const auto response = draft.response(request(2));
    // The response follows the order of the questions, not of the edits, and trims each value: q0
    // comes first again, as "a2".
    ASSERT_TRUE(response);
    EXPECT_EQ(response->answers[0].questionID, "q0");
    EXPECT_EQ(response->answers[0].value, "a2");
}

TEST(UserInputDraft, StrictAndSkippingResponses) {
    struct Row {
        const char* name;
        int questions;
        std::vector<std::pair<std::string, std::string>> answers;
        std::string skip;
        // Whether the plain response exists, which needs a usable answer to every question; the
        // next flag is for the response that fills the gaps with the skip text.
        bool strict;
        bool skipping;
    };
    const std::string ascii2000(2000, 'x');
    std::string threeByte;
    // 667 characters of three bytes make 2,001 bytes, one over the limit, which shows that bytes
    // are counted and not characters.
    for (int index = 0; index < 667; ++index) threeByte += "\u20AC";
    // The limit applies after trimming, so 2,000 bytes and two blanks still pass. A text too long
    // fails both ways, because skipping replaces only missing answers. A blank skip text does harm
    // only where there is a gap to fill. An answer to an unknown question is ignored and leaves q0
    // open. Without questions there is no response at all.
    const std::vector<Row> rows = {
        {"no questions", 0, {}, "Skip", false, false},
        {"empty draft", 1, {}, "Skip", false, true},
        {"2,000 bytes", 1, {{"q0", ascii2000 + "  "}}, "Skip", true, true},
        {"2,001 bytes", 1, {{"q0", ascii2000 + "x"}}, "Skip", false, false},
        {"667 three-byte characters", 1, {{"q0", threeByte}}, "Skip", false, false},
        {"blank counts as unanswered", 2, {{"q0", "yes"}, {"q1", " \n"}}, "Skip", false, true},
        {"blank skip text", 2, {{"q0", "yes"}}, " ", false, false},
        {"blank skip text, all answered", 1, {{"q0", "yes"}}, " ", true, true},
        {"unknown question", 1, {{"other", "yes"}}, "Skip", false, true},
    };
    for (const auto& row : rows) {
        TessalUserInputDraft draft;
        for (const auto& [id, value] : row.answers) draft.setValue(value, id);
        // Kept to show that asking for a response, granted or not, leaves the draft as it was for
        // further editing.
        const auto before = draft;
        const auto input = request(row.questions);
        EXPECT_EQ(draft.response(input).has_value(), row.strict) << row.name;
        const auto skipping = draft.responseSkippingUnanswered(input, row.skip);
        EXPECT_EQ(skipping.has_value(), row.skipping) << row.name;
        EXPECT_EQ(draft, before) << row.name;
        // One answer per question, whether given or filled in.
        if (skipping) EXPECT_EQ(skipping->answers.size(), static_cast<std::size_t>(row.questions)) << row.name;
    }
    EXPECT_TRUE(TessalUserInputDraft::isTooLong(ascii2000 + "x"));
    EXPECT_FALSE(TessalUserInputDraft::isTooLong(ascii2000 + "   "));
}

TEST(UserInputCard, ActsOnlyForTheCurrentRequest) {
    TessalUserInputCard card;
    auto input = request(3);
    input.questions[0].options = {{"Red", ""}, {"Blue", "b"}};
    card.setRequest(input);
    std::vector<TessalUserInputResponse> sent;
    int stops = 0;
    // The callbacks take a finished response, a request to stop, and supply the text for skipped
    // questions, in that order.
    card.setPorts({[&sent](const auto& response) { sent.push_back(response); }, [&stops] { ++stops; },
                   [] { return std::string("SKIP"); }});
    card.setAnswer("q0", "Blue");
    card.setAnswer("q1", "two");
    // Two of three questions are answered: too few to send, enough to skip.
    EXPECT_FALSE(card.canSend());
    EXPECT_TRUE(card.canSkip());
    // Not current: nothing happens.
    EXPECT_FALSE(card.skip());
    EXPECT_FALSE(card.dismiss());
    card.setCurrentRequestID(QString::fromStdString(input.id.text()));
    // Being current is not enough: q2 is still open, so submit refuses and nothing is sent.
    EXPECT_FALSE(card.submit());
    EXPECT_TRUE(card.skip());
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].answers[0].value, "Blue");
    EXPECT_EQ(sent[0].answers[1].value, "two");
    EXPECT_EQ(sent[0].answers[2].value, "SKIP");
    // Having sent a response does not end the card's request; it stays current until told
    // otherwise, so dismiss still acts. The count of 1 also shows that the refused call above
    // stopped nothing.
    EXPECT_TRUE(card.dismiss());
    EXPECT_EQ(stops, 1);
    // A new request starts empty.
    card.setRequest(request(1));
    EXPECT_TRUE(card.draft().answers.empty());
    EXPECT_FALSE(card.isCurrentRequest());
}

}  // namespace
}  // namespace tessal::test
