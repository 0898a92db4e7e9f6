// Discovery of ModelSourceClient, and what import shares with it: the two sessions,
// source addresses, redirects and the bounded fetch.

#include "TessalModelData/Ollama/ModelSourceClient.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <set>

#include "ModelDomain/Providers/TessalLocalModelTag.h"
#include "Platform/Task.h"
#include "Platform/Text.h"
#include "Platform/URLComponents.h"
#include "TessalModelData/Connections/ModelEndpoint.h"
#include "TessalModelData/Ollama/ModelSourceHubListing.h"
#include "TessalModelData/Ollama/ModelSourcePatterns.h"

namespace tessal {
namespace {

using namespace std::chrono_literals;

// Compared with a lowercased host, so these entries must stay in lower case. The tags page itself
// is requested from libraryMainHost, whichever of the two the address named.
constexpr std::array<std::string_view, 2> libraryHosts{"ollama.com", "www.ollama.com"};
constexpr std::string_view libraryMainHost = "ollama.com";
constexpr std::array<std::string_view, 3> hubHosts{"huggingface.co", "www.huggingface.co", "hf.co"};

constexpr std::chrono::milliseconds pageTimeout = 60s;
constexpr std::chrono::milliseconds headTimeout = 20s;

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& set, std::string_view value) {
    return std::find(set.begin(), set.end(), value) != set.end();
}

// Changes only A to Z and leaves other bytes alone, so the result does not depend on the locale.
std::string lowercasedASCII(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return result;
}

bool isSuccess(int status) { return status >= 200 && status <= 299; }

// Pieces of a path split at "/", empty ones dropped.
std::vector<std::string> pathPieces(std::string_view path) {
    std::vector<std::string> pieces;
    for (auto& piece : text::split(path, "/")) {
        if (!piece.empty()) pieces.push_back(std::move(piece));
    }
    return pieces;
}

// The decoded text when the escapes are well formed and give UTF-8, else the text unchanged.
std::string percentDecodedOrSame(std::string_view text) {
    auto decoded = percentDecoded(text);
    if (decoded && text::isValidUtf8(*decoded)) return *decoded;
    return std::string(text);
}

// Every value of a header, joined with ", " as one field.
std::optional<std::string> combinedHeader(const HttpResponseHead& head, std::string_view name) {
    std::optional<std::string> combined;
    for (const auto& [key, value] : head.headers) {
        // Header names match in any case, and the values keep the order in which they arrived: "a"
        // and "b" become "a, b".
        if (lowercasedASCII(key) != lowercasedASCII(name)) continue;
        combined = combined ? *combined + ", " + value : value;
    }
    return combined;
}

// RFC 3986 5.2.4.
std::string removingDotSegments(std::string_view path) {
    // Examples: "/a/b/../c" gives "/a/c", "/a/b/.." gives "/a/", and "/../x" gives "/x" because a
    // step above the root is dropped. The collected segments are views into the path, which must
    // outlive the loop.
    std::vector<std::string_view> output;
    std::size_t at = 0;
    bool absolute = !path.empty() && path.front() == '/';
    if (absolute) at = 1;
    bool trailingSlash = false;
    // Runs once more when the position equals the length, so "/a/" yields a final empty segment
    // and keeps its closing slash.
    while (at <= path.size()) {
        std::size_t slash = path.find('/', at);
        std::string_view segment =
            path.substr(at, slash == std::string_view::npos ? std::string_view::npos : slash - at);
        bool last = slash == std::string_view::npos;
        if (segment == ".") {
            trailingSlash = last;
        } else if (segment == "..") {
            if (!output.empty()) output.pop_back();
            trailingSlash = last;
        } else {
            output.push_back(segment);
            trailingSlash = false;
        }
        if (last) break;
        at = slash + 1;
    }
    std::string result = absolute ? "/" : "";
    for (std::size_t index = 0; index < output.size(); ++index) {
        if (index > 0) result += "/";
        result += output[index];
    }
    // A path that ends in "." or ".." names a folder, so it gets a closing slash unless the result
    // is already just "/".
    if (trailingSlash && !result.empty() && result.back() != '/') result += "/";
    return result;
}

// The absolute address a Location value names, resolved against the request's address.
std::optional<std::string> resolvedLocation(const std::string& base, std::string_view location) {
    auto reference = URLComponents::parse(location);
    auto from = URLComponents::parse(base);
    if (!reference || !from) return std::nullopt;
    URLComponents target;
    // A reference with its own scheme stands alone and takes nothing from the base. Otherwise the
    // parts are inherited from left to right until the reference supplies one: scheme, then host
    // with user and port, then path, then query.
    if (reference->scheme) {
        target = *reference;
        target.percentEncodedPath = removingDotSegments(reference->percentEncodedPath);
    } else {
        target.scheme = from->scheme;
        if (reference->host) {
            target.user = reference->user;
            target.password = reference->password;
            target.host = reference->host;
            target.port = reference->port;
            target.percentEncodedPath = removingDotSegments(reference->percentEncodedPath);
            target.percentEncodedQuery = reference->percentEncodedQuery;
        } else {
            target.user = from->user;
            target.password = from->password;
            target.host = from->host;
            target.port = from->port;
            // An empty path keeps the base path. With base "/a/b?x=1", the reference "?y=2" gives
            // "/a/b?y=2", and a reference without a query keeps "x=1".
            if (reference->percentEncodedPath.empty()) {
                target.percentEncodedPath = from->percentEncodedPath;
                target.percentEncodedQuery =
                    reference->percentEncodedQuery ? reference->percentEncodedQuery : from->percentEncodedQuery;
            } else {
                std::string merged;
                if (reference->percentEncodedPath.front() == '/') {
                    merged = reference->percentEncodedPath;
                } else if (from->host && from->percentEncodedPath.empty()) {
                    merged = "/" + reference->percentEncodedPath;
                } else {
                    // A relative path replaces what follows the last slash of the base. Base
                    // "/lib/x/tags" with "../y" merges to "/lib/x/../y", which becomes "/lib/y".
                    std::size_t slash = from->percentEncodedPath.rfind('/');
                    merged =
                        (slash == std::string::npos ? std::string() : from->percentEncodedPath.substr(0, slash + 1)) +
                        reference->percentEncodedPath;
                }
                target.percentEncodedPath = removingDotSegments(merged);
                target.percentEncodedQuery = reference->percentEncodedQuery;
            }
        }
        // The base's fragment is not inherited. A fragment in the Location value is kept, and
        // validateSourceURL then refuses the target.
        target.percentEncodedFragment = reference->percentEncodedFragment;
    }
    return target.string();
}

// Other 3xx codes, such as 304, are final answers and reach the caller as they are.
bool isFollowedRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The next request of a redirect that the source policy allows, or nothing: the
// target must be an acceptable source address, and https never steps down.
std::optional<std::string> allowedRedirect(const std::string& from, const HttpResponseHead& head) {
    auto location = head.header("Location");
    if (!location) return std::nullopt;
    auto target = resolvedLocation(from, *location);
    if (!target) return std::nullopt;
    // A refused target becomes an empty result instead of an exception, so the caller ends with
    // the redirect's own status and not with an invalid address error.
    try {
        ModelSourceClient::validateSourceURL(*target);
    } catch (const ModelSourceError&) {
        return std::nullopt;
    }
    auto fromParts = URLComponents::parse(from);
    auto targetParts = URLComponents::parse(*target);
    bool fromHTTPS = fromParts && fromParts->scheme && lowercasedASCII(*fromParts->scheme) == "https";
    bool toHTTPS = targetParts && targetParts->scheme && lowercasedASCII(*targetParts->scheme) == "https";
    // Needed besides validateSourceURL, which accepts plain http to a loopback host: going there
    // from https is refused, while going from loopback http to https is allowed.
    if (fromHTTPS && !toHTTPS) return std::nullopt;
    return target;
}

ModelSourceVariant fileVariant(std::string name, const std::string& url, std::optional<std::int64_t> size) {
    ModelSourceVariant variant;
    variant.id = url;
    variant.quantization = ModelSourcePatterns::quantization(name);
    variant.parameterSize = ModelSourcePatterns::parameterSize(name);
    // The name is moved last because the two pattern lookups above still read it.
    variant.name = std::move(name);
    variant.downloadURL = url;
    variant.sizeBytes = size;
    return variant;
}

HttpRequest getRequest(std::string url, std::chrono::milliseconds timeout, std::string method = "GET") {
    HttpRequest request;
    request.method = std::move(method);
    request.url = std::move(url);
    request.timeout = timeout;
    return request;
}

}  // namespace

