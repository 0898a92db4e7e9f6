/*
 * Speaks to an Ollama server over HTTP in one of two modes, chosen by the constructor and held in
 * configuredConnection_. The built-in mode accepts just a loopback address, has the listener's
 * owner checked on new connections and drops remote models; the configured mode uses a validated
 * endpoint, an optional key and the provider's naming rules. Requests get their address and limits
 * from makeRequest or makeGet, and failures pass through normalized before they reach callers. The
 * model list, the metadata and the thinking support of each model are remembered, and the choices
 * of context, thinking and development model build on them and on settings_.
 */
#include "TessalModelData/Ollama/OllamaClient.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <nlohmann/json.hpp>

#include "ModelDomain/Development/DevelopmentStep.h"
#include "ModelDomain/Planning/AgentModelRouter.h"
#include "ModelDomain/Providers/LocalAIError.h"
#include "ModelDomain/Providers/ModelCatalog.h"
#include "ModelDomain/Providers/ModelProviderError.h"
#include "ModelDomain/Providers/TessalLocalModelTag.h"
#include "Platform/LineReader.h"
#include "Platform/Locale.h"
#include "Platform/Task.h"
#include "Platform/Text.h"
#include "TessalLocalization/TessalModelDataText.h"
#include "TessalLocalization/TessalResourceLanguage.h"
#include "TessalModelData/Connections/ModelConnectionValidation.h"
#include "TessalModelData/Connections/ModelEndpoint.h"
#include "TessalModelData/Connections/ModelProviderTransport.h"
#include "TessalModelData/ImageText/TessalImageTextPreparation.h"
#include "TessalModelData/ImageText/TessalTesseractTextRecognizer.h"
#include "TessalModelData/Ollama/OllamaStreamEvents.h"
#include "TessalModelData/Ollama/OllamaUntrustedEngineError.h"

