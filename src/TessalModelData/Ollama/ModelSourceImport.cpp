// Import of ModelSourceClient: download a GGUF file into a private folder, check and
// digest it, upload it to the local engine as a blob and create a model from it.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "ModelDomain/Providers/LocalAIError.h"
#include "ModelDomain/Providers/ModelCatalog.h"
#include "ModelDomain/Providers/TessalLocalModelTag.h"
#include "Platform/Crypto.h"
#include "Platform/Json.h"
#include "Platform/LineReader.h"
#include "Platform/SafeFile.h"
#include "Platform/Task.h"
#include "Platform/Text.h"
#include "Platform/URLComponents.h"
#include "Platform/Uuid.h"
#include "TessalLocalization/TessalModelDataText.h"
#include "TessalModelData/Connections/ModelEndpoint.h"
#include "TessalModelData/Ollama/ModelSourceClient.h"
#include "TessalModelData/Ollama/ModelSourcePatterns.h"
#include "TessalModelData/Ollama/OllamaUntrustedEngineError.h"
#include "TessalModelData/Ollama/TessalOllamaProgressStatus.h"

namespace tessal {
namespace {

using namespace std::chrono_literals;

// The blob's name in the create request: our own, never the URL's last component,
// which arrives decoded and may hold "/" or "..".
constexpr std::string_view blobFileName = "model.gguf";
// The read size for hashing and copying, and also the number of new bytes after which a download
// row is due.
constexpr std::size_t chunkBytes = 1'048'576;
// Four bytes of magic, four of version and two 8-byte counts: 4 + 4 + 16 = 24.
constexpr std::size_t headerBytes = 24;
constexpr std::chrono::milliseconds engineListTimeout = 15s;
constexpr std::chrono::milliseconds transferTimeout = 3600s;

constexpr std::string_view downloadingStatus = "Downloading GGUF";
constexpr std::string_view verifyingStatus = "Verifying GGUF";
constexpr std::string_view importingStatus = "Importing model weights into Ollama";

// Changes A to Z only and does not depend on the process locale, so schemes, hosts and extensions
// compare the same everywhere.
std::string asciiLowercased(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return result;
}

bool isSuccessStatus(int status) { return status >= 200 && status <= 299; }

// "GGUF", version 2 or 3 (32-bit little-endian), and the two counts present.
bool isSupportedGGUFHeader(std::string_view header) {
    // The size test comes first, so the indexes after it stay inside the header. Version 3 is
    // stored as the bytes 3, 0, 0, 0, so the three upper bytes must be zero.
    return header.size() >= headerBytes && header.substr(0, 4) == "GGUF" && (header[4] == 2 || header[4] == 3) &&
           header[5] == 0 && header[6] == 0 && header[7] == 0;
}

std::string digestText(const crypto::Sha256Digest& digest) {
    return "sha256:" + crypto::hexString(digest.data(), digest.size());
}

// The endpoint without its trailing "/" when it is plain http on this computer with
// no path, user, query or fragment; throws invalidLocalEndpoint otherwise.
std::string localImportEndpoint(std::string_view endpoint) {
    auto parts = URLComponents::parse(endpoint);
    if (!parts || !parts->scheme || asciiLowercased(*parts->scheme) != "http" || !parts->host ||
        !TessalModelEndpointPolicy::isLocalOllamaHost(asciiLowercased(*parts->host)) || parts->user ||
        parts->password || parts->percentEncodedQuery || parts->percentEncodedFragment ||
        (!parts->percentEncodedPath.empty() && parts->percentEncodedPath != "/") ||
        (parts->port && (*parts->port < 1 || *parts->port > 65535))) {
        throw ModelSourceError::invalidLocalEndpoint();
    }
    std::string base(endpoint);
    if (!base.empty() && base.back() == '/') base.pop_back();
    return base;
}

// The private folder of one import: made 0700 and exclusively, removed with
// everything in it on every way out.
class ImportFolder {
public:
    ImportFolder() = default;
    ImportFolder(const ImportFolder&) = delete;
    ImportFolder& operator=(const ImportFolder&) = delete;
    // Uses the remove_all overload that reports through an error code, because this may run while
    // another exception is unwinding. An empty path_ means that no folder was made and nothing may
    // be removed.
    ~ImportFolder() {
        descriptor_.reset();
        if (!path_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(path_, ignored);
        }
    }