ModelSourceClient::ModelSourceClient(std::string ollamaEndpoint)
    : ModelSourceClient(std::move(ollamaEndpoint), HttpSessionConfiguration()) {}

ModelSourceClient::ModelSourceClient(std::string ollamaEndpoint, HttpSessionConfiguration configuration,
                                     DownloadHandler downloadHandler)
    : ollamaEndpoint_(std::move(ollamaEndpoint)),
      downloadHandler_(std::move(downloadHandler)),
      listenerTrust_(OllamaListenerTrust::system()) {
    // Overrides whatever timeouts the passed configuration holds, for both sessions.
    configuration.requestTimeout = 60s;
    configuration.resourceTimeout = std::chrono::hours(24);
    // The web goes through the environment's proxy; the engine on this computer never does.
    configuration.useSystemProxy = true;
    sourceSession_ = std::make_unique<HttpClient>(configuration);
    // One configuration object serves both clients, so the flag has to change between the two
    // constructions. Swapping these lines would send engine traffic through the proxy.
    configuration.useSystemProxy = false;
    importSession_ = std::make_unique<HttpClient>(configuration);
}

ModelSourceClient::~ModelSourceClient() = default;

std::optional<std::int64_t> ModelSourceClient::contentLength(const HttpResponseHead& head) {
    auto value = head.header("Content-Length");
    if (!value || value->empty()) return std::nullopt;
    std::int64_t length = 0;
    // The whole value must be one number that fits: "12, 12", "12 ", "+5" and an overflowing value
    // all give nothing, as does a negative one. Callers read nothing as an unknown length, while
    // "0" is a real length of 0.
    auto [end, error] = std::from_chars(value->data(), value->data() + value->size(), length);
    if (error != std::errc() || end != value->data() + value->size() || length < 0) return std::nullopt;
    return length;
}

