/*
 * Reads the configuration, the bootstrap token and the owed removals from one folder, and updates
 * those removals. Each read opens the folder, reads through its descriptor with a size cap where a
 * single file is named, and leaves decoding to the configuration and token types. A folder or file
 * that is not there gives an empty result, while content that does not decode is an error.
 */
#include "TessalCore/Credentials/TessalLocalAuthConfigurationStore.h"

#include "Platform/StoragePaths.h"
#include "TessalCore/Credentials/TessalLocalAuthSecureFiles.h"
#include "TessalCore/Credentials/TessalLocalAuthToken.h"

namespace tessal {

TessalLocalAuthFileConfigurationStore::TessalLocalAuthFileConfigurationStore(
    std::optional<std::filesystem::path> baseDirectory)
    : baseDirectory_(baseDirectory ? std::move(*baseDirectory) : StoragePaths::storageRoot() / "LocalAuth") {}

std::optional<TessalLocalAuthConfiguration> TessalLocalAuthFileConfigurationStore::load() {
    auto directory = TessalLocalAuthSecureFiles::directoryDescriptor(baseDirectory_, false);
    if (!directory) return std::nullopt;
    auto bytes = TessalLocalAuthSecureFiles::readFile(directory->get(), "config.json",
                                                      TessalLocalAuthSecureFiles::configurationCap);
    // The folder is closed before decoding, which needs only the bytes and may throw.
    directory->reset();
    if (!bytes) return std::nullopt;
    return TessalLocalAuthConfiguration::decode(*bytes);
}

std::optional<std::string> TessalLocalAuthFileConfigurationStore::bootstrapToken() {
    auto directory = TessalLocalAuthSecureFiles::directoryDescriptor(baseDirectory_, false);
    if (!directory) return std::nullopt;
    auto bytes =
        TessalLocalAuthSecureFiles::readFile(directory->get(), "bootstrap.token", TessalLocalAuthSecureFiles::tokenCap);
    directory->reset();
    if (!bytes) return std::nullopt;
    return TessalLocalAuthToken::decode(*bytes);
}

std::vector<Uuid> TessalLocalAuthFileConfigurationStore::pendingRemovals() {
    auto directory = TessalLocalAuthSecureFiles::directoryDescriptor(baseDirectory_, false);
    // Without a folder nothing is owed, so the caller gets an empty list.
    if (!directory) return {};
    return TessalLocalAuthSecureFiles::pendingRemovals(directory->get());
}

// Shares one update routine with completeRemoval; the last argument tells recording from clearing.
void TessalLocalAuthFileConfigurationStore::recordRemoval(const Uuid& connectionID) {
    TessalLocalAuthSecureFiles::updateRemovals(baseDirectory_, connectionID, true);
}

void TessalLocalAuthFileConfigurationStore::completeRemoval(const Uuid& connectionID) {
    TessalLocalAuthSecureFiles::updateRemovals(baseDirectory_, connectionID, false);
}

}  // namespace tessal
