#pragma once

// The user's answers to one request of questions: one answer per question, naming the
// question it answers, in any order.

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Json.h"
#include "Platform/Uuid.h"

namespace tessal {

struct TessalUserInputAnswer {
    std::string questionID;
    std::string value;

    TessalUserInputAnswer() = default;
    TessalUserInputAnswer(std::string questionID, std::string value)
        : questionID(std::move(questionID)), value(std::move(value)) {}

    bool operator==(const TessalUserInputAnswer&) const = default;
};

struct TessalUserInputResponse {
    Uuid requestID;
    std::vector<TessalUserInputAnswer> answers;

    TessalUserInputResponse() = default;
    TessalUserInputResponse(Uuid requestID, std::vector<TessalUserInputAnswer> answers)
        : requestID(requestID), answers(std::move(answers)) {}

    bool operator==(const TessalUserInputResponse&) const = default;
};

// {"questionID","value"} and {"requestID","answers"}; every key required when read.
void to_json(Json& json, const TessalUserInputAnswer& answer);
void from_json(const Json& json, TessalUserInputAnswer& answer);
void to_json(Json& json, const TessalUserInputResponse& response);
void from_json(const Json& json, TessalUserInputResponse& response);

}  // namespace tessal