// Expects the final head of an exchange. A redirect that was not followed is no success either, so
// it surfaces here as httpStatus with its 3xx code.
void ModelSourceClient::checkResponseStatus(const HttpResponseHead& head) {
    if (head.status < 100) throw ModelSourceError::invalidMetadata();
    if (!isSuccess(head.status)) throw ModelSourceError::httpStatus(head.status);
}

// Replaces only the seams that are set; an empty one leaves the client's current value in place.
void ModelSourceClient::applyTestSeams(TestSeams seams) {
    if (seams.listenerTrust) listenerTrust_ = std::move(seams.listenerTrust);
    if (seams.importDirectoryParent) importDirectoryParent_ = std::move(seams.importDirectoryParent);
}

// The gate for both the address a user gives and each redirect target. It requires a host, refuses
// user, password and fragment, and allows http only for a loopback host. Lowercasing serves the
// comparisons alone: the address comes back exactly as it was given.
std::string ModelSourceClient::validateSourceURL(std::string_view url) {
    auto parts = URLComponents::parse(url);
    if (!parts || !parts->host) throw ModelSourceError::invalidURL();
    std::string host = lowercasedASCII(*parts->host);
    if (host.empty() || parts->user || parts->password || parts->percentEncodedFragment) {
        throw ModelSourceError::invalidURL();
    }
    std::string scheme = parts->scheme ? lowercasedASCII(*parts->scheme) : std::string();
    bool allowedScheme = scheme == "https" || (scheme == "http" && TessalModelEndpointPolicy::isLoopbackHost(host));
    if (!allowedScheme) throw ModelSourceError::invalidURL();
    // A missing port is fine; 0 and 65536 are refused.
    if (parts->port && (*parts->port < 1 || *parts->port > 65535)) throw ModelSourceError::invalidURL();
    return std::string(url);
}

