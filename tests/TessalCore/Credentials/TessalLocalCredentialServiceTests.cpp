// The backup and its transport against a scripted credential service on the service's
// own address, 127.0.0.1:8327. These tests run only in a network namespace of their own
// (see tests/CMakeLists.txt); elsewhere they skip.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "Platform/Json.h"
#include "Platform/SecretStore.h"
#include "Platform/Subprocess.h"
#include "Platform/Task.h"
#include "Platform/Text.h"
#include "TessalCore/Credentials/TessalLocalAuthCipher.h"
#include "TessalCore/Credentials/TessalLocalAuthError.h"
#include "TessalCore/Credentials/TessalLocalAuthServiceValues.h"
#include "TessalCore/Credentials/TessalLocalAuthToken.h"
#include "TessalCore/Credentials/TessalLocalCredentialBackup.h"
#include "support/NetworkNamespace.h"
#include "support/ScriptedHttpPeer.h"
#include "support/TestSupport.h"

namespace tessal {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using LocalAuthErrorKind = TessalLocalAuthError::Kind;

// Raw token bytes. Their encoded text goes into bootstrap.token and is what the scripted service
// compares with the bearer header, while the secret store is expected to hold these 32 raw bytes
// as device-token.
const std::string serviceToken(32, '\x5a');

// What the scripted service saw of one request.
struct SeenRequest {
    std::string method;
    std::string path;
    std::map<std::string, std::string> headers;  // lower-case names, the peer's own entries left out
    std::string body;
};

// The credential service as a script: records by lower-case id with revisions, unknown
// ids read as revision 0 without payload, and a fault switch per row.
class ScriptedCredentialService {
public:
    struct Record {
        std::int64_t revision = 0;
        // Empty both for an id never written and for one deleted; the revision tells the two
        // apart.
        std::optional<std::string> payload;
    };
    // Answers a request in place of the service when it returns true.
    using Fault = std::function<bool(const httplib::Request&, httplib::Response&)>;

    ScriptedCredentialService() {
        auto handle = [this](const httplib::Request& request, httplib::Response& response) {
            // Recorded before the fault gets its turn, so requests() also counts requests that a
            // fault answers or holds up.
            record(request);
            Fault fault;
            {
                std::lock_guard lock(mutex_);
                // The fault runs from a copy, outside the lock. One test's fault calls setRecord,
                // which takes the same non-recursive mutex, and another waits until a second
                // synchronization has been served; with the lock held, both would hang.
                fault = fault_;
            }
            if (fault && fault(request, response)) return;
            // Held for the whole answer, so the revision check and the update that follows it are
            // one step for concurrent requests.
            std::lock_guard lock(mutex_);
            answer(request, response);
        };
        for (const char* method : {"GET", "PUT", "DELETE", "POST"}) peer_.route(method, ".*", handle);
        // Serving starts once the routes are set and the members the handler uses are constructed.
        peer_.start(local_auth::port);
    }

    bool running() const { return peer_.running(); }
    // A null function switches the fault off, because the handler tests it before calling it. The
    // fault stays in force for later requests until it is replaced.
    void fault(Fault fault) {
        std::lock_guard lock(mutex_);
        fault_ = std::move(fault);
    }
    // Returns a copy, so a test can index into it while the serving threads go on appending.
    std::vector<SeenRequest> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    std::map<std::string, Record> records() const {
        std::lock_guard lock(mutex_);
        return records_;
    }
    // Replaces revision and payload together; an empty Record puts the id back to revision 0
    // without payload. The lower-case key has to match the id in the request path, which answer
    // uses as it arrives.
    void setRecord(const Uuid& id, Record record) {
        std::lock_guard lock(mutex_);
        records_[text::lowercased(id.text())] = std::move(record);
    }

private:
    void record(const httplib::Request& request) {
        SeenRequest seen{request.method, request.path, {}, request.body};
        for (const auto& [name, value] : request.headers) {
            std::string lower = text::lowercased(name);
            // httplib can add entries such as REMOTE_ADDR to the received headers. Left in, they
            // would break the exact header comparison in the first test.
            if (lower.starts_with("remote_") || lower.starts_with("local_")) continue;
            seen.headers[lower] = value;
        }
        std::lock_guard lock(mutex_);
        requests_.push_back(std::move(seen));
    }

