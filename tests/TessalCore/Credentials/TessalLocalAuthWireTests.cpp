#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Json.h"
#include "Platform/SocketOwner.h"
#include "TessalCore/Credentials/TessalLocalAuthConnection.h"
#include "TessalCore/Credentials/TessalLocalAuthError.h"
#include "TessalCore/Credentials/TessalLocalAuthToken.h"
#include "TessalCore/Credentials/TessalLocalAuthTransport.h"
#include "TessalCore/Credentials/TessalLocalAuthWireKeys.h"
#include "TessalCore/Credentials/TessalLocalAuthWireRecords.h"

namespace tessal {
namespace {

using LocalAuthErrorKind = TessalLocalAuthError::Kind;

template <typename Call>
std::optional<LocalAuthErrorKind> wireFailure(Call call) {
    try {
        call();
    } catch (const TessalLocalAuthError& error) {
        return error.kind();
    }
    return std::nullopt;
}

TessalLocalAuthConnection wireConnection() {
    return TessalLocalAuthConnection{TessalLocalAuthConfiguration::make("http://127.0.0.1:8327", 1),
                                     std::string(32, '\xfb'), Uuid::random()};
}

TEST(LocalAuthWireKeysTest, ConvertsKeysBothWays) {
    struct Row {
        const char* snake;
        const char* camel;
    };
    for (const Row& row : std::vector<Row>{{"schema_version", "schemaVersion"},
                                           {"has_encrypted_credentials", "hasEncryptedCredentials"},
                                           {"instance_id", "instanceId"},
                                           {"revision", "revision"}}) {
        EXPECT_EQ(local_auth::camelCaseKey(row.snake), row.camel);
        EXPECT_EQ(local_auth::snakeCaseKey(row.camel), row.snake);
    }
    // Without an inner underscore a key stays as written; outer underscores are kept.
    EXPECT_EQ(local_auth::camelCaseKey("schemaVersion"), "schemaVersion");
    EXPECT_EQ(local_auth::camelCaseKey("_instance_id_"), "_instanceId_");
    EXPECT_EQ(local_auth::camelCaseKey("SCHEMA_VERSION"), "schemaVersion");
    EXPECT_EQ(local_auth::camelCaseKey("a__b"), "aB");
    EXPECT_EQ(local_auth::camelCaseKey("___"), "___");
    EXPECT_EQ(local_auth::snakeCaseKey("URLSession"), "url_session");
}

TEST(LocalAuthWireRecordsTest, ReadsSessionsInEitherSpelling) {
    for (
        const char* body :
        {R"({"service":"tessal-localauth","schema_version":1,"instance_id":"e621e1f8-c36c-495a-93fc-0c247a3e6e5f","has_encrypted_credentials":true,"extra":[1]})",
         R"({"service":"tessal-localauth","schemaVersion":1,"instanceId":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","hasEncryptedCredentials":true})"}) {
        TessalLocalAuthSession session = TessalLocalAuthSession::decode(body);
        EXPECT_EQ(session.service, "tessal-localauth");
        EXPECT_EQ(session.schemaVersion, 1);
        EXPECT_EQ(session.instanceId.text(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
        EXPECT_TRUE(session.hasEncryptedCredentials);
    }
    for (
        const char* body :
        {"", "[]", "{}", R"({"service":"x","schema_version":1,"instance_id":"nope","has_encrypted_credentials":false})",
         R"({"service":"x","schema_version":1,"instance_id":"e621e1f8-c36c-495a-93fc-0c247a3e6e5f","has_encrypted_credentials":1})"}) {
        EXPECT_EQ(wireFailure([&] { TessalLocalAuthSession::decode(body); }), LocalAuthErrorKind::invalidResponse)
            << body;
    }
}

TEST(LocalAuthWireRecordsTest, RecordRules) {
    std::string payload = json::base64Encode(std::string(28, 'p'));
    struct Row {
        std::string body;
        bool valid;
    };
    std::vector<Row> rows = {
        {R"({"revision":0})", true},
        {R"({"revision":5})", true},
        {R"({"revision":5,"encrypted_payload":null})", true},
        {R"({"revision":1,"encrypted_payload":")" + payload + "\"}", true},
        {R"({"revision":1,"encryptedPayload":")" + payload + "\"}", true},
        {R"({"revision":0,"encrypted_payload":")" + payload + "\"}", false},
        {R"({"revision":-1})", false},
        {R"({"revision":1,"encrypted_payload":")" + payload.substr(0, 10) + "\\n" + payload.substr(10) + "\"}", false},
        {R"({"revision":1,"encrypted_payload":")" + json::base64Encode(std::string(29, 'p')).substr(0, 38) + "\"}",
         false},
        {R"({"revision":1,"encrypted_payload":")" + json::base64Encode(std::string(27, 'p')) + "\"}", false},
        {R"({"revision":1,"encrypted_payload":")" + json::base64Encode(std::string(32769, 'p')) + "\"}", false},
        {R"({"revision":1,"encrypted_payload":7})", false},
        {R"({"encrypted_payload":null})", false},
        {R"({"revision":"1"})", false},
    };
    for (const Row& row : rows) {
        auto failure = wireFailure([&] { TessalLocalAuthCredentialRecord::decode(row.body).validate(); });
        EXPECT_EQ(failure,
                  row.valid ? std::nullopt : std::optional<LocalAuthErrorKind>(LocalAuthErrorKind::invalidResponse))
            << row.body;
    }
    EXPECT_EQ(TessalLocalAuthRevision::decode(R"({"revision":9})").revision, 9);
    EXPECT_EQ(wireFailure([] { TessalLocalAuthRevision::decode("{}"); }), LocalAuthErrorKind::invalidResponse);
}