// Takes the request by value because each hop rewrites its address and headers. The method and
// timeout stay the same over all hops, so a HEAD request remains HEAD, after a 303 too. The
// callbacks hear only about a successful answer, and either may be null.
HttpResponseHead ModelSourceClient::sendFollowingRedirects(HttpRequest request,
                                                           const std::function<void(const HttpResponseHead&)>& onHead,
                                                           const std::function<bool(std::string_view)>& onBody) {
    for (int redirects = 0;; ++redirects) {
        bool success = false;
        HttpResponseHead head = sourceSession_->stream(
            request,
            [&](const HttpResponseHead& received) {
                // Set anew for each hop before the body arrives, since the body callback relies on
                // it to tell a wanted body from one to skip.
                success = isSuccess(received.status);
                if (success && onHead) onHead(received);
            },
            [&](std::string_view chunk) {
                if (!success) return false;  // a redirect's or an error's body is never read
                return onBody ? onBody(chunk) : true;
            });
        // With a limit of 2, up to three requests are sent, and a redirect in the third answer is
        // returned as it stands.
        if (!isFollowedRedirect(head.status) || redirects >= maximumRedirects) return head;
        auto next = allowedRedirect(request.url, head);
        if (!next) return head;  // the refused redirect is the answer
        request.url = *next;
        // Credentials go after the first redirect, even when the next hop is on the same host.
        // Other headers are sent again.
        std::erase_if(request.headers, [](const auto& header) {
            std::string name = lowercasedASCII(header.first);
            return name == "authorization" || name == "cookie";
        });
    }
}

// Fetches a whole small body into memory under a fixed limit. Without a session it uses the source
// session and follows allowed redirects; with one it sends a single request there, so a redirect
// status ends as an error in checkResponseStatus.
ModelSourceClient::Fetched ModelSourceClient::metadata(const HttpRequest& request, HttpClient* session) {
    Fetched fetched;
    auto onHead = [&](const HttpResponseHead& head) {
        // Refuses on the declared length before any of the body is read. The length may be missing
        // or too small, which is why onBody counts as well.
        auto length = contentLength(head);
        if (length && static_cast<std::uint64_t>(*length) > maximumMetadataBytes) {
            throw ModelSourceError::metadataTooLarge();
        }
    };
    auto onBody = [&](std::string_view chunk) {
        // Compares with the room that is left, so nothing can overflow: the body never exceeds the
        // limit and the subtraction stays at zero or above. With a limit of 10 and 8 bytes held, a
        // chunk of 2 fits and a chunk of 3 throws.
        if (chunk.size() > maximumMetadataBytes - fetched.body.size()) throw ModelSourceError::metadataTooLarge();
        fetched.body.append(chunk);
        return true;
    };
    try {
        if (session) {
            bool success = false;
            fetched.head = session->stream(
                request,
                [&](const HttpResponseHead& head) {
                    success = isSuccess(head.status);
                    if (success) onHead(head);
                },
                [&](std::string_view chunk) { return success && onBody(chunk); });
        } else {
            fetched.head = sendFollowingRedirects(request, onHead, onBody);
        }
    } catch (const HttpError& error) {
        // The HTTP client can have a body limit of its own; hitting that one gives callers the
        // same error as the limit here.
        if (error.kind() == HttpError::Kind::bodyTooLarge) throw ModelSourceError::metadataTooLarge();
        throw;
    }
    // Runs after the exchange because the body of a failed answer was skipped, so up to here the
    // failure shows only in the head.
    checkResponseStatus(fetched.head);
    return fetched;
}

