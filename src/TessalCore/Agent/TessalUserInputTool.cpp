/*
 * Checks a model's call for questions to the user, checks the answers that come back, and writes
 * them as text for the model. Decoding gives the request a fresh id, validation ties a response to
 * that id and to the question ids, and the answer text then pairs each question with its value.
 * Ids are compared in NFC form in all three steps, so a different Unicode spelling of the same id
 * still matches.
 */
#include "TessalCore/Agent/TessalUserInputTool.h"

#include <map>
#include <optional>
#include <set>

#include "ModelDomain/Development/DevelopmentAgentError.h"
#include "Platform/JsonCoding.h"
#include "Platform/Text.h"
#include "TessalCore/Agent/TessalUserInputLimits.h"

namespace tessal {

namespace {

[[noreturn]] void refuseRequest() {
    throw DevelopmentAgentError::invalidTool(std::string(TessalUserInputTool::invalidRequestMessage));
}

[[noreturn]] void refuseAnswer() {
    throw DevelopmentAgentError::invalidTool(std::string(TessalUserInputTool::invalidAnswerMessage));
}

// Not blank, within `maximumBytes` untrimmed, free of NUL.
bool isUsableText(const std::string& text, std::size_t maximumBytes) {
    return text.size() <= maximumBytes && text.find('\0') == std::string::npos && !text::isWhitespaceOrEmpty(text);
}

// The member as an untrimmed string when it is one and usable.
std::optional<std::string> text(const DevelopmentJSONObject& object, const std::string& key, std::size_t maximumBytes) {
    // A missing member, one that is not a string and an unusable text all end as nullopt, so
    // callers need a single test for them.
    auto member = object.find(key);
    if (member == object.end()) return std::nullopt;
    const std::string* value = member->second.stringValue();
    if (!value || !isUsableText(*value, maximumBytes)) return std::nullopt;
    return *value;
}

// Canonically equivalent texts count as one.
bool insertUnique(std::set<std::string>& seen, const std::string& text) { return seen.insert(text::nfc(text)).second; }

TessalUserInputOption decodeOption(const DevelopmentJSONValue& element) {
    const DevelopmentJSONObject* object = element.objectValue();
    if (!object || object->size() != 2 || !object->count("label") || !object->count("description")) refuseRequest();
    auto label = text(*object, "label", TessalUserInputLimits::maximumOptionLabelBytes);
    auto description = text(*object, "description", TessalUserInputLimits::maximumOptionDescriptionBytes);
    if (!label || !description) refuseRequest();
    return TessalUserInputOption(std::move(*label), std::move(*description));
}

TessalUserInputQuestion decodeQuestion(const DevelopmentJSONValue& element) {
    const DevelopmentJSONObject* object = element.objectValue();
    if (!object) refuseRequest();
    // Since "options" may be left out, the member count cannot show a wrong key as it does for an
    // option; each key is tested instead, and a missing id or question shows up below as nullopt.
    for (const auto& [key, value] : *object) {
        if (key != "id" && key != "question" && key != "options") refuseRequest();
    }
    auto id = text(*object, "id", TessalUserInputLimits::maximumQuestionIDBytes);
    auto question = text(*object, "question", TessalUserInputLimits::maximumQuestionBytes);
    if (!id || !question) refuseRequest();
    TessalUserInputQuestion decoded(std::move(*id), std::move(*question));
    if (auto options = object->find("options"); options != object->end()) {
        const DevelopmentJSONArray* elements = options->second.arrayValue();
        // Zero, two or three elements pass. An empty list gives the same question as no "options"
        // at all, and a single choice is refused because it offers nothing to choose.
        if (!elements || elements->size() == 1 || elements->size() > TessalUserInputLimits::maximumOptions) {
            refuseRequest();
        }
        // Labels are unique within one question only; two questions may both offer "Yes".
        std::set<std::string> labels;
        for (const auto& option : *elements) {
            decoded.options.push_back(decodeOption(option));
            if (!insertUnique(labels, decoded.options.back().label)) refuseRequest();
        }
    }
    return decoded;
}

}  // namespace

TessalUserInputRequest TessalUserInputTool::decode(const DevelopmentToolCall& call) {
    if (call.name() != name) refuseRequest();
    const DevelopmentJSONObject& arguments = call.arguments();
    if (arguments.size() != 1 || !arguments.count("questions")) refuseRequest();
    const DevelopmentJSONArray* elements = arguments.at("questions").arrayValue();
    if (!elements || elements->empty() || elements->size() > TessalUserInputLimits::maximumQuestions) refuseRequest();
    std::vector<TessalUserInputQuestion> questions;
    for (const auto& element : *elements) questions.push_back(decodeQuestion(element));
    std::set<std::string> ids;
    for (const auto& question : questions) {
        if (!insertUnique(ids, question.id)) refuseRequest();
    }
    // The limits on single texts do not ensure this one: three full questions hold 3 x (80 + 800 +
    // 3 x (160 + 400)) = 7,680 bytes of text, even before JSON punctuation and escapes.
    if (json::compactByteCount(json::encodeArray(questions)) > TessalUserInputLimits::maximumRequestBytes)
        refuseRequest();
    return TessalUserInputRequest(Uuid::random(), std::move(questions));
}

void TessalUserInputTool::validate(const TessalUserInputResponse& response, const TessalUserInputRequest& request) {
    // The id ties the answers to this request, so a late response to an earlier one is refused
    // even if its question ids are the same.
    if (response.requestID != request.id || response.answers.size() != request.questions.size()) refuseAnswer();
    std::set<std::string> asked;
    for (const auto& question : request.questions) asked.insert(text::nfc(question.id));
    std::set<std::string> answered;
    for (const auto& answer : response.answers) answered.insert(text::nfc(answer.questionID));
    // Equal sets together with the equal counts above mean one answer per question, given the
    // unique ids from decode. For questions a and b, the answers a and a have the right count but
    // form the set {a}, and are refused.
    if (answered != asked) refuseAnswer();
    for (const auto& answer : response.answers) {
        if (!isUsableText(answer.value, TessalUserInputLimits::maximumAnswerBytes)) refuseAnswer();
    }
}

std::string TessalUserInputTool::answerContext(const TessalUserInputRequest& request,
                                               const TessalUserInputResponse& response) {
    // Keyed by question id so that answers in any order can be written in the order of the
    // questions.
    std::map<std::string, std::string> values;
    for (const auto& answer : response.answers) values.emplace(text::nfc(answer.questionID), answer.value);
    Json pairs = Json::array();
    for (const auto& question : request.questions) {
        json::ObjectWriter writer(2);
        writer.add("question", question.question);
        auto value = values.find(text::nfc(question.id));
        // After validate each question has its value; without that check a missing answer would be
        // written as an empty string.
        writer.add("answer", value == values.end() ? std::string() : value->second);
        pairs.push_back(writer.take());
    }
    return std::string(answerContextIntroduction) + "\n" + json::writeCompact(pairs);
}

}  // namespace tessal
