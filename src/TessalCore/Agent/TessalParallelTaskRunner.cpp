/*
 * Runs a delegation's tasks side by side, one helper each, and merges their endings into one
 * bounded reply. run gives every task an identity, a result slot and a stop source, starts the
 * helpers and joins them all before it reads a slot. runOne turns a helper's success, failure or
 * stop into a completion and reports it through events, so one failing helper does not end the
 * others. response then shrinks the summaries until the reply fits.
 */
#include "TessalCore/Agent/TessalParallelTaskRunner.h"

#include <exception>
#include <optional>
#include <stop_token>

#include "ModelDomain/Basics/BoundedText.h"
#include "ModelDomain/Development/DevelopmentAgentError.h"
#include "Platform/Error.h"
#include "Platform/HttpClient.h"
#include "Platform/JsonCoding.h"
#include "Platform/Task.h"
#include "Platform/Text.h"
#include "TessalCore/Agent/TessalParallelTaskReply.h"

namespace tessal {

namespace {

// The completion of a helper that ended with the current exception.
TessalSubagentCompletion completionForFailure(std::exception_ptr failure) {
    const auto stopped = TessalSubagentCompletion(ResponseActivity::State::stopped,
                                                  std::string(TessalParallelTaskRunner::stoppedSummary));
    std::string description;
    try {
        std::rethrow_exception(failure);
    } catch (const CancellationError&) {
        return stopped;
    } catch (const HttpError& error) {
        // A cancelled request arrives as an HttpError rather than a CancellationError, so its kind
        // must be checked or a stop would be shown as a failure.
        if (error.kind() == HttpError::Kind::cancelled) return stopped;
        description = error.what();
    } catch (const std::exception& error) {
        description = error.what();
    } catch (...) {
        description = "The helper task failed.";
    }
    // Other errors raised once a stop was requested are taken as its consequence, and their
    // description is dropped.
    if (task::isCancelled()) return stopped;
    // Sanitized before cutting, since what() may hold bytes that are not valid UTF-8.
    return TessalSubagentCompletion(
        ResponseActivity::State::failed,
        text::graphemePrefix(text::sanitizeUtf8(description), TessalParallelTaskRunner::maximumFailureCharacters));
}

}  // namespace

// onEvent is called from inside the helpers, possibly from several at once, so the function given
// here must cope with concurrent calls.
TessalParallelTaskRunner::TessalParallelTaskRunner(TessalParallelHelperRun runHelper,
                                                   std::function<void(const TessalSubagentEvent&)> onEvent,
                                                   TessalToolReplyBuilder toolResponse)
    : runHelper_(std::move(runHelper)), onEvent_(std::move(onEvent)), toolResponse_(std::move(toolResponse)) {}

std::string TessalParallelTaskRunner::run(const std::vector<TessalParallelTask>& tasks,
                                          const TessalParallelTaskContext& context,
                                          long long maximumResponseBytes) const {
    // Filled completely before any helper starts, because the helpers keep references to its
    // elements and a later reallocation would break them.
    std::vector<TessalSubagentIdentity> identities;
    identities.reserve(tasks.size());
    for (const auto& task : tasks) identities.emplace_back(Uuid::random(), task.name, task.prompt, context.model);

    // Each helper fills its own slot, so the results are in task order whatever order
    // the helpers finish in.
    std::vector<std::optional<TessalParallelTaskResult>> results(identities.size());
    // Each helper watches a stop of its own that the parent's stop reaches before any
    // helper starts, so a helper never runs unstopped under a stopped parent.
    std::vector<std::stop_source> stops(identities.size());
    // If the parent is already stopped, the callback runs right here in the constructor. It is
    // declared after stops and so is destroyed first, which keeps it from reaching stop sources
    // that are gone.
    std::stop_callback stopHelpers(task::currentStopToken(), [&stops] {
        for (auto& stop : stops) stop.request_stop();
    });
    {
        std::vector<Task> helpers;
        helpers.reserve(identities.size());
        try {
            for (std::size_t index = 0; index < identities.size(); ++index) {
                // index and the token are captured by value because they differ for each pass; the
                // objects captured by reference outlive the helpers, which are joined before run
                // returns.
                helpers.emplace_back([this, &identities, &context, &results, index, stop = stops[index].get_token()] {
                    // Makes the helper's own token the current one, so the cancellation checks in
                    // runOne and completionForFailure see this helper's stop.
                    task::withStopToken(stop, [&] { results[index] = runOne(identities[index], context); });
                });
            }
        } catch (...) {
            // The helpers already started are stopped and joined before the failure leaves.
            for (auto& stop : stops) stop.request_stop();
            throw;
        }
        for (auto& helper : helpers) helper.join();
    }
    // Checked only after every helper has been joined. A stopped parent gets a CancellationError
    // here and no merged reply, even if some helpers had completed.
    task::checkCancellation();

    std::vector<TessalParallelTaskResult> finished;
    finished.reserve(results.size());
    // Dereferencing needs every slot filled, which holds once each helper has returned from
    // runOne; a failed or stopped helper fills its slot too.
    for (auto& result : results) finished.push_back(std::move(*result));
    return response(finished, maximumResponseBytes, toolResponse_);
}

TessalParallelTaskResult TessalParallelTaskRunner::runOne(const TessalSubagentIdentity& identity,
                                                          const TessalParallelTaskContext& context) const {
    onEvent_(TessalSubagentEvent(identity, TessalSubagentUpdate::started(), Date::now()));
    TessalSubagentCompletion completion;
    try {
        // Inside the try, so a helper stopped before its work begins still sends both a started
        // and a finished event, the latter with the stopped state.
        task::checkCancellation();
        const std::string finalMessage =
            runHelper_(identity, context, [this, &identity](const DevelopmentEvent& event) {
                onEvent_(TessalSubagentEvent(identity, TessalSubagentUpdate::activity(event), Date::now()));
            });
        // A helper that returns normally after a stop was requested is recorded as stopped, and
        // its final message is discarded.
        task::checkCancellation();
        completion = TessalSubagentCompletion(ResponseActivity::State::completed,
                                              boundedAgentPrefix(finalMessage, maximumSummaryBytes));
    } catch (...) {
        completion = completionForFailure(std::current_exception());
    }
    // Sent before the return statement moves completion away.
    onEvent_(TessalSubagentEvent(identity, TessalSubagentUpdate::finished(completion), Date::now()));
    return TessalParallelTaskResult(identity, std::move(completion));
}

std::string TessalParallelTaskRunner::response(const std::vector<TessalParallelTaskResult>& results,
                                               long long maximumBytes, const TessalToolReplyBuilder& toolResponse) {
    // One allowance applies to every summary and starts at the same limit runOne uses. Each failed
    // attempt cuts it: 1000 becomes 750, then 562, and a value of 4 or less goes straight to 0.
    long long allowance = maximumSummaryBytes;
    while (true) {
        Json replies = Json::array();
        for (std::size_t index = 0; index < results.size(); ++index) {
            const auto& completion = results[index].completion;
            TessalParallelTaskReply reply;
            reply.task = static_cast<std::int64_t>(index) + 1;
            reply.state = completion.state;
            reply.summary = boundedAgentPrefix(completion.summary, allowance);
            // Compares with the stored summary: 600 bytes under an allowance of 562 are marked
            // truncated, under 750 they are not.
            reply.truncated = allowance < static_cast<long long>(completion.summary.size());
            replies.push_back(json::encode(reply));
        }
        // The list is passed as text inside the outer reply. That reply is marked ok even when
        // helpers failed, since each entry carries its own state.
        std::string text = toolResponse(true, json::writeCompact(replies), maximumBytes);
        // A truncated outer reply would have cut the inner list mid-way and left it unreadable as
        // JSON, so it is thrown away and rebuilt with shorter summaries. This needs a builder
        // whose reply is a JSON object with a boolean "truncated".
        if (!json::requiredBool(json::parse(text), "truncated")) return text;
        // At 0 the summaries are already empty and only task numbers, states and flags remain, so
        // nothing more can be shortened.
        if (allowance == 0) throw DevelopmentAgentError::contextBudget();
        allowance = allowance > 4 ? allowance * 3 / 4 : 0;
    }
}

}  // namespace tessal
