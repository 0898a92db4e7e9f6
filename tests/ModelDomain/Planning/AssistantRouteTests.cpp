/*
 * Checks AssistantRoute, the routing decision that says whether a request is conversation, a
 * computer task or needs a question back. validated() takes the user's own text, throws an
 * IntentRoutingError for a bad request or route, and otherwise returns a route that may differ
 * from the one it was called on. The request text is checked first, then the words in it can
 * override the mode, and the fields are judged after that. JSON reading and writing and the
 * messages are covered at the end. The fixture sets English before each test, and some tests
 * switch to Turkish midway.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "ModelDomain/Planning/AssistantRoute.h"
#include "ModelDomain/Planning/IntentRoutingError.h"
#include "Platform/UserDefaults.h"
#include "TessalLocalization/TessalModelDomainText.h"

namespace tessal {
namespace {

using Mode = AssistantRoute::Mode;

class AssistantRouteTest : public ::testing::Test {
protected:
    void SetUp() override {
        defaults_ = UserDefaults::inMemory();
        defaults_->setString("TessalLanguage", "en");
        UserDefaults::setStandard(defaults_);
    }
    // The standard defaults are process-wide, so each test has to give them back, including after
    // a failed assertion.
    void TearDown() override { UserDefaults::setStandard(nullptr); }

    // Kept as a member so that a test can change the language while these defaults are installed.
    std::shared_ptr<UserDefaults> defaults_;
};

AssistantRoute route(Mode mode, std::optional<std::string> goal = std::nullopt,
                     std::optional<std::string> clarification = std::nullopt, AgentEffort effort = AgentEffort::quick) {
    return {mode, std::move(goal), std::move(clarification), effort};
}

// Returns the kind alone, so tests do not depend on message texts. An exception of another type is
// not caught and fails the test.
IntentRoutingError::Kind failure(const AssistantRoute& candidate, std::string_view request) {
    try {
        candidate.validated(request);
    } catch (const IntentRoutingError& error) {
        return error.kind();
    }
    // The failure is already recorded here, so the value returned below cannot turn a missing
    // error into a pass, even where invalidText is expected.
    ADD_FAILURE() << "expected a routing error for \"" << request << "\"";
    return IntentRoutingError::Kind::invalidText;
}

TEST_F(AssistantRouteTest, RequestTextIsCheckedBeforeTheMode) {
    for (const auto mode : {Mode::conversation, Mode::computerTask, Mode::clarify}) {
        // A clarify route without a question is invalid in itself, yet the answer is invalidText.
        // This shows that the request is judged before the route.
        EXPECT_EQ(failure(route(mode), " \n\t "), IntentRoutingError::Kind::invalidText);
        EXPECT_EQ(failure(route(mode), "  " + std::string(12001, 'a') + "  "), IntentRoutingError::Kind::invalidText);
    }
    // White space around the text is trimmed before counting, so 12000 letters pass despite the
    // extra blanks.
    EXPECT_NO_THROW(route(Mode::conversation).validated("  " + std::string(12000, 'a') + "\n"));
}

TEST_F(AssistantRouteTest, ConversationMustCarryNothingElse) {
    EXPECT_EQ(failure(route(Mode::conversation, "goal"), "hello"), IntentRoutingError::Kind::invalidRoute);
    EXPECT_EQ(failure(route(Mode::conversation, std::nullopt, "what?"), "hello"),
              IntentRoutingError::Kind::invalidRoute);
    EXPECT_EQ(route(Mode::conversation).validated("  hello  "), route(Mode::conversation));
}

TEST_F(AssistantRouteTest, ConversationEffortComesFromKeywords) {
    // The route starts as quick, so a higher effort must come from the request. Letter case does
    // not matter, longer forms such as "debugging" count, and a word that asks for deep wins over
    // one that asks for balanced.
    const struct {
        const char* request;
        AgentEffort expected;
    } cases[] = {
        {"Please write code for this CRASH", AgentEffort::deep},
        {"what is a Python list", AgentEffort::balanced},
        {"explain functions", AgentEffort::balanced},
        {"tell me a joke", AgentEffort::quick},
        {"debugging python", AgentEffort::deep},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(route(Mode::conversation).validated(testCase.request).effort, testCase.expected) << testCase.request;
    }
}

TEST_F(AssistantRouteTest, ClarificationIsBoundedAndKeptAsReceived) {
    // One space, 498 letters and a question mark make exactly 500 characters, the longest question
    // allowed. The leading space has to survive, since the text is checked but not trimmed in the
    // result.
    const std::string exact = " " + std::string(498, 'q') + "?";
    EXPECT_EQ(route(Mode::clarify, std::nullopt, exact, AgentEffort::deep).validated("do the thing"),
              route(Mode::clarify, std::nullopt, exact, AgentEffort::deep));
    EXPECT_EQ(failure(route(Mode::clarify, std::nullopt, std::string(501, 'q')), "x"),
              IntentRoutingError::Kind::invalidRoute);
    // Few characters but more than 2000 bytes.
    std::string wide;
    // 300 characters stay under the limit of 500, but 300 * 7 = 2100 bytes do not fit in 2000. The
    // two limits are therefore separate.
    for (int index = 0; index < 300; ++index) {
        wide += "\xF0\x9F\x98\x80\xEF\xB8\x8F";  // U+1F600 U+FE0F: one character, seven bytes
    }
    EXPECT_EQ(failure(route(Mode::clarify, std::nullopt, wide), "x"), IntentRoutingError::Kind::invalidRoute);
    EXPECT_EQ(failure(route(Mode::clarify, std::nullopt, " \n "), "x"), IntentRoutingError::Kind::invalidRoute);
    EXPECT_EQ(failure(route(Mode::clarify), "x"), IntentRoutingError::Kind::invalidRoute);
    EXPECT_EQ(failure(route(Mode::clarify, "goal", "what?"), "x"), IntentRoutingError::Kind::invalidRoute);
}

TEST_F(AssistantRouteTest, QuestionsAndCodeRequestsBecomeConversations) {
    for (const char* request :
         {"How do I open Files?", "nasıl açarım", "Write a Python function", "explain settings"}) {
        // The route carries a clarification, which a real computer task may not have, and still
        // succeeds. The change to conversation comes before the field checks and clears both
        // texts.
        const auto result = route(Mode::computerTask, "do something", "ignored?").validated(request);
        EXPECT_EQ(result.mode, Mode::conversation) << request;
        EXPECT_FALSE(result.goal);
        EXPECT_FALSE(result.clarification);
    }
    // Root-locale lower-casing turns I into i, never into a dotless i.
    EXPECT_EQ(route(Mode::computerTask).validated("NASIL açarım").mode, Mode::computerTask);
}

TEST_F(AssistantRouteTest, CaseRulesIgnoreTheInterfaceLanguage) {
    defaults_->setString("TessalLanguage", "tr");
    const auto result = route(Mode::computerTask).validated("IS IT POSSIBLE to open Files?");
    EXPECT_EQ(result.mode, Mode::conversation);
    EXPECT_EQ(route(Mode::conversation, std::nullopt, std::nullopt, AgentEffort::quick).validated("DEBUG this").effort,
              AgentEffort::deep);
}

TEST_F(AssistantRouteTest, ConfirmationsBecomeAClarifyingQuestion) {
    // Surrounding blanks and punctuation are ignored, as is letter case. A bare confirmation names
    // no task, so the model's goal and effort are dropped and replaced by a fixed question with
    // automatic effort.
    for (const char* request : {"ok!", "  Do it.", "...yes...", "Please do", "OKAY ?"}) {
        const auto result =
            route(Mode::computerTask, "open files", std::nullopt, AgentEffort::ultra).validated(request);
        EXPECT_EQ(result, route(Mode::clarify, std::nullopt, TessalModelDomainText::routingClarification(),
                                AgentEffort::automatic))
            << request;
    }
    EXPECT_EQ(TessalModelDomainText::routingClarification(TessalResourceLanguage::english),
              "What would you like me to do on your computer?");
    // The whole text has to be a confirmation; one more word leaves it a task.
    EXPECT_EQ(route(Mode::computerTask).validated("ok then").mode, Mode::computerTask);
}

TEST_F(AssistantRouteTest, ComputerTaskUsesTheUsersWords) {
    // The goal in the result is the trimmed request and not the model's wording, so a reworded
    // goal cannot change what the user asked for. The effort is kept from the route.
    const auto result = route(Mode::computerTask, "Launch the browser", std::nullopt, AgentEffort::deep)
                            .validated("  open firefox and go to the news  ");
    EXPECT_EQ(result, route(Mode::computerTask, "open firefox and go to the news", std::nullopt, AgentEffort::deep));
    EXPECT_EQ(route(Mode::computerTask).validated("open files").goal, "open files");

    EXPECT_EQ(failure(route(Mode::computerTask, std::nullopt, "which?"), "open files"),
              IntentRoutingError::Kind::invalidRoute);
    // A task has a tighter limit than the request check: 3001 letters pass the limit of 12000 but
    // are too long for a goal. The model's own goal is held to the same 3000, although it would be
    // replaced.
    EXPECT_EQ(failure(route(Mode::computerTask), std::string(3001, 'a')), IntentRoutingError::Kind::invalidRoute);
    EXPECT_NO_THROW(route(Mode::computerTask).validated(std::string(3000, 'a')));
    EXPECT_EQ(failure(route(Mode::computerTask, std::string(3001, 'g')), "open files"),
              IntentRoutingError::Kind::invalidRoute);
}

TEST_F(AssistantRouteTest, DecodingRejectsUnknownKeysAsInvalidRoute) {
    const auto decode = [](const char* text) { return json::parse(text).get<AssistantRoute>(); };
    // A null goal is read the same as a missing one.
    EXPECT_EQ(decode(R"({"mode":"computerTask","goal":null,"effort":"xhigh"})"),
              route(Mode::computerTask, std::nullopt, std::nullopt, AgentEffort::extraHigh));
    // An unknown key gives a routing error, while the malformed inputs below give DecodingError.
    // Code that reads a route has to expect both types.
    try {
        decode(R"({"mode":"conversation","effort":"auto","reason":"x"})");
        ADD_FAILURE() << "an unknown key must fail";
    } catch (const IntentRoutingError& error) {
        EXPECT_EQ(error, IntentRoutingError::invalidRoute());
    }
    // The names are case-sensitive, so "Auto" is refused, and both mode and effort are required. A
    // goal of the wrong type fails rather than being ignored.
    for (const char* text :
         {R"({"effort":"auto"})", R"({"mode":"chat","effort":"auto"})", R"({"mode":"clarify","effort":"Auto"})",
          R"({"mode":"clarify"})", R"({"mode":"clarify","effort":"auto","goal":3})", R"(["clarify"])"}) {
        EXPECT_THROW(decode(text), DecodingError) << text;
    }
}

TEST_F(AssistantRouteTest, EncodingOmitsAbsentTexts) {
    // Absent texts leave no key behind, not even null, and the rest keep a fixed order.
    EXPECT_EQ(json::writeCompact(Json(route(Mode::conversation, std::nullopt, std::nullopt, AgentEffort::maximum))),
              R"({"mode":"conversation","effort":"max"})");
    EXPECT_EQ(json::writeCompact(Json(route(Mode::clarify, std::nullopt, "Which file?", AgentEffort::automatic))),
              R"({"mode":"clarify","clarification":"Which file?","effort":"auto"})");
}

TEST_F(AssistantRouteTest, ErrorMessages) {
    EXPECT_EQ(IntentRoutingError::invalidText().message(), "Enter a message under 12 KB.");
    EXPECT_EQ(IntentRoutingError::invalidRoute().errorDescription(),
              TessalModelDomainText::routingInvalidRoute(TessalResourceLanguage::english));
    // The second message is in Turkish through the same installed defaults, so the language is not
    // fixed when they are set.
    defaults_->setString("TessalLanguage", "tr");
    EXPECT_EQ(IntentRoutingError::invalidText().message(),
              TessalModelDomainText::routingInvalidText("12", TessalResourceLanguage::turkish));
}

}  // namespace
}  // namespace tessal
