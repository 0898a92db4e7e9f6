/*
 * Runs one helper process per call and turns its answer into a status or a set of files held in
 * memory. Both status and process resolve the interpreter first, then work inside withScratch,
 * which owns the temporary folder; invoke copies the script there, runs it and decodes its result
 * line. For a document, the input is written before the run, and the outputs are checked and read
 * before the folder is removed. The instance's members are only read, so calls share no folder or
 * other changing state here.
 */
#include "TessalCore/Office/TessalOfficeRuntime.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>

#include "Development/Office/TessalOfficeLimits.h"
#include "Development/Office/TessalOfficeProtectedProcess.h"
#include "Platform/AtomicFile.h"
#include "Platform/ResourceBundle.h"
#include "Platform/SafeFile.h"
#include "Platform/StoragePaths.h"
#include "Platform/Task.h"
#include "Platform/Text.h"
#include "Platform/Uuid.h"
#include "TessalCore/Office/TessalOfficeError.h"
#include "TessalCore/Office/TessalOfficeRuntimeResponse.h"

namespace tessal {
namespace {

constexpr std::size_t kMaximumWarnings = 20;
constexpr std::size_t kMaximumWarningCharacters = 300;
constexpr const char* kUnsafeOutput = "The local Office engine returned unsafe, missing or oversized output.";

std::string invalidResultMessage() {
    return "The local Office runtime did not return a valid result. " + TessalOfficeConfiguration::setupMessage;
}

// An empty TMPDIR counts as unset.
std::filesystem::path temporaryFolder() {
    const char* folder = std::getenv("TMPDIR");
    return folder && *folder ? std::filesystem::path(folder) : std::filesystem::path("/tmp");
}

// Removes the scratch folder; a helper that took away its own permissions does not keep
// its files alive.
void removeScratch(const std::filesystem::path& folder) {
    std::error_code ignored;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ignored);
         !ignored && it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        // An entry is visited before the iterator descends into it, so the added permissions are
        // in place when that folder is opened. Links are skipped because changing permissions
        // follows them and would alter a folder outside the scratch folder.
        if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
        }
    }
    // Errors of the permission pass are ignored; only this removal decides whether the cleanup
    // failed.
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    if (error) throw FileError(FileError::Kind::io, "Could not remove " + folder.string() + ": " + error.message());
}

// Runs `body` with a new folder and returns its result only after the folder is gone, so a result
// must hold its data itself and not refer to files in it. Every exit after creation goes through
// removeScratch. If cancellation is noticed after the first removal, the handler's second removal
// finds nothing, which is no error, and the cancellation passes on.
template <typename Body>
auto withScratch(Body&& body) -> decltype(body(std::filesystem::path())) {
    task::checkCancellation();
    auto folder = temporaryFolder() / ("TessalOffice-" + Uuid::random().text());
    // mkdir fails when the name already exists, even as a link, so the folder is always newly
    // made; mode 0700 keeps other users out.
    if (::mkdir(folder.c_str(), 0700) != 0) {
        throw FileError(FileError::Kind::io, "Could not create " + folder.string() + ": " + std::strerror(errno));
    }
    try {
        auto result = body(folder);
        removeScratch(folder);
        task::checkCancellation();
        return result;
    } catch (...) {
        try {
            removeScratch(folder);
        } catch (...) {
            // A folder left behind takes precedence over the original error, because the user must
            // learn where the document's data remains.
            throw TessalOfficeError(
                "Office processing stopped and its temporary files could not be removed. Check the temporary folder "
                "at " +
                folder.string());
        }
        throw;
    }
}

// Writes `bytes` to a new file `name` inside `folder`.
void writeNew(const std::filesystem::path& folder, const std::string& name, std::string_view bytes) {
    auto directory = safe_file::openDirectory(folder);
    // O_EXCL makes an existing name an error instead of overwriting it.
    auto file = safe_file::openAt(directory.get(), name, O_WRONLY | O_CREAT | O_EXCL, 0600);
    safe_file::writeAll(file.get(), bytes);
}