TEST(LocalAuthWireRecordsTest, MutationBodiesAreSnakeCase) {
    EXPECT_EQ((TessalLocalAuthCredentialMutation{3, std::nullopt}.body()), R"({"expected_revision":3})");
    EXPECT_EQ((TessalLocalAuthCredentialMutation{0, "AAAA"}.body()),
              R"({"expected_revision":0,"encrypted_payload":"AAAA"})");
}

TEST(LocalAuthConnectionTest, BuildsRequestsWithExactlyTheServiceHeaders) {
    TessalLocalAuthConnection connection = wireConnection();
    TessalLocalAuthRequest session = connection.request("v1/session", "GET");
    EXPECT_EQ(session.url, "http://127.0.0.1:8327/v1/session");
    EXPECT_EQ(session.timeout, std::chrono::seconds(5));
    ASSERT_EQ(session.headers.size(), 2u);
    EXPECT_EQ(session.headers[0].first, "Authorization");
    const std::string& bearer = session.headers[0].second;
    ASSERT_EQ(bearer.size(), 7u + 43u);
    EXPECT_EQ(bearer.substr(0, 7), "Bearer ");
    EXPECT_EQ(bearer.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_", 7),
              std::string::npos);
    EXPECT_EQ(TessalLocalAuthToken::decode(bearer.substr(7)), connection.token);
    EXPECT_EQ(session.headers[1], (std::pair<std::string, std::string>("Accept", "application/json")));
    EXPECT_FALSE(session.body);

    TessalLocalAuthRequest put = connection.request("v1/credentials/e621e1f8-c36c-495a-93fc-0c247a3e6e5f", "PUT", "{}");
    ASSERT_EQ(put.headers.size(), 3u);
    EXPECT_EQ(put.headers[2], (std::pair<std::string, std::string>("Content-Type", "application/json")));
}

