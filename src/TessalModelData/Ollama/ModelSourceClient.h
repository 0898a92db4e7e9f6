#pragma once

// Finds the importable variants behind a web address (an Ollama library page, a hub
// repository or a direct .gguf link) and imports a chosen GGUF file into the local
// engine. Every public operation blocks until done, may be called from any thread
// and wakes when the calling task is cancelled.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ModelDomain/Providers/ModelPullProgress.h"
#include "Platform/HttpClient.h"
#include "TessalModelData/Ollama/ModelSourceError.h"
#include "TessalModelData/Ollama/ModelSourceVariant.h"
#include "TessalModelData/Ollama/OllamaListenerTrust.h"

namespace tessal {

class ModelSourceClient {
public:
    using ProgressHandler = std::function<void(const ModelPullProgress&)>;

    // What a download override hands back: the downloaded file (moved into the import
    // folder afterwards) and the response; no response counts as not HTTP.
    struct DownloadedFile {
        std::filesystem::path location;
        std::optional<HttpResponseHead> response;
    };
    using DownloadHandler =
        std::function<DownloadedFile(const HttpRequest& request, const ProgressHandler& onProgress)>;

    // What tests replace: the ownership check of the engine's listener and the folder
    // that receives the import folders ($TMPDIR when set, else /var/tmp).
    struct TestSeams {
        OllamaListenerTrust::Check listenerTrust;
        std::optional<std::filesystem::path> importDirectoryParent;
    };

    static constexpr std::size_t maximumMetadataBytes = 8'388'608;
    static constexpr std::size_t maximumHubPages = 25;
    static constexpr std::size_t maximumHubVariants = 10'000;
    static constexpr int maximumRedirects = 16;
    static constexpr std::size_t maximumEngineAnswerBytes = 1'048'576;
    static constexpr std::string_view importDirectoryPrefix = "tessal-model-import-";

    explicit ModelSourceClient(std::string ollamaEndpoint);
    ModelSourceClient(std::string ollamaEndpoint, HttpSessionConfiguration configuration,
                      DownloadHandler downloadHandler = {});
    ~ModelSourceClient();  // stops every transfer still running
    ModelSourceClient(const ModelSourceClient&) = delete;
    ModelSourceClient& operator=(const ModelSourceClient&) = delete;

    void applyTestSeams(TestSeams seams);

    // The variants of the source at `url`, never empty. Throws ModelSourceError, the
    // hub page's DecodingError, HttpError or CancellationError.
    std::vector<ModelSourceVariant> discover(std::string_view url);

    // Installs a file variant into the local engine under `name` and returns the
    // installed name (":latest" added when the name has no tag). Progress rows may
    // arrive on any thread. Nothing is left in the import folder afterwards.
    std::string importModel(const ModelSourceVariant& variant, std::string_view name,
                            const ProgressHandler& onProgress);

    // The URL unchanged when it is https (or http on a loopback host) with a host, no
    // user, password or fragment and a port in 1...65535; else throws invalidURL.
    static std::string validateSourceURL(std::string_view url);
    // The local name proposed for a variant: its tag, or its file name made a tag.
    static std::string suggestedModelName(const ModelSourceVariant& variant);
    // The tag variants of a library tags page for `family`, sorted by name.
    static std::vector<ModelSourceVariant> parseOllamaTags(std::string_view html, std::string_view family);
    // "sha256:" and the file's digest, after checking its GGUF header (version 2 or 3);
    // throws invalidGGUF, a SafeFileError or CancellationError.
    static std::string digestGGUF(const std::filesystem::path& file);

private:
    struct Fetched {
        HttpResponseHead head;
        std::string body;
    };
    // A document of at most 8 MiB through `session` (the source session, following
    // its redirects, when none is given).
    Fetched metadata(const HttpRequest& request, HttpClient* session = nullptr);
    // Sends through the source session and follows redirects that the source policy
    // allows; the body of the final answer goes to `onBody` only when it is a 2xx,
    // after `onHead` accepted its head.
    HttpResponseHead sendFollowingRedirects(HttpRequest request,
                                            const std::function<void(const HttpResponseHead&)>& onHead,
                                            const std::function<bool(std::string_view)>& onBody);

    std::vector<ModelSourceVariant> ollamaVariants(std::string_view path);
    std::vector<ModelSourceVariant> huggingFaceVariants(std::string_view percentEncodedPath,
                                                        std::string_view addressFileName);
    std::vector<ModelSourceVariant> directLinkVariants(const std::string& url, std::string_view fileName);

    // The announced length of a body, when it is a number.
    static std::optional<std::int64_t> contentLength(const HttpResponseHead& head);
    // invalidMetadata without an HTTP status, httpStatus outside 200...299.
    static void checkResponseStatus(const HttpResponseHead& head);

    // Refuses an engine whose loopback listener another account owns.
    void checkEngineListener(const std::string& endpoint) const;
    std::filesystem::path importDirectoryParent() const;

    std::string ollamaEndpoint_;
    std::unique_ptr<HttpClient> sourceSession_;
    std::unique_ptr<HttpClient> importSession_;
    DownloadHandler downloadHandler_;
    OllamaListenerTrust::Check listenerTrust_;
    std::optional<std::filesystem::path> importDirectoryParent_;
};

}  // namespace tessal
