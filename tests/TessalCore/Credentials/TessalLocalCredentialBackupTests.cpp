#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "Platform/Json.h"
#include "Platform/Task.h"
#include "Platform/Text.h"
#include "TessalCore/Credentials/TessalLocalAuthCipher.h"
#include "TessalCore/Credentials/TessalLocalAuthError.h"
#include "TessalCore/Credentials/TessalLocalCredentialBackup.h"

namespace tessal {
namespace {

using LocalAuthErrorKind = TessalLocalAuthError::Kind;
using Account = TessalLocalAuthSecretAccount;

const std::string bootstrap(32, '\x07');

class MemoryConfigurationStore : public TessalLocalAuthConfigurationStoring {
public:
    std::optional<TessalLocalAuthConfiguration> configuration =
        TessalLocalAuthConfiguration::make("http://127.0.0.1:8327", 1);
    std::optional<std::string> token = bootstrap;
    std::vector<Uuid> pending;

    std::optional<TessalLocalAuthConfiguration> load() override { return configuration; }
    std::optional<std::string> bootstrapToken() override { return token; }
    std::vector<Uuid> pendingRemovals() override { return pending; }
    void recordRemoval(const Uuid& id) override {
        if (std::find(pending.begin(), pending.end(), id) == pending.end()) pending.push_back(id);
        std::sort(pending.begin(), pending.end());
    }
    void completeRemoval(const Uuid& id) override { std::erase(pending, id); }
};

class MemoryCredentials : public TessalLocalAuthCredentialStoring {
public:
    std::map<Uuid, std::string> modelKeys;
    std::map<Account, std::string> secrets;
    // Another writer's secret that appears just before an add.
    std::map<Account, std::string> racingSecrets;
    int stores = 0;

    std::string modelKey(const Uuid& id) override {
        auto found = modelKeys.find(id);
        return found == modelKeys.end() ? std::string() : found->second;
    }
    std::optional<std::string> deviceSecret(Account account) override {
        auto found = secrets.find(account);
        if (found == secrets.end()) return std::nullopt;
        return found->second;
    }
    std::string storeDeviceSecretIfMissing(const std::string& secret, Account account) override {
        ++stores;
        if (auto racing = racingSecrets.find(account); racing != racingSecrets.end()) secrets[account] = racing->second;
        return secrets.emplace(account, secret).first->second;
    }
};

// The credential service in memory: records by id with revisions, every request kept,
// and a hook that may answer a request in its place.
class MemoryService : public TessalLocalAuthTransport {
public:
    struct Record {
        std::int64_t revision = 0;
        std::optional<std::string> payload;
    };
    std::map<std::string, Record> records;  // by lower-case id
    std::vector<TessalLocalAuthRequest> requests;
    std::function<std::optional<TessalLocalAuthHTTPResponse>(const TessalLocalAuthRequest&)> hook;
    bool down = false;

    TessalLocalAuthHTTPResponse data(const TessalLocalAuthRequest& request) override {
        TessalLocalAuthHTTPTransport::validate(request);
        requests.push_back(request);
        if (hook) {
            if (auto answer = hook(request)) return *answer;
        }
        if (down) throw TessalLocalAuthError(LocalAuthErrorKind::unavailable);
        return answer(request);
    }

    TessalLocalAuthHTTPResponse answer(const TessalLocalAuthRequest& request) {
        std::string path = request.url.substr(std::string("http://127.0.0.1:8327").size());
        if (path == "/v1/session") {
            bool encrypted = std::any_of(records.begin(), records.end(),
                                         [](auto& entry) { return entry.second.payload.has_value(); });
            return {200, json::writeCompact(Json{{"service", "tessal-localauth"},
                                                 {"schema_version", 1},
                                                 {"instance_id", "e621e1f8-c36c-495a-93fc-0c247a3e6e5f"},
                                                 {"has_encrypted_credentials", encrypted}})};
        }
        std::string id = path.substr(std::string("/v1/credentials/").size());
        Record& record = records[id];
        if (request.method == "GET") {
            Json body{{"revision", record.revision}};
            if (record.payload) body["encrypted_payload"] = *record.payload;
            return {200, json::writeCompact(body)};
        }
        Json body = json::parse(*request.body);
        if (body["expected_revision"].get<std::int64_t>() != record.revision) return {409, "{}"};
        record.revision += 1;
        if (request.method == "PUT") {
            record.payload = body["encrypted_payload"].get<std::string>();
        } else {
            record.payload.reset();
        }
        return {200, json::writeCompact(Json{{"revision", record.revision}})};
    }