    // The caller holds mutex_, since this reads and changes records_ without locking. The token is
    // checked before the path is looked at, so a wrong bearer gets 401 even for an unknown path.
    void answer(const httplib::Request& request, httplib::Response& response) {
        auto reply = [&](int status, const Json& body) {
            response.status = status;
            response.set_content(json::writeCompact(body), "application/json");
        };
        if (request.headers.find("Authorization") == request.headers.end() ||
            request.get_header_value("Authorization") != "Bearer " + TessalLocalAuthToken::encode(serviceToken)) {
            return reply(401, Json::object());
        }
        if (request.path == "/v1/session" && request.method == "GET") {
            bool encrypted = false;
            // Looks at payloads and not at the size of the map, because deleted ids and ids that
            // were merely read keep an entry.
            for (const auto& [id, record] : records_) encrypted = encrypted || record.payload.has_value();
            return reply(200, Json{{"service", std::string(local_auth::serviceIdentity)},
                                   {"schema_version", 1},
                                   {"instance_id", "e621e1f8-c36c-495a-93fc-0c247a3e6e5f"},
                                   {"has_encrypted_credentials", encrypted}});
        }
        const std::string prefix = "/v1/credentials/";
        if (!request.path.starts_with(prefix)) return reply(404, Json::object());
        // Indexing creates the entry for an unknown id, which is how a first read yields revision
        // 0 without payload and a first PUT with expected_revision 0 is accepted.
        Record& record = records_[request.path.substr(prefix.size())];
        if (request.method == "GET") {
            Json body{{"revision", record.revision}};
            if (record.payload) body["encrypted_payload"] = *record.payload;
            return reply(200, body);
        }
        Json body = json::parse(request.body);
        // A write must name the current revision. A PUT expecting 0 on a new record makes it 1;
        // the same PUT again gets 409, and a DELETE expecting 1 makes it 2.
        if (body["expected_revision"].get<std::int64_t>() != record.revision) return reply(409, Json::object());
        record.revision += 1;
        if (request.method == "PUT") {
            record.payload = body["encrypted_payload"].get<std::string>();
        } else {
            // Just the payload goes. The revision stays and has already moved on, so a writer
            // still holding the old number gets a conflict.
            record.payload.reset();
        }
        reply(200, Json{{"revision", record.revision}});
    }

    // Guards fault_, requests_ and records_, which the test thread and the peer's serving threads
    // share.
    mutable std::mutex mutex_;
    Fault fault_;
    std::vector<SeenRequest> requests_;
    std::map<std::string, Record> records_;
    test::ScriptedHttpPeer peer_{test::ScriptedHttpPeer::Deferred{}};  // last: it stops serving first
};

// A peer on the service's port that reads one request and then misbehaves.
class RawPeer {
public:
    // With reply the given bytes are written and the connection closed, with silence it stays open
    // until the peer is destroyed, and with close it ends without a byte sent.
    enum class Action { reply, silence, close };

    // The socket already listens when the thread starts, so a client can connect as soon as the
    // constructor returns. If bind or listen fails no thread is started, and running() reports
    // false.
    RawPeer(Action action, std::string reply = {}) : action_(action), reply_(std::move(reply)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Tests bind this port again right after an earlier peer has closed its connection.
        // Without SO_REUSEADDR, a connection left in TIME_WAIT could make bind fail.
        int yes = 1;
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(local_auth::port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 4) != 0) {
            return;
        }
        thread_ = std::thread([this] { serve(); });
    }
    ~RawPeer() {
        {
            // The flag changes under the lock so that serve() cannot check it, miss the
            // notification and then sleep for good.
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        ::shutdown(listener_, SHUT_RDWR);
        // The shutdown above wakes a thread still blocked in accept4, and the notification wakes
        // one that is keeping silent, so the join ends in both cases. The listener is closed after
        // the join because serve() uses the descriptor until then.
        if (thread_.joinable()) thread_.join();
        ::close(listener_);
    }
    bool running() const { return thread_.joinable(); }
    int accepted() const { return accepted_; }

private:
    // Handles a single connection and then ends; further clients stay in the listen backlog
    // without being accepted.
    void serve() {
        int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        // Also the way out when the destructor shuts the listener down before a client has come.
        if (connection < 0) return;
        ++accepted_;
        std::string request;
        char buffer[4096];
        // Searches everything received so far, so a blank line split over two reads is still
        // found. Reading stops at the end of the headers or when the client closes, and the action
        // follows in either case.
        while (request.find("\r\n\r\n") == std::string::npos) {
            ssize_t count = ::read(connection, buffer, sizeof buffer);
            if (count <= 0) break;
            request.append(buffer, static_cast<std::size_t>(count));
        }
        if (action_ == Action::reply) {
            (void)::write(connection, reply_.data(), reply_.size());
        } else if (action_ == Action::silence) {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_; });
        }
        ::close(connection);
    }

    Action action_;
    std::string reply_;
    int listener_ = -1;
    std::thread thread_;
    std::atomic<int> accepted_{0};
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
};