std::string readScript(const std::filesystem::path& script) {
    std::ifstream stream(script, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    // The iterators read the stream's buffer directly, so this state still tells whether the file
    // could be opened.
    if (!stream.good() && !stream.eof()) {
        throw TessalOfficeError("The bundled Office helper is missing. Rebuild or reinstall Tessal.");
    }
    return bytes;
}

std::string joinedPages(const std::vector<int>& pages) {
    std::string text;
    for (int page : pages) {
        if (!text.empty()) text += ",";
        text += std::to_string(page);
    }
    return text;
}

// Compares the whole list for the operations with one fixed output, so an extra file is refused as
// well. For rendering, "a.PNG" passes while "a" and "a.png.txt" do not. A status request has no
// output files, so process cannot succeed with it.
bool expectedOutput(const std::vector<std::string>& files, TessalOfficeOperation operation) {
    switch (operation) {
        case TessalOfficeOperation::convert:
            return files == std::vector<std::string>{"document.pdf"};
        case TessalOfficeOperation::recalculate:
            return files == std::vector<std::string>{"workbook.xlsx"};
        case TessalOfficeOperation::render:
            for (const auto& name : files) {
                auto dot = name.rfind('.');
                if (dot == std::string::npos || text::lowercased(name.substr(dot + 1)) != "png") return false;
            }
            return true;
        case TessalOfficeOperation::status:
            return false;
    }
    return false;
}

// Tests the leading bytes, so a file's content must agree with the operation and not just its
// name. Data shorter than the signature compares unequal. A workbook is tested for the ZIP
// signature, since XLSX is a ZIP archive.
bool validHeader(std::string_view data, TessalOfficeOperation operation) {
    switch (operation) {
        case TessalOfficeOperation::convert:
            return data.substr(0, 5) == "%PDF-";
        case TessalOfficeOperation::render:
            return data.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8);
        case TessalOfficeOperation::recalculate:
            return data.substr(0, 4) == std::string_view("PK\x03\x04", 4);
        case TessalOfficeOperation::status:
            return false;
    }
    return false;
}

// Refusing separators and a leading dot, and with it "." and "..", leaves only plain names
// directly inside the output folder.
bool isSafeName(const std::string& name) {
    return !name.empty() && name.front() != '.' && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos && !text::containsControlCharacters(name);
}

// Reads the listed outputs in order, within what is left of the output allowance.
std::vector<TessalOfficeArtifact> readOutputs(const std::filesystem::path& scratch,
                                              const std::vector<std::string>& files, TessalOfficeOperation operation) {
    std::vector<TessalOfficeArtifact> artifacts;
    std::size_t total = 0;
    FileDescriptor output;
    for (const auto& name : files) {
        if (!isSafeName(name)) throw TessalOfficeError(kUnsafeOutput);
        // Opened once, at the first name; later names are looked up through the same descriptor,
        // even if the path has come to mean another folder.
        if (!output) {
            try {
                output = safe_file::openDirectory(scratch / "output");
            } catch (const SafeFileError& error) {
                // A missing folder, a link or a non-folder is the helper's bad output; other
                // errors are the system's and pass unchanged.
                if (error.code() == ENOENT || error.code() == ELOOP || error.code() == ENOTDIR) {
                    throw TessalOfficeError(kUnsafeOutput);
                }
                throw;
            }
        }
        auto status = safe_file::statAt(output.get(), name);
        // The subtraction cannot wrap, because `total` grows only by sizes that fit in the
        // remainder. With 10 bytes left, a file of 10 passes and one of 11 fails.
        if (!status || !S_ISREG(status->st_mode) || status->st_size < 1 ||
            static_cast<std::size_t>(status->st_size) > TessalOfficeLimits::maximumOutputBytes - total) {
            throw TessalOfficeError(kUnsafeOutput);
        }
        safe_file::OpenedFile file;
        try {
            file = safe_file::openForReadingAt(output.get(), name);
        } catch (const SafeFileError& error) {
            if (error.code() == ENOENT || error.code() == ELOOP) throw TessalOfficeError(kUnsafeOutput);
            throw;
        }
        // Checked again on the opened file, as the name may have come to mean something else since
        // statAt.
        if (!S_ISREG(file.status.st_mode)) throw TessalOfficeError(kUnsafeOutput);
        std::size_t left = TessalOfficeLimits::maximumOutputBytes - total;
        // One byte more than allowed is requested so that a file that grew after statAt shows
        // itself: with 10 bytes left, an eleventh byte is enough to refuse it.
        std::string data =
            safe_file::readUpTo(file.descriptor.get(), left + 1, static_cast<std::size_t>(status->st_size));
        if (data.empty() || data.size() > left || !validHeader(data, operation)) throw TessalOfficeError(kUnsafeOutput);
        total += data.size();
        artifacts.emplace_back(name, std::move(data));
    }
    return artifacts;
}