// Chooses the kind of source by host first and by file extension last. A ".gguf" address on a hub
// host is therefore treated as a repository listing, not as a direct link.
std::vector<ModelSourceVariant> ModelSourceClient::discover(std::string_view url) {
    validateSourceURL(url);
    // Can be dereferenced without a check, because validateSourceURL has parsed the same text and
    // throws when that fails.
    auto parts = URLComponents::parse(url);
    std::string host = lowercasedASCII(parts->host.value_or(""));
    std::string path = parts->path().value_or(parts->percentEncodedPath);
    if (contains(libraryHosts, host)) return ollamaVariants(path);
    std::string last = ModelSourcePatterns::lastPathComponent(path);
    // Gets the path still encoded, so that it is split before it is decoded: an escaped slash
    // inside a piece must not create another piece.
    if (contains(hubHosts, host)) return huggingFaceVariants(parts->percentEncodedPath, last);
    if (lowercasedASCII(ModelSourcePatterns::pathExtension(last)) == "gguf")
        return directLinkVariants(std::string(url), last);
    throw ModelSourceError::unsupportedSource();
}

// Accepts "/library/name" and "/library/name/tags", where the name may carry a ":tag". Either way
// the tags page of the family is what gets fetched.
std::vector<ModelSourceVariant> ModelSourceClient::ollamaVariants(std::string_view path) {
    auto pieces = pathPieces(path);
    bool shaped = pieces.size() >= 2 && pieces[0] == "library" &&
                  (pieces.size() == 2 || (pieces.size() == 3 && pieces[2] == "tags"));
    if (!shaped) throw ModelSourceError::unsupportedSource();
    // The first piece between colons is the family; a tag in the address is ignored.
    std::string family;
    for (auto& piece : text::split(pieces[1], ":")) {
        if (!piece.empty()) {
            family = std::move(piece);
            break;
        }
    }
    // The family is pasted into the request address below without escaping, so this check must
    // come first.
    if (!ModelSourcePatterns::isName(family)) throw ModelSourceError::unsupportedSource();
    auto fetched =
        metadata(getRequest("https://" + std::string(libraryMainHost) + "/library/" + family + "/tags", pageTimeout));
    if (!text::isValidUtf8(fetched.body)) throw ModelSourceError::invalidMetadata();
    auto variants = parseOllamaTags(fetched.body, family);
    if (variants.empty()) throw ModelSourceError::noVariants();
    return variants;
}

std::vector<ModelSourceVariant> ModelSourceClient::parseOllamaTags(std::string_view html, std::string_view family) {
    std::vector<ModelSourceVariant> variants;
    std::set<std::string> taken;
    std::string familyPrefix = std::string(family) + ":";
    for (const auto& link : ModelSourcePatterns::tagLinks(html)) {
        std::string tag = percentDecodedOrSame(link.tag);
        // The colon in the prefix keeps out families that merely start alike: for "llama3", the
        // tag "llama3.1:8b" is skipped. A page may link a tag more than once; the first valid link
        // wins and also supplies the size.
        if (!text::startsWith(tag, familyPrefix) || taken.count(tag) > 0) continue;
        if (!TessalLocalModelTag::isValid(tag)) continue;
        taken.insert(tag);
        ModelSourceVariant variant;
        variant.id = tag;
        variant.name = tag;
        variant.ollamaTag = tag;
        variant.quantization = ModelSourcePatterns::quantization(tag);
        variant.parameterSize = ModelSourcePatterns::parameterSize(tag);
        variant.sizeBytes = ModelSourcePatterns::parseSize(ModelSourcePatterns::linkText(link.innerHTML));
        variants.push_back(std::move(variant));
    }
    // Stable, so names that compare equal keep the order of the page.
    std::stable_sort(variants.begin(), variants.end(),
                     [](const auto& a, const auto& b) { return text::compareNumeric(a.name, b.name) < 0; });
    return variants;
}

