#pragma once

// Keeps an encrypted copy of every model connection's API key in the local credential
// service, hands back the keys the keyring lacks, and deletes a removed connection's
// copy, remembering the deletion until the service confirms it.
//
// Both operations block the calling worker thread. Calls are not queued: each one
// replaces the backup's generation first, and an older run still going stops with
// CancellationError at its next checkpoint, before it writes anything more.

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Uuid.h"
#include "TessalCore/Credentials/TessalLocalAuthConfigurationStore.h"
#include "TessalCore/Credentials/TessalLocalAuthConnection.h"
#include "TessalCore/Credentials/TessalLocalAuthKeychainCredentials.h"
#include "TessalCore/Credentials/TessalLocalAuthTransport.h"
#include "TessalCore/Credentials/TessalLocalCredentialRestoration.h"

namespace tessal {

class TessalLocalCredentialBackup {
public:
    // The file store over `baseDirectory` (absent: its default folder), the keyring and
    // the HTTP transport.
    explicit TessalLocalCredentialBackup(std::optional<std::filesystem::path> baseDirectory);
    TessalLocalCredentialBackup(std::shared_ptr<TessalLocalAuthConfigurationStoring> configurationStore,
                                std::shared_ptr<TessalLocalAuthCredentialStoring> credentials,
                                std::shared_ptr<TessalLocalAuthTransport> transport);

    // Carries out the pending removals, then backs up the local keys of the given
    // connections (at most 100) and returns the keys missing locally. Throws
    // TessalLocalAuthError or CancellationError.
    TessalLocalCredentialBackupResult synchronize(const std::vector<Uuid>& connectionIDs);
    // Records the removal, then deletes the connection's record in the service.
    TessalLocalAuthStatus remove(const Uuid& connectionID);

private:
    Uuid replaceGeneration();
    void checkpoint(const Uuid& generation);
    std::optional<TessalLocalAuthConnection> connection();
    TessalLocalAuthHTTPResponse send(const TessalLocalAuthRequest& request,
                                     const TessalLocalAuthConnection& connection);
    TessalLocalAuthSession verifiedSession(const TessalLocalAuthConnection& connection);
    TessalLocalAuthCredentialRecord record(const Uuid& connectionID, const TessalLocalAuthConnection& connection);
    void validateMutation(const TessalLocalAuthHTTPResponse& response, std::int64_t previousRevision);
    void removeRemote(const Uuid& connectionID, const TessalLocalAuthConnection& connection);
    std::optional<std::string> encryptionKey(const TessalLocalAuthConnection& connection, bool hasCiphertext,
                                             bool requiresCreation);
    std::optional<TessalLocalCredentialRestoration> synchronizeRecord(const Uuid& connectionID,
                                                                      TessalLocalAuthCredentialRecord record,
                                                                      const std::string& key,
                                                                      const TessalLocalAuthConnection& connection);

    // Runs one configuration-store call under the mutex, so that two overlapping runs
    // never meet on the removal lock.
    template <typename Call>
    auto withStore(Call call) {
        std::lock_guard lock(mutex_);
        return call(*configurationStore_);
    }

    std::shared_ptr<TessalLocalAuthConfigurationStoring> configurationStore_;
    std::shared_ptr<TessalLocalAuthCredentialStoring> credentials_;
    std::shared_ptr<TessalLocalAuthTransport> transport_;
    std::mutex mutex_;
    Uuid generation_;
};

}  // namespace tessal
