/*
 * Keeps the user's MCP connections, connects their servers in the background, and lets an agent
 * call their tools. Profiles, clients, tool lists and the pending review are main-thread state;
 * keyring reads and connecting run on workers that post their results back. connect starts an
 * attempt, finishAttempt stores its client and tools, snapshot freezes them into a session for one
 * task, and execute serves a call against that session. Both connect and disconnect give the
 * connection a new random revision, so late attempts and calls from older sessions are recognised
 * by comparing it. A call to a writing tool also waits until the one pending review is answered.
 */
#include "TessalApp/Integrations/MCPConnectionsModel.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "ModelDomain/Development/DevelopmentAgentError.h"
#include "Platform/Error.h"
#include "Platform/Json.h"
#include "Platform/JsonCoding.h"
#include "Platform/MainExecutor.h"
#include "Platform/StoragePaths.h"
#include "Platform/Task.h"
#include "Platform/Text.h"
#include "TessalApp/Activity/TessalProjectApprovalPresentation.h"
#include "TessalApp/Basics/QtMainExecutor.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Basics/TessalLanguageChanges.h"
#include "TessalApp/Basics/TessalQuitState.h"
#include "TessalApp/Integrations/MCPPenpotImport.h"
#include "TessalApp/Models/TessalKeyWorker.h"
#include "TessalCore/MCP/MCPCredentialStore.h"
#include "TessalCore/MCP/MCPEndpoint.h"
#include "TessalCore/MCP/MCPError.h"