namespace tessal {
namespace {

std::string lowercaseASCII(std::string_view text) {
    std::string result(text);
    // The cast to unsigned char is needed: std::tolower is undefined for a negative char, which a
    // byte above 0x7F can be.
    for (char& c : result) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return result;
}

// The system recognizer, made on first use so that a client costs nothing until a
// model without vision meets an image.
class DeferredTextRecognizer : public TessalImageTextRecognizing {
public:
    std::string recognizeText(const TessalImageAttachment& image) override {
        // When several threads read at once, one builds the recognizer and the others wait. If
        // building throws, the flag stays unset and the next read tries again.
        std::call_once(once_, [this] { recognizer_ = std::make_unique<TessalTesseractTextRecognizer>(); });
        return recognizer_->recognizeText(image);
    }
    void endReading() override {
        // Made by the first read, which has returned before this is called.
        std::call_once(once_, [this] { recognizer_ = std::make_unique<TessalTesseractTextRecognizer>(); });
        recognizer_->endReading();
    }

private:
    std::once_flag once_;
    std::unique_ptr<TessalTesseractTextRecognizer> recognizer_;
};

// A null recognizer is replaced by the deferred one, so TessalImageTextPreparation is always given
// an object.
std::shared_ptr<TessalImageTextRecognizing> defaultRecognizer(std::shared_ptr<TessalImageTextRecognizing> given) {
    return given ? std::move(given) : std::make_shared<DeferredTextRecognizer>();
}

// The port a canonical built-in endpoint ("http://127.0.0.1[:port]") names.
std::uint16_t endpointPort(const std::string& endpoint) {
    auto hostStart = endpoint.find("://");
    auto colon = endpoint.find(':', hostStart == std::string::npos ? 0 : hostStart + 3);
    if (colon == std::string::npos) return 80;
    unsigned port = 80;
    std::from_chars(endpoint.data() + colon + 1, endpoint.data() + endpoint.size(), port);
    // The cast loses nothing for an address from canonicalEndpoint, which lets through ports from
    // 1 to 65535 only.
    return static_cast<std::uint16_t>(port);
}

}  // namespace

// ---------------------------------------------------------------- construction

OllamaClient::OllamaClient(std::string baseURL, HttpSessionConfiguration configuration,
                           std::shared_ptr<TessalImageTextRecognizing> imageTextRecognizer)
    : baseURL_(std::move(baseURL)),
      imageTextPreparation_(
          std::make_unique<TessalImageTextPreparation>(defaultRecognizer(std::move(imageTextRecognizer)))),
      listenerTrust_(OllamaListenerTrust::system()) {
    // The listener's owner is checked on every new connection, and connections are kept
    // between requests, so that a request on an open connection costs no check: the
    // program that accepted it is still the one at its other end.
    configuration.reusesConnections = true;
    // Replaces any check the caller put into the configuration. The function holds `this`, so the
    // session must not open connections after the client is gone. A bad base address is not
    // reported by this constructor but by the first connection or request that needs it.
    configuration.connectionCheck = [this] { checkListener(canonicalEndpoint(baseURL_)); };
    session_ = modelProviderSession(std::move(configuration));
}

OllamaClient::OllamaClient(std::string baseURL) : OllamaClient(std::move(baseURL), HttpSessionConfiguration{}) {}

OllamaClient::OllamaClient(const ModelSettings& settings)
    : OllamaClient(std::string(builtInBaseURL), HttpSessionConfiguration{}) {
    settings_ = settings.validated();
}

OllamaClient::OllamaClient(const ModelConnectionProfile& connection, const std::optional<std::string>& apiKey,
                           HttpSessionConfiguration configuration,
                           std::shared_ptr<TessalImageTextRecognizing> imageTextRecognizer)
    : configuredConnection_(true) {
    // The profile, its kind, the address and the key are checked before the session is made, and a
    // throw from any of them means no client comes into being. No listener check is added to the
    // configuration here.
    ModelConnectionProfile profile = validated(connection);
    if (profile.kind != ModelProviderKind::ollama) throw ModelProviderError::invalidEndpoint();
    baseURL_ = ModelEndpoint::validated(profile.endpoint, ModelProviderKind::ollama);
    apiKey_ = validatedModelAPIKey(apiKey);
    settings_ = profile.settings;
    imageTextPreparation_ =
        std::make_unique<TessalImageTextPreparation>(defaultRecognizer(std::move(imageTextRecognizer)));
    session_ = modelProviderSession(std::move(configuration));
}

OllamaClient::OllamaClient(const ModelConnectionProfile& connection, const std::optional<std::string>& apiKey)
    : OllamaClient(connection, apiKey, HttpSessionConfiguration{}, nullptr) {}

OllamaClient::~OllamaClient() {
    // Running requests are cancelled because the session's connection check may still refer to
    // this object.
    if (session_) session_->cancelAll();
}

std::shared_ptr<ModelProvider> OllamaClient::make(const ModelConnectionProfile& connection,
                                                  const std::optional<std::string>& apiKey,
                                                  const HttpSessionConfiguration& configuration,
                                                  std::shared_ptr<TessalImageTextRecognizing> imageTextRecognizer) {
    return std::make_shared<OllamaClient>(connection, apiKey, configuration, std::move(imageTextRecognizer));
}

void OllamaClient::applyTestSeams(TestSeams seams) {
    // An empty trust function or clock keeps the present one, but the timeouts are replaced every
    // time, even by default values. Nothing is locked here, so this belongs before the first
    // request.
    if (seams.listenerTrust) listenerTrust_ = std::move(seams.listenerTrust);
    timeouts_ = seams.timeouts;
    if (seams.clock) clock_ = std::move(seams.clock);
}

// ---------------------------------------------------------------- endpoint and names

std::string OllamaClient::canonicalEndpoint(std::string_view baseURL) {
    auto fail = [] { throw LocalAIError::invalidEndpoint(); };
    auto schemeEnd = baseURL.find("://");
    if (schemeEnd == std::string_view::npos) fail();
    if (lowercaseASCII(baseURL.substr(0, schemeEnd)) != "http") fail();
    std::string_view rest = baseURL.substr(schemeEnd + 3);
    auto authorityEnd = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, authorityEnd);
    // What follows the host may be nothing or a single "/". A path, query or fragment is refused,
    // since requestURL appends its own path.
    std::string_view tail = authorityEnd == std::string_view::npos ? std::string_view() : rest.substr(authorityEnd);
    if (authority.find('@') != std::string_view::npos) fail();  // user or password
    if (tail.find_first_of("?#") != std::string_view::npos) fail();
    if (!tail.empty() && tail != "/") fail();
    if (!authority.empty() && authority.front() == '[') fail();  // IPv6 literal
    auto colon = authority.find(':');
    std::string host = lowercaseASCII(authority.substr(0, colon));
    if (host != "localhost" && host != "127.0.0.1") fail();
    std::string endpoint = "http://127.0.0.1";
    if (colon != std::string_view::npos) {
        std::string_view portText = authority.substr(colon + 1);
        // "localhost:" with nothing after the colon counts as no port at all.
        if (!portText.empty()) {
            unsigned long port = 0;
            auto [end, error] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
            // The end test refuses trailing text such as "80x". The number is written anew below,
            // so "08080" comes out as ":8080".
            if (error != std::errc() || end != portText.data() + portText.size() || port < 1 || port > 65535) fail();
            endpoint += ":" + std::to_string(port);
        }
    }
    return endpoint;
}