    void create(const std::filesystem::path& parent) {
        std::filesystem::path path =
            parent / (std::string(ModelSourceClient::importDirectoryPrefix) + Uuid::random().text());
        // mkdir fails when the name already exists, so an existing folder is never adopted. path_
        // is set only after it succeeds and before the folder is opened: a failed mkdir removes
        // nothing, and a failed open still removes the new folder.
        if (::mkdir(path.c_str(), 0700) != 0) throw SafeFileError("mkdir", errno);
        path_ = path;
        descriptor_ = safe_file::openDirectory(path);
    }

    const std::filesystem::path& path() const { return path_; }
    int descriptor() const { return descriptor_.get(); }

private:
    std::filesystem::path path_;
    FileDescriptor descriptor_;
};

// Removes the file a download override handed over, whatever happens to it.
struct HandedOverFile {
    std::filesystem::path path;
    ~HandedOverFile() {
        if (path.empty()) return;
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
};

// Download rows at most every 100 ms or 1 MiB, and the last one.
class DownloadProgress {
public:
    explicit DownloadProgress(const ModelSourceClient::ProgressHandler& onProgress) : onProgress_(onProgress) {}

    // A total of zero or less is treated as unknown, so rows do not show progress against a
    // meaningless size.
    void expect(std::optional<std::int64_t> total) { total_ = total && *total > 0 ? total : std::nullopt; }

    void add(std::size_t bytes) {
        written_ += static_cast<std::int64_t>(bytes);
        auto now = std::chrono::steady_clock::now();
        // With chunks of 400,000 bytes arriving 20 ms apart, the first is reported at once. The
        // next two stay silent at 400,000 and 800,000 unreported bytes, and the following one
        // reports because 1,200,000 exceeds 1,048,576.
        if (!reportedAt_ || written_ - reported_ >= static_cast<std::int64_t>(chunkBytes) ||
            now - *reportedAt_ >= 100ms) {
            report(now);
        }
    }

    // Sends the last row only when bytes have arrived since the previous one, so the final count
    // is not reported twice.
    void finish() {
        if (written_ != reported_) report(std::chrono::steady_clock::now());
    }

private:
    void report(std::chrono::steady_clock::time_point now) {
        reported_ = written_;
        reportedAt_ = now;
        if (onProgress_) {
            onProgress_({std::string(downloadingStatus), written_, total_, TessalModelPullPhase::downloadingGGUF});
        }
    }