// Each test gets its own folder with a valid configuration and token, and an empty in-memory
// secret store, so no state carries over from one test to the next.
class LocalCredentialServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp also keeps the test body from running, so the bodies can rely on the
        // folder and on having the fixed port to themselves.
        if (!test::inPrivateNetworkNamespace()) GTEST_SKIP() << "runs in a network namespace of its own (ctest)";
        root = fs::canonical(temporary.path());
        folder = root / "LocalAuth";
        // The modes here and in writePrivate are set with chmod after creation, so they do not
        // depend on the umask of the test run.
        fs::create_directory(folder);
        ::chmod(folder.c_str(), 0700);
        writePrivate("config.json", R"({"schema_version":1,"endpoint":"http://127.0.0.1:8327"})");
        // The line break belongs to the file and not to the token: the first test expects the
        // stored device-token to equal the 32 raw bytes.
        writePrivate("bootstrap.token", TessalLocalAuthToken::encode(serviceToken) + "\n");
    }

    void writePrivate(const std::string& name, const std::string& bytes) {
        test::writeFile(folder / name, bytes);
        ::chmod((folder / name).c_str(), 0600);
    }

    // Uses the real file store and HTTP transport; only the secret store is in memory. It is the
    // shared secrets object under the same service name the tests use, so keys set through a
    // test's ModelCredentialStore are the ones the backup finds.
    std::unique_ptr<TessalLocalCredentialBackup> makeBackup() {
        return std::make_unique<TessalLocalCredentialBackup>(
            std::make_shared<TessalLocalAuthFileConfigurationStore>(folder),
            std::make_shared<TessalLocalAuthKeychainCredentials>(ModelCredentialStore("ai.tessal.test.models", secrets),
                                                                 secrets),
            std::make_shared<TessalLocalAuthHTTPTransport>());
    }

    // Lets a test drive the transport directly, without the backup's own sequence of requests
    // around it.
    TessalLocalAuthRequest sessionRequest() const {
        TessalLocalAuthConnection connection{TessalLocalAuthConfiguration::make("http://127.0.0.1:8327", 1),
                                             serviceToken, Uuid::random()};
        return connection.request("v1/session", "GET");
    }

    // Gives nullopt when the call returns normally. Any other exception, such as
    // CancellationError, passes through and fails the test instead of being taken for a service
    // error.
    template <typename Call>
    std::optional<LocalAuthErrorKind> failure(Call call) {
        try {
            call();
        } catch (const TessalLocalAuthError& error) {
            return error.kind();
        }
        return std::nullopt;
    }

    test::TemporaryDirectory temporary;
    fs::path root;
    fs::path folder;
    std::shared_ptr<InMemorySecretStore> secrets = std::make_shared<InMemorySecretStore>();
    // Both ids begin with a letter, so the tests notice the case in which an id is sent; paths are
    // expected in lower case.
    Uuid a = *Uuid::parse("A0000000-0000-4000-8000-000000000001");
    Uuid b = *Uuid::parse("B0000000-0000-4000-8000-000000000002");
};

