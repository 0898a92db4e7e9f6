/*
 * Reconciles the keyring with the service through a chain of blocking calls. Both public
 * operations replace the generation, load the configuration and device token, verify the session,
 * and then read and change records by revision. The connection carries the generation it was built
 * under, and checkpoints compare that with the shared generation_ around keyring and network
 * calls. The mutex guards generation_ and the configuration store, and is not held during
 * requests. Failures leave as TessalLocalAuthError, while a cancelled or replaced run leaves as
 * CancellationError.
 */
#include "TessalCore/Credentials/TessalLocalCredentialBackup.h"

#include <algorithm>
#include <limits>
#include <map>
#include <set>

#include "Platform/Task.h"
#include "Platform/Text.h"
#include "TessalCore/Credentials/TessalLocalAuthCipher.h"
#include "TessalCore/Credentials/TessalLocalAuthError.h"
#include "TessalCore/Credentials/TessalLocalAuthServiceValues.h"

namespace tessal {
namespace {

using Kind = TessalLocalAuthError::Kind;

[[noreturn]] void failBackup(Kind kind) { throw TessalLocalAuthError(kind); }

std::string recordPath(const Uuid& connectionID) { return "v1/credentials/" + text::lowercased(connectionID.text()); }

}  // namespace

TessalLocalCredentialBackup::TessalLocalCredentialBackup(std::optional<std::filesystem::path> baseDirectory)
    : TessalLocalCredentialBackup(std::make_shared<TessalLocalAuthFileConfigurationStore>(std::move(baseDirectory)),
                                  std::make_shared<TessalLocalAuthKeychainCredentials>(
                                      ModelCredentialStore(std::string(local_auth::modelConnectionsService))),
                                  std::make_shared<TessalLocalAuthHTTPTransport>()) {}

TessalLocalCredentialBackup::TessalLocalCredentialBackup(
    std::shared_ptr<TessalLocalAuthConfigurationStoring> configurationStore,
    std::shared_ptr<TessalLocalAuthCredentialStoring> credentials, std::shared_ptr<TessalLocalAuthTransport> transport)
    : configurationStore_(std::move(configurationStore)),
      credentials_(std::move(credentials)),
      transport_(std::move(transport)),
      generation_(Uuid::random()) {}

// After this, a checkpoint against an earlier generation throws, which is how a newer call stops
// an older one.
Uuid TessalLocalCredentialBackup::replaceGeneration() {
    std::lock_guard lock(mutex_);
    generation_ = Uuid::random();
    return generation_;
}

// Locks mutex_, which is not recursive, so it must not be called from inside a withStore call.
void TessalLocalCredentialBackup::checkpoint(const Uuid& generation) {
    task::checkCancellation();
    std::lock_guard lock(mutex_);
    if (generation_ != generation) throw CancellationError();
}

std::optional<TessalLocalAuthConnection> TessalLocalCredentialBackup::connection() {
    task::checkCancellation();
    // The generation is copied before the store and keyring are read, so a run replaced during
    // those reads is caught by the checkpoints below.
    Uuid generation;
    {
        std::lock_guard lock(mutex_);
        generation = generation_;
    }
    auto configuration = withStore([](auto& store) { return store.load(); });
    if (!configuration) return std::nullopt;
    if (!configuration->isAcceptable()) failBackup(Kind::invalidConfiguration);

    std::optional<std::string> stored = credentials_->deviceSecret(TessalLocalAuthSecretAccount::deviceToken);
    checkpoint(generation);
    std::optional<std::string> bootstrap = withStore([](auto& store) { return store.bootstrapToken(); });

    std::string token;
    if (stored) {
        // A stored token must have the exact length and, where a bootstrap token also exists,
        // equal it; a mismatch fails instead of one silently replacing the other.
        if (stored->size() != local_auth::secretBytes || (bootstrap && *bootstrap != *stored)) {
            failBackup(Kind::credentialsUnavailable);
        }
        token = std::move(*stored);
    } else {
        if (!bootstrap) failBackup(Kind::credentialsUnavailable);
        // First use: the bootstrap token is put in the keyring. The value handed back is compared
        // with it, so a different token found there ends the run.
        token = credentials_->storeDeviceSecretIfMissing(*bootstrap, TessalLocalAuthSecretAccount::deviceToken);
        checkpoint(generation);
        if (token != *bootstrap || token.size() != local_auth::secretBytes) failBackup(Kind::credentialsUnavailable);
    }
    return TessalLocalAuthConnection{*configuration, std::move(token), generation};
}

// Sends one request and filters the outcomes common to all calls: cancellation, transport failure,
// an oversized body and refused authorisation. Other status codes are returned for the caller to
// judge, because a 409 may be worth a retry.
TessalLocalAuthHTTPResponse TessalLocalCredentialBackup::send(const TessalLocalAuthRequest& request,
                                                              const TessalLocalAuthConnection& connection) {
    checkpoint(connection.generation);
    TessalLocalAuthHTTPResponse response;
    try {
        response = transport_->data(request);
    } catch (const CancellationError&) {
        throw;
    } catch (const TessalLocalAuthError&) {
        // A cancelled task can surface as a transport error, so cancellation is checked first and
        // reported in its place.
        if (task::isCancelled()) throw CancellationError();
        throw;
    } catch (const std::exception&) {
        if (task::isCancelled()) throw CancellationError();
        failBackup(Kind::unavailable);
    }
    // A reply that arrives after the run was replaced is dropped before its status or body is
    // used.
    checkpoint(connection.generation);
    if (response.data.size() > local_auth::maximumBodyBytes) failBackup(Kind::invalidResponse);
    if (response.statusCode == 401 || response.statusCode == 403) failBackup(Kind::unauthorized);
    return response;
}

TessalLocalAuthSession TessalLocalCredentialBackup::verifiedSession(const TessalLocalAuthConnection& connection) {
    TessalLocalAuthHTTPResponse response = send(connection.request("v1/session", "GET"), connection);
    if (response.statusCode == 409) failBackup(Kind::conflict);
    if (response.statusCode != 200) failBackup(Kind::unavailable);
    TessalLocalAuthSession session = TessalLocalAuthSession::decode(response.data);
    if (session.service != local_auth::serviceIdentity || session.schemaVersion != local_auth::schemaVersion) {
        failBackup(Kind::invalidResponse);
    }
    return session;
}

TessalLocalAuthCredentialRecord TessalLocalCredentialBackup::record(const Uuid& connectionID,
                                                                    const TessalLocalAuthConnection& connection) {
    TessalLocalAuthHTTPResponse response = send(connection.request(recordPath(connectionID), "GET"), connection);
    if (response.statusCode == 409) failBackup(Kind::conflict);
    if (response.statusCode != 200) failBackup(Kind::unavailable);
    TessalLocalAuthCredentialRecord record = TessalLocalAuthCredentialRecord::decode(response.data);
    record.validate();
    return record;
}

// Accepts a write only if the revision rose by exactly one: after a write that expected 7, the
// reply must say 8.
void TessalLocalCredentialBackup::validateMutation(const TessalLocalAuthHTTPResponse& response,
                                                   std::int64_t previousRevision) {
    if (response.statusCode == 409) failBackup(Kind::conflict);
    if (response.statusCode != 200) failBackup(Kind::unavailable);
    TessalLocalAuthRevision revision = TessalLocalAuthRevision::decode(response.data);
    // The maximum is tested first because adding 1 to it would overflow a signed integer, which is
    // undefined.
    if (previousRevision == std::numeric_limits<std::int64_t>::max() || revision.revision != previousRevision + 1) {
        failBackup(Kind::invalidResponse);
    }
}

// Deletes with the revision just read, and repeats once if the record changed in between. For
// example, it reads 4, gets a 409, reads 5, deletes expecting 5 and requires 6 in the reply. A
// second 409 reaches validateMutation and becomes a conflict.
void TessalLocalCredentialBackup::removeRemote(const Uuid& connectionID, const TessalLocalAuthConnection& connection) {
    bool firstAttempt = true;
    while (true) {
        std::int64_t revision = record(connectionID, connection).revision;
        TessalLocalAuthCredentialMutation mutation{revision, std::nullopt};
        TessalLocalAuthHTTPResponse response =
            send(connection.request(recordPath(connectionID), "DELETE", mutation.body()), connection);
        if (response.statusCode == 409 && firstAttempt) {
            firstAttempt = false;
            continue;
        }
        validateMutation(response, revision);
        return;
    }
}

// Returns no key when there is nothing to open and nothing to seal. A key is created only when no
// ciphertext is known to exist and a local key waits to be sealed.
std::optional<std::string> TessalLocalCredentialBackup::encryptionKey(const TessalLocalAuthConnection& connection,
                                                                      bool hasCiphertext, bool requiresCreation) {
    if (!hasCiphertext && !requiresCreation) return std::nullopt;
    std::optional<std::string> stored = credentials_->deviceSecret(TessalLocalAuthSecretAccount::encryptionKey);
    checkpoint(connection.generation);
    if (stored) {
        if (stored->size() != local_auth::secretBytes) failBackup(Kind::credentialsUnavailable);
        return stored;
    }
    // A new key would not open the records already sealed.
    if (hasCiphertext) failBackup(Kind::encryptionKeyMissing);
    // The value handed back is used from here on, not the fresh key, so sealing follows what the
    // keyring reports.
    std::string key = credentials_->storeDeviceSecretIfMissing(TessalLocalAuthCipher::newKey(),
                                                               TessalLocalAuthSecretAccount::encryptionKey);
    checkpoint(connection.generation);
    if (key.size() != local_auth::secretBytes) failBackup(Kind::credentialsUnavailable);
    return key;
}

// Settles one connection by comparing plain keys. With no local key, a remote one is returned for
// restoration; equal keys need no write; otherwise the local key is sealed and sent. The record is
// taken by value because a retry replaces it.
std::optional<TessalLocalCredentialRestoration> TessalLocalCredentialBackup::synchronizeRecord(
    const Uuid& connectionID, TessalLocalAuthCredentialRecord record, const std::string& key,
    const TessalLocalAuthConnection& connection) {
    bool firstAttempt = true;
    checkpoint(connection.generation);
    while (true) {
        std::string local = credentials_->modelKey(connectionID);
        checkpoint(connection.generation);
        std::optional<std::string> remote;
        if (record.encryptedPayload) {
            remote = TessalLocalAuthCipher::decrypt(*record.encryptedPayload, connectionID, key);
        }
        if (local.empty()) {
            if (!remote) return std::nullopt;
            return TessalLocalCredentialRestoration{connectionID, std::move(*remote)};
        }
        if (remote && *remote == local) return std::nullopt;

        // The local key wins; read it once more right before it is sealed.
        local = credentials_->modelKey(connectionID);
        checkpoint(connection.generation);
        // The local key vanished between the two reads, so nothing is uploaded and the remote copy
        // stays as it is.
        if (local.empty()) return std::nullopt;
        TessalLocalAuthCredentialMutation mutation{record.revision,
                                                   TessalLocalAuthCipher::encrypt(local, connectionID, key)};
        TessalLocalAuthHTTPResponse response =
            send(connection.request(recordPath(connectionID), "PUT", mutation.body()), connection);
        if (response.statusCode == 409 && firstAttempt) {
            firstAttempt = false;
            // The loop starts over with the fresh record, so if the other writer stored the same
            // key, the comparison ends the run without a second PUT.
            record = this->record(connectionID, connection);
            checkpoint(connection.generation);
            continue;
        }
        validateMutation(response, record.revision);
        return std::nullopt;
    }
}

// Pending removals go first, then all records are read, and only then is the encryption key chosen
// and each record settled. An exception at any step discards the restorations collected so far.
TessalLocalCredentialBackupResult TessalLocalCredentialBackup::synchronize(const std::vector<Uuid>& connectionIDs) {
    replaceGeneration();
    if (connectionIDs.size() > local_auth::maximumConnections) failBackup(Kind::invalidConfiguration);
    std::optional<TessalLocalAuthConnection> connection = this->connection();
    if (!connection) return {TessalLocalAuthStatus::notConfigured, {}};
    TessalLocalAuthSession session = verifiedSession(*connection);

    std::vector<Uuid> pending = withStore([](auto& store) { return store.pendingRemovals(); });
    for (const Uuid& identifier : pending) {
        removeRemote(identifier, *connection);
        checkpoint(connection->generation);
        // Marked complete only after the service confirmed the deletion; if removeRemote throws,
        // this entry is not completed and a later run can take it up.
        withStore([&](auto& store) { store.completeRemoval(identifier); });
    }
    // The removals may have deleted the last ciphertext, and a stale flag could make encryptionKey
    // report a missing key.
    if (!pending.empty()) session = verifiedSession(*connection);

    // A set orders the identifiers by their bytes, the order of their upper-case texts.
    std::set<Uuid> work(connectionIDs.begin(), connectionIDs.end());
    // A connection removed in this run is skipped even if the caller listed it, so its key is not
    // uploaded again straight away.
    for (const Uuid& identifier : pending) work.erase(identifier);

    std::map<Uuid, TessalLocalAuthCredentialRecord> records;
    // Starting from the session's flag also counts ciphertext of connections outside the given
    // list, which a new key could not open.
    bool hasCiphertext = session.hasEncryptedCredentials;
    bool requiresCreation = false;
    // This pass only gathers facts: every listed record must be seen before it is known whether a
    // key may be created.
    for (const Uuid& identifier : work) {
        TessalLocalAuthCredentialRecord read = record(identifier, *connection);
        if (read.encryptedPayload) hasCiphertext = true;
        records.emplace(identifier, std::move(read));
        bool hasLocalKey = !credentials_->modelKey(identifier).empty();
        checkpoint(connection->generation);
        if (hasLocalKey) requiresCreation = true;
    }
    std::optional<std::string> key = encryptionKey(*connection, hasCiphertext, requiresCreation);
    // With an empty list the key lookup above has still run, so ciphertext without its key is
    // reported even then.
    if (!key || work.empty()) {
        checkpoint(connection->generation);
        return {TessalLocalAuthStatus::connected, {}};
    }

    TessalLocalCredentialBackupResult result{TessalLocalAuthStatus::connected, {}};
    for (const Uuid& identifier : work) {
        auto remembered = records.find(identifier);
        if (remembered == records.end()) failBackup(Kind::invalidResponse);
        if (auto restoration = synchronizeRecord(identifier, remembered->second, *key, *connection)) {
            result.restorations.push_back(std::move(*restoration));
        }
    }
    checkpoint(connection->generation);
    return result;
}

// The removal is recorded before any request is made, so if the service cannot be reached, the
// next synchronize finds it among the pending ones. Without a configuration nothing is recorded.
TessalLocalAuthStatus TessalLocalCredentialBackup::remove(const Uuid& connectionID) {
    replaceGeneration();
    auto configuration = withStore([](auto& store) { return store.load(); });
    if (!configuration) return TessalLocalAuthStatus::notConfigured;
    withStore([&](auto& store) { store.recordRemoval(connectionID); });
    std::optional<TessalLocalAuthConnection> connection = this->connection();
    if (!connection) return TessalLocalAuthStatus::notConfigured;
    // Called for its checks alone: a service with the wrong identity or schema version stops the
    // run before the DELETE.
    verifiedSession(*connection);
    removeRemote(connectionID, *connection);
    checkpoint(connection->generation);
    withStore([&](auto& store) { store.completeRemoval(connectionID); });
    return TessalLocalAuthStatus::connected;
}

}  // namespace tessal
