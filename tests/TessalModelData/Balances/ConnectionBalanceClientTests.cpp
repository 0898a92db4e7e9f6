/*
 * Runs the balance client against a loopback HTTPS server that answers for the provider hosts, and
 * checks both what is sent and how answers and failures are reported. A typical test installs a
 * handler, calls fetch, which sorts the result into a snapshot, an error kind or a retry failure,
 * and then looks at the paths the server recorded. Those paths tell a refusal made before any
 * request from one caused by the response. Time comes from the fixture's now_, so snapshot times
 * and retry deadlines can be compared exactly.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <future>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "ModelDomain/Connections/TessalConnectionBalanceError.h"
#include "Platform/Task.h"
#include "TessalModelData/Balances/TessalConnectionBalanceClient.h"
#include "support/LoopbackHttpsServer.h"

namespace tessal {
namespace {

using Kind = TessalConnectionBalanceError::Kind;

// Sets the OpenAI-compatible kind, which the supported balance endpoints need. A test for another
// kind changes a copy.
ModelConnectionProfile profile(const std::string& endpoint) {
    ModelConnectionProfile connection;
    connection.id = Uuid::random();
    connection.name = "Test";
    connection.kind = ModelProviderKind::openAICompatible;
    connection.endpoint = endpoint;
    return connection;
}

// The total is written as 12.50 and equals the topped-up part, as nothing was granted. Tests
// compare it as a decimal, so it matches 12.5.
const std::string kDeepSeekAnswer =
    R"({"is_available":true,"balance_infos":[{"currency":"USD","total_balance":"12.50",)"
    R"("granted_balance":"0.00","topped_up_balance":"12.50"}]})";

class ConnectionBalanceClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        server_ = std::make_unique<test::LoopbackHttpsServer>(
            std::vector<std::string>{"api.deepseek.com", "openrouter.ai", "api.openai.com"});
        // An ASSERT, because a client built on a server that did not start would make every later
        // check fail for the wrong reason.
        ASSERT_TRUE(server_->isRunning()) << server_->problem();
        client_ = makeClient();
    }

    std::unique_ptr<TessalConnectionBalanceClient> makeClient() {
        // The clock callback reads now_ through this at the time of each call, so the client must
        // not outlive the fixture.
        return std::make_unique<TessalConnectionBalanceClient>(server_->configuration(), [this] { return now_; });
    }

    std::vector<std::string> paths() const {
        std::vector<std::string> paths;
        for (const auto& request : server_->requests()) {
            paths.push_back(request.path);
        }
        return paths;
    }

    // The failure of one fetch: a balance error kind, a retry failure, or success.
    struct Outcome {
        // After fetch at most one of the three is set. A retry failure is a separate exception
        // type and leaves error empty, which the status table relies on.
        std::optional<Kind> error;
        std::optional<TessalConnectionBalanceRetryFailure> retry;
        std::optional<TessalConnectionBalanceSnapshot> snapshot;
    };

    // Exceptions other than the two caught here, such as a cancellation, are not turned into an
    // outcome; they leave the helper and fail the test.
    Outcome fetch(const ModelConnectionProfile& connection, const std::string& key = "sk-test") {
        Outcome outcome;
        try {
            outcome.snapshot = client_->fetchBalance(connection, key);
        } catch (const TessalConnectionBalanceError& error) {
            outcome.error = error.kind();
        } catch (const TessalConnectionBalanceRetryFailure& failure) {
            outcome.retry = failure;
        }
        return outcome;
    }

    Date now_ = Date::fromUnixSeconds(1'800'000'000);
    // Declared before client_ so that it is destroyed after it: members go in reverse order, and
    // the client is gone before its server.
    std::unique_ptr<test::LoopbackHttpsServer> server_;
    std::unique_ptr<TessalConnectionBalanceClient> client_;
    const ModelConnectionProfile deepSeek_ = profile("https://api.deepseek.com/v1");
    const ModelConnectionProfile openRouter_ = profile("https://openrouter.ai/api/v1");
};

TEST_F(ConnectionBalanceClientTest, FetchesDeepSeekBalanceWithTheTrimmedKey) {
    server_->respond([](const httplib::Request&, httplib::Response& response) {
        response.set_content(kDeepSeekAnswer, "application/json");
    });
    // Spaces around the key are removed before it goes into the header, so the server sees "Bearer
    // sk-abc". A line break is not forgiven in the same way, as the unusable keys further down
    // show.
    auto outcome = fetch(deepSeek_, "  sk-abc  ");
    ASSERT_TRUE(outcome.snapshot);
    EXPECT_EQ(*outcome.snapshot, (TessalConnectionBalanceSnapshot{
                                     {{"USD", *Decimal::parse("12.5")}}, TessalConnectionBalanceScope::account, now_}));
    // The balance path is fixed per provider and does not extend the endpoint: /v1 in the profile
    // does not appear in the request.
    EXPECT_EQ(paths(), std::vector<std::string>{"/user/balance"});
    EXPECT_EQ(server_->requests().at(0).header("Authorization"), "Bearer sk-abc");
    EXPECT_EQ(server_->requests().at(0).header("Accept"), "application/json");
}

TEST_F(ConnectionBalanceClientTest, RecognisesEndpointSpellingsOfTheFixedHosts) {
    server_->respond([](const httplib::Request&, httplib::Response& response) {
        response.set_content(kDeepSeekAnswer, "application/json");
    });
    // No path, a bare slash, upper-case scheme and host, surrounding blanks and the explicit
    // default port 443 must all lead to the same request. The four recorded paths prove that each
    // spelling really reached the server.
    for (const char* endpoint : {"https://api.deepseek.com", "https://api.deepseek.com/",
                                 "HTTPS://API.DeepSeek.com/v1/", " https://api.deepseek.com:443/v1\n"}) {
        EXPECT_TRUE(fetch(profile(endpoint)).snapshot) << endpoint;
    }
    EXPECT_EQ(paths(), std::vector<std::string>(4, "/user/balance"));
}

TEST_F(ConnectionBalanceClientTest, FetchesOpenRouterKeyAllowance) {
    server_->respond([](const httplib::Request&, httplib::Response& response) {
        // A double would keep only about 17 significant digits and turn this into plain 0.1. The
        // exact comparison shows that the amount is taken from the digits as written.
        response.set_content(R"({"data":{"limit_remaining":0.1000000000000000055511151231257827}})",
                             "application/json");
    });
    auto outcome = fetch(openRouter_);
    ASSERT_TRUE(outcome.snapshot);
    EXPECT_EQ(outcome.snapshot->amounts.front().amount, *Decimal::parse("0.1000000000000000055511151231257827"));
    // The figure is what this key may still spend, not the balance of the account, and the scope
    // keeps the two apart.
    EXPECT_EQ(outcome.snapshot->scope, TessalConnectionBalanceScope::keyAllowance);
    EXPECT_EQ(paths(), std::vector<std::string>{"/api/v1/key"});
}

TEST_F(ConnectionBalanceClientTest, MapsStatusCodes) {
    struct Case {
        int status;
        std::optional<std::string> retryAfter;
        // Each row expects either a plain error or a retry deadline, never both.
        std::optional<Kind> error;
        std::optional<Date> retryDeadline;
    };
    const Date october2015 = Date::fromUnixSeconds(1'445'412'480);
    // Only a 429 with a readable Retry-After becomes a retry failure. "120" counts from now_,
    // while an HTTP date is taken as it stands, even one long before now_. 21 October 2015 was a
    // Wednesday, so the Thursday version is unreadable and falls back to plain rateLimited, as
    // does "later".
    const std::vector<Case> cases = {
        {401, std::nullopt, Kind::authenticationFailed, std::nullopt},
        {403, std::nullopt, Kind::authenticationFailed, std::nullopt},
        {402, std::nullopt, Kind::temporarilyUnavailable, std::nullopt},
        {404, std::nullopt, Kind::temporarilyUnavailable, std::nullopt},
        {500, std::nullopt, Kind::temporarilyUnavailable, std::nullopt},
        {503, std::nullopt, Kind::temporarilyUnavailable, std::nullopt},
        {429, std::nullopt, Kind::rateLimited, std::nullopt},
        {429, "120", std::nullopt, now_.addingSeconds(120)},
        {429, "Wed, 21 Oct 2015 07:28:00 GMT", std::nullopt, october2015},
        {429, "Thu, 21 Oct 2015 07:28:00 GMT", Kind::rateLimited, std::nullopt},
        {429, "later", Kind::rateLimited, std::nullopt},
    };
    for (const auto& testCase : cases) {
        server_->respond([&](const httplib::Request&, httplib::Response& response) {
            response.status = testCase.status;
            if (testCase.retryAfter) {
                response.set_header("Retry-After", *testCase.retryAfter);
            }
            // Error statuses carry a perfectly good balance too, so a client that ignored the
            // status would return a snapshot and fail the check.
            response.set_content(kDeepSeekAnswer, "application/json");
        });
        auto outcome = fetch(deepSeek_);
        std::string label = std::to_string(testCase.status) + " " + testCase.retryAfter.value_or("");
        EXPECT_FALSE(outcome.snapshot) << label;
        EXPECT_EQ(outcome.error, testCase.error) << label;
        if (testCase.retryDeadline) {
            // The ASSERT guards the dereferences that follow.
            ASSERT_TRUE(outcome.retry) << label;
            EXPECT_EQ(outcome.retry->error(), Kind::rateLimited);
            EXPECT_EQ(outcome.retry->retryAfter(), testCase.retryDeadline) << label;
        } else {
            EXPECT_FALSE(outcome.retry) << label;
        }
    }
}

TEST_F(ConnectionBalanceClientTest, DoesNotFollowRedirects) {
    // The redirect target would answer with a valid balance. Following it would therefore show up
    // twice: as a snapshot and as a second recorded path.
    server_->respond([](const httplib::Request& request, httplib::Response& response) {
        if (request.path == "/user/balance") {
            response.set_redirect("https://api.deepseek.com/moved", 302);
            return;
        }
        response.set_content(kDeepSeekAnswer, "application/json");
    });
    EXPECT_EQ(fetch(deepSeek_).error, Kind::temporarilyUnavailable);
    EXPECT_EQ(paths(), std::vector<std::string>{"/user/balance"});
}

TEST_F(ConnectionBalanceClientTest, CapsTheBody) {
    const std::string answer = R"({"data":{"limit_remaining":3}})";
    struct Case {
        const char* name;
        std::size_t bytes;
        // A chunked response announces no length, so the client can only notice an oversized body
        // by counting what arrives. A plain one states its length in the header.
        bool chunked;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {"exactly the limit", 65'536, false, true},
        {"exactly the limit, chunked", 65'536, true, true},
        {"one byte more, chunked", 65'537, true, false},
        {"announced 70,000 bytes", 70'000, false, false},
    };
    for (const auto& testCase : cases) {
        // Pads the answer with trailing spaces, which JSON permits, so the size alone decides. The
        // answer has 30 bytes, so the 65,536-byte case adds 65,506 spaces.
        std::string body = answer + std::string(testCase.bytes - answer.size(), ' ');
        server_->respond([&](const httplib::Request&, httplib::Response& response) {
            if (!testCase.chunked) {
                response.set_content(body, "application/json");
                return;
            }
            response.set_chunked_content_provider(
                "application/json", [&body](std::size_t offset, httplib::DataSink& sink) {
                    // Small chunks, so the limit is crossed part-way through a transfer.
                    std::size_t size = std::min<std::size_t>(4'096, body.size() - offset);
                    sink.write(body.data() + offset, size);
                    // Ends the transfer with the last piece. For 65,537 bytes, sixteen pieces of
                    // 4,096 reach the limit exactly and the seventeenth carries the single byte
                    // that crosses it.
                    if (offset + size == body.size()) {
                        sink.done();
                    }
                    return true;
                });
        });
        auto outcome = fetch(openRouter_);
        if (testCase.accepted) {
            ASSERT_TRUE(outcome.snapshot) << testCase.name;
            EXPECT_EQ(outcome.snapshot->amounts.front().amount, Decimal::fromInt(3));
        } else {
            EXPECT_EQ(outcome.error, Kind::invalidResponse) << testCase.name;
        }
    }
}

TEST_F(ConnectionBalanceClientTest, RefusesUnusableKeysAndConnectionsWithoutRequest) {
    // A key or endpoint wrongly let through would come back as temporarilyUnavailable, which is
    // different from both errors expected below.
    server_->respond([](const httplib::Request&, httplib::Response& response) { response.status = 503; });
    // Among these are a trailing line break, an inner space, a control character, non-ASCII
    // letters and a key of 8,193 bytes, one more than is allowed. The first three could otherwise
    // damage the header line.
    const std::vector<std::string> keys = {
        "", "   ", "sk-abc\n", "sk abc", "sk-\x01", "sk-ключ", std::string(8'193, 'k')};
    for (const auto& key : keys) {
        EXPECT_EQ(fetch(deepSeek_, key).error, Kind::missingKey) << key.size();
    }
    // A known host is not enough: another port or another path on it is unsupported too.
    for (const char* endpoint : {"https://api.openai.com/v1", "http://localhost:11434", "https://example.com/v1",
                                 "https://api.deepseek.com:8443/v1", "https://openrouter.ai/v1"}) {
        EXPECT_EQ(fetch(profile(endpoint)).error, Kind::unsupported) << endpoint;
    }
    // The URL is still the supported one; the provider kind alone makes the difference.
    auto anthropic = deepSeek_;
    anthropic.kind = ModelProviderKind::anthropic;
    EXPECT_EQ(fetch(anthropic).error, Kind::unsupported);
    // Has to come before the last fetch, which does send a request.
    EXPECT_TRUE(paths().empty());
    // The longest key is still sent (the test server refuses so long a header line itself).
    EXPECT_EQ(fetch(deepSeek_, std::string(8'192, 'k')).error, Kind::temporarilyUnavailable);
}

TEST_F(ConnectionBalanceClientTest, ReportsAnUnreachableHostAsConnectionFailed) {
    // Nothing listens on this server's address once it is gone.
    auto configuration = server_->configuration();
    // The configuration was copied first, because this destroys the server it was read from.
    server_.reset();
    client_ = std::make_unique<TessalConnectionBalanceClient>(configuration, [this] { return now_; });
    EXPECT_EQ(fetch(deepSeek_).error, Kind::connectionFailed);
}

TEST_F(ConnectionBalanceClientTest, CancellingTheTaskStopsTheFetch) {
    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
    std::promise<void> arrived;
    std::atomic<bool> signalled{false};
    server_->respond([&](const httplib::Request&, httplib::Response& response) {
        // A promise can be fulfilled only once, so a second request reaching the handler must not
        // call set_value again.
        if (!signalled.exchange(true)) {
            arrived.set_value();
        }
        std::unique_lock lock(mutex);
        // Holds the response back until the test releases it. The time limit keeps a failing run
        // from hanging, and the predicate covers spurious wake-ups.
        released.wait_for(lock, std::chrono::seconds(20), [&] { return release; });
        response.set_content(kDeepSeekAnswer, "application/json");
    });
    std::exception_ptr failure;
    bool finished = false;
    Task task([&] {
        try {
            client_->fetchBalance(deepSeek_, "sk-test");
            finished = true;
        } catch (...) {
            failure = std::current_exception();
        }
    });
    // Cancelling before the request has arrived would only test a fetch that had not begun.
    // Waiting for the handler makes sure it is in the middle of one.
    ASSERT_EQ(arrived.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
    task.cancel();
    // The join must come before failure and finished are read, since they are plain variables
    // written by the task. It also comes before the release, so the fetch has to end by
    // cancellation while the response is still withheld.
    task.join();
    {
        std::lock_guard lock(mutex);
        release = true;
    }
    released.notify_all();
    server_.reset();  // the handler is done with this test's locals
    EXPECT_FALSE(finished);
    ASSERT_TRUE(failure);
    EXPECT_THROW(std::rethrow_exception(failure), CancellationError);
}

}  // namespace
}  // namespace tessal