std::vector<ModelSourceVariant> ModelSourceClient::huggingFaceVariants(std::string_view percentEncodedPath,
                                                                       std::string_view addressFileName) {
    std::vector<std::string> pieces;
    for (const auto& piece : pathPieces(percentEncodedPath)) pieces.push_back(percentDecodedOrSame(piece));
    // Needs at least an owner and a model. Exactly three pieces are refused because a kind such as
    // "tree" without a revision names nothing to list. The first-piece checks exclude paths that
    // have the same shape but are no model repository.
    if (pieces.size() < 2 || pieces[0] == "datasets" || pieces[0] == "spaces" || pieces[0] == "api" ||
        !ModelSourcePatterns::isName(pieces[0]) || !ModelSourcePatterns::isName(pieces[1]) || pieces.size() == 3) {
        throw ModelSourceError::unsupportedSource();
    }
    using Listing = ModelSourceHubListing;
    std::string revision = "main";
    std::string folder;
    if (pieces.size() >= 4) {
        const std::string& kind = pieces[2];
        if (kind != "tree" && kind != "resolve" && kind != "blob") throw ModelSourceError::unsupportedSource();
        revision = pieces[3];
        // Only "tree" narrows the listing to a folder. For "resolve" and "blob" the whole
        // repository is listed, and the file named in the address is merely moved to the front at
        // the end.
        if (kind == "tree") {
            for (std::size_t index = 4; index < pieces.size(); ++index) {
                folder += (folder.empty() ? "" : "/") + Listing::encodeComponent(pieces[index]);
            }
        }
    }
    // "." and ".." would act as path steps, not as a revision, in the addresses built below.
    if (revision.empty() || revision == "." || revision == "..") throw ModelSourceError::unsupportedSource();

    const std::string host = "https://" + std::string(Listing::mainHost);
    const std::string repository = Listing::encodeComponent(pieces[0]) + "/" + Listing::encodeComponent(pieces[1]);
    // The revision is encoded as one component, so it stays a single piece of the address even if
    // decoding put a slash into it.
    const std::string encodedRevision = Listing::encodeComponent(revision);
    const std::string prefix = host + "/api/models/" + repository + "/tree/" + encodedRevision;
    std::optional<std::string> page = prefix + (folder.empty() ? "" : "/" + folder) + "?recursive=true&limit=1000";
    if (!URLComponents::parse(*page)) throw ModelSourceError::noVariants();

    std::set<std::string> visited;
    std::set<std::string> taken;
    std::vector<ModelSourceVariant> variants;
    while (page) {
        // Bounds the walk in two ways: by the number of pages, and by refusing a page already
        // seen, so a chain of links that loops ends with an error instead of running on.
        if (visited.size() >= maximumHubPages || visited.count(*page) > 0) throw ModelSourceError::metadataTooLarge();
        visited.insert(*page);
        auto fetched = metadata(getRequest(*page, pageTimeout));
        for (auto& entry : Listing::decodePage(fetched.body)) {
            if (entry.type != "file") continue;
            if (!text::endsWith(text::lowercased(entry.path), ".gguf")) continue;
            // Parts of a split model are left out of the list, whereas directLinkVariants reports
            // such a file as an error.
            if (ModelSourcePatterns::isSplitPart(entry.path)) continue;
            if (text::startsWith(text::lowercased(ModelSourcePatterns::lastPathComponent(entry.path)), "mmproj"))
                continue;
            std::string encodedPath;
            for (const auto& piece : pathPieces(entry.path)) {
                encodedPath += (encodedPath.empty() ? "" : "/") + Listing::encodeComponent(piece);
            }
            std::string url =
                host + "/" + repository + "/resolve/" + encodedRevision + "/" + encodedPath + "?download=true";
            // The set is touched last, so only a usable address is recorded. A file listed on two
            // pages appears once.
            if (!URLComponents::parse(url) || !taken.insert(url).second) continue;
            variants.push_back(fileVariant(entry.path, url, entry.size));
        }
        // Checked once per page, before the next request. The list can pass the limit within a
        // page, but it is never returned in that state.
        if (variants.size() > maximumHubVariants) throw ModelSourceError::metadataTooLarge();
        // No next link ends the loop. The prefix is handed over along with the joined Link header
        // because it identifies this repository and revision.
        page = Listing::nextHubPage(combinedHeader(fetched.head, "Link"), prefix);
    }
    if (variants.empty()) throw ModelSourceError::noVariants();
    // The file the address names comes first.
    auto preferred = [&](const ModelSourceVariant& variant) {
        return ModelSourcePatterns::lastPathComponent(variant.name) == addressFileName;
    };
    // Preference compares only the last path component, so files of the same name in two folders
    // both come first, ordered by full name. When nothing matches, as with a plain repository
    // address, the order is by name alone.
    std::stable_sort(variants.begin(), variants.end(), [&](const auto& a, const auto& b) {
        bool preferA = preferred(a);
        bool preferB = preferred(b);
        if (preferA != preferB) return preferA;
        return text::compareNumeric(a.name, b.name) < 0;
    });
    return variants;
}

