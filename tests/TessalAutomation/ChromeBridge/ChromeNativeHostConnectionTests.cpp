/*
 * Drives one host connection by hand against a session folder in a temporary directory, with no
 * browser and no thread. A test plays both neighbours: it puts request and cancellation files into
 * the mailbox as the application would, and passes messages to accept() as the extension would.
 * outgoing() then returns the messages due for the extension, and accepted answers turn up as
 * response files. The hello has to come first, since nothing is forwarded before it. Time stands
 * still until a test advances the manual clock, which makes timestamps and expiry exact.
 */
#include <gtest/gtest.h>

#include "Platform/Clock.h"
#include "TessalAutomation/ChromeBridge/ChromeBridgeTestSupport.h"
#include "TessalAutomation/ChromeBridge/TessalChromeBridgePolicy.h"
#include "TessalAutomation/ChromeBridge/TessalChromeBridgeRequest.h"
#include "TessalAutomation/ChromeBridge/TessalChromeBridgeSession.h"
#include "TessalAutomation/ChromeBridge/TessalChromeBridgeSignal.h"
#include "TessalAutomation/ChromeBridge/TessalChromeNativeHostConnection.h"

namespace tessal {
namespace {

namespace fs = std::filesystem;
using test::chrome::expectBridgeError;
using test::chrome::kExtensionID;
using test::chrome::kHeartbeat;
using test::chrome::kHello;
using test::chrome::Kind;
using test::chrome::realPath;
using Policy = TessalChromeBridgePolicy;

// Members are initialised from top to bottom, and the order matters: root needs rootPath, and
// connection needs root, id and the clock. The connection and the tests share that clock, so
// advancing it moves time for both.
class ChromeNativeHostConnectionTest : public ::testing::Test {
protected:
    test::TemporaryDirectory temporary;
    fs::path rootPath = realPath(temporary.path()) / "Sessions";
    TessalChromeBridgeDirectory root = TessalChromeBridgeDirectory::open(rootPath, true, true);
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(Date::fromUnixSeconds(1'700'000'000));
    Uuid id = Uuid::random();
    TessalChromeNativeHostConnection connection{root, id, std::string(kExtensionID), clock};
    // The application's view of the same session folder.
    TessalChromeBridgeMailbox mailbox{root, id, false};

    // Stamps the request with the manual clock and files it under a name made from its id, which
    // outgoing() insists on; the returned record gives tests the id to answer or cancel.
    TessalChromeBridgeRequest putRequest(std::string method = "tabs", TessalChromeBridgeArguments arguments = {}) {
        auto request = TessalChromeBridgeRequest::make(std::move(method), std::move(arguments), clock->now());
        mailbox.requests.write(TessalChromeBridgeMailbox::fileName(request.id), Policy::encode(request), false);
        return request;
    }
    void cancel(const Uuid& request) const { mailbox.cancel(request); }
    static std::string answer(const Uuid& request, bool ok = true) {
        return R"({"version":1,"id":")" + request.text() +
               (ok ? R"(","ok":true,"result":[1]})" : R"(","ok":false,"error":"no tab"})");
    }
    std::optional<std::string> response(const Uuid& request) const {
        return mailbox.responses.read(TessalChromeBridgeMailbox::fileName(request));
    }
    // Compared with the sent text as a whole, so key order and spacing are part of the
    // expectation.
    static std::string cancelFor(const Uuid& request) {
        return R"({"version":1,"type":"cancel","id":")" + request.text() + "\"}";
    }
    // Dereferences the read result unchecked, so it may be called only after a hello has made the
    // connection write session.json.
    TessalChromeBridgeSession session() const {
        return Policy::decode<TessalChromeBridgeSession>(*mailbox.session.read("session.json"));
    }
};

TEST_F(ChromeNativeHostConnectionTest, HelloFirstThenHeartbeats) {
    EXPECT_TRUE(connection.outgoing().empty());
    EXPECT_FALSE(mailbox.session.read("session.json"));
    putRequest();
    EXPECT_TRUE(connection.outgoing().empty());  // nothing is forwarded before the hello

    connection.accept(kHello);
    EXPECT_EQ(session(), (TessalChromeBridgeSession{id, std::string(kExtensionID), clock->now()}));
    // Without this step the hello and the heartbeat would leave the same updatedAt, and the check
    // below could not tell them apart.
    clock->advance(std::chrono::seconds(5));
    connection.accept(kHeartbeat);
    EXPECT_EQ(session().updatedAt, clock->now());
    expectBridgeError(Kind::invalidMessage, [&] { connection.accept(kHello); });
}

TEST_F(ChromeNativeHostConnectionTest, ProtocolBreachesEndTheConnection) {
    const std::string breaches[] = {
        kHeartbeat,
        R"({"version":1,"type":"hello","id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F"})",
        R"({"version":1,"type":"goodbye"})",
        R"({"version":2,"type":"hello"})",
        answer(Uuid::random()),
    };
    for (const auto& message : breaches) {
        SCOPED_TRACE(message);
        // No row follows a valid hello, so the heartbeat and the answer are refused for coming too
        // early, the other three for their own content.
        TessalChromeNativeHostConnection fresh(root, Uuid::random(), std::string(kExtensionID), clock);
        expectBridgeError(Kind::invalidMessage, [&] { fresh.accept(message); });
    }
    TessalChromeNativeHostConnection fresh(root, Uuid::random(), std::string(kExtensionID), clock);
    // Text that is not JSON surfaces as a DecodingError, not as a bridge error, so a caller has
    // two types of failure to expect.
    EXPECT_THROW(fresh.accept("not json"), DecodingError);
}

TEST_F(ChromeNativeHostConnectionTest, ForwardsOnceAndStoresTheAnswerAsReceived) {
    connection.accept(kHello);
    const auto request = putRequest("reload", [] {
        TessalChromeBridgeArguments arguments;
        arguments.tabID = 4;
        return arguments;
    }());
    const auto sent = connection.outgoing();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent.front(), Policy::encode(request));
    EXPECT_FALSE(mailbox.requests.read(TessalChromeBridgeMailbox::fileName(request.id)));
    EXPECT_TRUE(connection.outgoing().empty());

