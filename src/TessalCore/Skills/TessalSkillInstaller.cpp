/*
 * Installs in a fixed order: the identifier is checked, the source package is read, and only then
 * is the destination opened. An equal installation already there ends the call early. Otherwise
 * the package is written into a randomly named staging folder, which a rename that refuses to
 * replace moves to its final name. The mutex is held for the whole call, so calls on one installer
 * never overlap; a race with another installer or process shows up as EEXIST from the rename.
 */
#include "TessalCore/Skills/TessalSkillInstaller.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <exception>

#include "Platform/SafeFile.h"
#include "Platform/Task.h"
#include "Platform/Uuid.h"
#include "TessalCore/Skills/TessalSkillInstallError.h"
#include "TessalCore/Skills/TessalSkillInstallationFilesystem.h"
#include "TessalCore/Skills/TessalSkillInstallationPackage.h"

namespace tessal {
namespace {

using Kind = TessalSkillInstallError::Kind;
using Filesystem = TessalSkillInstallationFilesystem;

// Accepts 1 to 64 characters from a-z, 0-9 and the hyphen, the first a letter: "pdf-tools2"
// passes, "2pdf", "PDF" and "a/b" do not. With no slash or dot possible, the identifier can only
// name a direct child of the installation folder.
void checkIdentifier(const std::string& identifier) {
    bool valid =
        !identifier.empty() && identifier.size() <= 64 && identifier.front() >= 'a' && identifier.front() <= 'z';
    for (char c : identifier) {
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) valid = false;
    }
    if (!valid) throw TessalSkillInstallError(Kind::invalidIdentifier);
}

// Whether an identical installation exists; a different one is destinationConflict.
bool alreadyInstalled(const TessalSkillInstallationPackage& package, const std::string& identifier, int installation) {
    if (!Filesystem::exists(identifier, installation)) return false;
    FileDescriptor existing = Filesystem::openChildDirectory(identifier, installation);
    if (TessalSkillInstallationPackage::read(existing.get(), identifier) == package) return true;
    throw TessalSkillInstallError(Kind::destinationConflict);
}

// Removes the staging folder after a failure and rethrows the failure, or the removal's
// error when the removal fails too.
[[noreturn]] void abandon(const std::string& staging, int installation, int stagingFolder, std::exception_ptr failure) {
    Filesystem::removeStaging(staging, installation, stagingFolder);
    std::rethrow_exception(failure);
}

}  // namespace

std::filesystem::path TessalSkillInstaller::install(const TessalSkillInstallRequest& request) {
    std::lock_guard lock(mutex_);
    task::checkCancellation();
    checkIdentifier(request.identifier);

    TessalSkillInstallationPackage package;
    {
        FileDescriptor source = Filesystem::openDirectory(request.packageDirectory, false);
        package = TessalSkillInstallationPackage::read(source.get(), request.identifier);
    }
    task::checkCancellation();

    FileDescriptor installation = Filesystem::openDirectory(request.installationDirectory, true);
    auto result = request.installationDirectory / request.identifier;
    if (alreadyInstalled(package, request.identifier, installation.get())) return result;

    std::string staging = std::string(stagingPrefix) + Uuid::random().text();
    try {
        // A false result is thrown as EEXIST into the catch below, so each failure here ends with
        // the same message and its own code. Mode 0700 keeps the unfinished copy to its owner.
        if (!safe_file::makeDirectoryAt(installation.get(), staging, 0700)) {
            throw SafeFileError("Could not create \"" + staging + "\"", EEXIST);
        }
    } catch (const SafeFileError& error) {
        throw SafeFileError("Could not create \"" + staging + "\"", error.code());
    }
    FileDescriptor stagingFolder;
    try {
        stagingFolder = Filesystem::openChildDirectory(staging, installation.get());
    } catch (...) {
        // With no open descriptor to give to removeStaging, the folder is removed by name, which
        // works because nothing has been written to it yet.
        try {
            safe_file::unlinkAt(installation.get(), staging, AT_REMOVEDIR);
        } catch (const SafeFileError& error) {
            throw SafeFileError("Could not remove \"" + staging + "\"", error.code());
        }
        throw;
    }

    try {
        package.write(stagingFolder.get());
        // The last point where cancellation counts: once the rename succeeds, the call reports
        // success.
        task::checkCancellation();
        int code = 0;
        try {
            safe_file::renameNoReplace(installation.get(), staging, installation.get(), request.identifier);
            return result;
        } catch (const SafeFileError& error) {
            code = error.code();
        }
        // Without an exclusive rename the install fails; a plain rename could replace
        // a concurrent installation.
        if (code != EEXIST) throw SafeFileError("Could not move \"" + staging + "\" into place", code);
        // EEXIST means the name was taken after the first check. Different content throws inside
        // alreadyInstalled, so false means that the entry has vanished again; this counts as a
        // conflict and is not retried.
        if (!alreadyInstalled(package, request.identifier, installation.get())) {
            throw TessalSkillInstallError(Kind::destinationConflict);
        }
    } catch (...) {
        abandon(staging, installation.get(), stagingFolder.get(), std::current_exception());
    }
    // Reached only when an identical installation won the race, which makes this copy superfluous.
    // It stands outside the try so that a failed removal goes to the caller and abandon does not
    // attempt a second one.
    Filesystem::removeStaging(staging, installation.get(), stagingFolder.get());
    return result;
}

}  // namespace tessal