// Missing warnings give an empty list. A warning made up only of control characters stays as an
// empty string and still counts toward the 20.
std::vector<std::string> cleanedWarnings(const std::optional<std::vector<std::string>>& warnings) {
    std::vector<std::string> cleaned;
    if (!warnings) return cleaned;
    for (const auto& warning : *warnings) {
        if (cleaned.size() == kMaximumWarnings) break;
        std::string kept;
        std::size_t count = 0;
        // Counting graphemes keeps the cut from splitting a combined character; control characters
        // are skipped before the count and use up none of the 300.
        for (const auto& character : text::graphemes(text::sanitizeUtf8(warning))) {
            if (text::containsControlCharacters(character)) continue;
            if (count++ == kMaximumWarningCharacters) break;
            kept += character;
        }
        cleaned.push_back(std::move(kept));
    }
    return cleaned;
}

// Performs one helper run in `directory`. An answer with ok false is returned, not thrown, so that
// status can report it and process can choose the message from its code.
TessalOfficeRuntimeResponse invoke(const TessalOfficeRuntime::Runner& run, TessalOfficeOperation operation,
                                   const std::filesystem::path& executable, const std::filesystem::path& directory,
                                   const std::vector<int>& pages) {
    // The sandbox shows only the system folders and the scratch folder, so the helper
    // runs from a copy inside the latter.
    auto script = TessalOfficeRuntime::helperScript();
    writeNew(directory, script.filename().string(), readScript(script));
    // Python's -I ignores PYTHON* variables and the user's site packages, so the user's
    // environment cannot change which modules load; -B keeps it from writing bytecode files.
    std::vector<std::string> arguments = {
        "-I",
        "-B",
        (directory / script.filename()).string(),
        toRaw(operation),
        directory.string(),
        "--resource-cache",
        (StoragePaths::homeDirectory() / ".cache/deepseek-harness/resources").string()};
    // Without pages the option is left out, and the choice falls to the helper.
    if (!pages.empty()) {
        arguments.push_back("--pages");
        arguments.push_back(joinedPages(pages));
    }
    CommandResult result = run(TessalOfficeProcessRequest(executable, arguments, directory));
    // Comes before the result is judged, so a cancelled run is reported as cancelled and not as a
    // timeout or an invalid result.
    task::checkCancellation();
    if (result.timedOut) {
        throw TessalOfficeError("Local Office processing exceeded its two-minute limit. No output was published.");
    }
    // The last result line counts, and cut output may lack it or end in the middle of it, so it is
    // not decoded at all.
    if (result.truncated) throw TessalOfficeError(invalidResultMessage());
    auto response = TessalOfficeRuntimeResponse::fromOutput(result.output, invalidResultMessage());
    // A failing exit code contradicts ok true, so that success is not accepted. With ok false the
    // answer goes through, since its code explains the failure.
    if (result.exitCode != 0 && response.ok) {
        throw TessalOfficeError("The local Office runtime stopped before confirming its output.");
    }
    return response;
}

}  // namespace