    clock->advance(std::chrono::seconds(1));
    // The stray space and the unusual key order would hardly survive decoding and encoding again,
    // so equality below shows that the received bytes themselves are stored.
    const std::string reply = R"({"ok":false ,"version":1,"error":"no tab","id":")" + request.id.text() + "\"}";
    connection.accept(reply);
    EXPECT_EQ(response(request.id), reply);  // byte for byte
    EXPECT_EQ(session().updatedAt, clock->now());

    // A second answer, or one for a request never forwarded, is ignored.
    EXPECT_NO_THROW(connection.accept(answer(request.id)));
    // The ignored answer reported success and the stored one failure, so an overwrite would show
    // here.
    EXPECT_EQ(response(request.id), reply);
    const Uuid stranger = Uuid::random();
    EXPECT_NO_THROW(connection.accept(answer(stranger)));
    EXPECT_FALSE(response(stranger));

    // An answer that breaks the response rules ends the connection.
    const auto next = putRequest();
    ASSERT_EQ(connection.outgoing().size(), 1u);
    expectBridgeError(Kind::invalidMessage, [&] {
        connection.accept(R"({"version":1,"id":")" + next.id.text() + R"(","ok":true,"error":"both"})");
    });

    // A request file carrying an identifier that was already forwarded ends it too.
    mailbox.requests.write(TessalChromeBridgeMailbox::fileName(request.id), Policy::encode(request), false);
    // This request was answered earlier and its first file was deleted, so the refusal needs a
    // memory of identifiers that outlasts both.
    expectBridgeError(Kind::invalidMessage, [&] { connection.outgoing(); });
}

TEST_F(ChromeNativeHostConnectionTest, ThirtyThreeRequestsWaitForRoom) {
    connection.accept(kHello);
    std::vector<Uuid> ids;
    for (int i = 0; i < 33; ++i) ids.push_back(putRequest().id);
    // The requests carry equal times and random ids, so the expected order is that of the id text,
    // which is also the order of the file names.
    std::sort(ids.begin(), ids.end(), [](const Uuid& a, const Uuid& b) { return a.text() < b.text(); });
    const auto sent = connection.outgoing();
    ASSERT_EQ(sent.size(), 32u);
    for (std::size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(Policy::decode<TessalChromeBridgeRequest>(sent[i]).id, ids[i]);
    }
    EXPECT_TRUE(mailbox.requests.read(TessalChromeBridgeMailbox::fileName(ids[32])));
    EXPECT_TRUE(connection.outgoing().empty());
    // At most 32 requests may be unanswered at once. One answer frees one place, and the 33rd,
    // whose file had stayed in the mailbox, goes out on the next call.
    connection.accept(answer(ids[0]));
    const auto later = connection.outgoing();
    ASSERT_EQ(later.size(), 1u);
    EXPECT_EQ(Policy::decode<TessalChromeBridgeRequest>(later.front()).id, ids[32]);
}