// The address is validated again on each call, so a request can't be built from one that fails the
// rules of its mode.
std::string OllamaClient::connectionEndpoint() const {
    if (configuredConnection_) return ModelEndpoint::validated(baseURL_, ModelProviderKind::ollama);
    return canonicalEndpoint(baseURL_);
}

// Returns only when the program listening on the port is accepted. A port without a listener is
// reported like any failed connection, while a refused owner has an error of its own that carries
// the port.
void OllamaClient::checkListener(const std::string& endpoint) const {
    std::uint16_t port = endpointPort(endpoint);
    switch (listenerTrust_(port)) {
        case OllamaListenerTrustResult::trusted:
            return;
        case OllamaListenerTrustResult::noListener:
            throw LocalAIError::connectionFailed();
        case OllamaListenerTrustResult::untrusted:
            throw OllamaUntrustedEngineError(port);
    }
}

void OllamaClient::validateName(std::string_view name) const {
    // A configured server may use model names that the stricter local tag rules would refuse.
    if (configuredConnection_) {
        ModelEndpoint::validateModelID(name);
    } else {
        TessalLocalModelTag::validate(name);
    }
}

void OllamaClient::validateModelName(std::string_view name) { TessalLocalModelTag::validate(name); }

std::string OllamaClient::requestURL(std::string_view path) const {
    return connectionEndpoint() + "/api/" + std::string(path);
}

HttpRequest OllamaClient::makeRequest(std::string_view path, const Json& body) const {
    return makeRequest(path, json::writeCompact(body));
}

HttpRequest OllamaClient::makeRequest(std::string_view path, std::string body) const {
    HttpRequest request;
    request.url = requestURL(path);
    request.method = "POST";
    request.headers.emplace_back("Content-Type", "application/json");
    // Of the constructors here only the one for a configured connection stores a key, so requests
    // to the built-in engine carry no Authorization header.
    if (apiKey_) request.headers.emplace_back("Authorization", "Bearer " + *apiKey_);
    request.body = std::move(body);
    // A default for long transfers; a caller with another limit sets request.timeout afterwards,
    // as modelMetadata does.
    request.timeout = timeouts_.transfer;
    return request;
}

