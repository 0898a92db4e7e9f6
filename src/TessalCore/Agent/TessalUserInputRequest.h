#pragma once

// The questions the development agent puts to the user in one request: each question
// with its model-chosen id and none or two to three suggested choices.

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Json.h"
#include "Platform/Uuid.h"

namespace tessal {

struct TessalUserInputOption {
    std::string label;
    std::string description;

    TessalUserInputOption() = default;
    TessalUserInputOption(std::string label, std::string description)
        : label(std::move(label)), description(std::move(description)) {}

    bool operator==(const TessalUserInputOption&) const = default;
};

struct TessalUserInputQuestion {
    std::string id;
    std::string question;
    // Empty for a free-text question; otherwise two or three, the recommended one first.
    std::vector<TessalUserInputOption> options;

    TessalUserInputQuestion() = default;
    TessalUserInputQuestion(std::string id, std::string question, std::vector<TessalUserInputOption> options = {})
        : id(std::move(id)), question(std::move(question)), options(std::move(options)) {}

    bool operator==(const TessalUserInputQuestion&) const = default;
};

struct TessalUserInputRequest {
    Uuid id;
    std::vector<TessalUserInputQuestion> questions;

    TessalUserInputRequest() = default;
    TessalUserInputRequest(Uuid id, std::vector<TessalUserInputQuestion> questions)
        : id(id), questions(std::move(questions)) {}

    bool operator==(const TessalUserInputRequest&) const = default;
};

// Every key is written ("options" as [] for a free-text question) and required when
// read; reading checks the JSON types only, the limits belong to the tool.
void to_json(Json& json, const TessalUserInputOption& option);
void from_json(const Json& json, TessalUserInputOption& option);
void to_json(Json& json, const TessalUserInputQuestion& question);
void from_json(const Json& json, TessalUserInputQuestion& question);
void to_json(Json& json, const TessalUserInputRequest& request);
void from_json(const Json& json, TessalUserInputRequest& request);

}  // namespace tessal