    // Held by reference, so the handler must outlive this object; importModel passes its own
    // parameter, which does.
    const ModelSourceClient::ProgressHandler& onProgress_;
    std::optional<std::int64_t> total_;
    std::int64_t written_ = 0;
    std::int64_t reported_ = 0;
    std::optional<std::chrono::steady_clock::time_point> reportedAt_;  // none: the first bytes are reported at once
};

std::int64_t fileSize(int fd) { return static_cast<std::int64_t>(safe_file::status(fd).st_size); }

// Copies `from` into a new file `name` inside `directory` (for a download that lies on
// another file system than the import folder).
void copyInto(const std::filesystem::path& from, int directory, const std::string& name) {
    FileDescriptor source = safe_file::openChosenFile(from);
    // O_EXCL makes an existing entry of that name an error instead of overwriting it.
    FileDescriptor target = safe_file::openAt(directory, name, O_WRONLY | O_CREAT | O_EXCL, 0600);
    while (true) {
        task::checkCancellation();
        std::string chunk = safe_file::readUpTo(source.get(), chunkBytes);
        if (chunk.empty()) break;
        safe_file::writeAll(target.get(), chunk);
    }
}

}  // namespace

std::filesystem::path ModelSourceClient::importDirectoryParent() const {
    if (importDirectoryParent_) return *importDirectoryParent_;
    // Models are large and the system's temporary folder is often a small RAM disk.
    const char* configured = std::getenv("TMPDIR");
    // Only an absolute TMPDIR is used; an empty or relative value falls through to the default.
    if (configured && configured[0] == '/') return configured;
    return "/var/tmp";
}

// Returns only when the listener check accepts the port; a missing listener and a refused one
// throw different errors. importModel calls it before its first request to the engine and again
// before the upload.
void ModelSourceClient::checkEngineListener(const std::string& endpoint) const {
    auto parts = URLComponents::parse(endpoint);
    // An address without a port means 80, the default of http.
    auto port = static_cast<std::uint16_t>(parts && parts->port ? *parts->port : 80);
    switch (listenerTrust_(port)) {
        case OllamaListenerTrustResult::trusted:
            return;
        case OllamaListenerTrustResult::noListener:
            throw LocalAIError::connectionFailed();
        case OllamaListenerTrustResult::untrusted:
            throw OllamaUntrustedEngineError(port);
    }
}

std::string ModelSourceClient::digestGGUF(const std::filesystem::path& file) {
    task::checkCancellation();
    FileDescriptor descriptor = safe_file::openChosenFile(file);
    std::string header = safe_file::readUpTo(descriptor.get(), headerBytes);
    if (!isSupportedGGUFHeader(header)) throw ModelSourceError::invalidGGUF();
    crypto::Sha256 hasher;
    // The first read has already consumed the header, so it must be hashed before the loop;
    // otherwise the digest would lack the first 24 bytes and not match the file.
    hasher.update(header);
    while (true) {
        std::string chunk = safe_file::readUpTo(descriptor.get(), chunkBytes);
        if (chunk.empty()) break;
        task::checkCancellation();
        hasher.update(chunk);
    }
    return digestText(hasher.finish());
}

std::string ModelSourceClient::importModel(const ModelSourceVariant& variant, std::string_view name,
                                           const ProgressHandler& onProgress) {
    auto report = [&](ModelPullProgress progress) {
        if (onProgress) onProgress(progress);
    };
    const std::string trimmed = text::trimmed(name);
    TessalLocalModelTag::validate(trimmed);
    // Only variants with a download address and no tag are imported here.
    if (!variant.downloadURL || variant.ollamaTag) throw ModelSourceError::unsupportedSource();
    const std::string& url = *variant.downloadURL;
    validateSourceURL(url);
    auto parts = URLComponents::parse(url);
    // The decoded path is preferred and the encoded one is the fallback, so the extension and
    // split-part tests look at the real characters of the name.
    std::string fileName = ModelSourcePatterns::lastPathComponent(parts->path().value_or(parts->percentEncodedPath));
    if (asciiLowercased(ModelSourcePatterns::pathExtension(fileName)) != "gguf") {
        throw ModelSourceError::unsupportedSource();
    }
    if (ModelSourcePatterns::isSplitPart(fileName)) throw ModelSourceError::splitGGUF();
    const std::string endpoint = localImportEndpoint(ollamaEndpoint_);
    checkEngineListener(endpoint);

    HttpRequest list;
    list.url = endpoint + "/api/tags";
    list.timeout = engineListTimeout;
    // Naming the import session keeps this request off the source session, which metadata uses by
    // default and whose redirects it follows.
    auto catalog = json::parse(metadata(list, importSession_.get()).body);
    const Json& models = json::requireArray(json::requiredValue(json::requireObject(catalog), "models"), "models");
    for (std::size_t index = 0; index < models.size(); ++index) {
        std::string path = "models[" + std::to_string(index) + "]";
        std::string installed = json::requiredString(json::requireObject(models[index], path), "name", path);
        // Compared before anything is downloaded, so a name that is already taken does not cost a
        // large transfer.
        if (ModelCatalog::sameInstalledName(installed, trimmed)) {
            throw ModelSourceError::importFailed(TessalModelDataText::sourceModelAlreadyExists());
        }
    }

    // Declared before the descriptor of the model file. Locals are destroyed in reverse order, so
    // the file is closed before the folder is removed.
    ImportFolder folder;
    folder.create(importDirectoryParent());
    report({std::string(downloadingStatus), std::nullopt, variant.sizeBytes, TessalModelPullPhase::downloadingGGUF});

    HttpRequest download;
    download.url = url;
    download.timeout = transferTimeout;
    // A listed size below 1 counts as unknown and is not compared with the downloaded file.
    const std::optional<std::int64_t> announced =
        variant.sizeBytes && *variant.sizeBytes >= 1 ? variant.sizeBytes : std::nullopt;
    FileDescriptor model;
    std::int64_t size = 0;
    std::string digest;
    // Both branches must leave the same three results for the upload: an open descriptor in model,
    // its size and its digest.
    if (downloadHandler_) {
        DownloadedFile downloaded = downloadHandler_(download, [&](const ModelPullProgress& row) { report(row); });
        // Takes charge of the file before the response is checked, so a refused download is
        // deleted too.
        HandedOverFile handedOver{downloaded.location};
        if (!downloaded.response) throw ModelSourceError::invalidMetadata();
        checkResponseStatus(*downloaded.response);
        task::checkCancellation();
        try {
            safe_file::renameNoReplace(AT_FDCWD, downloaded.location, folder.descriptor(), std::string(blobFileName));
        } catch (const SafeFileError& error) {
            // A rename cannot cross file systems and then fails with EXDEV; only that failure is
            // answered with a copy, every other one ends the import.
            if (error.code() != EXDEV) throw;
            copyInto(downloaded.location, folder.descriptor(), std::string(blobFileName));
        }
        model = safe_file::openAt(folder.descriptor(), std::string(blobFileName), O_RDONLY);
        size = fileSize(model.get());
        if (announced && *announced != size) throw ModelSourceError::invalidGGUF();
        report({std::string(verifyingStatus), size, size, TessalModelPullPhase::verifyingGGUF});
        digest = digestGGUF(folder.path() / blobFileName);
    } else {
        // Written as it arrives and hashed on the way, so the file is read only once more, to upload it.
        model = safe_file::openAt(folder.descriptor(), std::string(blobFileName), O_RDWR | O_CREAT | O_EXCL, 0600);
        crypto::Sha256 hasher;
        std::string header;
        std::int64_t written = 0;
        std::optional<std::int64_t> limit = announced;
        DownloadProgress progress(onProgress);
        HttpResponseHead head = sendFollowingRedirects(
            download,
            [&](const HttpResponseHead& received) {
                auto length = contentLength(received);
                progress.expect(length);
                // The smaller of the two sizes wins. With 5000 listed and a length of 4000 the
                // limit is 4000, and the complete download is still refused below because 4000 is
                // not the listed 5000.
                if (length && (!limit || *length < *limit)) limit = length;
            },
            [&](std::string_view chunk) {
                // Never more than announced: a lying server must not fill the disk.
                if (limit && static_cast<std::int64_t>(chunk.size()) > *limit - written) {
                    throw ModelSourceError::invalidGGUF();
                }
                safe_file::writeAll(model.get(), chunk);
                hasher.update(chunk);
                // Chunks may be smaller than the header, so it is gathered across them: from three
                // chunks of 10 bytes it takes 10, 10 and 4.
                if (header.size() < headerBytes) header.append(chunk.substr(0, headerBytes - header.size()));
                written += static_cast<std::int64_t>(chunk.size());
                progress.add(chunk.size());
                return true;
            });
        // Must come before the size and header checks: the body of a non-2xx answer is not
        // delivered, so the file would be empty and a plain HTTP failure would be reported as a
        // bad GGUF.
        checkResponseStatus(head);
        progress.finish();
        task::checkCancellation();
        size = fileSize(model.get());
        if (announced && *announced != size) throw ModelSourceError::invalidGGUF();
        report({std::string(verifyingStatus), size, size, TessalModelPullPhase::verifyingGGUF});
        // A file shorter than 24 bytes also fails here, because its header was never filled.
        if (!isSupportedGGUFHeader(header)) throw ModelSourceError::invalidGGUF();
        digest = digestText(hasher.finish());
    }
    task::checkCancellation();

    // Checked again because the download can take long, and another process may have taken over
    // the port since the first check.
    checkEngineListener(endpoint);
    report({std::string(importingStatus), std::nullopt, std::nullopt, TessalModelPullPhase::importingModelWeights});
    HttpRequest upload;
    upload.method = "POST";
    upload.url = endpoint + "/api/blobs/" + digest;
    upload.headers.emplace_back("Content-Type", "application/octet-stream");
    upload.timeout = transferTimeout;
    // The body is read from the open descriptor, so model must stay open until the transfer
    // returns.
    upload.bodyFile = HttpFileBody{model.get(), static_cast<std::uint64_t>(size)};
    bool uploaded = false;
    std::size_t answered = 0;
    HttpResponseHead uploadHead = importSession_->stream(
        upload, [&](const HttpResponseHead& head) { uploaded = isSuccessStatus(head.status); },
        [&](std::string_view chunk) {
            // Returning false ends the reading of a failed answer; checkResponseStatus below then
            // throws its status. The body of a good answer is only counted, to bound what the
            // engine can send.
            if (!uploaded) return false;
            answered += chunk.size();
            if (answered > maximumEngineAnswerBytes) throw ModelSourceError::invalidMetadata();
            return true;
        });
    checkResponseStatus(uploadHead);
    task::checkCancellation();

    Json body = Json::object();
    body["model"] = trimmed;
    body["files"] = Json::object();
    // Refers to the weights by digest alone, so the upload has to be finished before this request
    // is sent.
    body["files"][std::string(blobFileName)] = digest;
    body["stream"] = true;
    HttpRequest create;
    create.method = "POST";
    create.url = endpoint + "/api/create";
    create.headers.emplace_back("Content-Type", "application/json");
    create.body = json::writeCompact(body);
    create.timeout = transferTimeout;

    LineReader lines(maximumEngineAnswerBytes);
    bool succeeded = false;
    // Takes one line of the engine's answer and returns whether to read on. Blank lines and lines
    // without a status are passed over, and a line that is not a JSON object throws.
    auto onLine = [&](std::string_view line) {
        task::checkCancellation();
        if (text::isWhitespaceOrEmpty(line)) return true;
        Json status = json::parse(line);
        json::requireObject(status);
        auto statusText = json::optionalString(status, "status");
        // Tested before the status, so a line with both counts as a failure. The user gets a fixed
        // localized sentence instead of the engine's own text.
        if (json::optionalString(status, "error")) {
            throw ModelSourceError::importFailed(TessalModelDataText::sourceArchitectureRejected());
        }
        if (!statusText) return true;
        report({*statusText, std::nullopt, std::nullopt, TessalOllamaProgressStatus::phase(*statusText)});
        if (*statusText != "success") return true;
        task::checkCancellation();
        succeeded = true;
        return false;  // the engine may say more; the model exists
    };
    bool created = false;
    HttpResponseHead createHead = importSession_->stream(
        create, [&](const HttpResponseHead& head) { created = isSuccessStatus(head.status); },
        [&](std::string_view chunk) {
            if (!created) return false;
            auto state = lines.feed(chunk, onLine);
            if (state == LineReader::Status::lineTooLarge) throw ModelSourceError::invalidMetadata();
            // Any state other than more ends the transfer, including the stop that onLine asks for
            // after "success".
            return state == LineReader::Status::more;
        });
    checkResponseStatus(createHead);
    // The last line may come without a line break and still sit in the reader; finish hands it to
    // onLine. After a success there is nothing left to look for.
    if (!succeeded && lines.finish(onLine) == LineReader::Status::lineTooLarge) {
        throw ModelSourceError::invalidMetadata();
    }
    // A 2xx status alone proves nothing, since the answer is a stream: without a "success" line
    // the import counts as incomplete.
    if (!succeeded) throw ModelSourceError::importFailed(TessalModelDataText::sourceImportIncomplete());
    // "mymodel" is returned as "mymodel:latest", while "mymodel:7b" stays as it is.
    return trimmed.find(':') == std::string::npos ? trimmed + ":latest" : trimmed;
}

}  // namespace tessal