std::vector<ModelSourceVariant> ModelSourceClient::directLinkVariants(const std::string& url,
                                                                      std::string_view fileName) {
    if (ModelSourcePatterns::isSplitPart(fileName)) throw ModelSourceError::splitGGUF();
    // HEAD asks for the size without transferring the model. The variant keeps the address as
    // given, not the one a redirect led to.
    HttpResponseHead head = sendFollowingRedirects(getRequest(url, headTimeout, "HEAD"), nullptr, nullptr);
    task::checkCancellation();
    std::optional<std::int64_t> size;
    if (head.status >= 100) {
        // These three codes are taken as the server declining HEAD rather than lacking the file,
        // so the variant is still offered, without a size. Another failure, such as 404, is
        // thrown.
        bool refusesHead = head.status == 403 || head.status == 405 || head.status == 501;
        if (!isSuccess(head.status) && !refusesHead) throw ModelSourceError::httpStatus(head.status);
        auto length = contentLength(head);
        // A length of 0 counts as unknown.
        if (isSuccess(head.status) && length && *length >= 1) size = length;
    }
    return {fileVariant(std::string(fileName), url, size)};
}

// Library variants keep their own tag. For files, "sub/My Model (Q4).gguf" loses folder and
// extension, is lowercased to "my model (q4)", turns into "my-model-q4-", and is trimmed to
// "my-model-q4:latest".
std::string ModelSourceClient::suggestedModelName(const ModelSourceVariant& variant) {
    if (variant.ollamaTag) return *variant.ollamaTag;
    std::string file = ModelSourcePatterns::lastPathComponent(variant.name);
    std::string_view extension = ModelSourcePatterns::pathExtension(file);
    // The extra 1 removes the dot, which the extension does not include.
    if (!extension.empty()) file.resize(file.size() - extension.size() - 1);
    std::string lowered = text::lowercased(file);
    std::string name;
    // Marks a run of replaced characters so that it yields one dash: the space and bracket in " ("
    // give a single "-". The loop works on bytes, so a letter outside ASCII, being several bytes,
    // also shrinks to one dash.
    bool inRun = false;
    for (char c : lowered) {
        bool allowed = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
        if (allowed) {
            name.push_back(c);
            inRun = false;
        } else if (!inRun) {
            name.push_back('-');
            inRun = true;
        }
    }
    auto trimmable = [](char c) { return c == '-' || c == '.' || c == '_'; };
    std::size_t begin = 0;
    std::size_t end = name.size();
    while (begin < end && trimmable(name[begin])) ++begin;
    while (end > begin && trimmable(name[end - 1])) --end;
    // Trimming comes before the cut, so leading separators do not use up the 150 characters.
    name = name.substr(begin, std::min<std::size_t>(end - begin, 150));
    // Reached when nothing but separators was left, for example a file name made up wholly of
    // replaced characters.
    if (name.empty()) name = "imported-model";
    return name + ":latest";
}

}  // namespace tessal