TEST_F(LocalCredentialServiceTest, BacksUpRestoresAndRemovesWithExactlyTheServiceHeaders) {
    ScriptedCredentialService service;
    ASSERT_TRUE(service.running());
    ModelCredentialStore models("ai.tessal.test.models", secrets);
    models.setKey("sk-local-a", a);
    auto backup = makeBackup();

    EXPECT_TRUE(backup->synchronize({a}).restorations.empty());
    // Three requests: the session check, the read of the record, and the PUT, which is due because
    // the record has no payload while a local key exists.
    auto requests = service.requests();
    ASSERT_EQ(requests.size(), 3u);
    const std::string bearer = "Bearer " + TessalLocalAuthToken::encode(serviceToken);
    EXPECT_EQ(requests[0].method + " " + requests[0].path, "GET /v1/session");
    // Compares the whole map, so an extra header added by the HTTP library, such as User-Agent,
    // fails the test just as a missing one does.
    EXPECT_EQ(requests[0].headers,
              (std::map<std::string, std::string>{
                  {"host", "127.0.0.1:8327"}, {"authorization", bearer}, {"accept", "application/json"}}));
    EXPECT_EQ(requests[1].path, "/v1/credentials/a0000000-0000-4000-8000-000000000001");
    EXPECT_EQ(requests[2].method, "PUT");
    std::string body = requests[2].body;
    EXPECT_EQ(requests[2].headers,
              (std::map<std::string, std::string>{{"host", "127.0.0.1:8327"},
                                                  {"authorization", bearer},
                                                  {"accept", "application/json"},
                                                  {"content-type", "application/json"},
                                                  {"content-length", std::to_string(body.size())}}));
    Json put = json::parse(body);
    EXPECT_EQ(put["expected_revision"], 0);
    // The synchronization itself left this key in the secret store. Decrypting the sent payload
    // with it shows that the model key travelled encrypted and can be recovered.
    std::string key = *secrets->read("com.tessal.local-auth", "encryption-key");
    EXPECT_EQ(TessalLocalAuthCipher::decrypt(put["encrypted_payload"].get<std::string>(), a, key), "sk-local-a");
    EXPECT_EQ(*secrets->read("com.tessal.local-auth", "device-token"), serviceToken);

    // The key went missing locally: it comes back as a restoration.
    models.removeKey(a);
    // The service still holds the payload from the first run, so the missing local key is
    // decrypted from there.
    auto result = backup->synchronize({a});
    ASSERT_EQ(result.restorations.size(), 1u);
    EXPECT_EQ(result.restorations[0].key, "sk-local-a");

    // Removal deletes with the revision just read and empties the pending list.
    EXPECT_EQ(backup->remove(a), TessalLocalAuthStatus::connected);
    requests = service.requests();
    EXPECT_EQ(requests.back().method, "DELETE");
    // The first PUT raised the revision from 0 to 1, and the restoring run wrote nothing, so 1 is
    // still current.
    EXPECT_EQ(requests.back().body, R"({"expected_revision":1})");
    // The file stays in place as an empty array; it is not deleted.
    EXPECT_EQ(test::readFile(folder / "pending-removals.json"), "[]");
    EXPECT_FALSE(service.records()["a0000000-0000-4000-8000-000000000001"].payload);
}

