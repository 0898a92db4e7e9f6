/*
 * Checks the two layers that judge a proposed control step before it can be used.
 * ControlProposal::validated looks at the proposal itself: application, explanation, element
 * number and the fields its kind may hold. validatedAgentProposal adds the surroundings: the
 * offered applications, whether they run, and a fresh snapshot of the target. The first layer
 * throws ControlPlanningError and the second AgentPlanningError, so the type of an error tells
 * which layer refused. Tests start from a valid proposal and change one thing at a time, and much
 * of what they fix is the order of the checks.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <set>

#include "ModelDomain/Planning/AgentApplication.h"
#include "ModelDomain/Planning/AgentPlanningError.h"
#include "ModelDomain/Planning/AgentSnapshot.h"
#include "ModelDomain/Planning/ControlPlanningError.h"
#include "ModelDomain/Planning/ControlProposal.h"
#include "Platform/Clock.h"
#include "Platform/UserDefaults.h"
#include "TessalLocalization/TessalModelDomainText.h"

namespace tessal {
namespace {

using Kind = ControlProposal::Kind;
using Rejection = TessalControlProposalRejection;

// Holds defaults so that a test names only what it changes. Designated initialisers have to follow
// the order of declaration, so moving a member here breaks the calls below. The default
// application is neither a browser nor a terminal, both of which have rules of their own.
struct Fields {
    std::optional<std::string> applicationID = "org.gnome.TextEditor";
    std::optional<std::int64_t> elementID;
    std::optional<std::string> text;
    std::optional<std::string> url;
    std::optional<std::string> key;
    std::optional<std::int64_t> seconds;
    std::string explanation = "Because the goal needs it.";
};

// ControlProposal is filled by position. Text, url and key have the same type, so swapping two of
// them would compile and quietly test the wrong field.
ControlProposal proposal(Kind kind, Fields fields = {}) {
    return {kind,       fields.applicationID, fields.elementID, fields.text,
            fields.url, fields.key,           fields.seconds,   fields.explanation};
}

// An empty result means the proposal was accepted and came back unchanged. Otherwise the English
// detail of the error is turned back into its Rejection, so tests compare values and not
// sentences.
std::optional<Rejection> rejectionOf(const ControlProposal& candidate,
                                     const std::optional<std::string>& expected = std::nullopt,
                                     const std::optional<std::set<std::int64_t>>& elements = std::nullopt) {
    try {
        EXPECT_EQ(candidate.validated(expected, elements), candidate);
        return std::nullopt;
    } catch (const ControlPlanningError& error) {
        EXPECT_EQ(error.kind(), ControlPlanningError::Kind::invalidProposal);
        const auto rejection = TessalControlProposalRejections::byEnglishDetail(error.detail());
        // An unknown detail gives an empty optional, which looks just like acceptance. This check
        // makes such a case fail instead.
        EXPECT_TRUE(rejection) << error.detail();
        return rejection;
    }
}

// Repeats a whole piece, which may be several bytes long; the std::string constructor can only
// repeat a single char.
std::string repeated(std::string_view piece, int count) {
    std::string result;
    for (int index = 0; index < count; ++index) {
        result += piece;
    }
    return result;
}

TEST(ControlProposalChecksTest, ApplicationIdentifiers) {
    // A name may be a single part, may begin with a digit, and may hold hyphens and underscores.
    // "pid:" with a number is the form for a process.
    for (const char* valid : {"org.gnome.Terminal", "firefox", "firefox-esr", "a", "9app.x-y", "com.brave.Browser",
                              "firefox_firefox", "org_gnome", "pid:4242"}) {
        EXPECT_TRUE(ControlProposal::validApplicationID(valid)) << valid;
        EXPECT_EQ(rejectionOf(proposal(Kind::inspect, {.applicationID = valid})), std::nullopt) << valid;
    }
    // Each dotted part has to be non-empty and may not begin with a hyphen, and letters are ASCII.
    // After "pid:" comes a positive number; zero, a sign, a letter or eleven digits are refused.
    for (const char* invalid : {"", "-app", "org.-gnome", "org..gnome", ".org", "org.", "org gnome", "orgé.x",
                                "pid:", "pid:0", "pid:12a", "pid:-1", "pid:12345678901", "app:12"}) {
        EXPECT_FALSE(ControlProposal::validApplicationID(invalid)) << invalid;
        // The click has its element, so the identifier is the one thing left to refuse.
        EXPECT_EQ(rejectionOf(proposal(Kind::click, {.applicationID = invalid, .elementID = 1})),
                  Rejection::applicationRequired)
            << invalid;
    }
    EXPECT_TRUE(ControlProposal::validApplicationID(std::string(200, 'a')));
    EXPECT_FALSE(ControlProposal::validApplicationID(std::string(201, 'a')));
    // The wait also lacks its seconds, yet the missing application is reported, because that check
    // comes before the rules for the kind.
    EXPECT_EQ(rejectionOf(proposal(Kind::wait, {.applicationID = std::nullopt})), Rejection::applicationRequired);
}

TEST(ControlProposalChecksTest, ExpectedApplicationIsCheckedBeforeTheExplanation) {
    // Both the application and the explanation can be wrong here. With another application
    // expected, that mismatch is reported; once it matches, the empty explanation shows.
    const auto candidate = proposal(Kind::complete, {.explanation = ""});
    EXPECT_EQ(rejectionOf(candidate, std::string("org.gnome.Nautilus")), Rejection::unexpectedApplication);
    EXPECT_EQ(rejectionOf(candidate, std::string("org.gnome.TextEditor")), Rejection::explanationRequired);
}

TEST(ControlProposalChecksTest, Explanations) {
    // The limit is 2000 characters, and blank text counts as missing. Tabs and line feeds are
    // allowed, but a carriage return or an invisible character is not. The string with U+FEFF is
    // written in two pieces because the "b" of "bom" is a hex digit and would be read as part of
    // the escape.
    const struct {
        std::string explanation;
        bool accepted;
    } cases[] = {
        {"  \n ", false},
        {std::string(2001, 'e'), false},
        {std::string(2000, 'e'), true},
        {"line one\r\nline two", false},
        {"zero\xE2\x80\x8Bwidth", false},  // U+200B
        {"\xEF\xBB\xBF"
         "bom",
         false},  // U+FEFF
        {"tab\there\nand a line feed", true},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(rejectionOf(proposal(Kind::complete, {.explanation = testCase.explanation})),
                  testCase.accepted ? std::nullopt : std::optional(Rejection::explanationRequired))
            << testCase.explanation;
    }
}

TEST(ControlProposalChecksTest, ElementNumbersAreCheckedForEveryKind) {
    // An inspect may not hold an element at all, but the answer is about the range, so numbers are
    // checked before the rules for the kind. The range runs from 0 to 9999.
    EXPECT_EQ(rejectionOf(proposal(Kind::inspect, {.elementID = 10000})), Rejection::elementOutsideSnapshot);
    EXPECT_EQ(rejectionOf(proposal(Kind::inspect, {.elementID = -1})), Rejection::elementOutsideSnapshot);
    EXPECT_EQ(rejectionOf(proposal(Kind::click, {.elementID = 9999})), std::nullopt);
    // Zero is inside the range but not in the given set, which gives a different rejection.
    // Without a set, as in the cases above, membership is not checked.
    EXPECT_EQ(rejectionOf(proposal(Kind::click, {.elementID = 0}), std::nullopt, std::set<std::int64_t>{1, 2}),
              Rejection::elementMissingFromSnapshot);
    EXPECT_EQ(rejectionOf(proposal(Kind::click, {.elementID = 2}), std::nullopt, std::set<std::int64_t>{1, 2}),
              std::nullopt);
}

TEST(ControlProposalChecksTest, EachKindHoldsExactlyItsFields) {
    const std::string editor = "org.gnome.TextEditor";
    // Mostly one rejection per kind covers both a missing field and a field that does not belong,
    // so "click with text" and "click without element" give the same answer. Typed text is limited
    // to 3000 characters and not bytes: 3000 emoji of four bytes pass. Unlike an explanation, it
    // may be all spaces. A wait lasts from 5 to 60 seconds, both included. Key names are
    // case-sensitive.
    const struct {
        const char* name;
        ControlProposal candidate;
        std::optional<Rejection> expected;
    } cases[] = {
        {"inspect with key", proposal(Kind::inspect, {.key = "tab"}), Rejection::applicationOnly},
        {"launch with seconds", proposal(Kind::launch, {.seconds = 5}), Rejection::applicationOnly},
        {"activate with text", proposal(Kind::activate, {.text = "x"}), Rejection::applicationOnly},
        {"complete alone", proposal(Kind::complete), std::nullopt},
        {"click without element", proposal(Kind::click), Rejection::elementRequired},
        {"click with text", proposal(Kind::click, {.elementID = 1, .text = "x"}), Rejection::elementRequired},
        {"click", proposal(Kind::click, {.elementID = 1}), std::nullopt},
        {"type into a terminal",
         proposal(Kind::typeText, {.applicationID = "org.gnome.Terminal", .elementID = 1, .text = "ls"}),
         Rejection::invalidTypedText},
        {"type into kitty", proposal(Kind::typeText, {.applicationID = "kitty", .elementID = 1, .text = "ls"}),
         Rejection::invalidTypedText},
        {"type empty", proposal(Kind::typeText, {.elementID = 1, .text = ""}), Rejection::invalidTypedText},
        {"type without element", proposal(Kind::typeText, {.text = "x"}), Rejection::invalidTypedText},
        {"type 3001 characters", proposal(Kind::typeText, {.elementID = 1, .text = std::string(3001, 'x')}),
         Rejection::invalidTypedText},
        {"type zero width space", proposal(Kind::typeText, {.elementID = 1, .text = "a\xE2\x80\x8B"}),
         Rejection::invalidTypedText},
        {"type with key", proposal(Kind::typeText, {.elementID = 1, .text = "x", .key = "tab"}),
         Rejection::invalidTypedText},
        {"type 3000 characters of 12000 bytes",
         proposal(Kind::typeText, {.elementID = 1, .text = repeated("\xF0\x9F\x98\x80", 3000)}), std::nullopt},
        {"type spaces", proposal(Kind::typeText, {.elementID = 1, .text = "   "}), std::nullopt},
        {"press Return", proposal(Kind::pressKey, {.key = "Return"}), Rejection::unsupportedNavigationKey},
        {"press with element", proposal(Kind::pressKey, {.elementID = 1, .key = "return"}),
         Rejection::unsupportedNavigationKey},
        {"press tab in a terminal", proposal(Kind::pressKey, {.applicationID = "org.kde.konsole", .key = "tab"}),
         Rejection::unsupportedNavigationKey},
        {"reload outside a browser", proposal(Kind::pressKey, {.key = "reload"}), Rejection::browserRequired},
        {"reload in a browser", proposal(Kind::pressKey, {.applicationID = "firefox", .key = "reload"}), std::nullopt},
        {"tab in an editor", proposal(Kind::pressKey, {.key = "tab"}), std::nullopt},
        {"wait 4", proposal(Kind::wait, {.seconds = 4}), Rejection::invalidWait},
        {"wait 61", proposal(Kind::wait, {.seconds = 61}), Rejection::invalidWait},
        {"wait without seconds", proposal(Kind::wait), Rejection::invalidWait},
        {"wait with key", proposal(Kind::wait, {.key = "tab", .seconds = 5}), Rejection::invalidWait},
        {"wait 5", proposal(Kind::wait, {.seconds = 5}), std::nullopt},
        {"wait 60", proposal(Kind::wait, {.seconds = 60}), std::nullopt},
        {"open in an editor", proposal(Kind::openURL, {.url = "https://example.org"}), Rejection::invalidWebURL},
        {"open in chromium", proposal(Kind::openURL, {.applicationID = "chromium", .url = "HTTPS://example.org/a?b#c"}),
         std::nullopt},
        {"open with element",
         proposal(Kind::openURL, {.applicationID = "chromium", .elementID = 1, .url = "https://example.org"}),
         Rejection::invalidWebURL},
        {"open without url", proposal(Kind::openURL, {.applicationID = "chromium"}), Rejection::invalidWebURL},
    };
    for (const auto& testCase : cases) {
        // Neither an expected application nor a set of elements is passed, so these cases test the
        // proposal on its own.
        EXPECT_EQ(rejectionOf(testCase.candidate), testCase.expected) << testCase.name;
    }
}

TEST(ControlProposalChecksTest, WebAddresses) {
    // Scheme and host may be in capitals, an IPv6 host stands in brackets, and an international
    // name has to come in its ASCII form.
    for (const char* valid : {"https://example.org", "http://example.org:8080/path?q=1#top", "HTTPS://EXAMPLE.ORG",
                              "https://[::1]:443/", "https://example.org/%20space", "https://xn--bcher-kva.example/"}) {
        EXPECT_TRUE(ControlProposal::validWebURL(valid)) << valid;
    }
    // The prefix is 20 characters long, so this address has 2049, one over the limit. The last
    // check of the test uses exactly 2048.
    const std::string longAddress = "https://example.org/" + std::string(2048 - 20 + 1, 'a');
    // User names in the address are refused with or without a password. Ports 0 and 65536 lie just
    // outside the range, and the twenty-digit port has to fail rather than wrap around to a valid
    // number. A percent sign needs two hex digits after it.
    for (const std::string& invalid :
         std::vector<std::string>{"ftp://example.org", "https://", "https:///path", "https://user@example.org",
                                  "https://user:pw@example.org", "https://example.org:0", "https://example.org:65536",
                                  "https://exa mple.org", "https://example.org/\n", "https://example.org/%zz",
                                  "https://bücher.example", "example.org", "mailto:someone@example.org",
                                  "https://example.org:99999999999999999999", longAddress, ""}) {
        EXPECT_FALSE(ControlProposal::validWebURL(invalid)) << invalid;
    }
    EXPECT_TRUE(ControlProposal::validWebURL("https://example.org/" + std::string(2048 - 20, 'a')));
}

// The editor is running and the other two applications are not. Clock and snapshot start at the
// same second, so the snapshot is fresh until a test moves the clock. GoogleTest builds a new
// fixture for each test, so such changes do not carry over.
class AgentProposalTest : public ::testing::Test {
protected:
    void SetUp() override {
        defaults_ = UserDefaults::inMemory();
        defaults_->setString("TessalLanguage", "en");
        UserDefaults::setStandard(defaults_);
    }
    void TearDown() override { UserDefaults::setStandard(nullptr); }

    // An empty string means accepted. A ControlPlanningError is not caught, so a proposal that
    // fails the first layer cannot be mistaken for a refusal by the second.
    std::string decisionFailure(const ControlProposal& candidate, const std::optional<AgentSnapshot>& snapshot) {
        try {
            EXPECT_EQ(validatedAgentProposal(candidate, applications_, snapshot, clock_), candidate);
        } catch (const AgentPlanningError& error) {
            EXPECT_EQ(error.kind(), AgentPlanningError::Kind::invalidDecision);
            return error.detail();
        }
        return {};
    }

    std::shared_ptr<UserDefaults> defaults_;
    ManualClock clock_{Date::fromReferenceSeconds(5000)};
    std::vector<AgentApplication> applications_{
        {"org.gnome.TextEditor", "Text Editor", true},
        {"firefox", "Firefox", false},
        {"org.gnome.Nautilus", "Files", false},
    };
    AgentSnapshot editorSnapshot_{"org.gnome.TextEditor", "[1] Document\n  [2] Save", Date::fromReferenceSeconds(5000)};
};

TEST_F(AgentProposalTest, KindRulesAgainstTheOfferedApplications) {
    namespace Text = TessalModelDomainText;
    // A launch needs an application that is not running, and the other kinds tried here need one
    // that is. Opening an address has its own text, which asks for the browser to be launched
    // first.
    EXPECT_EQ(decisionFailure(proposal(Kind::launch), std::nullopt), Text::agentApplicationAlreadyRunning());
    EXPECT_EQ(decisionFailure(proposal(Kind::launch, {.applicationID = "firefox"}), std::nullopt), "");
    EXPECT_EQ(decisionFailure(proposal(Kind::openURL, {.applicationID = "firefox", .url = "https://example.org"}),
                              std::nullopt),
              Text::agentLaunchBrowser());
    EXPECT_EQ(
        decisionFailure(proposal(Kind::wait, {.applicationID = "org.gnome.Nautilus", .seconds = 5}), std::nullopt),
        Text::agentLaunchBeforeInspecting());
    EXPECT_EQ(decisionFailure(proposal(Kind::inspect, {.applicationID = "org.gnome.Nautilus"}), std::nullopt),
              Text::agentLaunchBeforeInspecting());
    EXPECT_EQ(decisionFailure(proposal(Kind::inspect), std::nullopt), "");
    // The list is consulted before any kind rule.
    EXPECT_EQ(decisionFailure(proposal(Kind::launch, {.applicationID = "org.kde.dolphin"}), std::nullopt),
              Text::agentApplicationUnavailable());
    EXPECT_EQ(Text::agentApplicationUnavailable(),
              "The proposed application is outside the available application list.");
}

TEST_F(AgentProposalTest, ActionsNeedAFreshSnapshotOfTheTarget) {
    namespace Text = TessalModelDomainText;
    const auto click = proposal(Kind::click, {.elementID = 2});
    // The click targets the editor, so a missing snapshot or one of another application gets the
    // same answer: inspect again.
    EXPECT_EQ(decisionFailure(click, editorSnapshot_), "");
    EXPECT_EQ(decisionFailure(click, std::nullopt), Text::agentInspectAgain());
    AgentSnapshot other = editorSnapshot_;
    other.applicationID = "org.gnome.Nautilus";
    EXPECT_EQ(decisionFailure(click, other), Text::agentInspectAgain());

    // At 29 seconds the snapshot still counts. Two more make 31, past the limit of 30, and the
    // click is refused though its element is in the text.
    clock_.advance(std::chrono::seconds(29));
    EXPECT_EQ(decisionFailure(proposal(Kind::complete), editorSnapshot_), "");
    clock_.advance(std::chrono::seconds(2));
    EXPECT_EQ(decisionFailure(click, editorSnapshot_), Text::agentInspectAgain());
    // One second before the capture, the snapshot lies in the future and is refused as well.
    clock_.set(Date::fromReferenceSeconds(4999));
    EXPECT_EQ(decisionFailure(click, editorSnapshot_), Text::agentInspectAgain());
}

TEST_F(AgentProposalTest, ProposalChecksUseTheSnapshotElements) {
    try {
        // The allowed numbers are read from the snapshot's text, which holds 1 and 2. Element 3 is
        // within the general range, so membership is what fails, and the error comes from the
        // first layer.
        validatedAgentProposal(proposal(Kind::click, {.elementID = 3}), applications_, editorSnapshot_, clock_);
        ADD_FAILURE() << "element 3 is not in the snapshot";
    } catch (const ControlPlanningError& error) {
        EXPECT_EQ(error, ControlPlanningError::rejected(Rejection::elementMissingFromSnapshot));
    }
    // The plain checks run first, whatever the list holds.
    EXPECT_THROW(
        validatedAgentProposal(proposal(Kind::launch, {.explanation = " "}), applications_, std::nullopt, clock_),
        ControlPlanningError);
}

TEST_F(AgentProposalTest, DecisionTextsFollowTheSavedLanguage) {
    // The detail carried by the error is already in the saved language, so it is compared with the
    // Turkish text and not with an English key.
    defaults_->setString("TessalLanguage", "tr");
    EXPECT_EQ(decisionFailure(proposal(Kind::launch), std::nullopt),
              TessalModelDomainText::agentApplicationAlreadyRunning(TessalResourceLanguage::turkish));
}

}  // namespace
}  // namespace tessal
