/*
 * Exercises the client end of a mailbox made of files, with the test acting as the browser's side
 * on real folders in a temporary directory. A session is a folder whose session.json carries the
 * time it was last updated; the client lists the live ones, puts a request file into one and waits
 * for a response file of the same name. An answered request leaves neither file behind, while a
 * wait that ends without a usable answer leaves a cancellation. As send blocks while it waits, the
 * tests that get that far run one side of the exchange on another thread.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <thread>

#include "Platform/Task.h"
#include "TessalAutomation/ChromeBridge/ChromeBridgeTestSupport.h"
#include "TessalAutomation/ChromeBridge/TessalChromeBridgeClient.h"
#include "TessalAutomation/ChromeBridge/TessalChromeBridgeMailbox.h"
#include "TessalAutomation/ChromeBridge/TessalChromeBridgePolicy.h"

namespace tessal {
namespace {

namespace fs = std::filesystem;
using test::chrome::expectBridgeError;
using test::chrome::kExtensionID;
using test::chrome::Kind;
using test::chrome::realPath;
using Policy = TessalChromeBridgePolicy;

// Waits (at most ten seconds, a guard against a hung test) until `ready` holds.
template <class Ready>
bool waitUntil(Ready ready) {
    // A thousand looks 10 ms apart make up the ten seconds. The one after the loop catches a
    // change that came during the last sleep.
    for (int i = 0; i < 1000; ++i) {
        if (ready()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return ready();
}

// The test plays the host: it makes session folders and answers through the mailbox.
class ChromeBridgeClientTest : public ::testing::Test {
protected:
    test::TemporaryDirectory temporary;
    // Resolved to its real path because the bridge refuses to open a folder through a link, which
    // a temporary directory's path may contain. The order of these members matters too: the client
    // needs rootPath, and rootPath needs the temporary folder.
    fs::path rootPath = realPath(temporary.path()) / "Sessions";
    TessalChromeBridgeClient client{rootPath};

    // Creates the sessions folder when it is missing, so a test about an absent root must not call
    // this or hostSession.
    TessalChromeBridgeDirectory root() const { return TessalChromeBridgeDirectory::open(rootPath, true, true); }
    // Makes the session's folder, or opens it again if it exists. Passing no time skips
    // session.json and leaves a folder that is not yet a live session. The write may replace, so a
    // second call with the same id renews the time.
    TessalChromeBridgeMailbox hostSession(const Uuid& id, std::optional<Date> updatedAt = Date::now()) const {
        TessalChromeBridgeMailbox mailbox(root(), id, true);
        if (updatedAt) {
            mailbox.session.write("session.json",
                                  Policy::encode(TessalChromeBridgeSession{id, std::string(kExtensionID), *updatedAt}),
                                  true);
        }
        return mailbox;
    }
    // The expiry is kept in milliseconds, hence the factor: 0.3 seconds becomes the present time
    // plus 300.
    static TessalChromeBridgeRequest tabs(double seconds = 30) {
        auto request = TessalChromeBridgeRequest::make("tabs", {});
        request.expiresAt = (Date::now().unixSeconds() + seconds) * 1000;
        return request;
    }
    // Joins raw text instead of encoding a response, so that a test can choose a body that breaks
    // the rules, such as ok together with an error.
    static std::string answer(const Uuid& request, const std::string& rest = R"("ok":true,"result":{"tabs":[]})") {
        return R"({"version":1,"id":")" + request.text() + "\"," + rest + "}";
    }
};

TEST_F(ChromeBridgeClientTest, NothingThereMeansNoSessions) {
    EXPECT_TRUE(client.sessions().empty());
    expectBridgeError(Kind::unavailable, [&] { client.send(tabs(), Uuid::random()); });
    // Neither listing nor sending may create the root as a side effect.
    EXPECT_FALSE(fs::exists(rootPath));
}

TEST_F(ChromeBridgeClientTest, ListsLiveSessionsNewestFirst) {
    const Date now = Date::now();
    const Uuid older = Uuid::random(), newer = Uuid::random(), stale = Uuid::random(), waiting = Uuid::random();
    // The ages lie on both sides of the limit: sessions updated 1 and 5 seconds ago are live, one
    // updated 16 seconds ago is not.
    hostSession(older, now.addingSeconds(-5));
    hostSession(newer, now.addingSeconds(-1));
    hostSession(stale, now.addingSeconds(-16));
    hostSession(waiting, std::nullopt);  // its host has not been greeted
    std::string lower = Uuid::random().text();
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // A valid id in the wrong case. With default permissions this folder would normally be refused
    // as not private, so a listing that succeeds has passed over it by name.
    fs::create_directory(rootPath / lower);

    auto sessions = client.sessions();
    ASSERT_EQ(sessions.size(), 2u);
    EXPECT_EQ(sessions[0].id, newer);
    EXPECT_EQ(sessions[1].id, older);
    // Sending follows the same rule as listing: a session that is not listed cannot be written to
    // by knowing its id.
    for (const Uuid& id : {stale, waiting}) {
        expectBridgeError(Kind::unavailable, [&] { client.send(tabs(), id); });
    }

    // Equal times keep the listing order.
    const Uuid twin = Uuid::random();
    const Date same = now.addingSeconds(-2);
    hostSession(twin, same);
    hostSession(older, same);
    // The order expected for the tie is read from the directory itself, since no fixed one can be
    // assumed. The session that is 1 second old stays in front, so the tied pair takes places 1
    // and 2.
    std::vector<Uuid> listed;
    for (const auto& name : root().names()) {
        if (name == twin.text() || name == older.text()) listed.push_back(*Uuid::parse(name));
    }
    sessions = client.sessions();
    ASSERT_EQ(sessions.size(), 3u);
    EXPECT_EQ(sessions[1].id, listed[0]);
    EXPECT_EQ(sessions[2].id, listed[1]);
}

TEST_F(ChromeBridgeClientTest, FoldersOfDeadHostsDoNotFillTheMailbox) {
    // 257 folders of hosts that were killed: without their removal every listing would
    // fail for having more than 256 names.
    const timespec old[2] = {{::time(nullptr) - 120, 0}, {::time(nullptr) - 120, 0}};
    for (int i = 0; i < 257; ++i) {
        const Uuid id = Uuid::random();
        TessalChromeBridgeMailbox(root(), id, true);
        // Set back only after the mailbox is made, because creating its subfolders renews the
        // folder's modification time.
        ASSERT_EQ(::utimensat(AT_FDCWD, (rootPath / id.text()).c_str(), old, 0), 0);
    }
    const Uuid live = Uuid::random();
    auto running = hostSession(live);
    running.lock();
    const auto sessions = client.sessions();
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions.front().id, live);
    // The dead folders must be gone from the disk, not merely left out of the result.
    EXPECT_EQ(std::distance(fs::directory_iterator(rootPath), fs::directory_iterator()), 1);
}

TEST_F(ChromeBridgeClientTest, UnsafeSessionEntriesFailTheListing) {
    // A good session is present throughout, so the errors below show that one bad entry stops the
    // whole listing instead of being skipped.
    hostSession(Uuid::random());
    const Uuid linked = Uuid::random();
    fs::create_directory(realPath(temporary.path()) / "target");
    fs::create_directory_symlink(realPath(temporary.path()) / "target", rootPath / linked.text());
    expectBridgeError(Kind::invalidPath, [&] { client.sessions(); });
    // Taken away so that the next failure can come only from the folder with mode 0755.
    fs::remove(rootPath / linked.text());

    const Uuid shared = Uuid::random();
    hostSession(shared);
    ::chmod((rootPath / shared.text()).c_str(), 0755);
    expectBridgeError(Kind::invalidPath, [&] { client.sessions(); });
}

TEST_F(ChromeBridgeClientTest, CarriesOutARequestOnceAndCleansUp) {
    const Uuid session = Uuid::random();
    auto mailbox = hostSession(session);
    const auto request = tabs();
    const std::string name = TessalChromeBridgeMailbox::fileName(request.id);
    // Plays the extension while send blocks below: waits for the request, checks that it arrived
    // unchanged, and answers under the same file name, which is what pairs the two.
    std::thread extension([&] {
        ASSERT_TRUE(waitUntil([&] { return mailbox.requests.read(name).has_value(); }));
        EXPECT_EQ(Policy::decode<TessalChromeBridgeRequest>(*mailbox.requests.read(name)), request);
        mailbox.responses.write(name, answer(request.id, R"("ok":false,"error":"The tab is gone.")"), false);
    });
    const auto response = client.send(request, session);
    extension.join();
    EXPECT_FALSE(response.ok);  // a failed answer is returned, not thrown
    EXPECT_EQ(response.error, "The tab is gone.");
    EXPECT_FALSE(mailbox.requests.read(name));
    EXPECT_FALSE(mailbox.responses.read(name));
    EXPECT_TRUE(mailbox.cancellations.names().empty());

    // The same record is not carried out again while it has not expired.
    expectBridgeError(Kind::unavailable, [&] { client.send(request, session); });
    // The refused repeat must not leave a file that the extension could pick up and carry out.
    EXPECT_FALSE(mailbox.requests.read(name));
}

TEST_F(ChromeBridgeClientTest, AWaitThatEndsWithoutAnAnswerLeavesACancellation) {
    const Uuid session = Uuid::random();
    auto mailbox = hostSession(session);
    // How one wait ends: what the host does once the request is there, the error the caller gets
    // and the request's lifetime. Only the first row is meant to expire; the others have 30
    // seconds so that expiry is not what ends them.
    struct Case {
        const char* name;
        Kind kind;
        std::function<void(const TessalChromeBridgeRequest&)> host;
        double seconds;
    };
    const Case cases[] = {
        {"expired", Kind::timeout, [](const auto&) {}, 0.3},
        {"answer for another request", Kind::invalidMessage,
         [&](const auto& request) {
             mailbox.responses.write(TessalChromeBridgeMailbox::fileName(request.id), answer(Uuid::random()), false);
         },
         30},
        {"answer breaking the rules", Kind::invalidMessage,
         [&](const auto& request) {
             mailbox.responses.write(TessalChromeBridgeMailbox::fileName(request.id),
                                     answer(request.id, R"("ok":true,"error":"both")"), false);
         },
         30},
        {"host gone", Kind::unavailable, [&](const auto&) { mailbox.session.removeFile("session.json"); }, 30},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // Renews session.json for each row, since a session grown stale would be refused before
        // any wait began.
        hostSession(session);
        const auto request = tabs(row.seconds);
        const std::string name = TessalChromeBridgeMailbox::fileName(request.id);
        std::thread host([&] {
            ASSERT_TRUE(waitUntil([&] { return mailbox.requests.read(name).has_value(); }));
            row.host(request);
        });
        expectBridgeError(row.kind, [&] { client.send(request, session); });
        host.join();
        // The traces are the same whatever ended the wait: a cancellation holding an empty object,
        // and neither the request nor an answer, even a wrong one.
        EXPECT_EQ(mailbox.cancellations.read(name), "{}");
        EXPECT_FALSE(mailbox.requests.read(name));
        EXPECT_FALSE(mailbox.responses.read(name));
        mailbox.cancellations.removeFile(name);
    }
}

TEST_F(ChromeBridgeClientTest, CancellingTheCallerEndsTheWait) {
    const Uuid session = Uuid::random();
    auto mailbox = hostSession(session);
    const auto request = tabs();
    const std::string name = TessalChromeBridgeMailbox::fileName(request.id);
    std::atomic<bool> cancelled = false;
    // The flag is set in this handler alone, so it tells a cancelled wait from a send that
    // returned normally.
    Task caller([&] {
        try {
            client.send(request, session);
        } catch (const CancellationError&) {
            cancelled = true;
        }
    });
    // Cancelling only once the request file is there ensures that a send under way is cut short,
    // not one that had yet to write anything.
    ASSERT_TRUE(waitUntil([&] { return mailbox.requests.read(name).has_value(); }));
    caller.cancel();
    caller.join();
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(mailbox.cancellations.read(name), "{}");
}

TEST_F(ChromeBridgeClientTest, AtMostThirtyTwoRequestsWaitAtOnce) {
    const Uuid session = Uuid::random();
    auto mailbox = hostSession(session);
    std::vector<Task> callers;
    for (int i = 0; i < 32; ++i) {
        callers.emplace_back([&] {
            try {
                client.send(tabs(), session);
            } catch (const CancellationError&) {
            }
        });
    }
    // All 32 must be on disk before the extra one is sent; otherwise it could take a free place
    // and be accepted.
    ASSERT_TRUE(waitUntil([&] { return mailbox.requests.names().size() == 32; }));
    const auto extra = tabs();
    expectBridgeError(Kind::unavailable, [&] { client.send(extra, session); });
    EXPECT_FALSE(mailbox.requests.read(TessalChromeBridgeMailbox::fileName(extra.id)));
    // All are cancelled before the first join, so the waits end side by side instead of one after
    // another.
    for (auto& caller : callers) caller.cancel();
    for (auto& caller : callers) caller.join();
    // One cancellation for each caller and none for the refused request, which never entered the
    // mailbox.
    EXPECT_EQ(mailbox.cancellations.names().size(), 32u);
}

}  // namespace
}  // namespace tessal