namespace tessal {
namespace {

// Counted in bytes, unlike the limits below, and applied by displayArguments.
constexpr std::size_t kMaximumShownArgumentBytes = 65536;
// Characters of one argument's value and name in a review; many arguments share the
// shown text's room.
constexpr std::size_t kReviewValueCharacters = 2000;
// The room sharedLimit divides among the arguments of one call.
constexpr std::size_t kReviewSharedCharacters = 60000;
constexpr std::size_t kReviewNameCharacters = 200;
// The start of a value in the sheet's list of arguments, on one line.
constexpr std::size_t kReviewStartCharacters = 60;

std::string localized(std::string_view key, std::string_view fallback) { return TessalAppText::string(key, fallback); }

// Kept as shown text instead of a finished string: views read it through text() again after a
// language change.
TessalShownText disconnectedStatus() { return TessalShownText::key("controlDisconnected", "Disconnected"); }

// Thrown when a call no longer matches the frozen session at its start, and by snapshot when two
// tools would get one name.
DevelopmentAgentError changedError() {
    return DevelopmentAgentError::invalidTool(
        localized("controlMcpChanged", "The MCP connection changed. Reconnect it and start a new task."));
}

// Thrown when the connection matched at the start of a call but no longer does just before the
// server is called, for example after a long review.
DevelopmentAgentError disconnectedError() {
    return DevelopmentAgentError::invalidTool(
        localized("controlMcpDisconnected", "This MCP connection was disconnected."));
}

QString uuidText(const Uuid& id) { return QString::fromStdString(id.text()); }

// Whether a cut JSON text ends inside a string: then its closing quote went with the cut.
bool endsInsideString(std::string_view json) {
    // A backslash inside a string skips the character after it, so an escaped quote does not
    // count. For the cut text "a\"b the first quote opens the string, the backslash passes over
    // the second, and the answer is true. A cut right after a backslash also ends the loop inside
    // the string.
    bool inside = false;
    for (std::size_t index = 0; index < json.size(); ++index) {
        if (inside && json[index] == '\\') {
            ++index;
        } else if (json[index] == '"') {
            inside = !inside;
        }
    }
    return inside;
}

// `json` cut to `limit` characters with "…", its open string closed again.
std::string cutJSON(const std::string& json, std::size_t limit) {
    // The limit counts graphemes, but comparing byte sizes is enough to see whether anything was
    // cut, because the prefix comes from the same text. With limit 4 the value "abcdef" keeps its
    // quote and abc, and becomes "abc…" with the quote closed. The result can therefore be up to
    // two characters longer than the limit.
    const std::string prefix = text::graphemePrefix(json, limit);
    if (prefix.size() >= json.size()) return json;
    return prefix + "…" + (endsInsideString(prefix) ? "\"" : "");
}

// Each argument's name and value as pretty JSON, with the characters its value keeps in
// the review's text when many values share it.
struct ReviewPiece {
    // The raw name, without JSON quotes or escapes; reviewArguments adds those, while
    // reviewArgumentList shows it as a plain name.
    std::string name;
    std::string value;
};

// Values are encoded before they are cut, so a string argument carries its own quotes and every
// limit applies to the JSON text, not to the bare content.
std::vector<ReviewPiece> reviewPieces(const DevelopmentJSONObject& arguments) {
    std::vector<ReviewPiece> pieces;
    for (const auto& [name, value] : arguments)
        pieces.push_back({name, json::writePrettySorted(json::encode(value), json::PrettyStyle::plain)});
    return pieces;
}

// Ten arguments would have 6000 characters each, which a most of 2000 lowers to 2000; a hundred
// get 600 each. Above 750 arguments the share would fall below 80 and is held there, so the total
// may then pass the shared room. A count of zero is treated as one to avoid dividing by zero, and
// most must be at least 80 for the clamp to be valid.
std::size_t sharedLimit(std::size_t count, std::size_t most) {
    return std::clamp<std::size_t>(kReviewSharedCharacters / std::max<std::size_t>(count, 1), 80, most);
}

// A pretty value on one line: a JSON text holds a raw line feed only between its items.
std::string oneLine(const std::string& value) {
    // Drops the line feeds and the indentation after them, leaving one space between items and
    // none just inside brackets. A pretty array of 1 and 2 on four lines becomes [1, 2]: no space
    // after the opening bracket, one after the comma, none before the closing bracket.
    std::string line;
    line.reserve(value.size());
    for (std::size_t index = 0; index < value.size(); ++index) {
        if (value[index] != '\n') {
            line += value[index];
            continue;
        }
        while (index + 1 < value.size() && value[index + 1] == ' ') ++index;
        const bool closes = index + 1 < value.size() && (value[index + 1] == ']' || value[index + 1] == '}');
        if (!line.empty() && line.back() != '[' && line.back() != '{' && !closes) line += ' ';
    }
    return line;
}

}  // namespace

// The watch of the pending review's reply: when its asker stops waiting, the review is
// withdrawn on the main thread.
struct MCPConnectionsModel::ReviewWatch {
    // A stop callback runs on the thread that requests the stop, or at once in this constructor if
    // the stop was already requested, and its destructor waits for a run on another thread. The
    // work should therefore only post to the main thread and not touch the model directly.
    std::stop_callback<std::function<void()>> callback;
    ReviewWatch(std::stop_token token, std::function<void()> work) : callback(std::move(token), std::move(work)) {}
};

// Without a store the model starts with no profiles and refuses to save or remove.
MCPConnectionsModel::MCPConnectionsModel(QObject* parent) : MCPConnectionsModel(Dependencies{}, parent) {}

MCPConnectionsModel::MCPConnectionsModel(Dependencies dependencies, QObject* parent)
    : QObject(parent),
      store_(std::move(dependencies.store)),
      credentials_(std::move(dependencies.credentials)),
      clientFactory_(std::move(dependencies.clientFactory)),
      executor_(std::move(dependencies.executor)),
      keyWorker_(std::move(dependencies.keyWorker)),
      home_(std::move(dependencies.home)) {
    if (!credentials_) credentials_ = std::make_shared<MCPCredentialStore>();
    // The stored texts stay the same but read differently in the new language, so the views are
    // told to read them again. Profiles are included because profilesView carries each status
    // text.
    QObject::connect(&TessalLanguageChanges::instance(), &TessalLanguageChanges::languageChanged, this, [this] {
        if (error_) emit errorChanged();
        if (!statuses_.empty()) {
            emit statusesChanged();
            emit profilesChanged();
        }
    });
    // The factory runs on a worker thread during an attempt, so a replacement must not touch
    // main-thread state.
    if (!clientFactory_)
        clientFactory_ = [](const MCPConnectionProfile& profile, const MCPConnectionSecrets& secrets) {
            return std::make_shared<MCPClient>(profile, secrets, defaultTimeoutSeconds);
        };
    if (!store_) {
        writable_ = false;
        return;
    }
    // An unreadable file leaves the list empty and the model not writable. Without that flag the
    // next save would replace the file with a list that lacks its connections.
    try {
        profiles_ = store_->load();
    } catch (const std::exception&) {
        writable_ = false;
        error_ = TessalShownText::key("controlMcpUnreadable",
                                      "Saved MCP connections could not be read. The original file has been preserved.");
    }
}

// Emits nothing, unlike shutdown. An asker still waiting for a review gets false, running attempts
// are asked to stop, and connected clients are closed on workers. An attempt that ends later finds
// no model, and its posted answer closes the client itself.
MCPConnectionsModel::~MCPConnectionsModel() {
    reviewWatch_.reset();
    if (reviewReply_) (*reviewReply_)(false);
    for (auto& [id, stop] : connectionTasks_) stop->request_stop();
    for (auto& [id, client] : clients_) closeLater(client);
}

// Fills in only the executor and key worker that the dependencies did not provide, while a quit
// state or host that is passed replaces the earlier one. It has to run before anything is saved,
// removed or connected if those two were not injected, because they are used without a null check.
void MCPConnectionsModel::attach(std::shared_ptr<MainExecutor> executor, std::shared_ptr<TessalKeyWorker> keyWorker,
                                 TessalQuitState* quitState, TessalIntegrationsHost* host) {
    if (!executor_) executor_ = executor ? std::move(executor) : std::make_shared<QtMainExecutor>(this);
    if (!keyWorker_) keyWorker_ = keyWorker ? std::move(keyWorker) : std::make_shared<TessalKeyWorker>();
    if (quitState) quitState_ = quitState;
    if (host) host_ = host;
}

// A false answer does not decline the review: it stays pending, and its asker keeps waiting until
// the response is on screen again or the review is answered or withdrawn. Without a host, a review
// that has an owner cannot be shown.
bool MCPConnectionsModel::canPresentReview() const {
    if ((quitState_ && quitState_->isQuitting()) || !pendingReview_) return false;
    // A review of the plug-ins screen has no response behind it.
    if (!pendingReview_->owner) return true;
    return host_ && host_->responseIsOnScreen(*pendingReview_->owner);
}

// The weak pointer is read when the work runs on the executor, not when it is posted, so work that
// outlives the model is dropped.
void MCPConnectionsModel::post(std::function<void(MCPConnectionsModel&)> work) {
    executor_->post([weak = QPointer<MCPConnectionsModel>(this), work = std::move(work)] {
        if (weak) work(*weak);
    });
}

// Compares the texts as they read now, so setting the same message again emits nothing. The
// comparison has to come before the move, which replaces the old error.
void MCPConnectionsModel::setError(std::optional<TessalShownText> error) {
    const bool same = error ? this->error() == error->text() : !error_;
    error_ = std::move(error);
    if (!same) emit errorChanged();
}

// None means the connection was neither connected nor disconnected since this model was created.
std::optional<Uuid> MCPConnectionsModel::revision(const Uuid& id) const {
    const auto found = revisions_.find(id);
    if (found == revisions_.end()) return std::nullopt;
    return found->second;
}

// The closure shares ownership of the client, so the caller may drop its own pointer at once. A
// null client is accepted and ignored.
void MCPConnectionsModel::closeLater(std::shared_ptr<MCPClient> client) {
    if (!client) return;
    // Closing may wait for a local server to end: never on the main thread.
    startDetachedWork({}, [client = std::move(client)] { client->disconnect(); });
}

// Reads the file again, for example after it changed on disk or became readable. It does nothing
// while a connection is being attempted or a save is running, since the file may then still hold
// the list from before that save.
void MCPConnectionsModel::refreshProfiles() {
    if (!busy_.empty() || saving_ || !store_) return;
    std::vector<MCPConnectionProfile> loaded;
    try {
        loaded = store_->load();
    } catch (const std::exception&) {
        // The profiles already in memory and their connections stay as they are; only writing is
        // blocked until a later refresh can read the file.
        writable_ = false;
        setError(TessalShownText::key(
            "controlMcpUnreadable", "Saved MCP connections could not be read. The original file has been preserved."));
        return;
    }
    // Profiles are compared whole, so a connection ends when any of its fields changed on disk,
    // not only when it was removed. The loop runs over a copy because disconnect emits signals
    // whose handlers may change the list. The old list stays in place until afterwards, since
    // disconnect looks the profile's name up in it.
    for (const auto& profile : std::vector<MCPConnectionProfile>(profiles_))
        if (std::find(loaded.begin(), loaded.end(), profile) == loaded.end()) disconnect(profile.id);
    profiles_ = std::move(loaded);
    writable_ = true;
    emit profilesChanged();
    setError(std::nullopt);
}

// Checks and validates on the main thread, writes the secrets and then the list on the key worker,
// and finishes in commitSave. A refusal calls done before save returns; otherwise done comes later
// on the main thread, and not at all if the model is gone by then.
void MCPConnectionsModel::save(const MCPConnectionProfile& profile, const MCPConnectionSecrets& secrets,
                               std::function<void(bool)> done) {
    // Refers to done instead of owning it, so it may be used only for the refusals above the point
    // where done moves into the worker's closure.
    auto finish = [&done](bool saved) {
        if (done) done(saved);
    };
    if (!writable_ || !store_) {
        setError(TessalShownText::key("controlMcpResolveFile",
                                      "Resolve the unreadable MCP connections file before saving changes."));
        return finish(false);
    }
    if (busy_.count(profile.id)) {
        // The editor would otherwise keep showing an older error beside a refused save.
        setError(
            TessalShownText::key("controlMcpSaveWhileConnecting", "Disconnect this connection before saving changes."));
        return finish(false);
    }
    // Refused without a message. A second save would build its list from profiles that do not yet
    // contain the first one's change, and writing it would lose that change.
    if (saving_) return finish(false);
    MCPConnectionProfile validated;
    try {
        validated = profile.validated();
    } catch (const std::exception&) {
        setError(TessalShownText::sentenceOf(std::current_exception()));
        return finish(false);
    }
    // The saved profile goes to the end whether it is new or edited: saving B in the list A, B, C
    // gives A, C, B.
    std::vector<MCPConnectionProfile> list;
    for (const auto& existing : profiles_)
        if (existing.id != validated.id) list.push_back(existing);
    list.push_back(validated);
    // Stays set until commitSave and holds off other saves, remove and refreshProfiles, so the
    // list built above is still right when the worker writes it.
    saving_ = true;
    // The worker gets its own copy of the store, because the model and its store may be destroyed
    // while the write is queued.
    auto store = std::make_shared<MCPConnectionStore>(*store_);
    keyWorker_->enqueue([weak = QPointer<MCPConnectionsModel>(this), executor = executor_, credentials = credentials_,
                         store, validated, list, secrets, done = std::move(done)] {
        std::exception_ptr failure;
        try {
            // A stored item that no longer decodes is overwritten: it would otherwise
            // block every later save of this connection.
            const auto previous = credentials->loadForEditing(validated.id);
            // The secrets are written first, so a failure here leaves the list file untouched. If
            // the list then fails, the earlier secrets are put back, or the item is removed when
            // the earlier one could not be decoded and there is nothing to restore. The failure
            // reported remains that of the list, whatever happens while restoring.
            credentials->save(secrets, validated.id);
            try {
                store->save(list);
            } catch (...) {
                failure = std::current_exception();
                try {
                    if (previous.broken)
                        credentials->remove(validated.id);
                    else
                        credentials->save(previous.secrets, validated.id);
                } catch (...) {
                }
            }
        } catch (...) {
            failure = std::current_exception();
        }
        executor->post([weak, validated, list, failure, done] {
            if (weak) weak->commitSave(validated, list, failure, done);
        });
    });
}

// On failure the profiles and a running connection stay as they were. On success the connection is
// always ended, even if only its name changed, and the user or the caller has to connect it again.
void MCPConnectionsModel::commitSave(const MCPConnectionProfile& profile, const std::vector<MCPConnectionProfile>& list,
                                     std::exception_ptr failure, std::function<void(bool)> done) {
    // Cleared before done is called, so that done may start another save.
    saving_ = false;
    if (failure) {
        setError(TessalShownText::sentenceOf(failure));
        if (done) done(false);
        return;
    }
    // Comes before the new list is taken over: disconnect finds a pending review by the profile's
    // name, and after a rename only the old list still has the name the review shows.
    disconnect(profile.id);
    profiles_ = list;
    emit profilesChanged();
    setError(std::nullopt);
    if (done) done(true);
}

// The list is written first, and if that fails nothing else changes. The connection then ends and
// leaves the list, and its secrets are removed on the key worker. A failure there is shown as an
// error but does not bring the profile back; success clears the error line.
void MCPConnectionsModel::remove(const Uuid& id) {
    if (!writable_ || !store_ || saving_) return;
    std::vector<MCPConnectionProfile> list;
    for (const auto& existing : profiles_)
        if (existing.id != id) list.push_back(existing);
    try {
        store_->save(list);
    } catch (const std::exception&) {
        setError(TessalShownText::sentenceOf(std::current_exception()));
        return;
    }
    disconnect(id);
    profiles_ = std::move(list);
    emit profilesChanged();
    keyWorker_->enqueue(
        [weak = QPointer<MCPConnectionsModel>(this), executor = executor_, credentials = credentials_, id] {
            std::optional<std::string> failure;
            try {
                credentials->remove(id);
            } catch (...) {
                failure = errorSentence(std::current_exception());
            }
            executor->post([weak, failure] {
                if (weak) weak->setError(failure);
            });
        });
}

// Calls done on the main thread, with the stored item or with none and the failure's sentence. If
// the model is gone by then, done is not called.
void MCPConnectionsModel::loadSecrets(
    const Uuid& id, std::function<void(std::optional<MCPCredentialStore::Stored>, std::string failure)> done) {
    keyWorker_->enqueue([weak = QPointer<MCPConnectionsModel>(this), executor = executor_, credentials = credentials_,
                         id, done = std::move(done)] {
        std::optional<MCPCredentialStore::Stored> stored;
        std::string failure;
        try {
            stored = credentials->loadForEditing(id);
        } catch (...) {
            failure = errorSentence(std::current_exception());
        }
        executor->post([weak, stored = std::move(stored), failure, done] {
            if (weak) done(stored, failure);
        });
    });
}

// save writes profile and secrets together, so the secrets are loaded first and passed back
// unchanged; if they cannot be read, nothing is saved. Since a save ends the connection, switching
// one off disconnects it, while switching one on only allows connect to be called.
void MCPConnectionsModel::setEnabled(bool enabled, const MCPConnectionProfile& profile) {
    MCPConnectionProfile copy = profile;
    copy.enabled = enabled;
    keyWorker_->enqueue(
        [weak = QPointer<MCPConnectionsModel>(this), executor = executor_, credentials = credentials_, copy] {
            std::optional<MCPConnectionSecrets> secrets;
            std::string failure;
            try {
                secrets = credentials->load(copy.id);
            } catch (...) {
                failure = errorSentence(std::current_exception());
            }
            executor->post([weak, copy, secrets, failure] {
                if (!weak) return;
                if (!secrets) return weak->setError(failure);
                weak->save(copy, *secrets);
            });
        });
}

void MCPConnectionsModel::connect(const MCPConnectionProfile& profile) {
    if (!profile.enabled || busy_.count(profile.id)) return;
    // Must come before the lines below: it closes an earlier client and clears the busy mark, the
    // status and the tools, and would otherwise wipe the state of the new attempt.
    disconnect(profile.id);
    const Uuid id = profile.id;
    const Uuid attempt = Uuid::random();
    // Replaces the revision that disconnect has just set. The attempt carries this value with it,
    // and finishAttempt accepts its result only while the two still match.
    revisions_[id] = attempt;
    busy_.insert(id);
    statuses_.insert_or_assign(id, TessalShownText::key("controlConnecting", "Connecting…"));
    emit statusesChanged();
    emit profilesChanged();
    setError(std::nullopt);
    // Shared by the model, the key worker and the connecting worker, so it outlives the map entry
    // that disconnect erases.
    auto stop = std::make_shared<std::stop_source>();
    connectionTasks_[id] = stop;
    // The secrets come from the keyring on the key worker; the client connects on a
    // worker of its own, which the attempt's stop source cancels.
    keyWorker_->enqueue([weak = QPointer<MCPConnectionsModel>(this), executor = executor_, credentials = credentials_,
                         factory = clientFactory_, profile, attempt, stop] {
        // The one way back for every outcome. The stop is read when the posted closure runs, so a
        // stop requested after the client connected but before its result arrived still counts. If
        // the model is gone, nobody else holds the client, so it is closed here on a worker.
        auto answer = [weak, executor, id = profile.id, attempt, stop](
                          std::shared_ptr<MCPClient> client, std::vector<MCPTool> tools, std::exception_ptr failure) {
            executor->post([weak, id, attempt, stop, client, tools = std::move(tools), failure]() mutable {
                if (weak)
                    weak->finishAttempt(id, attempt, std::move(client), std::move(tools), failure,
                                        stop->stop_requested());
                else if (client)
                    startDetachedWork({}, [client] { client->disconnect(); });
            });
        };
        MCPConnectionSecrets secrets;
        try {
            // The task may have waited in the key worker's queue; an attempt stopped in the
            // meantime ends here without reading the keyring.
            if (stop->stop_requested()) throw CancellationError();
            secrets = credentials->load(profile.id);
        } catch (...) {
            return answer(nullptr, {}, std::current_exception());
        }
        startDetachedWork(stop->get_token(), [factory, profile, secrets, answer] {
            std::shared_ptr<MCPClient> client;
            try {
                client = factory(profile, secrets);
                auto tools = client->connect();
                answer(client, std::move(tools), nullptr);
            } catch (...) {
                // The failure is kept before the client is closed, and the closing may block
                // because this is already a worker thread.
                auto failure = std::current_exception();
                if (client) client->disconnect();
                answer(nullptr, {}, failure);
            }
        });
    });
}

void MCPConnectionsModel::finishAttempt(const Uuid& id, const Uuid& attempt, std::shared_ptr<MCPClient> client,
                                        std::vector<MCPTool> tools, std::exception_ptr failure, bool cancelled) {
    // False once disconnect or a newer connect has changed the revision. Status, busy mark and
    // tools then belong to that later step, so an outdated result only has its client closed and
    // an outdated failure is ignored.
    const bool current = revision(id) == attempt;
    if (!failure) {
        if (!current || cancelled) return closeLater(std::move(client));
        const auto count = tools.size();
        // Read before the next line moves the client away.
        leftOutTools_[id] = client->leftOutTools();
        clients_[id] = std::move(client);
        tools_[id] = std::move(tools);
        // Keeps the number and builds the sentence on demand, so it follows a language change:
        // three tools read as "Connected · 3 tools".
        statuses_.insert_or_assign(id, TessalShownText::made([count] {
                                       return text::replacingAll(
                                           localized("controlConnectedTools", "Connected · %d tools"), "%d",
                                           std::to_string(count));
                                   }));
    } else {
        if (!current) return;
        // A cancelled attempt counts as disconnected and puts nothing on the error line; other
        // failures do both.
        cancelled = cancelled || isCancellation(failure);
        statuses_.insert_or_assign(id, cancelled
                                           ? disconnectedStatus()
                                           : TessalShownText::key("controlConnectionFailed", "Connection failed"));
        if (!cancelled) setError(TessalShownText::sentenceOf(failure));
    }
    busy_.erase(id);
    connectionTasks_.erase(id);
    emit toolsChanged();
    emit statusesChanged();
    emit profilesChanged();
}

// Also correct for a connection that is idle or unknown: it then only gets a new revision and the
// disconnected status. The new revision turns away a running attempt as well as calls from
// sessions frozen earlier.
void MCPConnectionsModel::disconnect(const Uuid& id) {
    revisions_[id] = Uuid::random();
    if (const auto task = connectionTasks_.find(id); task != connectionTasks_.end()) {
        task->second->request_stop();
        connectionTasks_.erase(task);
    }
    if (const auto client = clients_.find(id); client != clients_.end()) {
        closeLater(client->second);
        clients_.erase(client);
    }
    tools_.erase(id);
    leftOutTools_.erase(id);
    busy_.erase(id);
    statuses_.insert_or_assign(id, disconnectedStatus());
    emit toolsChanged();
    emit statusesChanged();
    emit profilesChanged();
    std::optional<std::string> reviewName;
    if (pendingReview_) reviewName = pendingReview_->connectionName;
    std::optional<std::string> profileName;
    for (const auto& profile : profiles_)
        if (profile.id == id) {
            profileName = profile.name;
            break;
        }
    // The pending review is matched by the connection's name, so the profile must still be in the
    // list when this runs, and callers replace the list only afterwards. If there is neither a
    // review nor a profile, both names are empty and respondToReview finds nothing to answer.
    if (reviewName == profileName) respondToReview(false);
}

// Reads the URL from another tool's configuration file and saves it as a connection. A missing or
// unreadable file, text that is not UTF-8 and a URL that cannot be separated share one message; a
// file without such a URL gets its own.
void MCPConnectionsModel::importExistingPenpot() {
    const auto home = home_ ? *home_ : StoragePaths::homeDirectory();
    const auto failed = [this] {
        setError(TessalShownText::key(
            "controlPenpotImportFailed",
            "The existing Penpot connection could not be imported. Add its URL using the Penpot preset."));
    };
    std::ifstream file(home / ".codex" / "config.toml", std::ios::binary);
    if (!file) return failed();
    std::ostringstream contents;
    contents << file.rdbuf();
    if (file.bad() || !text::isValidUtf8(contents.str())) return failed();
    const auto url = MCPPenpotImport::url(contents.str());
    if (!url) {
        return setError(
            TessalShownText::key("controlPenpotNotFound",
                                 "No Penpot URL was found in your existing MCP configuration. Add it using the Penpot "
                                 "preset."));
    }
    // The URL's query parameters may hold secrets, so they are stored with the credentials, and
    // the profile keeps only the endpoint.
    MCPEndpoint::Separated separated;
    try {
        separated = MCPEndpoint::separateSecrets(*url);
    } catch (const std::exception&) {
        return failed();
    }
    MCPConnectionProfile profile;
    profile.id = Uuid::random();
    // An existing connection of that name, in any letter case, gives its id, so importing again
    // replaces it instead of adding a second one.
    for (const auto& existing : profiles_)
        if (text::lowercased(existing.name) == "penpot") {
            profile.id = existing.id;
            break;
        }
    profile.name = "Penpot";
    profile.transport = MCPTransport::http;
    profile.endpoint = separated.endpoint;
    profile.enabled = true;
    profile.permission = MCPPermission::askForWrites;
    MCPConnectionSecrets secrets;
    secrets.queryParameters = separated.queryParameters;
    // Connecting waits for the save, because commitSave disconnects this id and would end an
    // attempt started earlier.
    save(profile, secrets, [weak = QPointer<MCPConnectionsModel>(this), profile](bool saved) {
        if (weak && saved) weak->connect(profile);
    });
}

// The ids are gathered first because disconnect erases from both maps, which would invalidate a
// loop over them. The set also keeps an id found in both from being disconnected twice.
void MCPConnectionsModel::shutdown() {
    respondToReview(false);
    std::set<Uuid> ids;
    for (const auto& [id, client] : clients_) ids.insert(id);
    for (const auto& [id, task] : connectionTasks_) ids.insert(id);
    for (const auto& id : ids) disconnect(id);
}

// Copies profile, tool and revision and shares the client, so later changes to the model do not
// alter a session. execute compares these copies with the model's state to see whether a call may
// still go through. Connections that are switched off or have no client are passed over.
MCPToolSession MCPConnectionsModel::snapshot(ComposerMode mode) const {
    MCPToolSession session;
    for (const auto& profile : profiles_) {
        if (!profile.enabled) continue;
        const auto client = clients_.find(profile.id);
        const auto current = revisions_.find(profile.id);
        if (client == clients_.end() || current == revisions_.end()) continue;
        const auto tools = tools_.find(profile.id);
        if (tools == tools_.end()) continue;
        for (std::size_t index = 0; index < tools->second.size(); ++index) {
            const MCPTool& tool = tools->second[index];
            const bool readOnly = tool.isReadOnly();
            // Read-only tools are offered in every mode; writing tools only in agent mode and only
            // if the connection asks before writes.
            if (!readOnly && !(mode == ComposerMode::agent && profile.permission == MCPPermission::askForWrites))
                continue;
            // The index counts the tools passed over above as well. If tool 0 writes and tool 1
            // only reads, tool 1 keeps the name made from 1 in every mode.
            const std::string name = MCPToolSession::generatedName(profile.id, index);
            // Two connections whose ids share their first 12 digits would put one name
            // on the wire twice and send calls to the wrong server.
            if (session.bindings.count(name)) throw changedError();
            session.tools.emplace_back(name, MCPToolSession::description(profile, tool), tool.inputSchema, readOnly);
            session.bindings[name] = {profile, tool, client->second, current->second};
        }
    }
    // Counts what is offered in this mode, after the filter, and exactly the maximum still passes.
    if (session.tools.size() > MCPToolSession::maximumTools)
        throw DevelopmentAgentError::invalidTool(
            localized("controlMcpToolLimit",
                      "More than 64 MCP tools are connected. Disconnect unused servers before starting a task."));
    return session;
}

// Goes back to the agent as the result of its call, marked as an error, so a refusal does not end
// the response as an exception would.
std::string MCPConnectionsModel::declinedText() {
    return "The user declined this integration action. No tool was called. Do not bypass this decision using "
           "another tool or implementation.";
}

// Static, and reaches the model only through the weak pointer on the main thread, because the
// model may be destroyed during the call. It waits for the main thread, for the user's answer and
// for the server, so it belongs on a worker thread.
DevelopmentExternalResult MCPConnectionsModel::execute(const DevelopmentToolCall& call, const MCPToolSession& session,
                                                       QPointer<MCPConnectionsModel> model,
                                                       std::shared_ptr<MainExecutor> executor,
                                                       const CallContext& context, std::stop_token cancel) {
    const auto found = session.bindings.find(call.function.name);
    if (found == session.bindings.end()) throw changedError();
    const MCPToolSession::Binding& binding = found->second;
    enum class State { current, changed, disconnected };
    // One main-thread read: still the frozen connection, profile and client?
    const auto state = [&] {
        // The binding is copied into the closure. The connection is current only if its revision
        // is the frozen one, its profile is unchanged in every field and it still has a client.
        return callOnMain<State>(*executor, cancel, [model, binding]() -> State {
            if (!model || model->revision(binding.profile.id) != binding.revision) return State::changed;
            const auto& profiles = model->profiles_;
            if (std::find(profiles.begin(), profiles.end(), binding.profile) == profiles.end()) return State::changed;
            if (!model->clients_.count(binding.profile.id)) return State::changed;
            return State::current;
        });
    };
    if (state() != State::current) throw changedError();
    const bool readOnly = binding.tool.isReadOnly();
    if (!readOnly) {
        // snapshot already leaves such tools out; the rule is checked again here, where the call
        // would be made.
        if (binding.profile.permission != MCPPermission::askForWrites)
            throw DevelopmentAgentError::invalidTool(
                localized("controlMcpReadOnly", "This connection permits read-only tools."));
        MCPActionReview review;
        review.connectionName = binding.profile.name;
        review.toolName = binding.tool.name;
        review.arguments = reviewArguments(call.function.arguments);
        review.argumentList = reviewArgumentList(call.function.arguments);
        review.owner = context.owner;
        // A scheduled run has nobody to show the review to: waiting would hold every
        // later run, so it is declined at once.
        const bool allowed = !context.scheduledRun && requestReview(model, executor, std::move(review), cancel);
        // requestReview answers false both when the user declines and when the wait is cancelled.
        // Testing the token first keeps a cancelled call from being reported to the agent as a
        // refusal by the user.
        if (cancel.stop_requested()) throw CancellationError();
        if (!allowed) return DevelopmentExternalResult(declinedText(), true);
    }
    if (cancel.stop_requested()) throw CancellationError();
    // The review may have been open for any length of time, so the connection is checked again
    // before the server is reached.
    if (state() != State::current) throw disconnectedError();
    // The server gets the tool's own name, not the generated one the agent used. An error the
    // server reports in its result is passed on as a result, not thrown.
    const MCPToolResult result = binding.client->callTool(binding.tool.name, call.function.arguments, !readOnly);
    return DevelopmentExternalResult(result.readableText(), result.isError);
}

bool MCPConnectionsModel::requestReview(QPointer<MCPConnectionsModel> model, std::shared_ptr<MainExecutor> executor,
                                        MCPActionReview review, std::stop_token cancel) {
    try {
        return awaitReply<bool>(cancel, [&](OneShotReply<bool> reply) {
            // Answered false when the executor drops the closure unrun or the model is gone.
            auto ran = std::make_shared<bool>(false);
            // A shared pointer runs its deleter when the last copy goes, even though it holds
            // null. The posted closure keeps a copy, so if the closure is destroyed without
            // running, the deleter answers false and the asker does not wait forever. Once the
            // closure has run, the flag keeps the deleter quiet.
            auto unanswered = std::shared_ptr<void>(nullptr, [reply, ran](void*) {
                if (!*ran) reply(false);
            });
            executor->post([model, review, reply, unanswered, ran] {
                *ran = true;
                if (model)
                    model->review(review, reply);
                else
                    reply(false);
            });
        });
    } catch (const CancellationError&) {
        return false;
    }
}

void MCPConnectionsModel::review(const MCPActionReview& review, OneShotReply<bool> reply) {
    // The asker stopped waiting before the review reached the main thread, so it is not shown and
    // an earlier pending review is left alone.
    if (reply.withdrawn().stop_requested()) return;
    // There is room for one review at a time: a newer one declines the one still open.
    respondToReview(false);
    pendingReview_ = review;
    reviewReply_ = reply;
    // Set last, when the review and its reply are in place. If the stop comes just now, the
    // callback runs during this construction but only posts, so the withdrawal follows after this
    // method has ended.
    reviewWatch_ = std::make_unique<ReviewWatch>(
        reply.withdrawn(), [weak = QPointer<MCPConnectionsModel>(this), executor = executor_, id = review.id] {
            executor->post([weak, id] {
                if (weak) weak->withdrawReview(id);
            });
        });
    emit pendingReviewChanged();
}

// The id matters because the withdrawal arrives later through the executor: by then another review
// may be pending, which must not be declined in its place.
void MCPConnectionsModel::withdrawReview(const Uuid& reviewID) {
    if (pendingReview_ && pendingReview_->id == reviewID) respondToReview(false);
}

// Clears everything before the reply and the signal go out, so code they trigger already sees no
// pending review and cannot answer it twice. Without a pending review it does nothing, which
// disconnect and shutdown rely on.
void MCPConnectionsModel::respondToReview(bool allowed) {
    auto reply = std::move(reviewReply_);
    reviewReply_.reset();
    reviewWatch_.reset();
    const bool hadReview = pendingReview_.has_value();
    pendingReview_.reset();
    if (reply) (*reply)(allowed);
    if (hadReview) emit pendingReviewChanged();
}

// The sheet names the review it showed, so a click that arrives after another review took its
// place is ignored instead of answering the new one.
void MCPConnectionsModel::respondToReviewID(bool allowed, const QString& reviewID) {
    if (!pendingReview_ || uuidText(pendingReview_->id) != reviewID) return;
    respondToReview(allowed);
}

// Names can come from a server, so the text is made valid UTF-8 before the shared display rule is
// applied.
std::string MCPConnectionsModel::displayName(const std::string& value) {
    return TessalProjectApprovalPresentation::visibleName(text::sanitizeUtf8(value));
}

std::string MCPConnectionsModel::reviewText(std::string_view text) {
    return TessalProjectApprovalPresentation::visibleCommand(text::sanitizeUtf8(text));
}

// Builds the object by hand so that a long value is cut by itself and cannot push later arguments
// out of the review. Each argument stays visible by name with at least the start of its value, and
// the brackets and commas stay in place.
std::string MCPConnectionsModel::reviewArguments(const DevelopmentJSONObject& arguments) {
    if (arguments.empty()) return "{}";
    const auto pieces = reviewPieces(arguments);
    const std::size_t valueLimit = sharedLimit(pieces.size(), kReviewValueCharacters);
    std::string shown = "{";
    for (std::size_t index = 0; index < pieces.size(); ++index) {
        const std::string value = cutJSON(pieces[index].value, valueLimit);
        // The value's own lines stay indented under its name.
        shown += "\n  " + cutJSON(Json(pieces[index].name).dump(), kReviewNameCharacters) + ": " +
                 text::replacingAll(value, "\n", "\n  ");
        if (index + 1 < pieces.size()) shown += ',';
    }
    return reviewText(shown + "\n}");
}

std::vector<MCPActionReview::Argument> MCPConnectionsModel::reviewArgumentList(const DevelopmentJSONObject& arguments) {
    const auto pieces = reviewPieces(arguments);
    // Under its disclosure a value has the whole shared room, not the list's share.
    const std::size_t wholeLimit = sharedLimit(pieces.size(), kReviewSharedCharacters);
    std::vector<MCPActionReview::Argument> list;
    for (const auto& piece : pieces) {
        // The name and the start stand on one line: line breaks in them are escapes too.
        std::string name = text::graphemePrefix(piece.name, kReviewNameCharacters);
        if (name.size() < piece.name.size()) name += "…";
        // The start is put on one line before it is cut, so its 60 characters are not spent on
        // indentation. For a short value such as 5, start and whole are the same, which
        // pendingReviewView takes to mean there is nothing to unfold; an array differs because its
        // whole form has several lines.
        list.push_back({TessalProjectApprovalPresentation::visibleName(text::sanitizeUtf8(name)),
                        TessalProjectApprovalPresentation::visibleName(
                            text::sanitizeUtf8(cutJSON(oneLine(piece.value), kReviewStartCharacters))),
                        reviewText(cutJSON(piece.value, wholeLimit))});
    }
    return list;
}

// Cuts before making the text valid, so only the part that is shown is processed. A text of
// exactly the limit is returned without the "…".
std::string MCPConnectionsModel::displayArguments(const std::string& value) {
    if (value.size() <= kMaximumShownArgumentBytes) return text::sanitizeUtf8(value);
    return text::sanitizeUtf8(text::utf8Prefix(value, kMaximumShownArgumentBytes)) + "…";
}

std::map<Uuid, std::string> MCPConnectionsModel::statuses() const {
    std::map<Uuid, std::string> made;
    for (const auto& [id, status] : statuses_) made.emplace(id, status.text());
    return made;
}

// None for a connection that was neither connected nor disconnected since the model was created;
// profilesView shows an empty status for it.
std::optional<std::string> MCPConnectionsModel::status(const Uuid& id) const {
    const auto found = statuses_.find(id);
    return found == statuses_.end() ? std::nullopt : std::optional(found->second.text());
}

QVariantList MCPConnectionsModel::profilesView() const {
    QVariantList rows;
    for (const auto& profile : profiles_) {
        const auto status = statuses_.find(profile.id);
        const auto tools = tools_.find(profile.id);
        // fromUtf8 receives only a pointer here, so toRaw has to return text that ends with a null
        // character, as a string literal does.
        rows.push_back(QVariantMap{
            {"id", uuidText(profile.id)},
            {"name", QString::fromStdString(displayName(profile.name))},
            {"transport", QString::fromUtf8(toRaw(profile.transport).data())},
            {"endpoint", QString::fromStdString(profile.endpoint)},
            {"command", QString::fromStdString(profile.command)},
            {"enabled", profile.enabled},
            {"permission", QString::fromUtf8(toRaw(profile.permission).data())},
            {"status", status == statuses_.end() ? QString() : QString::fromStdString(status->second.text())},
            {"busy", busy_.count(profile.id) > 0},
            {"connected", clients_.count(profile.id) > 0},
            {"toolCount", tools == tools_.end() ? 0 : static_cast<int>(tools->second.size())},
        });
    }
    return rows;
}

QString MCPConnectionsModel::errorText() const { return QString::fromStdString(error().value_or("")); }

QVariantMap MCPConnectionsModel::pendingReviewView() const {
    if (!pendingReview_) return {};
    QVariantList rows;
    // Whoever asked, the sheet shows every text by the one rule of the reviews.
    const auto line = [](const std::string& text) {
        return QString::fromStdString(TessalProjectApprovalPresentation::visibleName(text::sanitizeUtf8(text)));
    };
    // The folded flag compares the stored texts, before the display rules and the byte limit are
    // applied to them.
    for (const auto& argument : pendingReview_->argumentList)
        rows.push_back(QVariantMap{{"name", line(argument.name)},
                                   {"start", line(argument.start)},
                                   {"whole", QString::fromStdString(reviewText(displayArguments(argument.whole)))},
                                   {"folded", argument.start != argument.whole}});
    return {{"id", uuidText(pendingReview_->id)},
            {"connectionName", QString::fromStdString(displayName(pendingReview_->connectionName))},
            {"toolName", QString::fromStdString(displayName(pendingReview_->toolName))},
            {"arguments", QString::fromStdString(reviewText(displayArguments(pendingReview_->arguments)))},
            {"argumentRows", rows},
            {"description", QString::fromStdString(reviewText(pendingReview_->description))},
            {"summary", QString::fromStdString(reviewText(displayArguments(pendingReview_->summary)))}};
}

QVariantList MCPConnectionsModel::leftOutToolsView(const QString& profileID) const {
    QVariantList rows;
    const auto id = Uuid::parse(profileID.toStdString());
    // An id that does not parse is treated like one without an entry, so a single test covers
    // both.
    const auto found = id ? leftOutTools_.find(*id) : leftOutTools_.end();
    if (found == leftOutTools_.end()) return rows;
    for (const auto& tool : found->second) {
        std::string reason;
        // The model stores the reason as a value and words it here, so each reading uses the
        // current language.
        switch (tool.reason) {
            case MCPLeftOutTool::Reason::invalidName:
                reason = localized("pluginsToolLeftOutName", "Left out: its name is not a valid tool name.");
                break;
            case MCPLeftOutTool::Reason::invalidSchema:
                reason =
                    localized("pluginsToolLeftOutSchema", "Left out: its input schema does not describe an object.");
                break;
            case MCPLeftOutTool::Reason::tooLarge:
                reason = localized("pluginsToolLeftOutSize", "Left out: its definition is larger than a tool may be.");
                break;
        }
        rows.push_back(QVariantMap{{"name", QString::fromStdString(displayName(tool.name))},
                                   {"reason", QString::fromStdString(reason)}});
    }
    return rows;
}

QVariantList MCPConnectionsModel::toolsView(const QString& profileID) const {
    QVariantList rows;
    const auto id = Uuid::parse(profileID.toStdString());
    if (!id) return rows;
    // disconnect erases the entry, so a connection without a client has no rows here.
    const auto tools = tools_.find(*id);
    if (tools == tools_.end()) return rows;
    for (const auto& tool : tools->second)
        rows.push_back(
            QVariantMap{{"name", QString::fromStdString(displayName(tool.name))},
                        {"description", QString::fromStdString(text::sanitizeUtf8(tool.description.value_or("")))},
                        {"readOnly", tool.isReadOnly()}});
    return rows;
}

}  // namespace tessal