    std::vector<std::string> lines() const {
        std::vector<std::string> result;
        for (const auto& request : requests) {
            result.push_back(request.method + " " + request.url.substr(std::string("http://127.0.0.1:8327").size()));
        }
        return result;
    }
    int count(const std::string& method) const {
        return static_cast<int>(std::count_if(requests.begin(), requests.end(),
                                              [&](const auto& request) { return request.method == method; }));
    }
};

std::string lowerText(const Uuid& id) { return text::lowercased(id.text()); }

class CredentialBackupTest : public ::testing::Test {
protected:
    std::shared_ptr<MemoryConfigurationStore> store = std::make_shared<MemoryConfigurationStore>();
    std::shared_ptr<MemoryCredentials> credentials = std::make_shared<MemoryCredentials>();
    std::shared_ptr<MemoryService> service = std::make_shared<MemoryService>();
    TessalLocalCredentialBackup backup{store, credentials, service};

    Uuid a = *Uuid::parse("10000000-0000-4000-8000-000000000000");
    Uuid b = *Uuid::parse("20000000-0000-4000-8000-000000000000");
    Uuid c = *Uuid::parse("30000000-0000-4000-8000-000000000000");

    std::string key() {
        auto found = credentials->secrets.find(Account::encryptionKey);
        if (found == credentials->secrets.end()) {
            credentials->secrets[Account::encryptionKey] = TessalLocalAuthCipher::newKey();
            return credentials->secrets[Account::encryptionKey];
        }
        return found->second;
    }
    void remoteKey(const Uuid& id, const std::string& apiKey, std::int64_t revision = 1) {
        service->records[lowerText(id)] = {revision, TessalLocalAuthCipher::encrypt(apiKey, id, key())};
    }
    std::string openedRemote(const Uuid& id) {
        return TessalLocalAuthCipher::decrypt(*service->records[lowerText(id)].payload, id, key());
    }

