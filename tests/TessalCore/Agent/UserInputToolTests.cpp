/*
 * Tests the tool through which the model asks the user questions: decoding the call into a
 * request, validating the answers and turning them into text for the conversation. Small helpers
 * build the call's JSON as text, so that malformed shapes and exact byte counts can be written
 * down. Tables of cases then probe the limits from both sides, and the last tests fix the order of
 * the answers and the JSON forms of the records. Ids and labels are compared by Unicode canonical
 * equivalence, while lengths count bytes.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ModelDomain/Development/DevelopmentAgentError.h"
#include "Platform/JsonCoding.h"
#include "TessalCore/Agent/TessalUserInputLimits.h"
#include "TessalCore/Agent/TessalUserInputTool.h"

namespace tessal {
namespace {

DevelopmentToolCall userInputCall(const std::string& argumentsJson, std::string name = "request_user_input") {
    return DevelopmentToolCall(std::move(name), json::decode<DevelopmentJSONObject>(json::parse(argumentsJson)));
}

// A JSON string literal; "/" is written "\/" as the compact writer does, so that the
// text's length is the bytes the tool counts.
std::string quoted(const std::string& text) {
    std::string result = "\"";
    // Works byte by byte, which is fine for UTF-8 because the bytes of a multi-byte character
    // never equal an ASCII one. Other control characters are not escaped, so the cases with NUL
    // write their JSON by hand.
    for (char c : text) {
        if (c == '/')
            result += "\\/";
        else if (c == '"')
            result += "\\\"";
        else if (c == '\n')
            result += "\\n";
        else if (c == '\t')
            result += "\\t";
        else
            result += c;
    }
    return result + "\"";
}

// `options` is ready-made JSON. An empty string leaves the key out, whereas "[]" writes an empty
// list; the tool accepts both, and the cases cover them separately.
std::string questionJson(const std::string& id, const std::string& question, const std::string& options = "") {
    std::string result = "{\"id\":" + quoted(id) + ",\"question\":" + quoted(question);
    if (!options.empty()) result += ",\"options\":" + options;
    return result + "}";
}

std::string optionJson(const std::string& label, const std::string& description = "What it means.") {
    return "{\"label\":" + quoted(label) + ",\"description\":" + quoted(description) + "}";
}

std::string argumentsWith(const std::vector<std::string>& questions) {
    std::string result = "{\"questions\":[";
    for (std::size_t index = 0; index < questions.size(); ++index) result += (index ? "," : "") + questions[index];
    return result + "]}";
}

// Repeats a whole string, as needed for characters of several bytes: 27 times "€" is 81 bytes, one
// more than an id may have.
std::string repeated(const std::string& piece, int count) {
    std::string result;
    for (int index = 0; index < count; ++index) result += piece;
    return result;
}

std::string twoOptions() { return "[" + optionJson("Yes") + "," + optionJson("No") + "]"; }

// Three questions in their compact form (options always written) of exactly `bytes`
// bytes, one "/" among them; returned as call arguments.
std::string requestOfCompactSize(std::size_t bytes) {
    // The options are filled to their limits of 160 and 400 bytes, and the labels differ in the
    // last letter because a question may not repeat a label. This brings the list near 6000 bytes
    // without breaking another limit.
    const std::string fullOptions = "[" + optionJson(std::string(160, 'l'), std::string(400, 'd')) + "," +
                                    optionJson(std::string(159, 'l') + "m", std::string(400, 'd')) + "," +
                                    optionJson(std::string(159, 'l') + "n", std::string(400, 'd')) + "]";
    const std::string first = questionJson("a/b", std::string(800, 'q'), fullOptions);
    const std::string second = questionJson("c", std::string(800, 'q'), fullOptions);
    const std::string frame = "[" + first + "," + second + "," + questionJson("e", "") + "]";
    // The size of everything but the third question's text: 5243 bytes for the frame and 13 for
    // the empty options, 5256 in all. `bytes` must not be smaller, as the unsigned subtraction
    // below would wrap around.
    const std::size_t withoutText = frame.size() + std::string(",\"options\":[]").size();
    // For 6000 bytes the text is 744 letters and for 6001 it is 745. Both stay under the 800 a
    // question may have, so only the total can cause the refusal.
    std::string third = questionJson("e", std::string(bytes - withoutText, 'q'), "[]");
    // Guards the arithmetic itself. The measured list is the array alone, without the "questions"
    // key around it. The slash in "a/b" counts as two bytes; a count of the unescaped text would
    // see 6000 in the 6001 case and accept it.
    EXPECT_EQ(("[" + first + "," + second + "," + third + "]").size(), bytes);
    return argumentsWith({first, second, third});
}

struct DecodeCase {
    const char* what;
    std::string arguments;
    bool accepted;
    // Last and with a default, so that only the row about a wrong tool name has to give it.
    std::string name = "request_user_input";
};

TEST(UserInputTool, DecodeAcceptsOnlyWhatTheLimitsAllow) {
    // A call may hold one to three questions, each with no options or with two or three. Length
    // limits come in pairs, the limit itself and one byte more. An id of 80 bytes plus a space is
    // refused, so texts are measured untrimmed, yet a text of white space alone counts as blank.
    // Ids must differ within the call, labels only within their question; a composed and a
    // decomposed accent are the same, upper and lower case are not.
    const std::vector<DecodeCase> cases = {
        {"another tool name", argumentsWith({questionJson("a", "Q?")}), false, "request_user_inputs"},
        {"one free-text question", argumentsWith({questionJson("a", "Q?")}), true},
        {"a further argument", R"({"questions":[{"id":"a","question":"Q?"}],"note":""})", false},
        {"no questions key", "{}", false},
        {"questions not an array", R"({"questions":{"id":"a","question":"Q?"}})", false},
        {"no questions", argumentsWith({}), false},
        {"three questions", argumentsWith({questionJson("a", "Q"), questionJson("b", "Q"), questionJson("c", "Q")}),
         true},
        {"four questions",
         argumentsWith(
             {questionJson("a", "Q"), questionJson("b", "Q"), questionJson("c", "Q"), questionJson("d", "Q")}),
         false},
        {"empty options", argumentsWith({questionJson("a", "Q?", "[]")}), true},
        {"one option", argumentsWith({questionJson("a", "Q?", "[" + optionJson("Yes") + "]")}), false},
        {"two options", argumentsWith({questionJson("a", "Q?", twoOptions())}), true},
        {"three options",
         argumentsWith(
             {questionJson("a", "Q?", "[" + optionJson("A") + "," + optionJson("B") + "," + optionJson("C") + "]")}),
         true},
        {"four options",
         argumentsWith({questionJson(
             "a", "Q?",
             "[" + optionJson("A") + "," + optionJson("B") + "," + optionJson("C") + "," + optionJson("D") + "]")}),
         false},
        {"options not an array", argumentsWith({questionJson("a", "Q?", "\"Yes\"")}), false},
        {"a question member besides id, question and options",
         argumentsWith({R"({"id":"a","question":"Q?","hint":"x"})"}), false},
        {"no id", argumentsWith({R"({"question":"Q?"})"}), false},
        {"an option without description", argumentsWith({questionJson("a", "Q?", R"([{"label":"A"},{"label":"B"}])")}),
         false},
        {"an option with a third member",
         argumentsWith(
             {questionJson("a", "Q?", R"([{"label":"A","description":"d","x":"y"},)" + optionJson("B") + "]")}),
         false},
        {"id of 80 bytes", argumentsWith({questionJson(std::string(80, 'i'), "Q?")}), true},
        {"id of 81 bytes", argumentsWith({questionJson(std::string(81, 'i'), "Q?")}), false},
        {"id of 80 bytes and a trailing space", argumentsWith({questionJson(std::string(80, 'i') + " ", "Q?")}), false},
        {"id of 27 three-byte characters (81 bytes)", argumentsWith({questionJson(repeated("€", 27), "Q?")}), false},
        {"question of 800 bytes", argumentsWith({questionJson("a", std::string(800, 'q'))}), true},
        {"question of 801 bytes", argumentsWith({questionJson("a", std::string(801, 'q'))}), false},
        {"label of 160 bytes",
         argumentsWith(
             {questionJson("a", "Q?", "[" + optionJson(std::string(160, 'l')) + "," + optionJson("B") + "]")}),
         true},
        {"label of 161 bytes",
         argumentsWith(
             {questionJson("a", "Q?", "[" + optionJson(std::string(161, 'l')) + "," + optionJson("B") + "]")}),
         false},
        {"description of 400 bytes",
         argumentsWith(
             {questionJson("a", "Q?", "[" + optionJson("A", std::string(400, 'd')) + "," + optionJson("B") + "]")}),
         true},
        {"description of 401 bytes",
         argumentsWith(
             {questionJson("a", "Q?", "[" + optionJson("A", std::string(401, 'd')) + "," + optionJson("B") + "]")}),
         false},
        {"id of spaces only", argumentsWith({questionJson("  \n", "Q?")}), false},
        {"blank question", argumentsWith({questionJson("a", "\t")}), false},
        {"a number for the question", argumentsWith({R"({"id":"a","question":7})"}), false},
        {"null for the id", argumentsWith({R"({"id":null,"question":"Q?"})"}), false},
        {"a Boolean for a label",
         argumentsWith({questionJson("a", "Q?", R"([{"label":true,"description":"d"},)" + optionJson("B") + "]")}),
         false},
        {"a NUL in the question", argumentsWith({"{\"id\":\"a\",\"question\":\"a\\u0000b\"}"}), false},
        {"a NUL in a description",
         argumentsWith(
             {questionJson("a", "Q?", "[" + optionJson("A") + ",{\"label\":\"B\",\"description\":\"\\u0000\"}]")}),
         false},
        {"the same id twice", argumentsWith({questionJson("a", "Q"), questionJson("a", "R")}), false},
        {"canonically equivalent ids", argumentsWith({questionJson("caf\u00e9", "Q"), questionJson("cafe\u0301", "R")}),
         false},
        {"ids differing in case", argumentsWith({questionJson("a", "Q"), questionJson("A", "R")}), true},
        {"the same label twice in one question",
         argumentsWith({questionJson("a", "Q?", "[" + optionJson("Yes") + "," + optionJson("Yes", "other") + "]")}),
         false},
        {"canonically equivalent labels",
         argumentsWith({questionJson("a", "Q?", "[" + optionJson("\u00c5") + "," + optionJson("A\u030a") + "]")}),
         false},
        {"the same label in two questions",
         argumentsWith({questionJson("a", "Q?", twoOptions()), questionJson("b", "R?", twoOptions())}), true},
        {"a list of exactly 6000 compact bytes", requestOfCompactSize(6000), true},
        {"a list of 6001 compact bytes", requestOfCompactSize(6001), false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        try {
            auto request = TessalUserInputTool::decode(userInputCall(row.arguments, row.name));
            // Reached only if decoding returned, so a row that should be refused fails here. The
            // request itself is not looked at.
            EXPECT_TRUE(row.accepted);
        } catch (const DevelopmentAgentError& error) {
            EXPECT_FALSE(row.accepted);
            // Refusals share one kind and one message whatever the reason, so the trace label is
            // what tells the rows apart.
            EXPECT_EQ(error.kind(), DevelopmentAgentError::Kind::invalidTool);
            EXPECT_EQ(error.reason(), TessalUserInputTool::invalidRequestMessage);
        }
    }
}

TEST(UserInputTool, DecodeKeepsTextsUntrimmedInCallOrderWithANewId) {
    // The leading space, the trailing newline and the space after "A" must survive: being blank is
    // checked, but the texts are passed on as the model wrote them.
    const auto call = userInputCall(argumentsWith(
        {questionJson(" lead", "Which one?\n", "[" + optionJson("A ", "first") + "," + optionJson("B", "second") + "]"),
         questionJson("free", "Anything else?")}));
    const auto request = TessalUserInputTool::decode(call);
    ASSERT_EQ(request.questions.size(), 2u);
    EXPECT_EQ(request.questions[0],
              TessalUserInputQuestion(" lead", "Which one?\n",
                                      {TessalUserInputOption("A ", "first"), TessalUserInputOption("B", "second")}));
    EXPECT_EQ(request.questions[1], TessalUserInputQuestion("free", "Anything else?"));
    // The id is made anew at each decoding and does not depend on the call, so decoding the same
    // call twice gives two distinct requests.
    EXPECT_NE(TessalUserInputTool::decode(call).id, request.id);
}

TessalUserInputRequest twoQuestionRequest() {
    // The accented id serves the equivalence checks and the slash in the second question the
    // escaping check of the tests below.
    return TessalUserInputRequest(Uuid::random(), {TessalUserInputQuestion("lang", "Which language?"),
                                                   TessalUserInputQuestion("caf\u00e9", "Path a/b or c?")});
}

struct ValidateCase {
    const char* what;
    std::vector<TessalUserInputAnswer> answers;
    bool accepted;
    // The request's id is random and unknown when a row is written, so a row can only say that
    // another id is to be used.
    bool otherRequest = false;
};

TEST(UserInputTool, ValidateAcceptsExactlyTheAskedQuestions) {
    const auto request = twoQuestionRequest();
    // The answers must cover the asked questions one to one, in any order. Answering "lang" twice
    // has the right count of two but leaves the other question open. "cafe" without the accent is
    // a different id, unlike the decomposed spelling. The NUL case gives the length 2 explicitly,
    // since a string built from the plain literal would end before the NUL.
    const std::vector<ValidateCase> cases = {
        {"both, in order", {{"lang", "C++"}, {"caf\u00e9", "a/b"}}, true},
        {"both, reversed", {{"caf\u00e9", "a/b"}, {"lang", "C++"}}, true},
        {"a canonically equivalent id", {{"lang", "C++"}, {"cafe\u0301", "a/b"}}, true},
        {"another request", {{"lang", "C++"}, {"caf\u00e9", "a/b"}}, false, true},
        {"one missing", {{"lang", "C++"}}, false},
        {"one extra", {{"lang", "C++"}, {"caf\u00e9", "a/b"}, {"lang", "Rust"}}, false},
        {"one question twice", {{"lang", "C++"}, {"lang", "Rust"}}, false},
        {"an unknown question", {{"lang", "C++"}, {"cafe", "a/b"}}, false},
        {"a blank answer", {{"lang", " \n\t"}, {"caf\u00e9", "a/b"}}, false},
        {"an answer of 2000 bytes", {{"lang", std::string(2000, 'x')}, {"caf\u00e9", "a/b"}}, true},
        {"an answer of 2001 bytes", {{"lang", std::string(2001, 'x')}, {"caf\u00e9", "a/b"}}, false},
        {"an answer with NUL", {{"lang", std::string("C\0", 2)}, {"caf\u00e9", "a/b"}}, false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        // The answers of the "another request" row are valid in themselves, so the id alone
        // decides.
        const TessalUserInputResponse response(row.otherRequest ? Uuid::random() : request.id, row.answers);
        try {
            TessalUserInputTool::validate(response, request);
            EXPECT_TRUE(row.accepted);
        } catch (const DevelopmentAgentError& error) {
            EXPECT_FALSE(row.accepted);
            // As with decoding, a single message stands for every refusal in the table.
            EXPECT_EQ(error.reason(), TessalUserInputTool::invalidAnswerMessage);
        }
    }
}

TEST(UserInputTool, AnswerContextFollowsTheRequestOrder) {
    const auto request = twoQuestionRequest();
    // The answers come in reverse and one id is spelled with a separate accent. The text must
    // still follow the questions, which needs a lookup by equivalent id rather than by position or
    // by bytes.
    const TessalUserInputResponse response(request.id, {{"cafe\u0301", "a/b \"quoted\""}, {"lang", "C++"}});
    // The model gets the question's wording instead of its id, so the answers can be read without
    // the request. Quotes and slashes are escaped as in the compact form, which keeps the user's
    // text inside its JSON string.
    EXPECT_EQ(TessalUserInputTool::answerContext(request, response),
              "The user answered the requested clarifications (JSON conversation data):\n"
              "[{\"question\":\"Which language?\",\"answer\":\"C++\"},"
              "{\"question\":\"Path a\\/b or c?\",\"answer\":\"a\\/b \\\"quoted\\\"\"}]");
}

TEST(UserInputRecords, JsonFormsKeepEveryKey) {
    const Uuid id = Uuid::random();
    const TessalUserInputRequest request(
        id, {TessalUserInputQuestion("a", "Free?"), TessalUserInputQuestion("b", "Pick?", {{"X", "x"}, {"Y", "y"}})});
    const Json encoded = json::encode(request);
    // The question without options still writes an empty list. This is the form whose bytes the
    // size limit counts.
    EXPECT_EQ(json::writeCompact(encoded),
              "{\"id\":\"" + id.text() +
                  "\",\"questions\":[{\"id\":\"a\",\"question\":\"Free?\",\"options\":[]},"
                  "{\"id\":\"b\",\"question\":\"Pick?\",\"options\":[{\"label\":\"X\",\"description\":\"x\"},"
                  "{\"label\":\"Y\",\"description\":\"y\"}]}]}");
    EXPECT_EQ(json::decode<TessalUserInputRequest>(encoded), request);
    // The record's own decoder insists on the "options" key, unlike the tool's decoder, which
    // accepts a call without it. The two must not be swapped.
    EXPECT_THROW(json::decode<TessalUserInputQuestion>(json::parse(R"({"id":"a","question":"Free?"})")), DecodingError);

    // The answers are written in the order given, "b" before "a"; putting them in question order
    // is left to the answer text.
    const TessalUserInputResponse response(id, {{"b", "X"}, {"a", "anything"}});
    const Json answered = json::encode(response);
    EXPECT_EQ(
        json::writeCompact(answered),
        "{\"requestID\":\"" + id.text() +
            "\",\"answers\":[{\"questionID\":\"b\",\"value\":\"X\"},{\"questionID\":\"a\",\"value\":\"anything\"}]}");
    EXPECT_EQ(json::decode<TessalUserInputResponse>(answered), response);
    // A number is not converted to an id; the wrong type is a decoding error even when the list of
    // answers is fine.
    EXPECT_THROW(json::decode<TessalUserInputResponse>(json::parse(R"({"requestID":7,"answers":[]})")), DecodingError);
}

}  // namespace
}  // namespace tessal