TessalOfficeRuntime::TessalOfficeRuntime(TessalOfficeConfiguration configuration)
    : TessalOfficeRuntime(std::move(configuration), [](const TessalOfficeProcessRequest& request) {
          return TessalOfficeProtectedProcess::run(request);
      }) {}

TessalOfficeRuntime::TessalOfficeRuntime(TessalOfficeConfiguration configuration, Runner run)
    : configuration_(std::move(configuration)), run_(std::move(run)) {}

std::filesystem::path TessalOfficeRuntime::helperScript() {
    const std::string bundle = "Tessal_TessalCore.bundle";
    std::vector<std::filesystem::path> folders;
    auto executableFolder = ResourceBundle::executableDirectory();
    if (!executableFolder.empty()) {
        // An executable in /opt/app/bin leads to /opt/app/share/tessal.
        folders.push_back(executableFolder / ".." / "share" / "tessal" / bundle);
        folders.push_back(executableFolder / bundle);
    }
    if (const char* resources = std::getenv("TESSAL_RESOURCE_DIR"); resources && *resources) {
        folders.push_back(std::filesystem::path(resources) / bundle);
    }
    // The first bundle that holds the script wins; one that opens without it does not end the
    // search. The environment variable's folder comes last, so it serves only when the folders
    // near the executable yield nothing.
    for (const auto& folder : folders) {
        if (auto opened = ResourceBundle::open(folder)) {
            if (auto script = opened->pathForResource("tessal_office", "py")) return *script;
        }
    }
    throw TessalOfficeError("The bundled Office helper is missing. Rebuild or reinstall Tessal.");
}

// Unknown codes get the closing sentence. process also asks here when ok is true but the file list
// was refused, so the code need not describe a failure.
std::string TessalOfficeRuntime::failureMessage(const std::string& code) {
    if (code == "missing_module") {
        return "The selected Python does not include python3-openpyxl or python3-docx. " +
               TessalOfficeConfiguration::setupMessage;
    }
    if (code == "missing_office") {
        return "LibreOffice is not installed for local Office processing. " + TessalOfficeConfiguration::setupMessage;
    }
    if (code == "operation_failed") {
        return "The local Office engine could not process this document. Check its format and local runtime setup.";
    }
    return "The local Office helper returned an invalid or unsupported result.";
}

TessalOfficeRuntimeStatus TessalOfficeRuntime::status() const {
    std::filesystem::path executable;
    try {
        executable = configuration_.resolvedExecutable();
    } catch (const std::exception&) {
        return {false, TessalOfficeConfiguration::setupMessage, std::nullopt};
    }
    auto response = withScratch([&](const std::filesystem::path& folder) {
        return invoke(run_, TessalOfficeOperation::status, executable, folder, {});
    });
    // The interpreter's path is reported even when the probe answers with a failure.
    return {response.ok, response.ok ? availableMessage : failureMessage(response.code), executable.string()};
}

TessalOfficeProcessingResult TessalOfficeRuntime::process(const TessalOfficeRuntimeRequest& request) const {
    auto executable = configuration_.resolvedExecutable();
    return withScratch([&](const std::filesystem::path& folder) {
        // The command line names only the folder, so the helper has to find the document by this
        // name, such as input.docx.
        writeNew(folder, "input." + request.inputExtension, request.input);
        auto response = invoke(run_, request.operation, executable, folder, request.pages);
        // A name listed twice would be read twice and charged twice to the output allowance, so
        // duplicates are refused.
        std::set<std::string> distinct;
        if (response.files) distinct.insert(response.files->begin(), response.files->end());
        if (!response.ok || !response.files || response.files->empty() ||
            response.files->size() > static_cast<std::size_t>(TessalOfficeLimits::maximumPages) ||
            distinct.size() != response.files->size() || !expectedOutput(*response.files, request.operation)) {
            throw TessalOfficeError(failureMessage(response.code));
        }
        TessalOfficeProcessingResult result;
        result.artifacts = readOutputs(folder, *response.files, request.operation);
        result.warnings = cleanedWarnings(response.warnings);
        return result;
    });
}

}  // namespace tessal