TEST(LocalAuthTransportTest, ValidatesEveryRequestBeforeSending) {
    const std::string id = "e621e1f8-c36c-495a-93fc-0c247a3e6e5f";
    struct Row {
        std::string url;
        std::string method;
        bool accepted;
    };
    std::vector<Row> rows = {
        {"http://127.0.0.1:8327/v1/session", "GET", true},
        {"http://127.0.0.1:8327/v1/credentials/" + id, "GET", true},
        {"http://127.0.0.1:8327/v1/credentials/" + id, "PUT", true},
        {"http://127.0.0.1:8327/v1/credentials/" + id, "DELETE", true},
        {"http://127.0.0.1:8327/v1/credentials/E621E1F8-C36C-495A-93FC-0C247A3E6E5F", "GET", true},
        {"http://localhost:8327/v1/session", "GET", false},
        {"http://127.0.0.2:8327/v1/session", "GET", false},
        {"http://127.0.0.1:8328/v1/session", "GET", false},
        {"http://127.0.0.1/v1/session", "GET", false},
        {"https://127.0.0.1:8327/v1/session", "GET", false},
        {"http://127.0.0.1:8327/v1/session?x=1", "GET", false},
        {"http://127.0.0.1:8327/v1/session#top", "GET", false},
        {"http://user@127.0.0.1:8327/v1/session", "GET", false},
        {"http://user:secret@127.0.0.1:8327/v1/session", "GET", false},
        {"http://127.0.0.1:8327/v1/session/", "GET", false},
        {"http://127.0.0.1:8327/v1/session", "PUT", false},
        {"http://127.0.0.1:8327/v1/session", "", false},
        {"http://127.0.0.1:8327/v1/credentials/" + id, "POST", false},
        {"http://127.0.0.1:8327/v1/credentials/" + id + "/", "GET", false},
        {"http://127.0.0.1:8327/v1/credentials/" + id + "/x", "GET", false},
        {"http://127.0.0.1:8327/v1/credentials/not-a-uuid", "GET", false},
        {"http://127.0.0.1:8327/v1/credentials/", "GET", false},
        {"http://127.0.0.1:8327", "GET", false},
        {"not a url", "GET", false},
    };
    for (const Row& row : rows) {
        TessalLocalAuthRequest request{row.url, row.method, {}, std::nullopt};
        auto failure = wireFailure([&] { TessalLocalAuthHTTPTransport::validate(request); });
        EXPECT_EQ(failure, row.accepted ? std::nullopt
                                        : std::optional<LocalAuthErrorKind>(LocalAuthErrorKind::invalidConfiguration))
            << row.method << " " << row.url;
    }

    TessalLocalAuthRequest put{"http://127.0.0.1:8327/v1/credentials/" + id, "PUT", {}, std::string(65536, 'x')};
    EXPECT_EQ(wireFailure([&] { TessalLocalAuthHTTPTransport::validate(put); }), std::nullopt);
    put.body->push_back('x');
    EXPECT_EQ(wireFailure([&] { TessalLocalAuthHTTPTransport::validate(put); }),
              LocalAuthErrorKind::invalidConfiguration);
    for (const char* header : {"Origin", "referer"}) {
        TessalLocalAuthRequest request{"http://127.0.0.1:8327/v1/session", "GET", {{header, "http://x"}}, std::nullopt};
        EXPECT_EQ(wireFailure([&] { TessalLocalAuthHTTPTransport::validate(request); }),
                  LocalAuthErrorKind::invalidConfiguration);
    }
}

TEST(LocalAuthTransportTest, TrustsOnlyListenersOfTheCurrentUser) {
    // Kernel table lines: local address 127.0.0.1:8327 (0100007F:2087), state 0A (listen).
    auto line = [](const char* address, int uid, int inode) {
        return "   0: " + std::string(address) + " 00000000:0000 0A 00000000:00000000 00:00000000 00000000 " +
               std::to_string(uid) + "        0 " + std::to_string(inode) + " 1 0000000000000000 100 0 0 10 0\n";
    };
    const std::string header =
        "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n";
    struct Row {
        std::string tcp;
        bool trusted;
    };
    std::vector<Row> rows = {
        {header + line("0100007F:2087", 1000, 11), true},
        {header + line("00000000:2087", 1000, 12), true},
        {header + line("0100007F:2087", 1000, 13) + line("00000000:2087", 65534, 14), false},
        {header + line("0100007F:2087", 65534, 15), false},
        {header + line("0100007F:2088", 1000, 16), false},  // nobody on the service's port
        {header, false},
    };
    for (const Row& row : rows) {
        auto listeners = SocketOwner::loopbackListeners(row.tcp, "", 8327);
        EXPECT_EQ(TessalLocalAuthHTTPTransport::listenersBelongTo(listeners, 1000), row.trusted) << row.tcp;
    }
    EXPECT_FALSE(TessalLocalAuthHTTPTransport::listenersBelongTo(std::nullopt, 1000));
    std::vector<SocketListener> unreadable{SocketListener{17, std::nullopt}};
    EXPECT_FALSE(TessalLocalAuthHTTPTransport::listenersBelongTo(unreadable, 1000));
}

}  // namespace
}  // namespace tessal