HttpRequest OllamaClient::makeGet(std::string_view path) const {
    HttpRequest request;
    request.url = requestURL(path);
    request.method = "GET";
    if (apiKey_) request.headers.emplace_back("Authorization", "Bearer " + *apiKey_);
    request.timeout = timeouts_.list;
    return request;
}

// ---------------------------------------------------------------- errors and lines

std::string OllamaClient::errorDetail(std::string_view body) {
    // Takes the text out of a body such as {"error":"model not found"}. A body that is no JSON,
    // was cut off at the size limit or has no such string gives an empty detail, so a failed
    // request never turns into a parsing error.
    try {
        Json root = json::parse(body);
        if (!root.is_object()) return {};
        auto found = root.find("error");
        if (found == root.end() || !found->is_string()) return {};
        // Cut by whole graphemes, so that a shortened message does not end in half a character.
        return text::graphemePrefix(found->get<std::string>(), maximumErrorDetailCharacters);
    } catch (const std::exception&) {
        return {};
    }
}

std::exception_ptr OllamaClient::normalized(std::exception_ptr error) {
    // A transport failure is connectionFailed for configured connections as well.
    switch (providerFailureKind(error)) {
        case ProviderFailureKind::cancelled:
            return std::make_exception_ptr(CancellationError());
        case ProviderFailureKind::transport:
            return std::make_exception_ptr(LocalAIError::connectionFailed());
        case ProviderFailureKind::other:
            break;
    }
    return error;
}

template <typename Record>
Record OllamaClient::decodeLine(std::string_view line) {
    // The length is tested before parsing, so an oversized line costs no parsing work and has its
    // own message.
    if (line.size() > LineReader::maximumLineBytes) {
        throw LocalAIError::invalidResponse(TessalModelDataText::responseLineTooLarge());
    }
    try {
        // Lines come from the stream's LineReader, padded for the parser.
        return Record::decodePadded(line);
    } catch (const std::exception&) {
        // Whatever the decoder threw is replaced by this one error.
        throw LocalAIError::invalidResponse(TessalModelDataText::malformedStreamingData());
    }
}

// The template's body is visible in this source only, so other sources can link just to the
// instances named here. A new record type needs its own line.
template OllamaChatEvent OllamaClient::decodeLine<OllamaChatEvent>(std::string_view);
template OllamaPullEvent OllamaClient::decodeLine<OllamaPullEvent>(std::string_view);

void OllamaClient::throwStatus(int status, std::string_view body) const {
    // For a configured connection only the status number is passed on; the text of the server's
    // answer is left out.
    if (configuredConnection_) throw ModelProviderError::http(status);
    throw LocalAIError::httpError(status, errorDetail(body));
}

