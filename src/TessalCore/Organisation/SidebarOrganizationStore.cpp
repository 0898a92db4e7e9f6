/*
 * Reads and writes the organisation as compact sorted JSON through JsonFileStore, and turns file
 * and decoding failures into SidebarOrganizationError. load() and save() share loadFrom(): the
 * first returns its result, the second runs it to learn whether the present file can be read.
 * save() validates, probes the old file, encodes, checks the size and prepares the folder before
 * it writes, so the checks that can refuse a document come before the replacement.
 */
#include "TessalCore/Organisation/SidebarOrganizationStore.h"

#include <cstring>
#include <nlohmann/json.hpp>
#include <system_error>

#include "Platform/AtomicFile.h"
#include "Platform/JsonFileStore.h"
#include "Platform/StoragePaths.h"
#include "TessalCore/Organisation/SidebarOrganizationError.h"

namespace tessal {
namespace {

std::optional<SidebarOrganization> loadFrom(JsonFileStore& file) {
    // Stays empty unless the store hands a document to the callback, which is how an absent file
    // becomes nullopt.
    std::optional<SidebarOrganization> organization;
    try {
        file.load([&](const Json& document) { organization = document.get<SidebarOrganization>(); });
    } catch (const FileError& error) {
        if (error.kind() == FileError::Kind::tooLarge || error.kind() == FileError::Kind::symbolicLink ||
            error.kind() == FileError::Kind::notRegularFile) {
            throw SidebarOrganizationError::unreadableStore(
                SidebarOrganizationError::invalidOrganization("The saved file is not a bounded regular file.")
                    .message());
        }
        throw SidebarOrganizationError::unreadableStore(error.message());
    } catch (const SidebarOrganizationError&) {
        // Passed on unchanged, so that an error raised while decoding is not wrapped a second
        // time.
        throw;
    } catch (const std::exception& error) {
        throw SidebarOrganizationError::unreadableStore(error.what());
    }
    return organization;
}

}  // namespace

std::filesystem::path SidebarOrganizationStore::defaultFileURL() {
    return StoragePaths::storageRoot() / "sidebar.json";
}

SidebarOrganizationStore::SidebarOrganizationStore(std::optional<std::filesystem::path> fileURL)
    : fileURL_(fileURL ? std::move(*fileURL) : defaultFileURL()) {}

std::optional<SidebarOrganization> SidebarOrganizationStore::load() const {
    JsonFileStore file(fileURL_, maximumBytes, json::writeCompactSorted);
    return loadFrom(file);
}

void SidebarOrganizationStore::save(const SidebarOrganization& organization) {
    // Cleared before anything can throw, so a failed save does not show the path of an earlier
    // one.
    lastSetAside_.reset();
    organization.validate();

    // The document is encoded and measured once; the file store writes those bytes.
    std::string encoded;
    JsonFileStore file(fileURL_, maximumBytes, [&encoded](const Json&) { return encoded; });
    // A file that cannot be read stays: the file store sets it aside before writing.
    std::optional<SidebarOrganizationError> unreadable;
    try {
        // The organisation read is dropped; only a failure is kept, to be thrown later if the old
        // file cannot be set aside.
        loadFrom(file);
    } catch (const SidebarOrganizationError& error) {
        unreadable = error;
    }

    try {
        encoded = json::writeCompactSorted(Json(organization));
    } catch (const std::exception& error) {
        throw SidebarOrganizationError::writeFailed(error.what());
    }
    // The limit is inclusive: exactly 2,097,152 bytes are still written.
    if (encoded.size() > maximumBytes) {
        throw SidebarOrganizationError::writeFailed(
            SidebarOrganizationError::invalidOrganization("The sidebar exceeds its storage budget.").message());
    }

    auto folder = fileURL_.parent_path();
    // A bare file name such as "sidebar.json" has an empty parent path, so the current directory
    // stands in.
    if (folder.empty()) folder = ".";
    try {
        StoragePaths::preparePrivateFolder(folder);
    } catch (const FileError& error) {
        if (error.kind() != FileError::Kind::io) {
            throw SidebarOrganizationError::writeFailed("The private storage directory is invalid.");
        }
        throw SidebarOrganizationError::writeFailed(error.message());
    }

    try {
        // The empty Json is ignored: the writer given to `file` returns `encoded`, which must be
        // filled by now.
        file.save(Json());
    } catch (const AtomicWriteError& error) {
        // The old file may have been set aside before the write failed, so its new place is
        // recorded on this path too.
        lastSetAside_ = file.lastSetAside();
        switch (error.step()) {
            case AtomicWriteError::Step::createTemporary:
                throw SidebarOrganizationError::writeFailed("A private temporary file could not be created.");
            case AtomicWriteError::Step::rename:
                throw SidebarOrganizationError::writeFailed(std::strerror(error.code()));
            case AtomicWriteError::Step::write:
            case AtomicWriteError::Step::flush:
                // These two steps have no message of their own and use the general one below.
                break;
        }
        throw SidebarOrganizationError::writeFailed(error.message());
    } catch (const FileError& error) {
        // The unreadable file could not be set aside, so it was neither moved nor replaced.
        if (unreadable && !file.lastSetAside()) throw *unreadable;
        throw SidebarOrganizationError::writeFailed(error.message());
    } catch (const std::system_error& error) {
        throw SidebarOrganizationError::writeFailed(error.what());
    }
    lastSetAside_ = file.lastSetAside();
}

}  // namespace tessal