    template <typename Call>
    std::optional<LocalAuthErrorKind> failure(Call call) {
        try {
            call();
        } catch (const TessalLocalAuthError& error) {
            return error.kind();
        }
        return std::nullopt;
    }
};

TEST_F(CredentialBackupTest, BacksUpLocalKeysRestoresMissingOnesAndLeavesEqualOnes) {
    credentials->modelKeys[a] = "sk-local-a";
    credentials->modelKeys[c] = "sk-same-c";
    remoteKey(b, "sk-remote-b");
    remoteKey(c, "sk-same-c", 4);

    auto result = backup.synchronize({c, b, a, b});
    EXPECT_EQ(result.status, TessalLocalAuthStatus::connected);
    ASSERT_EQ(result.restorations.size(), 1u);
    EXPECT_EQ(result.restorations[0], (TessalLocalCredentialRestoration{b, "sk-remote-b"}));
    EXPECT_EQ(openedRemote(a), "sk-local-a");
    EXPECT_EQ(service->records[lowerText(a)].revision, 1);
    EXPECT_EQ(service->records[lowerText(c)].revision, 4) << "an equal key is not written";
    EXPECT_EQ(service->lines(), (std::vector<std::string>{
                                    "GET /v1/session",
                                    "GET /v1/credentials/" + lowerText(a),
                                    "GET /v1/credentials/" + lowerText(b),
                                    "GET /v1/credentials/" + lowerText(c),
                                    "PUT /v1/credentials/" + lowerText(a),
                                }));
    EXPECT_FALSE(credentials->modelKeys.count(b)) << "the backup never writes an API key";
    // The device token was adopted from the bootstrap token.
    EXPECT_EQ(credentials->secrets[Account::deviceToken], bootstrap);
}

TEST_F(CredentialBackupTest, TheLocalKeyWinsOverADifferentRemoteKey) {
    credentials->modelKeys[a] = "sk-new";
    remoteKey(a, "sk-old", 3);
    EXPECT_TRUE(backup.synchronize({a}).restorations.empty());
    EXPECT_EQ(openedRemote(a), "sk-new");
    EXPECT_EQ(service->records[lowerText(a)].revision, 4);
    Json put = json::parse(*service->requests.back().body);
    EXPECT_EQ(put["expected_revision"], 3);
}

TEST_F(CredentialBackupTest, ConnectionLimitAndDuplicates) {
    std::vector<Uuid> many(101, a);
    EXPECT_EQ(failure([&] { backup.synchronize(many); }), LocalAuthErrorKind::invalidConfiguration);
    EXPECT_TRUE(service->requests.empty());

    std::vector<Uuid> hundred;
    for (int index = 0; index < 50; ++index) hundred.push_back(index % 2 ? a : b);
    for (int index = 0; index < 50; ++index) hundred.push_back(Uuid::random());
    credentials->modelKeys[a] = "sk-a";
    backup.synchronize(hundred);
    EXPECT_EQ(service->count("GET"), 1 + 52);
    EXPECT_EQ(service->count("PUT"), 1);
}

TEST_F(CredentialBackupTest, NotConfiguredOrBadlyConfigured) {
    store->configuration.reset();
    EXPECT_EQ(backup.synchronize({a}), (TessalLocalCredentialBackupResult{TessalLocalAuthStatus::notConfigured, {}}));
    EXPECT_EQ(backup.remove(a), TessalLocalAuthStatus::notConfigured);
    EXPECT_TRUE(store->pending.empty()) << "nothing is recorded without a configuration";

    store->configuration = TessalLocalAuthConfiguration{2, "http://127.0.0.1:8327"};
    EXPECT_EQ(failure([&] { backup.synchronize({a}); }), LocalAuthErrorKind::invalidConfiguration);
    store->configuration = TessalLocalAuthConfiguration{1, "http://localhost:8327"};
    EXPECT_EQ(failure([&] { backup.synchronize({a}); }), LocalAuthErrorKind::invalidConfiguration);
    EXPECT_TRUE(service->requests.empty());
}

TEST_F(CredentialBackupTest, DeviceTokenRules) {
    struct Row {
        const char* name;
        std::optional<std::string> stored;
        std::optional<std::string> bootstrapToken;
        std::optional<std::string> racing;
        bool works;
    };
    std::vector<Row> rows = {
        {"bootstrap adopted", std::nullopt, bootstrap, std::nullopt, true},
        {"stored alone", bootstrap, std::nullopt, std::nullopt, true},
        {"stored equals bootstrap", bootstrap, bootstrap, std::nullopt, true},
        {"stored differs", std::string(32, 'x'), bootstrap, std::nullopt, false},
        {"stored too short", std::string(31, 'x'), std::nullopt, std::nullopt, false},
        {"neither", std::nullopt, std::nullopt, std::nullopt, false},
        {"another token stored first", std::nullopt, bootstrap, std::string(32, 'y'), false},
    };
    for (const Row& row : rows) {
        auto rowStore = std::make_shared<MemoryConfigurationStore>();
        auto rowCredentials = std::make_shared<MemoryCredentials>();
        auto rowService = std::make_shared<MemoryService>();
        rowStore->token = row.bootstrapToken;
        if (row.stored) rowCredentials->secrets[Account::deviceToken] = *row.stored;
        if (row.racing) rowCredentials->racingSecrets[Account::deviceToken] = *row.racing;
        TessalLocalCredentialBackup rowBackup(rowStore, rowCredentials, rowService);
        auto kind = failure([&] { rowBackup.synchronize({}); });
        EXPECT_EQ(kind, row.works ? std::nullopt
                                  : std::optional<LocalAuthErrorKind>(LocalAuthErrorKind::credentialsUnavailable))
            << row.name;
        EXPECT_EQ(rowService->requests.empty(), !row.works) << row.name;
    }
}

TEST_F(CredentialBackupTest, EncryptionKeyRules) {
    // Nothing encrypted anywhere and nothing to back up: the keyring is not asked for a key.
    EXPECT_EQ(backup.synchronize({}).status, TessalLocalAuthStatus::connected);
    EXPECT_EQ(service->lines(), std::vector<std::string>{"GET /v1/session"});
    EXPECT_FALSE(credentials->secrets.count(Account::encryptionKey));

    // The service reports ciphertext and the key is gone.
    service->records["00000000-0000-4000-8000-0000000000ff"] = {1, json::base64Encode(std::string(40, 'z'))};
    EXPECT_EQ(failure([&] { backup.synchronize({}); }), LocalAuthErrorKind::encryptionKeyMissing);
    service->records.clear();
    // A record of the first pass holds a payload although the session said none.
    service->hook = [&](const TessalLocalAuthRequest& request) -> std::optional<TessalLocalAuthHTTPResponse> {
        if (request.url.ends_with(lowerText(a))) {
            return TessalLocalAuthHTTPResponse{
                200, R"({"revision":1,"encrypted_payload":")" + json::base64Encode(std::string(40, 'z')) + "\"}"};
        }
        return std::nullopt;
    };
    credentials->modelKeys[a] = "sk-a";
    EXPECT_EQ(failure([&] { backup.synchronize({a}); }), LocalAuthErrorKind::encryptionKeyMissing);
    EXPECT_FALSE(credentials->secrets.count(Account::encryptionKey)) << "no new key while ciphertext exists";
    service->hook = nullptr;