bool OllamaClient::streamLines(const HttpRequest& request, const std::function<bool(std::string_view)>& onLine) {
    // Sends the request and hands each complete line that isn't blank to onLine. The result is
    // true when onLine ended the stream by returning false, and false when the server's answer ran
    // to its end; failures are thrown after the transfer has stopped.
    std::stop_token stop = task::currentStopToken();
    LineReader reader;
    int status = 0;
    std::string errorBody;
    std::exception_ptr failure;
    bool stoppedByHandler = false;

    auto handleLine = [&](std::string_view line) {
        try {
            // Tested for each line, so a cancelled task stops even while the server keeps sending.
            if (stop.stop_requested()) throw CancellationError();
            std::size_t first = line.find_first_not_of(" \t");
            if (first == std::string_view::npos) return true;  // blank line
            if (!onLine(line)) {
                stoppedByHandler = true;
                return false;
            }
            return true;
        } catch (...) {
            // The exception is stored and the transfer told to stop, instead of being thrown
            // through the reader and the session. It is rethrown at the end.
            failure = std::current_exception();
            return false;
        }
    };
    auto checkReader = [&](LineReader::Status state) {
        // An earlier failure is kept, since it is the cause the caller needs to see. Any state but
        // `more` ends the transfer.
        if (state == LineReader::Status::lineTooLarge && !failure) {
            failure =
                std::make_exception_ptr(LocalAIError::invalidResponse(TessalModelDataText::responseLineTooLarge()));
        }
        return state == LineReader::Status::more;
    };

    try {
        session_->stream(
            request, [&](const HttpResponseHead& head) { status = head.status; },
            [&](std::string_view chunk) {
                if (status < 200 || status > 299) {
                    // Can't wrap round: no append takes more than the room left, so the body never
                    // grows past the maximum. Once it is full, returning false ends the transfer.
                    std::size_t room = maximumErrorBodyBytes - errorBody.size();
                    errorBody.append(chunk.substr(0, room));
                    return errorBody.size() < maximumErrorBodyBytes;
                }
                return checkReader(reader.feed(chunk, handleLine));
            });
    } catch (...) {
        // With a failure already stored, the session's own exception is dropped, so the original
        // reason is the one reported.
        if (!failure) std::rethrow_exception(normalized(std::current_exception()));
    }
    // Comes before the reader is finished, because the body of an error status went to errorBody
    // and never to the reader.
    if (status < 200 || status > 299) throwStatus(status, errorBody);
    // Delivers a last line that has no line break after it. It is skipped after a stop or failure,
    // so onLine is not called again once it has ended the stream.
    if (!failure && !stoppedByHandler) checkReader(reader.finish(handleLine));
    if (failure) std::rethrow_exception(normalized(failure));
    return stoppedByHandler;
}

// ---------------------------------------------------------------- catalogue

std::vector<TessalOllamaModelPayload> OllamaClient::catalog(std::string_view path) {
    HttpRequest request = makeGet(path);
    try {
        HttpResponse response;
        try {
            response = session_->send(request, maximumModelListBytes, maximumErrorBodyBytes);
        } catch (const HttpError& error) {
            // Only an oversized body gets its own message; other HTTP errors go on to the outer
            // handler, which normalizes them.
            if (error.kind() != HttpError::Kind::bodyTooLarge) throw;
            throw LocalAIError::invalidResponse(TessalModelDataText::modelListTooLarge());
        }
        // A cancellation that arrived during the transfer wins over the answer, so nothing is
        // decoded or stored for a cancelled task.
        task::checkCancellation();
        if (response.status < 200 || response.status > 299) throwStatus(response.status, response.body);
        std::vector<TessalOllamaModelPayload> models;
        try {
            models = TessalOllamaModelList::decode(response.body).models;
        } catch (const std::exception&) {
            // The outer handler sees this as a LocalAIError instead of whatever the decoder threw.
            throw LocalAIError::invalidResponse(TessalModelDataText::malformedModelList());
        }
        // Only the list of installed models is remembered, never that of running ones. It is
        // stored as decoded, before models() filters it, so a reader of freshModelList must apply
        // the filter itself.
        if (path == "tags") {
            std::lock_guard lock(modelListMutex_);
            modelList_.emplace(clock_->monotonicNow(), models);
        }
        return models;
    } catch (...) {
        std::rethrow_exception(normalized(std::current_exception()));
    }
}

