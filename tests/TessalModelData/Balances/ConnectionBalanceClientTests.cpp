#ifndef CPPHTTPLIB_OPENSSL_SUPPORT
#define CPPHTTPLIB_OPENSSL_SUPPORT
#endif
#include <httplib.h>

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
#include "support/TestSupport.h"

namespace tessal {
namespace {

using Kind = TessalConnectionBalanceError::Kind;

// A loopback HTTPS server standing in for both balance hosts: the client's fixed host
// names are resolved to a random 127.x.y.z address (so parallel runs never share a
// port) and its certificate, made for this run, is the only extra trust anchor.
class BalanceServer {
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    BalanceServer(const std::filesystem::path& certificate, const std::filesystem::path& key)
        : server_(certificate.c_str(), key.c_str()) {
        std::random_device device;
        std::uniform_int_distribution<int> octet(2, 254);
        address_ = "127." + std::to_string(octet(device)) + "." + std::to_string(octet(device)) + "." +
                   std::to_string(octet(device));
        auto route = [this](const httplib::Request& request, httplib::Response& response) {
            Handler handler;
            {
                std::lock_guard lock(mutex_);
                paths_.push_back(request.path);
                authorization_ = request.get_header_value("Authorization");
                accept_ = request.get_header_value("Accept");
                handler = handler_;
            }
            if (handler) {
                handler(request, response);
            }
        };
        server_.Get(".*", route);
        if (!server_.bind_to_port(address_.c_str(), 443)) {
            return;
        }
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // Bounded wait for the listener thread to start accepting.
        for (int attempt = 0; attempt < 2000 && !server_.is_running(); ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    ~BalanceServer() {
        server_.stop();
        if (thread_.joinable()) {
            thread_.join();
        }
    }

    bool isRunning() const { return thread_.joinable(); }
    const std::string& address() const { return address_; }

    void respond(Handler handler) {
        std::lock_guard lock(mutex_);
        handler_ = std::move(handler);
    }
    std::vector<std::string> paths() const {
        std::lock_guard lock(mutex_);
        return paths_;
    }
    std::string authorization() const {
        std::lock_guard lock(mutex_);
        return authorization_;
    }
    std::string accept() const {
        std::lock_guard lock(mutex_);
        return accept_;
    }

private:
    httplib::SSLServer server_;
    std::string address_;
    std::thread thread_;
    mutable std::mutex mutex_;
    Handler handler_;
    std::vector<std::string> paths_;
    std::string authorization_;
    std::string accept_;
};

ModelConnectionProfile profile(const std::string& endpoint) {
    ModelConnectionProfile connection;
    connection.id = Uuid::random();
    connection.name = "Test";
    connection.kind = ModelProviderKind::openAICompatible;
    connection.endpoint = endpoint;
    return connection;
}

const std::string kDeepSeekAnswer =
    R"({"is_available":true,"balance_infos":[{"currency":"USD","total_balance":"12.50",)"
    R"("granted_balance":"0.00","topped_up_balance":"12.50"}]})";

class ConnectionBalanceClientTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        directory_ = new test::TemporaryDirectory();
        std::string command = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 "
                              "-subj /CN=tessal-balance-test "
                              "-addext subjectAltName=DNS:api.deepseek.com,DNS:openrouter.ai,DNS:api.openai.com "
                              "-keyout '" + (*directory_ / "key.pem").string() + "' -out '" +
                              (*directory_ / "cert.pem").string() + "' >/dev/null 2>&1";
        certificateMade_ = std::system(command.c_str()) == 0;
    }

    static void TearDownTestSuite() {
        delete directory_;
        directory_ = nullptr;
    }

    void SetUp() override {
        ASSERT_TRUE(certificateMade_) << "could not make the test certificate with openssl";
        server_ = std::make_unique<BalanceServer>(*directory_ / "cert.pem", *directory_ / "key.pem");
        ASSERT_TRUE(server_->isRunning()) << "could not listen on " << server_->address() << ":443";
        client_ = makeClient(server_->address());
    }