TEST_F(LocalCredentialServiceTest, NothingIsSentForTooManyIdsOrABadConfiguration) {
    ScriptedCredentialService service;
    ASSERT_TRUE(service.running());
    auto backup = makeBackup();
    // The 101 ids are all the same one, so repeated ids count towards the limit and are not merged
    // first.
    EXPECT_EQ(failure([&] { backup->synchronize(std::vector<Uuid>(101, a)); }),
              LocalAuthErrorKind::invalidConfiguration);
    // Each row differs from the valid configuration in one point: a host name for the address, a
    // trailing slash, or another schema version. The files are written after makeBackup, so the
    // backup has to read the configuration when it is called.
    for (const char* configuration : {R"({"schema_version":1,"endpoint":"http://localhost:8327"})",
                                      R"({"schema_version":1,"endpoint":"http://127.0.0.1:8327/"})",
                                      R"({"schema_version":2,"endpoint":"http://127.0.0.1:8327"})"}) {
        writePrivate("config.json", configuration);
        EXPECT_EQ(failure([&] { backup->synchronize({a}); }), LocalAuthErrorKind::invalidConfiguration)
            << configuration;
        EXPECT_EQ(failure([&] { backup->remove(a); }), LocalAuthErrorKind::invalidConfiguration) << configuration;
    }
    // Covers all calls above, so not even a session request may go out before the ids and the
    // configuration have been checked.
    EXPECT_TRUE(service.requests().empty());
}

TEST_F(LocalCredentialServiceTest, ServiceFaults) {
    ScriptedCredentialService service;
    ASSERT_TRUE(service.running());
    // A local key is needed for the rows whose fault sits on PUT; without one the run would have
    // nothing to write.
    ModelCredentialStore("ai.tessal.test.models", secrets).setKey("sk-a", a);
    auto backup = makeBackup();
    struct Row {
        const char* name;
        ScriptedCredentialService::Fault fault;
        // nullopt means the synchronization has to succeed in spite of the altered answer.
        std::optional<LocalAuthErrorKind> expected;
    };
    // Builds a fault for one method and path part; other requests return false and get the normal
    // answer. A fault on PUT is therefore reached after a good session and read. The arguments are
    // captured by value because the fault runs long after this call has returned.
    auto on = [](std::string method, std::string pathPart, int status, std::string body,
                 httplib::Headers headers = {}) -> ScriptedCredentialService::Fault {
        return [=](const httplib::Request& request, httplib::Response& response) {
            if (request.method != method || request.path.find(pathPart) == std::string::npos) return false;
            response.status = status;
            for (const auto& [name, value] : headers) response.set_header(name, value);
            response.set_content(body, "application/json");
            return true;
        };
    };
    // 28 bytes make 40 base64 characters ending in two padding signs. The line-break row cuts this
    // after 8 characters and inserts a JSON escape, so the break appears inside the payload once
    // the JSON is parsed.
    const std::string padded28 = json::base64Encode(std::string(28, 'p'));
    // Lacks its closing brace so that rows can put spaces before it. Spaces are valid JSON there,
    // so the two size rows differ in length alone: prefix, filler and brace add up to exactly
    // 65,536 or 65,537 bytes.
    std::string sessionPrefix =
        R"({"service":"tessal-localauth","schema_version":1,"instance_id":"e621e1f8-c36c-495a-93fc-0c247a3e6e5f","has_encrypted_credentials":false)";
    // Some rows show which check wins. A short 404 is unavailable, but a 404 with 65,537 bytes is
    // an invalid response, so size counts before status. After a read at revision 0 a PUT must
    // answer 1, so 2 is refused. The 409 on PUT stays in force, so a retry meets it too and the
    // conflict is reported.
    std::vector<Row> rows = {
        {"302 with a Location", on("GET", "session", 302, "", {{"Location", "http://127.0.0.1:8327/v1/session"}}),
         LocalAuthErrorKind::unavailable},
        {"401", on("GET", "session", 401, ""), LocalAuthErrorKind::unauthorized},
        {"403", on("PUT", "credentials", 403, ""), LocalAuthErrorKind::unauthorized},
        {"500", on("GET", "credentials", 500, ""), LocalAuthErrorKind::unavailable},
        {"404 on a read", on("GET", "credentials", 404, ""), LocalAuthErrorKind::unavailable},
        {"409 on the session", on("GET", "session", 409, ""), LocalAuthErrorKind::conflict},
        {"wrong service",
         on("GET", "session", 200,
            R"({"service":"tessal-otherauth","schema_version":1,"instance_id":"e621e1f8-c36c-495a-93fc-0c247a3e6e5f","has_encrypted_credentials":false})"),
         LocalAuthErrorKind::invalidResponse},
        {"schema 2",
         on("GET", "session", 200,
            R"({"service":"tessal-localauth","schema_version":2,"instance_id":"e621e1f8-c36c-495a-93fc-0c247a3e6e5f","has_encrypted_credentials":false})"),
         LocalAuthErrorKind::invalidResponse},
        {"camelCase keys",
         on("GET", "session", 200,
            R"({"service":"tessal-localauth","schemaVersion":1,"instanceId":"e621e1f8-c36c-495a-93fc-0c247a3e6e5f","hasEncryptedCredentials":false})"),
         std::nullopt},
        {"65,536 bytes",
         on("GET", "session", 200, sessionPrefix + std::string(65536 - sessionPrefix.size() - 1, ' ') + "}"),
         std::nullopt},
        {"65,537 bytes",
         on("GET", "session", 200, sessionPrefix + std::string(65537 - sessionPrefix.size() - 1, ' ') + "}"),
         LocalAuthErrorKind::invalidResponse},
        {"65,537 bytes with 404", on("GET", "credentials", 404, std::string(65537, 'x')),
         LocalAuthErrorKind::invalidResponse},
        {"revision +2", on("PUT", "credentials", 200, R"({"revision":2})"), LocalAuthErrorKind::invalidResponse},
        {"409 twice", on("PUT", "credentials", 409, ""), LocalAuthErrorKind::conflict},
        {"a bad record", on("GET", "credentials", 200, R"({"revision":0,"encrypted_payload":"AAAA"})"),
         LocalAuthErrorKind::invalidResponse},
        {"a record without revision", on("GET", "credentials", 200, R"({})"), LocalAuthErrorKind::invalidResponse},
        {"revision -1", on("GET", "credentials", 200, R"({"revision":-1})"), LocalAuthErrorKind::invalidResponse},
        {"a payload with a line break",
         on("GET", "credentials", 200,
            R"({"revision":1,"encrypted_payload":")" + padded28.substr(0, 8) + "\\n" + padded28.substr(8) + "\"}"),
         LocalAuthErrorKind::invalidResponse},
        {"a payload without its padding",
         on("GET", "credentials", 200,
            R"({"revision":1,"encrypted_payload":")" + json::base64Encode(std::string(29, 'p')).substr(0, 38) + "\"}"),
         LocalAuthErrorKind::invalidResponse},
        {"a payload of 27 bytes",
         on("GET", "credentials", 200,
            R"({"revision":1,"encrypted_payload":")" + json::base64Encode(std::string(27, 'p')) + "\"}"),
         LocalAuthErrorKind::invalidResponse},
        {"a session without instance id",
         on("GET", "session", 200,
            R"({"service":"tessal-localauth","schema_version":1,"has_encrypted_credentials":false})"),
         LocalAuthErrorKind::invalidResponse},
        {"a revision that is text", on("PUT", "credentials", 200, R"({"revision":"1"})"),
         LocalAuthErrorKind::invalidResponse},
    };
    for (const Row& row : rows) {
        service.fault(row.fault);
        // Every row starts from a service without records, so each run writes again.
        service.setRecord(a, {});
        EXPECT_EQ(failure([&] { backup->synchronize({a}); }), row.expected) << row.name;
    }
    service.fault(nullptr);

    // A 302 comes back as itself; it is never followed.
    service.fault(on("GET", "session", 302, "",
                     {{"Location", "http://127.0.0.1:8327/v1/credentials/" + text::lowercased(a.text())}}));
    // The rows above have left many requests behind, so just the difference counts; a followed
    // redirect would add a second one.
    std::size_t before = service.requests().size();
    TessalLocalAuthHTTPTransport transport;
    // The transport hands the status back without throwing; turning a 302 into unavailable, as in
    // the first row, happens in the backup.
    EXPECT_EQ(transport.data(sessionRequest()).statusCode, 302);
    EXPECT_EQ(service.requests().size(), before + 1);
}

