#pragma once

// The LocalAuth folder as the credential backup sees it: the service's configuration,
// the bootstrap token and the removals still owed to the service.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Uuid.h"
#include "TessalCore/Credentials/TessalLocalAuthConfiguration.h"

namespace tessal {

// Synchronous; every operation may throw TessalLocalAuthError.
class TessalLocalAuthConfigurationStoring {
public:
    virtual ~TessalLocalAuthConfigurationStoring() = default;
    // None when the service is not configured.
    virtual std::optional<TessalLocalAuthConfiguration> load() = 0;
    // The 32 bytes of the bootstrap token, or none.
    virtual std::optional<std::string> bootstrapToken() = 0;
    // The identifiers whose deletion is still owed, in stored order.
    virtual std::vector<Uuid> pendingRemovals() = 0;
    virtual void recordRemoval(const Uuid& connectionID) = 0;
    virtual void completeRemoval(const Uuid& connectionID) = 0;
};

// The store over one folder (by default StoragePaths::storageRoot()/LocalAuth). It keeps
// nothing but the folder; every call opens and closes its own descriptors.
class TessalLocalAuthFileConfigurationStore : public TessalLocalAuthConfigurationStoring {
public:
    explicit TessalLocalAuthFileConfigurationStore(std::optional<std::filesystem::path> baseDirectory = std::nullopt);

    const std::filesystem::path& baseDirectory() const { return baseDirectory_; }

    std::optional<TessalLocalAuthConfiguration> load() override;
    std::optional<std::string> bootstrapToken() override;
    std::vector<Uuid> pendingRemovals() override;
    void recordRemoval(const Uuid& connectionID) override;
    void completeRemoval(const Uuid& connectionID) override;

private:
    std::filesystem::path baseDirectory_;
};

}  // namespace tessal