    std::unique_ptr<TessalConnectionBalanceClient> makeClient(const std::string& address) {
        HttpSessionConfiguration configuration;
        configuration.resolveOverrides = {"api.deepseek.com:443:" + address, "openrouter.ai:443:" + address,
                                          "api.openai.com:443:" + address};
        configuration.caBundlePath = (*directory_ / "cert.pem").string();
        return std::make_unique<TessalConnectionBalanceClient>(configuration, [this] { return now_; });
    }

    // The failure of one fetch: a balance error kind, a retry failure, or success.
    struct Outcome {
        std::optional<Kind> error;
        std::optional<TessalConnectionBalanceRetryFailure> retry;
        std::optional<TessalConnectionBalanceSnapshot> snapshot;
    };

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

    static test::TemporaryDirectory* directory_;
    static bool certificateMade_;
    Date now_ = Date::fromUnixSeconds(1'800'000'000);
    std::unique_ptr<BalanceServer> server_;
    std::unique_ptr<TessalConnectionBalanceClient> client_;
    const ModelConnectionProfile deepSeek_ = profile("https://api.deepseek.com/v1");
    const ModelConnectionProfile openRouter_ = profile("https://openrouter.ai/api/v1");
};

test::TemporaryDirectory* ConnectionBalanceClientTest::directory_ = nullptr;
bool ConnectionBalanceClientTest::certificateMade_ = false;

TEST_F(ConnectionBalanceClientTest, FetchesDeepSeekBalanceWithTheTrimmedKey) {
    server_->respond([](const httplib::Request&, httplib::Response& response) {
        response.set_content(kDeepSeekAnswer, "application/json");
    });
    auto outcome = fetch(deepSeek_, "  sk-abc  ");
    ASSERT_TRUE(outcome.snapshot);
    EXPECT_EQ(*outcome.snapshot,
              (TessalConnectionBalanceSnapshot{{{"USD", *Decimal::parse("12.5")}},
                                               TessalConnectionBalanceScope::account, now_}));
    EXPECT_EQ(server_->paths(), std::vector<std::string>{"/user/balance"});
    EXPECT_EQ(server_->authorization(), "Bearer sk-abc");
    EXPECT_EQ(server_->accept(), "application/json");
}

TEST_F(ConnectionBalanceClientTest, RecognisesEndpointSpellingsOfTheFixedHosts) {
    server_->respond([](const httplib::Request&, httplib::Response& response) {
        response.set_content(kDeepSeekAnswer, "application/json");
    });
    for (const char* endpoint : {"https://api.deepseek.com", "https://api.deepseek.com/", "HTTPS://API.DeepSeek.com/v1/",
                                 " https://api.deepseek.com:443/v1\n"}) {
        EXPECT_TRUE(fetch(profile(endpoint)).snapshot) << endpoint;
    }
    EXPECT_EQ(server_->paths(), std::vector<std::string>(4, "/user/balance"));
}

TEST_F(ConnectionBalanceClientTest, FetchesOpenRouterKeyAllowance) {
    server_->respond([](const httplib::Request&, httplib::Response& response) {
        response.set_content(R"({"data":{"limit_remaining":0.1000000000000000055511151231257827}})",
                             "application/json");
    });
    auto outcome = fetch(openRouter_);
    ASSERT_TRUE(outcome.snapshot);
    EXPECT_EQ(outcome.snapshot->amounts.front().amount, *Decimal::parse("0.1000000000000000055511151231257827"));
    EXPECT_EQ(outcome.snapshot->scope, TessalConnectionBalanceScope::keyAllowance);
    EXPECT_EQ(server_->paths(), std::vector<std::string>{"/api/v1/key"});
}

TEST_F(ConnectionBalanceClientTest, MapsStatusCodes) {
    struct Case {
        int status;
        std::optional<std::string> retryAfter;
        std::optional<Kind> error;
        std::optional<Date> retryDeadline;
    };
    const Date october2015 = Date::fromUnixSeconds(1'445'412'480);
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
            response.set_content(kDeepSeekAnswer, "application/json");
        });
        auto outcome = fetch(deepSeek_);
        std::string label = std::to_string(testCase.status) + " " + testCase.retryAfter.value_or("");
        EXPECT_FALSE(outcome.snapshot) << label;
        EXPECT_EQ(outcome.error, testCase.error) << label;
        if (testCase.retryDeadline) {
            ASSERT_TRUE(outcome.retry) << label;
            EXPECT_EQ(outcome.retry->error(), Kind::rateLimited);
            EXPECT_EQ(outcome.retry->retryAfter(), testCase.retryDeadline) << label;
        } else {
            EXPECT_FALSE(outcome.retry) << label;
        }
    }
}

TEST_F(ConnectionBalanceClientTest, DoesNotFollowRedirects) {
    server_->respond([](const httplib::Request& request, httplib::Response& response) {
        if (request.path == "/user/balance") {
            response.set_redirect("https://api.deepseek.com/moved", 302);
            return;
        }
        response.set_content(kDeepSeekAnswer, "application/json");
    });
    EXPECT_EQ(fetch(deepSeek_).error, Kind::temporarilyUnavailable);
    EXPECT_EQ(server_->paths(), std::vector<std::string>{"/user/balance"});
}

TEST_F(ConnectionBalanceClientTest, CapsTheBody) {
    const std::string answer = R"({"data":{"limit_remaining":3}})";
    struct Case {
        const char* name;
        std::size_t bytes;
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
        std::string body = answer + std::string(testCase.bytes - answer.size(), ' ');
        server_->respond([&](const httplib::Request&, httplib::Response& response) {
            if (!testCase.chunked) {
                response.set_content(body, "application/json");
                return;
            }
            response.set_chunked_content_provider("application/json", [&body](std::size_t offset,
                                                                              httplib::DataSink& sink) {
                // Small chunks, so the limit is crossed part-way through a transfer.
                std::size_t size = std::min<std::size_t>(4'096, body.size() - offset);
                sink.write(body.data() + offset, size);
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
    server_->respond([](const httplib::Request&, httplib::Response& response) { response.status = 503; });
    const std::vector<std::string> keys = {"", "   ", "sk-abc\n", "sk abc", "sk-\x01", "sk-ключ", std::string(8'193, 'k')};
    for (const auto& key : keys) {
        EXPECT_EQ(fetch(deepSeek_, key).error, Kind::missingKey) << key.size();
    }
    for (const char* endpoint : {"https://api.openai.com/v1", "http://localhost:11434", "https://example.com/v1",
                                 "https://api.deepseek.com:8443/v1", "https://openrouter.ai/v1"}) {
        EXPECT_EQ(fetch(profile(endpoint)).error, Kind::unsupported) << endpoint;
    }
    auto anthropic = deepSeek_;
    anthropic.kind = ModelProviderKind::anthropic;
    EXPECT_EQ(fetch(anthropic).error, Kind::unsupported);
    EXPECT_TRUE(server_->paths().empty());
    // The longest key is still sent (the test server refuses so long a header line itself).
    EXPECT_EQ(fetch(deepSeek_, std::string(8'192, 'k')).error, Kind::temporarilyUnavailable);
}

TEST_F(ConnectionBalanceClientTest, ReportsAnUnreachableHostAsConnectionFailed) {
    // Nothing listens on this server's address once it is gone.
    std::string address = server_->address();
    server_.reset();
    client_ = makeClient(address);
    EXPECT_EQ(fetch(deepSeek_).error, Kind::connectionFailed);
}

TEST_F(ConnectionBalanceClientTest, CancellingTheTaskStopsTheFetch) {
    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
    std::promise<void> arrived;
    std::atomic<bool> signalled{false};
    server_->respond([&](const httplib::Request&, httplib::Response& response) {
        if (!signalled.exchange(true)) {
            arrived.set_value();
        }
        std::unique_lock lock(mutex);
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
    ASSERT_EQ(arrived.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
    task.cancel();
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