TEST_F(LocalCredentialServiceTest, ASecondWriterInBetweenAndAConflictRetry) {
    ScriptedCredentialService service;
    ASSERT_TRUE(service.running());
    ModelCredentialStore("ai.tessal.test.models", secrets).setKey("sk-a", a);
    auto backup = makeBackup();
    backup->synchronize({a});  // makes the record-encryption key
    std::string key = *secrets->read("com.tessal.local-auth", "encryption-key");
    // The service now holds the older key, so the next run has a reason to write.
    ModelCredentialStore("ai.tessal.test.models", secrets).setKey("sk-a2", a);

    // The first PUT meets another writer's record holding the local key already.
    std::atomic<bool> once{true};
    service.fault([&](const httplib::Request& request, httplib::Response& response) {
        // The method is tested first so that GETs do not use up the single shot. exchange returns
        // the old value: true for the first PUT, false for later ones, which would reach the
        // normal service.
        if (request.method != "PUT" || !once.exchange(false)) return false;
        // Encrypted with the backup's own key, so the backup can read the other writer's record
        // and find that it matches the local key.
        service.setRecord(a, {5, TessalLocalAuthCipher::encrypt("sk-a2", a, key)});
        response.status = 409;
        return true;
    });
    std::size_t before = service.requests().size();
    EXPECT_TRUE(backup->synchronize({a}).restorations.empty());
    auto requests = service.requests();
    std::vector<std::string> seen;
    for (std::size_t index = before; index < requests.size(); ++index) seen.push_back(requests[index].method);
    // The session, the read, the refused PUT and the read after the conflict. That last read
    // already shows the local key, so there is nothing left to write.
    EXPECT_EQ(seen, (std::vector<std::string>{"GET", "GET", "PUT", "GET"})) << "no second PUT";
}

