#pragma once

// One suggested follow-up question for a finished chat answer: the question and answer
// go to the model as untrusted data under a fixed instruction, the wait is bounded, and
// at most one short question is taken from a strictly checked JSON reply.

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Clock.h"
#include "Platform/Error.h"

namespace tessal {

class ModelProvider;

namespace FollowUpQuestions {

// The time-out elapsed before the model answered.
class RequestError : public Error {
public:
    enum class Kind { timedOut };
    explicit RequestError(Kind kind) : Error("The follow-up request timed out."), kind_(kind) {}
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

// The instruction the model receives (968 bytes, no final line feed).
std::string_view systemPrompt();

// Blocks the calling worker: runs the provider's chat as its own task and waits for the
// first of its reply, its failure, `timeout` on `clock`, and the caller's cancellation;
// the other is cancelled and joined before returning. Returns no or one question.
// Throws RequestError (timedOut), the provider's error, or CancellationError (also for a
// reply that arrives after the caller was cancelled). An answer of only white space
// gives no question without calling the model.
std::vector<std::string> generate(ModelProvider& provider, const std::string& model, std::string_view prompt,
                                  std::string_view answer, std::chrono::nanoseconds timeout, Clock& clock);

// The first acceptable question of a reply, alone, or none; never fails.
std::vector<std::string> parse(std::string_view reply);

}  // namespace FollowUpQuestions
}  // namespace tessal