TEST_F(ChromeNativeHostConnectionTest, ExpiryGivesExactlyOneCancelSignal) {
    connection.accept(kHello);
    const auto request = putRequest();
    ASSERT_EQ(connection.outgoing().size(), 1u);
    // A request counts as expired when its age is exactly 30 seconds. Both reasons for a cancel
    // hold from here on, yet a single signal goes out.
    clock->advance(std::chrono::seconds(30));
    // The application gives up at about the same moment.
    cancel(request.id);
    EXPECT_EQ(connection.outgoing(), std::vector<std::string>{cancelFor(request.id)});
    EXPECT_TRUE(connection.outgoing().empty());
    EXPECT_TRUE(mailbox.cancellations.names().empty());

    // Without a cancellation file, the expiry alone cancels it once.
    const auto second = putRequest();
    ASSERT_EQ(connection.outgoing().size(), 1u);
    clock->advance(std::chrono::seconds(30));
    EXPECT_EQ(connection.outgoing(), std::vector<std::string>{cancelFor(second.id)});
    EXPECT_TRUE(connection.outgoing().empty());
    // A late answer is ignored.
    connection.accept(answer(second.id));
    EXPECT_FALSE(response(second.id));

    // A request file that has expired is deleted and never sent.
    const auto stale = putRequest();
    clock->advance(std::chrono::seconds(31));
    EXPECT_TRUE(connection.outgoing().empty());
    EXPECT_FALSE(mailbox.requests.read(TessalChromeBridgeMailbox::fileName(stale.id)));
}

TEST_F(ChromeNativeHostConnectionTest, CancellationRaces) {
    connection.accept(kHello);
    // Cancelled after it was forwarded: one cancel signal and none of its files left.
    const auto forwarded = putRequest();
    ASSERT_EQ(connection.outgoing().size(), 1u);
    cancel(forwarded.id);
    EXPECT_EQ(connection.outgoing(), std::vector<std::string>{cancelFor(forwarded.id)});
    const std::string name = TessalChromeBridgeMailbox::fileName(forwarded.id);
    EXPECT_FALSE(mailbox.requests.read(name));
    EXPECT_FALSE(mailbox.responses.read(name));
    EXPECT_FALSE(mailbox.cancellations.read(name));

    // Cancelled before it was forwarded: the request file goes, nothing is sent.
    const auto unsent = putRequest();
    cancel(unsent.id);
    EXPECT_TRUE(connection.outgoing().empty());
    EXPECT_TRUE(mailbox.requests.names().empty());

    // Cancelled while the extension answers: the cancellation wins, no response is stored.
    const auto answered = putRequest();
    ASSERT_EQ(connection.outgoing().size(), 1u);
    // Writes the cancellation file and does not call outgoing() before the answer, so accept()
    // itself has to find the file, drop the answer and clear the cancellation.
    mailbox.cancellations.write(TessalChromeBridgeMailbox::fileName(answered.id), "{}", true);
    connection.accept(answer(answered.id));
    EXPECT_FALSE(response(answered.id));
    EXPECT_FALSE(mailbox.cancellations.read(TessalChromeBridgeMailbox::fileName(answered.id)));

    // A request whose cancellation appeared between listing and reading is dropped and
    // its cancellation cleared on the next pass.
    const auto late = putRequest();
    mailbox.cancellations.write(TessalChromeBridgeMailbox::fileName(late.id), "{}", true);
    // Only the cancellation was written after the request, so both files are present here. One
    // call holds the request back and clears the cancellation.
    EXPECT_TRUE(connection.outgoing().empty());
    EXPECT_TRUE(mailbox.cancellations.names().empty());
}

TEST_F(ChromeNativeHostConnectionTest, BadMailboxFilesEndTheConnection) {
    connection.accept(kHello);
    std::string lower = Uuid::random().text();
    // The cast keeps a negative char away from tolower, for which the result would be undefined.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    mailbox.requests.write(lower + ".json", "{}", false);
    // The content lacks an id as well, so invalidPath shows that the name is judged before the
    // record.
    expectBridgeError(Kind::invalidPath, [&] { connection.outgoing(); });
    // Without this removal the next check would trip over the same file again.
    mailbox.requests.removeFile(lower + ".json");

    // A file whose record names another request.
    const auto request = TessalChromeBridgeRequest::make("tabs", {}, clock->now());
    mailbox.requests.write(TessalChromeBridgeMailbox::fileName(Uuid::random()), Policy::encode(request), false);
    expectBridgeError(Kind::invalidMessage, [&] { connection.outgoing(); });
}

}  // namespace
}  // namespace tessal