TEST_F(LocalCredentialServiceTest, ASecondSynchronizationEndsTheFirst) {
    ScriptedCredentialService service;
    ASSERT_TRUE(service.running());
    ModelCredentialStore("ai.tessal.test.models", secrets).setKey("sk-a", a);
    ModelCredentialStore("ai.tessal.test.models", secrets).setKey("sk-b", b);
    auto backup = makeBackup();

    // firstWaiting tells the test that the first run is held inside its read; secondDone lets that
    // read go on.
    std::promise<void> firstWaiting;
    std::promise<void> secondDone;
    std::shared_future<void> release = secondDone.get_future().share();
    std::atomic<bool> held{false};
    service.fault([&](const httplib::Request& request, httplib::Response&) {
        // held is changed only for a GET of this id, and only the first such GET blocks. A second
        // pass would call set_value again, which throws.
        if (request.method == "GET" && request.path.ends_with(text::lowercased(a.text())) && !held.exchange(true)) {
            firstWaiting.set_value();
            release.wait();
        }
        // Once released, the held read gets its normal answer, so the first run has to end through
        // cancellation and not through a failed request.
        return false;
    });
    auto first = std::async(std::launch::async, [&] {
        try {
            backup->synchronize({a});
            return std::string("finished");
        } catch (const CancellationError&) {
            return std::string("cancelled");
        }
    });
    // Without this wait the second run could start first, and the two would not overlap in the
    // intended order.
    firstWaiting.get_future().wait();
    auto second = backup->synchronize({b});
    EXPECT_EQ(second.status, TessalLocalAuthStatus::connected);
    // Also frees the serving thread that is blocked in the fault; it would otherwise still be
    // waiting when the service is torn down.
    secondDone.set_value();
    EXPECT_EQ(first.get(), "cancelled");
    EXPECT_FALSE(service.records()[text::lowercased(a.text())].payload) << "the first run wrote nothing more";
    EXPECT_TRUE(service.records()[text::lowercased(b.text())].payload);
}

TEST_F(LocalCredentialServiceTest, PeersThatDoNotSpeakHttp) {
    struct Row {
        const char* name;
        RawPeer::Action action;
        std::string reply;
        LocalAuthErrorKind expected;
    };
    std::vector<Row> rows = {
        {"garbage", RawPeer::Action::reply, "garbage\r\n\r\n", LocalAuthErrorKind::invalidResponse},
        {"HTTP/0.9", RawPeer::Action::reply, "{\"service\":\"tessal-localauth\"}", LocalAuthErrorKind::invalidResponse},
        {"a broken status line", RawPeer::Action::reply, "HTTP/1.1 abc\r\n\r\n", LocalAuthErrorKind::invalidResponse},
        {"a close without reply", RawPeer::Action::close, "", LocalAuthErrorKind::unavailable},
        {"silence past 5 s", RawPeer::Action::silence, "", LocalAuthErrorKind::unavailable},
    };
    TessalLocalAuthHTTPTransport transport;
    for (const Row& row : rows) {
        // Lives for one row, so the port is free again for the next. After the loop nothing
        // listens there, which the last check relies on. In the silent row the peer keeps the
        // connection open, so the transport's own time limit has to end the request.
        RawPeer peer(row.action, row.reply);
        ASSERT_TRUE(peer.running()) << row.name;
        EXPECT_EQ(failure([&] { transport.data(sessionRequest()); }), row.expected) << row.name;
    }
    // Nothing listening at all.
    EXPECT_EQ(failure([&] { transport.data(sessionRequest()); }), LocalAuthErrorKind::unavailable);
}