namespace {

bool acceptedByBuiltIn(const TessalOllamaModelPayload& entry) {
    return !entry.isRemote() && TessalLocalModelTag::isValid(entry.name);
}

bool acceptedByConnection(const TessalOllamaModelPayload& entry) {
    // Turns the throwing check into a yes or no, so one unusable name removes its entry and not
    // the whole list.
    try {
        ModelEndpoint::validateModelID(entry.name);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// A name without a tag means "latest", so "llama3" and "llama3:latest" compare equal in
// sameTaggedName.
std::string withDefaultTag(std::string_view name) {
    std::string result(name);
    if (result.find(':') == std::string::npos) result += ":latest";
    return result;
}

bool sameTaggedName(std::string_view a, std::string_view b) { return withDefaultTag(a) == withDefaultTag(b); }

bool contains(const std::optional<std::vector<std::string>>& words, std::string_view word) {
    // An unknown list counts as one without the word.
    return words && std::find(words->begin(), words->end(), word) != words->end();
}

}  // namespace

std::vector<LocalModel> OllamaClient::models() {
    std::vector<LocalModel> result;
    for (const auto& entry : catalog("tags")) {
        if (configuredConnection_ ? acceptedByConnection(entry) : acceptedByBuiltIn(entry)) {
            result.push_back(entry.localModel());
        }
    }
    // Stable, so entries that compare as equal keep the server's order.
    std::stable_sort(result.begin(), result.end(),
                     [](const LocalModel& a, const LocalModel& b) { return text::compareNumeric(a.name, b.name) < 0; });
    return result;
}

std::vector<LocalModel> OllamaClient::runningModels() {
    std::vector<LocalModel> result;
    for (const auto& entry : catalog("ps")) {
        // Unlike models(), this keeps all entries of a configured connection, without a name
        // check, and leaves them in the server's order.
        if (configuredConnection_ || acceptedByBuiltIn(entry)) result.push_back(entry.localModel());
    }
    return result;
}

TessalOllamaModelShowResponse OllamaClient::modelMetadata(const std::string& name) {
    LocalModel bare;
    bare.name = name;
    // A hit costs no request, yet the thinking support is noted again, so that the other cache
    // knows the model even if it has no entry for it by now.
    if (auto cached = cachedModelMetadata(name)) {
        thinkingSupportByModel_.rememberThinkingSupport(
            OllamaThinkingSupportCache::thinkingControlSupport(bare, *cached), name);
        return *cached;
    }
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(metadataMutex_);
        // The generation is read before the request goes out. If it is 4 here and
        // forgetModelMetadata makes it 5 while the answer is on its way, the answer is still
        // returned but not stored, as it may describe an outdated model.
        generation = metadataGeneration_;
    }
    HttpRequest request = makeRequest("show", TessalOllamaModelShowRequest{name, false}.toJson());
    request.timeout = timeouts_.metadata;
    TessalOllamaModelShowResponse answer;
    try {
        HttpResponse response;
        try {
            // No lock is held during the request, so two callers may ask for the same model at
            // once; the later answer then replaces the earlier one.
            response = session_->send(request, maximumModelMetadataBytes, maximumErrorBodyBytes);
        } catch (const HttpError& error) {
            if (error.kind() != HttpError::Kind::bodyTooLarge) throw;
            throw LocalAIError::invalidResponse(TessalModelDataText::modelMetadataTooLarge());
        }
        task::checkCancellation();
        if (response.status < 200 || response.status > 299) throwStatus(response.status, response.body);
        answer = TessalOllamaModelShowResponse::decode(response.body);
        // Thrown before the answer is stored, so metadata of a remote model never enters the cache
        // of the built-in engine.
        if (!configuredConnection_ && answer.isRemote()) throw LocalAIError::cloudModelNotAllowed();
    } catch (...) {
        std::rethrow_exception(normalized(std::current_exception()));
    }
    {
        std::lock_guard lock(metadataMutex_);
        if (generation == metadataGeneration_) {
            // A new name that meets a full cache empties it completely, which bounds its size
            // without tracking age. Renewing a name already present removes nothing.
            if (!metadataByModel_.contains(name) && metadataByModel_.size() >= maximumCachedModels) {
                metadataByModel_.clear();
            }
            metadataByModel_.insert_or_assign(name, answer);
        }
    }
    thinkingSupportByModel_.rememberThinkingSupport(OllamaThinkingSupportCache::thinkingControlSupport(bare, answer),
                                                    name);
    return answer;
}

std::optional<TessalOllamaModelShowResponse> OllamaClient::cachedModelMetadata(const std::string& name) const {
    std::lock_guard lock(metadataMutex_);
    auto found = metadataByModel_.find(name);
    if (found == metadataByModel_.end()) return std::nullopt;
    // A copy made under the lock, so it stays valid when another thread clears the cache.
    return found->second;
}

std::optional<std::vector<TessalOllamaModelPayload>> OllamaClient::freshModelList() const {
    std::lock_guard lock(modelListMutex_);
    if (!modelList_) return std::nullopt;
    const auto age = clock_->monotonicNow() - modelList_->first;
    // A negative age means the clock stands before the stored time, and the list is then taken as
    // stale. An age equal to the limit is stale too.
    if (age < std::chrono::steady_clock::duration::zero() || age >= freshModelListAge) return std::nullopt;
    return modelList_->second;
}

void OllamaClient::forgetModelList() {
    std::lock_guard lock(modelListMutex_);
    modelList_.reset();
}

void OllamaClient::forgetModelMetadata() {
    // Takes and releases the lock of the model list before the metadata lock is taken, so the two
    // are never held together.
    forgetModelList();
    std::lock_guard lock(metadataMutex_);
    metadataByModel_.clear();
    // Raised even when the cache was empty, since a request may be under way whose answer must not
    // be stored.
    ++metadataGeneration_;
}

int OllamaClient::requestedContext(const LocalModel& model, int fallback) {
    // Without a setting the fallback is returned and no metadata is fetched.
    if (!settings_.contextTokens) return fallback;
    auto setting = static_cast<int>(*settings_.contextTokens);
    auto maximum = modelMetadata(model.name).maximumContextTokens();
    // An unknown maximum does not block the setting. With a setting of 8192, a maximum of 131072
    // gives 8192, while a maximum of 4096 throws with that number in the message instead of
    // silently lowering the context.
    if (!maximum || *maximum >= setting) return setting;
    throw ModelProviderError::invalidSettings(TessalModelDataText::ollamaMaximumContext(
        locale::formatInteger(*maximum, toRaw(resolved(tessalResourceLanguageSelection())), true)));
}

TessalModelThinkingSupport OllamaClient::thinkingControlSupport(const LocalModel& model) {
    task::checkCancellation();
    validateName(model.name);
    auto answer = modelMetadata(model.name);
    auto support = OllamaThinkingSupportCache::thinkingControlSupport(model, answer);
    // Has to follow modelMetadata, which noted a support derived from the bare name. This one
    // takes the full model into account and replaces it.
    thinkingSupportByModel_.rememberThinkingSupport(support, model.name);
    return support;
}

std::optional<TessalOllamaThinkingValue> OllamaClient::structuredThinkingOption(const LocalModel& model,
                                                                                AgentEffort effort) {
    if (settings_.thinking || settings_.thinkingLevel) {
        // Avoids a metadata request for a model that lists its capabilities without "thinking" and
        // isn't known as a thinking model. A remembered support with usable controls overrules
        // that list.
        if (model.capabilities && !OllamaThinkingSupportCache::isKnownThinkingModel(model) &&
            !contains(model.capabilities, "thinking")) {
            auto cached = thinkingSupportByModel_.rememberedThinkingSupport(model.name);
            bool controllable =
                cached &&
                (cached->kind() == TessalModelThinkingSupport::Kind::boolean ||
                 (cached->kind() == TessalModelThinkingSupport::Kind::levels && cached->levels().hasControls()));
            if (!controllable) return std::nullopt;
        }
        auto answer = modelMetadata(model.name);
        // A chosen level takes precedence over the on or off setting. It is sent only if the model
        // names exactly that text among its values; otherwise the option is left out and no near
        // level is substituted.
        if (settings_.thinkingLevel) {
            std::string_view wanted = toRaw(*settings_.thinkingLevel);
            if (answer.thinking && answer.thinking->values) {
                for (const auto& value : *answer.thinking->values) {
                    if (auto text = std::get_if<std::string>(&value.value); text && *text == wanted) {
                        return TessalOllamaThinkingValue::level(*settings_.thinkingLevel);
                    }
                }
            }
            return std::nullopt;
        }
        // The dereference is valid: one of the two settings is present, and the level was dealt
        // with above.
        bool on = *settings_.thinking;
        auto toggle = TessalOllamaThinkingValue::toggle(on ? TessalOllamaThinkingToggle::enabled
                                                           : TessalOllamaThinkingToggle::disabled);
        auto support = OllamaThinkingSupportCache::thinkingControlSupport(model, answer);
        if (support.kind() == TessalModelThinkingSupport::Kind::boolean) return toggle;
        // A model with levels gets the toggle only if its levels cover the wanted side. With
        // thinking set to off and a model that can't switch it off, nothing is sent.
        if (support.kind() == TessalModelThinkingSupport::Kind::levels &&
            (on ? support.levels().supportsOn() : support.levels().supportsOff())) {
            return toggle;
        }
        return std::nullopt;
    }
    // With no setting by the user the effort decides, based on remembered support alone. No
    // request is made here, so a model whose metadata was never read gets no thinking option.
    auto cached = thinkingSupportByModel_.rememberedThinkingSupport(model.name);
    if (!cached) return std::nullopt;
    if (auto level = TessalOllamaEffortThinking::level(effort, *cached))
        return TessalOllamaThinkingValue::level(*level);
    return std::nullopt;
}

int OllamaClient::structuredOutputTokens(const LocalModel& model,
                                         const std::optional<TessalOllamaThinkingValue>& thinking,
                                         const TessalOllamaStructuredOutputBudget& budget) const {
    // The user's own limit goes in beside the budget, and the thinking value is the one that the
    // request will carry.
    return thinkingSupportByModel_.structuredOutputTokens(model, thinking, budget, settings_.maxOutputTokens);
}

LocalModel OllamaClient::developmentModelWithCapabilities(const LocalModel& model) {
    if (ModelCatalog::descriptor(model.name)) return model;
    // An empty list is treated like a missing one, so the server is asked in both cases. Models
    // known to the catalogue and those with capabilities are returned unchanged without a request.
    if (model.capabilities && !model.capabilities->empty()) return model;
    LocalModel result = model;
    result.capabilities = modelMetadata(model.name).capabilities;
    return result;
}

LocalModel OllamaClient::developmentModel(const std::string& model, bool automaticModelSelection, AgentEffort effort) {
    validateName(model);
    auto installed = models();
    // On a configured connection the named model is used or the call fails: it must be installed
    // and offer tools. Automatic selection and effort play no part in this branch.
    if (configuredConnection_) {
        auto found = std::find_if(installed.begin(), installed.end(),
                                  [&](const LocalModel& entry) { return sameTaggedName(entry.name, model); });
        if (found == installed.end()) throw LocalAIError::modelNotInstalled(model);
        // Asks with the server's spelling of the name, which may carry a ":latest" that the caller
        // left out.
        auto answer = modelMetadata(found->name);
        if (!contains(answer.capabilities, "tools")) throw ModelProviderError::unsupportedTools();
        LocalModel result = *found;
        result.capabilities = answer.capabilities;
        return result;
    }
    if (!automaticModelSelection) {
        auto found = std::find_if(installed.begin(), installed.end(), [&](const LocalModel& entry) {
            return ModelCatalog::sameInstalledName(entry.name, model);
        });
        // Only the named model is completed, which limits this to one metadata request. A model
        // that isn't installed raises no error at this point; selectCodingModel gets the list and
        // decides.
        if (found != installed.end()) *found = developmentModelWithCapabilities(*found);
    }
    return AgentModelRouter::selectCodingModel(installed, model, automaticModelSelection, effort);
}

}  // namespace tessal
