/*
 * Pins down the steps of a synchronisation and a removal in the local authentication model. A
 * worker job calls the backing, the result returns through the executor, the keys are offered one
 * by one to restore, and didRestore then gets the accepted ids. The fixture keeps the jobs in a
 * queue and uses a manual executor, so a test can act between the request and its answer. Nothing
 * is answered until run() plays both, or a test takes a job out and calls it itself.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <deque>

#include "Platform/MainExecutor.h"
#include "Platform/UserDefaults.h"
#include "TessalApp/Balances/TessalLocalAuthenticationModel.h"
#include "TessalApp/Support/AppTestSupport.h"

namespace tessal::test {
namespace {

using Status = TessalLocalAuthStatus;
using Kind = TessalLocalAuthError::Kind;

// Answers each call from a script; the calls run when the test runs the workers.
class ScriptedBacking : public TessalLocalCredentialBacking {
public:
    // The default answer is connected with no keys, so a test scripts only the call it is about.
    std::function<TessalLocalCredentialBackupResult(const std::vector<Uuid>&)> onSynchronize =
        [](const std::vector<Uuid>&) {
            return TessalLocalCredentialBackupResult{Status::connected, {}};
        };
    std::function<Status(const Uuid&)> onRemove = [](const Uuid&) { return Status::connected; };
    TessalLocalCredentialBackupResult synchronize(const std::vector<Uuid>& ids) override { return onSynchronize(ids); }
    Status remove(const Uuid& id) override { return onRemove(id); }
};

class LocalAuthentication : public ::testing::Test {
protected:
    LocalAuthentication() {
        ensureQtApplication();
        // The tests compare shown sentences, so the language is fixed to English before the model
        // produces any.
        defaults_->setString("TessalLanguage", "en");
        UserDefaults::setStandard(defaults_);
        // The jobs run even when cancelled: the backup notices that only at its checkpoints.
        model.attach(backing, executor,
                     [this](std::stop_token, std::function<void()> job) { workers.push_back(std::move(job)); });
    }
    // The standard defaults are shared by the whole process, so they are reset here to keep this
    // fixture's language from reaching later tests.
    ~LocalAuthentication() override { UserDefaults::setStandard(nullptr); }

    // Each job leaves the queue before it runs, so a job may queue another one. The executor comes
    // last, when the jobs have posted their results; a job queued at that point waits for the next
    // run().
    void run() {
        while (!workers.empty()) {
            auto job = std::move(workers.front());
            workers.pop_front();
            job();
        }
        executor->runUntilIdle();
    }
    // Restores what `accept` says, recording each offer; didRestore records its list.
    TessalLocalCredentialRestoreActions actions(std::function<bool(const Uuid&)> accept,
                                                std::exception_ptr failOn = nullptr,
                                                std::optional<Uuid> failing = std::nullopt) {
        TessalLocalCredentialRestoreActions made;
        made.restore = [this, accept, failOn, failing](const TessalLocalCredentialRestoration& restoration,
                                                       TessalLocalCredentialRestoreActions::Answer answer) {
            offered.push_back(restoration.connectionID);
            // An empty optional equals no id, so without a failing id this never matches. The
            // offer is recorded first, which is why a failing connection still appears in offered.
            if (failing == restoration.connectionID) return answer(false, failOn);
            answer(accept(restoration.connectionID), nullptr);
        };
        made.didRestore = [this](std::vector<Uuid> restored, std::function<void()> done) {
            // The status is copied at the moment of the call, so a test can tell whether it was
            // set before didRestore or only afterwards.
            statusAtDidRestore = model.status();
            didRestore.push_back(std::move(restored));
            done();
        };
        return made;
    }

    std::shared_ptr<UserDefaults> defaults_ = UserDefaults::inMemory();
    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    std::shared_ptr<ScriptedBacking> backing = std::make_shared<ScriptedBacking>();
    std::deque<std::function<void()>> workers;
    // Declared after the executor, the backing and the worker queue, so it is destroyed before
    // them.
    TessalLocalAuthenticationModel model;
    std::vector<Uuid> offered;
    std::vector<std::vector<Uuid>> didRestore;
    std::optional<Status> statusAtDidRestore;
    Uuid a = Uuid::random(), b = Uuid::random(), c = Uuid::random();
};

TEST_F(LocalAuthentication, AcceptedKeysAreReportedInOrderAfterTheStatus) {
    backing->onSynchronize = [this](const std::vector<Uuid>&) {
        return TessalLocalCredentialBackupResult{Status::connected, {{a, "ka"}, {b, "kb"}, {c, "kc"}}};
    };
    // Refusing b leaves the others alone: a, b and c are offered, and didRestore is called once
    // with {a, c}.
    model.synchronize({a, b, c}, actions([this](const Uuid& id) { return id != b; }));
    EXPECT_TRUE(model.connecting());
    EXPECT_EQ(model.statusText(), "Connecting\u2026");
    run();
    EXPECT_EQ(offered, (std::vector<Uuid>{a, b, c}));
    EXPECT_EQ(didRestore, (std::vector<std::vector<Uuid>>{{a, c}}));
    EXPECT_EQ(statusAtDidRestore, Status::connected);
    EXPECT_EQ(model.statusText(), "Connected");
    EXPECT_FALSE(model.task());
}

TEST_F(LocalAuthentication, ASupersededSynchronisationOffersNothing) {
    int calls = 0;
    backing->onSynchronize = [this, &calls](const std::vector<Uuid>&) {
        ++calls;
        return TessalLocalCredentialBackupResult{calls == 1 ? Status::unavailable : Status::connected, {{a, "k"}}};
    };
    model.synchronize({a}, actions([](const Uuid&) { return false; }));
    // Taken out by hand so that it runs after the second synchronize() has replaced it.
    auto first = std::move(workers.front());
    workers.pop_front();
    model.synchronize({a}, actions([](const Uuid&) { return false; }));
    EXPECT_TRUE(model.connecting());
    // The replaced job still reaches the backing, which makes the later job's call number 2 and
    // its answer connected. Both answers carry a key for a, so a single offer shows that the first
    // answer was dropped.
    first();
    run();
    EXPECT_EQ(offered.size(), 1u);
    // The one offer was refused, and with no accepted key didRestore is not called at all.
    EXPECT_TRUE(didRestore.empty());
    EXPECT_EQ(model.status(), Status::connected);
}

TEST_F(LocalAuthentication, AFailedRestorationEndsTheSynchronisation) {
    backing->onSynchronize = [this](const std::vector<Uuid>&) {
        return TessalLocalCredentialBackupResult{Status::connected, {{a, "ka"}, {b, "kb"}, {c, "kc"}}};
    };
    // a is accepted, b fails and c is no longer offered. didRestore is not called although a was
    // accepted, and the failure decides the status.
    model.synchronize({a, b, c},
                      actions([](const Uuid&) { return true; },
                              std::make_exception_ptr(TessalLocalAuthError(Kind::credentialsUnavailable)), b));
    run();
    EXPECT_EQ(offered, (std::vector<Uuid>{a, b}));
    EXPECT_TRUE(didRestore.empty());
    EXPECT_EQ(model.statusText(), "Unavailable");
    EXPECT_EQ(model.detailText(), "Could not access device credentials in the keyring. Unlock the keyring and retry.");
}

TEST_F(LocalAuthentication, BackupFailuresShowTheirReason) {
    struct Row {
        std::exception_ptr error;
        Kind failure;
        const char* detail;
    };
    // The last row is not a TessalLocalAuthError; such an exception counts as Kind::unavailable.
    // All three rows end in the same status and differ only in failure and detail.
    const Row rows[] = {
        {std::make_exception_ptr(TessalLocalAuthError(Kind::encryptionKeyMissing)), Kind::encryptionKeyMissing,
         "The existing backup\u2019s encryption key is missing. Saved API keys were preserved."},
        {std::make_exception_ptr(TessalLocalAuthError(Kind::unauthorized)), Kind::unauthorized,
         "The local service rejected this computer. Check the local authentication setup."},
        {std::make_exception_ptr(std::runtime_error("transport")), Kind::unavailable,
         "Start the local Docker service and retry. Saved model connections remain available."},
    };
    // The same model goes through all rows, so each pass also shows that a new synchronisation
    // replaces the failure of the one before.
    for (const auto& row : rows) {
        backing->onSynchronize = [&row](const std::vector<Uuid>&) -> TessalLocalCredentialBackupResult {
            std::rethrow_exception(row.error);
        };
        model.synchronize({a}, actions([](const Uuid&) { return true; }));
        run();
        EXPECT_EQ(model.status(), Status::unavailable);
        EXPECT_EQ(model.failure(), row.failure);
        EXPECT_EQ(model.detailText().toStdString(), row.detail);
        EXPECT_FALSE(model.connecting());
    }
}

TEST_F(LocalAuthentication, AMutationCancelsTheRunningSynchronisation) {
    backing->onSynchronize = [this](const std::vector<Uuid>&) {
        return TessalLocalCredentialBackupResult{Status::connected, {{a, "ka"}}};
    };
    const auto tokens = model.mutationSnapshot({a, b});
    // Taking a snapshot renews nothing: a second one returns equal tokens.
    EXPECT_EQ(model.mutationSnapshot({a, b}), tokens);
    EXPECT_TRUE(model.mutationSnapshot({}).empty());
    model.synchronize({a, b}, actions([](const Uuid&) { return true; }));
    // Falls between queueing the job and running it. The status drops back at once, and the job's
    // later answer offers nothing.
    model.renewMutationToken(a);
    EXPECT_EQ(model.status(), Status::notConfigured);
    run();
    EXPECT_TRUE(offered.empty());
    EXPECT_FALSE(model.matchesMutation(a, tokens.at(a)));
    // Renewing a leaves b's token valid, even though both were part of the cancelled
    // synchronisation. A token that is absent matches no connection, whether it was in the
    // snapshot, like b, or not, like c.
    EXPECT_TRUE(model.matchesMutation(b, tokens.at(b)));
    EXPECT_FALSE(model.matchesMutation(b, std::nullopt));
    EXPECT_FALSE(model.matchesMutation(c, std::nullopt));
}

TEST_F(LocalAuthentication, ARemovalReplacesASynchronisationAndStopEndsEverything) {
    backing->onRemove = [](const Uuid&) { return Status::notConfigured; };
    model.synchronize({a}, actions([](const Uuid&) { return true; }));
    bool removed = false;
    // The synchronisation's job is still queued at this point, so run() executes both jobs. Only
    // the removal's answer counts: its status is kept and no key is offered.
    model.remove(a, [&] { removed = true; });
    run();
    EXPECT_TRUE(removed);
    EXPECT_EQ(model.status(), Status::notConfigured);
    EXPECT_EQ(offered.size(), 0u);

    model.synchronize({a}, actions([](const Uuid&) { return true; }));
    model.stop();
    // Created after stop(), so changes announced by the stop itself are not counted.
    QSignalSpy changed(&model, &TessalLocalAuthenticationModel::changed);
    model.synchronize({a}, actions([](const Uuid&) { return true; }));
    bool done = false;
    model.remove(a, [&] { done = true; });
    // Checked before run(): a removal on a stopped model calls back at once, so its caller is not
    // left waiting.
    EXPECT_TRUE(done);
    // The job queued before stop() still runs here, and its answer must neither announce a change
    // nor offer a key.
    run();
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(offered.empty());
}

}  // namespace
}  // namespace tessal::test