TEST_F(LocalCredentialServiceTest, CancellationEndsARequestThatWaits) {
    RawPeer peer(RawPeer::Action::silence);
    ASSERT_TRUE(peer.running());
    TessalLocalAuthHTTPTransport transport;
    // Written by the task and read after join, so it needs no lock.
    std::string outcome;
    Task task([&] {
        try {
            transport.data(sessionRequest());
            outcome = "answered";
        } catch (const CancellationError&) {
            outcome = "cancelled";
        } catch (const TessalLocalAuthError&) {
            outcome = "failed";
        }
    });
    while (peer.accepted() == 0) std::this_thread::sleep_for(10ms);
    // Cancelled after the peer has accepted, so the request is under way. The peer never answers,
    // and running into the time limit instead would give "failed".
    task.cancel();
    task.join();
    EXPECT_EQ(outcome, "cancelled");
}

TEST_F(LocalCredentialServiceTest, AListenerOfAnotherAccountReceivesNothing) {
    // Changing to another user and group id through setpriv takes privileges an ordinary account
    // lacks.
    if (::getuid() != 0) GTEST_SKIP() << "starting a listener as another account needs root";
    if (!fs::exists("/usr/bin/setpriv") || !fs::exists("/usr/bin/python3"))
        GTEST_SKIP() << "setpriv or python3 missing";
    SubprocessOptions options;
    options.executable = "/usr/bin/setpriv";
    // The script prints ready once it listens and accepted once a client connects, flushing each
    // time so that the text reaches the pipe at once.
    options.arguments = {"--reuid=65534",
                         "--regid=65534",
                         "--clear-groups",
                         "/usr/bin/python3",
                         "-c",
                         "import socket,sys\n"
                         "s=socket.socket(); s.setsockopt(socket.SOL_SOCKET,socket.SO_REUSEADDR,1)\n"
                         "s.bind(('127.0.0.1',8327)); s.listen(4)\n"
                         "print('ready',flush=True)\n"
                         "c,_=s.accept(); print('accepted',flush=True); c.recv(65536)\n"};
    options.environment = std::vector<std::string>{"PATH=/usr/bin:/bin"};
    options.workingDirectory = "/";
    auto child = Subprocess::spawn(options);
    std::string output;
    char buffer[64];
    while (output.find("ready\n") == std::string::npos) {
        ssize_t count = ::read(child->standardOutput(), buffer, sizeof buffer);
        // The pipe reports its end if the child exits early, for example when it cannot bind the
        // port; the test then fails here instead of looping.
        ASSERT_GT(count, 0) << "the listener did not start";
        output.append(buffer, static_cast<std::size_t>(count));
    }

    auto backup = makeBackup();
    // The same kind as when nothing listens at all, although the port is taken and accepts
    // connections.
    EXPECT_EQ(failure([&] { backup->synchronize({a}); }), LocalAuthErrorKind::unavailable);
    TessalLocalAuthHTTPTransport transport;
    EXPECT_EQ(failure([&] { transport.data(sessionRequest()); }), LocalAuthErrorKind::unavailable);

    child->kill();
    // Output already written stays readable in the pipe after the child is gone, so the loop below
    // collects the rest and ends at the end of the stream.
    child->wait();
    while (true) {
        ssize_t count = ::read(child->standardOutput(), buffer, sizeof buffer);
        if (count <= 0) break;
        output.append(buffer, static_cast<std::size_t>(count));
    }
    // A connection would have added an accepted line, so this checks that the client did not even
    // connect, let alone send the token.
    EXPECT_EQ(output, "ready\n") << "the listener never saw a connection";
}

}  // namespace
}  // namespace tessal