    // A key is made for the first key to back up; another writer's key wins the race.
    std::string racing = TessalLocalAuthCipher::newKey();
    credentials->racingSecrets[Account::encryptionKey] = racing;
    backup.synchronize({a});
    EXPECT_EQ(credentials->secrets[Account::encryptionKey], racing);
    EXPECT_EQ(TessalLocalAuthCipher::decrypt(*service->records[lowerText(a)].payload, a, racing), "sk-a");

    credentials->secrets[Account::encryptionKey] = std::string(31, 'k');
    EXPECT_EQ(failure([&] { backup.synchronize({a}); }), LocalAuthErrorKind::credentialsUnavailable);
}

TEST_F(CredentialBackupTest, WriteConflicts) {
    credentials->modelKeys[a] = "sk-a";
    // 409 twice: conflict.
    service->hook = [&](const TessalLocalAuthRequest& request) -> std::optional<TessalLocalAuthHTTPResponse> {
        if (request.method == "PUT") return TessalLocalAuthHTTPResponse{409, ""};
        return std::nullopt;
    };
    EXPECT_EQ(failure([&] { backup.synchronize({a}); }), LocalAuthErrorKind::conflict);
    EXPECT_EQ(service->count("PUT"), 2);

    // 409 once because another writer stored the same key meanwhile: nothing more is written.
    service->requests.clear();
    service->hook = [&](const TessalLocalAuthRequest& request) -> std::optional<TessalLocalAuthHTTPResponse> {
        if (request.method == "PUT") {
            remoteKey(a, "sk-a", 7);
            return TessalLocalAuthHTTPResponse{409, ""};
        }
        return std::nullopt;
    };
    EXPECT_TRUE(backup.synchronize({a}).restorations.empty());
    EXPECT_EQ(service->count("PUT"), 1);

    // 409 once with another writer's different key: the fresh revision is sent.
    service->requests.clear();
    remoteKey(a, "sk-other", 7);
    bool once = true;
    service->hook = [&](const TessalLocalAuthRequest& request) -> std::optional<TessalLocalAuthHTTPResponse> {
        if (request.method == "PUT" && once) {
            once = false;
            remoteKey(a, "sk-third", 9);
            return TessalLocalAuthHTTPResponse{409, ""};
        }
        return std::nullopt;
    };
    backup.synchronize({a});
    EXPECT_EQ(openedRemote(a), "sk-a");
    EXPECT_EQ(service->records[lowerText(a)].revision, 10);

    // A confirmed revision two above the one sent.
    service->hook = [&](const TessalLocalAuthRequest& request) -> std::optional<TessalLocalAuthHTTPResponse> {
        if (request.method == "PUT") return TessalLocalAuthHTTPResponse{200, R"({"revision":12})"};
        return std::nullopt;
    };
    credentials->modelKeys[a] = "sk-changed";
    EXPECT_EQ(failure([&] { backup.synchronize({a}); }), LocalAuthErrorKind::invalidResponse);
}

TEST_F(CredentialBackupTest, StatusesOfTheService) {
    struct Row {
        const char* method;
        const char* pathPart;
        int status;
        std::string body;
        LocalAuthErrorKind expected;
    };
    credentials->modelKeys[a] = "sk-a";
    std::vector<Row> rows = {
        {"GET", "session", 401, "", LocalAuthErrorKind::unauthorized},
        {"GET", "session", 403, "", LocalAuthErrorKind::unauthorized},
        {"GET", "session", 409, "", LocalAuthErrorKind::conflict},
        {"GET", "session", 500, "", LocalAuthErrorKind::unavailable},
        {"GET", "session", 302, "", LocalAuthErrorKind::unavailable},
        {"GET", "session", 200,
         R"({"service":"other-service-xx","schema_version":1,"instance_id":"e621e1f8-c36c-495a-93fc-0c247a3e6e5f","has_encrypted_credentials":false})",
         LocalAuthErrorKind::invalidResponse},
        {"GET", "session", 200,
         R"({"service":"tessal-localauth","schema_version":2,"instance_id":"e621e1f8-c36c-495a-93fc-0c247a3e6e5f","has_encrypted_credentials":false})",
         LocalAuthErrorKind::invalidResponse},
        {"GET", "session", 401, std::string(65537, ' '), LocalAuthErrorKind::invalidResponse},
        {"GET", "credentials", 404, "", LocalAuthErrorKind::unavailable},
        {"GET", "credentials", 409, "", LocalAuthErrorKind::conflict},
        {"GET", "credentials", 200, "{\"revision\":-1}", LocalAuthErrorKind::invalidResponse},
        {"GET", "credentials", 200, "not json", LocalAuthErrorKind::invalidResponse},
        {"PUT", "credentials", 500, "", LocalAuthErrorKind::unavailable},
        {"PUT", "credentials", 403, "", LocalAuthErrorKind::unauthorized},
        {"PUT", "credentials", 200, "{}", LocalAuthErrorKind::invalidResponse},
    };
    for (const Row& row : rows) {
        service->hook = [&](const TessalLocalAuthRequest& request) -> std::optional<TessalLocalAuthHTTPResponse> {
            if (request.method == row.method && request.url.find(row.pathPart) != std::string::npos) {
                return TessalLocalAuthHTTPResponse{row.status, row.body};
            }
            return std::nullopt;
        };
        EXPECT_EQ(failure([&] { backup.synchronize({a}); }), row.expected)
            << row.method << " " << row.pathPart << " " << row.status;
    }
}

TEST_F(CredentialBackupTest, RemovalsWaitWhileTheServiceIsDownAndComeFirstLater) {
    credentials->modelKeys[b] = "sk-b";
    remoteKey(a, "sk-a", 2);
    service->down = true;
    EXPECT_EQ(failure([&] { backup.remove(a); }), LocalAuthErrorKind::unavailable);
    EXPECT_EQ(store->pending, std::vector<Uuid>{a});

    service->down = false;
    service->requests.clear();
    auto result = backup.synchronize({a, b});
    EXPECT_TRUE(result.restorations.empty()) << "a removed connection is not restored";
    EXPECT_TRUE(store->pending.empty());
    EXPECT_FALSE(service->records[lowerText(a)].payload);
    EXPECT_EQ(service->lines(), (std::vector<std::string>{
                                    "GET /v1/session",
                                    "GET /v1/credentials/" + lowerText(a),
                                    "DELETE /v1/credentials/" + lowerText(a),
                                    "GET /v1/session",
                                    "GET /v1/credentials/" + lowerText(b),
                                    "PUT /v1/credentials/" + lowerText(b),
                                }));
    EXPECT_EQ(*service->requests[2].body, R"({"expected_revision":2})");

    EXPECT_EQ(backup.remove(b), TessalLocalAuthStatus::connected);
    EXPECT_TRUE(store->pending.empty());
    EXPECT_FALSE(service->records[lowerText(b)].payload);

    // A removal that keeps failing stops every synchronisation before any key is backed up.
    store->pending = {c};
    service->hook = [&](const TessalLocalAuthRequest& request) -> std::optional<TessalLocalAuthHTTPResponse> {
        if (request.method == "DELETE") return TessalLocalAuthHTTPResponse{409, ""};
        return std::nullopt;
    };
    service->requests.clear();
    EXPECT_EQ(failure([&] { backup.synchronize({b}); }), LocalAuthErrorKind::conflict);
    EXPECT_EQ(service->count("DELETE"), 2);
    EXPECT_EQ(service->count("PUT"), 0);
    EXPECT_EQ(store->pending, std::vector<Uuid>{c});
}

TEST_F(CredentialBackupTest, ANewerCallStopsTheOlderRunBeforeItWritesMore) {
    credentials->modelKeys[a] = "sk-a";
    credentials->modelKeys[b] = "sk-b";
    bool started = false;
    std::optional<TessalLocalCredentialBackupResult> newer;
    service->hook = [&](const TessalLocalAuthRequest& request) -> std::optional<TessalLocalAuthHTTPResponse> {
        // While the first run waits for its first record, a second synchronisation runs to its end.
        if (!started && request.method == "GET" && request.url.ends_with(lowerText(a))) {
            started = true;
            newer = backup.synchronize({b});
        }
        return std::nullopt;
    };
    EXPECT_THROW(backup.synchronize({a, b}), CancellationError);
    ASSERT_TRUE(newer);
    EXPECT_EQ(newer->status, TessalLocalAuthStatus::connected);
    EXPECT_FALSE(service->records[lowerText(a)].payload) << "the older run wrote nothing more";
    EXPECT_EQ(service->count("PUT"), 1);

    // A call refused for its size still replaces the generation.
    service->requests.clear();
    started = false;
    service->hook = [&](const TessalLocalAuthRequest& request) -> std::optional<TessalLocalAuthHTTPResponse> {
        if (!started && request.method == "GET" && request.url.ends_with(lowerText(a))) {
            started = true;
            EXPECT_THROW(backup.synchronize(std::vector<Uuid>(101, a)), TessalLocalAuthError);
        }
        return std::nullopt;
    };
    credentials->modelKeys[a] = "sk-a2";
    EXPECT_THROW(backup.synchronize({a}), CancellationError);
    EXPECT_EQ(service->count("PUT"), 0);
}

TEST_F(CredentialBackupTest, TaskCancellationEndsTheRun) {
    std::stop_source stop;
    stop.request_stop();
    bool cancelled = false;
    task::withStopToken(stop.get_token(), [&] {
        try {
            backup.synchronize({a});
        } catch (const CancellationError&) {
            cancelled = true;
        }
    });
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(service->requests.empty());
}

TEST(CredentialRestorationTest, DescriptionNeverShowsTheKey) {
    TessalLocalCredentialRestoration restoration{*Uuid::parse("e621e1f8-c36c-495a-93fc-0c247a3e6e5f"), "sk-secret"};
    EXPECT_EQ(restoration.description(),
              "TessalLocalCredentialRestoration(connectionID: E621E1F8-C36C-495A-93FC-0C247A3E6E5F, key: <redacted>)");
}

}  // namespace
}  // namespace tessal
