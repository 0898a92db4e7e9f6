/*
 * Keeps one secret per (service, account) pair, either in the desktop keyring through libsecret or
 * in a map behind a mutex. Each SystemSecretStore call checks for cancellation, starts a
 * CallGuard, connects, builds the attributes and then searches or clears, passing the guard's
 * cancellable to every blocking step. Libsecret errors go through CallGuard::fail, which picks the
 * exception to throw. Owned handles are declared after the guard, so they are released before it,
 * on a throw as well.
 */
#include "Platform/SecretStore.h"

#include <libsecret/secret.h>

#include <atomic>
#include <condition_variable>
#include <thread>

#include "Platform/Task.h"

namespace tessal {
namespace {

// Static because libsecret gets a bare pointer to it. With SECRET_SCHEMA_NONE the schema name
// takes part in matching, so changing the name or an attribute name would leave items already
// stored unfound.
const SecretSchema* genericPasswordSchema() {
    static const SecretSchema schema = {
        "ai.tessal.desktop.GenericPassword",
        SECRET_SCHEMA_NONE,
        {
            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
    };
    return &schema;
}

[[noreturn]] void unavailable(const std::string& detail) {
    throw SecretStoreError(SecretStoreError::Kind::unavailable, detail);
}

// Frees a C handle at scope end, also when fail() throws midway. Null is allowed and frees
// nothing; copying is deleted because two owners would free the same handle twice.
template <typename T, void (*Free)(T*)>
struct Owned {
    T* value = nullptr;
    Owned() = default;
    explicit Owned(T* v) : value(v) {}
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    ~Owned() {
        if (value) Free(value);
    }
};

void unrefService(SecretService* service) { g_object_unref(service); }
void unrefValue(SecretValue* value) { secret_value_unref(value); }
void freeItemList(GList* list) { g_list_free_full(list, g_object_unref); }

// One keyring call: a GCancellable that fires when the calling task is cancelled or
// the time limit passes, so no call can hang on an absent service or a prompt.
class CallGuard {
public:
    explicit CallGuard(std::chrono::milliseconds limit)
        : cancellable_(g_cancellable_new()),
          taskStop_(task::currentStopToken(), [this] { cancel(); }),
          timer_([this, limit](std::stop_token stop) {
              std::mutex mutex;
              std::unique_lock lock(mutex);
              std::condition_variable_any wake;
              // The predicate is constantly false, so a spurious wake goes back to waiting and
              // wait_for ends only at the limit or on a stop request. The second test tells these
              // apart: a finished call must not be marked as timed out.
              if (!wake.wait_for(lock, stop, limit, [] { return false; }) && !stop.stop_requested()) {
                  // Set before the cancel, so that the thread woken by the cancellable already
                  // finds the flag true in fail().
                  timedOut_ = true;
                  g_cancellable_cancel(cancellable_);
              }
          }) {}

    ~CallGuard() {
        // The stop request ends the wait at once; without it the join would last for the rest of
        // the limit, up to two minutes for a default write.
        timer_.request_stop();
        timer_.join();
        g_object_unref(cancellable_);
    }

    GCancellable* cancellable() const { return cancellable_; }

    // Turns a failed call into the matching error.
    [[noreturn]] void fail(GError* error, const char* what) {
        std::string detail = std::string(what) + (error ? std::string(": ") + error->message : std::string());
        if (error) g_error_free(error);
        // A cancelled task and a time-out both reach libsecret as the same cancelled operation, so
        // the cause is read from our own state. Cancellation is tested first and wins when both
        // have happened.
        if (task::isCancelled()) throw CancellationError();
        if (timedOut_) unavailable(std::string(what) + ": the keyring did not answer in time");
        unavailable(detail);
    }

private:
    void cancel() { g_cancellable_cancel(cancellable_); }

    // Declaration order matters here: the stop callback may run during construction if the task is
    // already cancelled, and the timer thread starts at once. Both use cancellable_, and the timer
    // also timedOut_, so those two come first.
    GCancellable* cancellable_;
    std::atomic<bool> timedOut_{false};
    std::stop_callback<std::function<void()>> taskStop_;
    std::jthread timer_;
};

GHashTable* attributesFor(const std::string& service, const std::string& account) {
    return secret_attributes_build(genericPasswordSchema(), "service", service.c_str(), "account", account.c_str(),
                                   nullptr);
}

SecretService* connect(CallGuard& guard) {
    GError* error = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, guard.cancellable(), &error);
    if (!service) guard.fail(error, "cannot reach the keyring");
    return service;
}

// Items of (service, account); locked ones included, nothing unlocked.
GList* findItems(SecretService* service, GHashTable* attributes, SecretSearchFlags flags, CallGuard& guard) {
    GError* error = nullptr;
    GList* items =
        secret_service_search_sync(service, genericPasswordSchema(), attributes, flags, guard.cancellable(), &error);
    // A null list also means that nothing matched, so only `error` marks a failure. Without
    // SECRET_SEARCH_ALL the list holds at most one item, which is why callers look at its first
    // element alone.
    if (error) guard.fail(error, "cannot search the keyring");
    return items;
}

std::string labelFor(const std::string& service, const std::string& account) {
    return "Tessal " + service + " " + account;
}

void storeNew(const std::string& service, const std::string& account, const std::string& secret, GHashTable* attributes,
              CallGuard& guard) {
    GError* error = nullptr;
    std::string label = labelFor(service, account);
    // The explicit length keeps zero bytes inside the secret; read() takes the length back the
    // same way.
    Owned<SecretValue, unrefValue> value(
        secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain"));
    gboolean stored = secret_password_storev_binary_sync(genericPasswordSchema(), attributes, SECRET_COLLECTION_DEFAULT,
                                                         label.c_str(), value.value, guard.cancellable(), &error);
    if (!stored) guard.fail(error, "cannot store in the keyring");
}

// One mutex for all SystemSecretStore instances, held by addIfMissing across its search and its
// store. Storing replaces an item with equal attributes, so two threads that both found none would
// otherwise both return true, and the later secret would win.
std::mutex& addMutex() {
    static std::mutex mutex;
    return mutex;
}

}  // namespace

SecretStoreError::SecretStoreError(Kind kind, std::string detail) : Error(std::move(detail)), kind_(kind) {}

SystemSecretStore::SystemSecretStore() : options_() {}
SystemSecretStore::SystemSecretStore(Options options) : options_(options) {}

std::optional<std::string> SystemSecretStore::read(const std::string& service, const std::string& account) {
    task::checkCancellation();
    // One limit spans connecting and searching together: with the default 10 seconds, a connection
    // that takes 7 leaves 3 for the search.
    CallGuard guard(options_.readTimeout);
    Owned<SecretService, unrefService> keyring(connect(guard));
    Owned<GHashTable, g_hash_table_unref> attributes(attributesFor(service, account));
    // Without SECRET_SEARCH_UNLOCK a locked item is found but never unlocked: no prompt.
    Owned<GList, freeItemList> items(findItems(keyring.value, attributes.value, SECRET_SEARCH_LOAD_SECRETS, guard));
    if (!items.value) return std::nullopt;
    auto* item = static_cast<SecretItem*>(items.value->data);
    // Tested before the secret is fetched, so that a locked item is reported as such and not taken
    // for a missing one.
    if (secret_item_get_locked(item)) unavailable("the keyring item is locked");
    Owned<SecretValue, unrefValue> value(secret_item_get_secret(item));
    if (!value.value) unavailable("the keyring item has no readable secret");
    gsize length = 0;
    const gchar* data = secret_value_get(value.value, &length);
    return std::string(data, length);
}

void SystemSecretStore::write(const std::string& service, const std::string& account, const std::string& secret) {
    task::checkCancellation();
    CallGuard guard(options_.writeTimeout);
    Owned<SecretService, unrefService> keyring(connect(guard));
    Owned<GHashTable, g_hash_table_unref> attributes(attributesFor(service, account));
    Owned<GList, freeItemList> items(findItems(keyring.value, attributes.value, SECRET_SEARCH_UNLOCK, guard));
    if (!items.value) {
        storeNew(service, account, secret, attributes.value, guard);
        return;
    }
    // Update the existing item in place (it keeps its collection and attributes).
    auto* item = static_cast<SecretItem*>(items.value->data);
    Owned<SecretValue, unrefValue> value(
        secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain"));
    GError* error = nullptr;
    if (!secret_item_set_secret_sync(item, value.value, guard.cancellable(), &error)) {
        guard.fail(error, "cannot update the keyring item");
    }
}

bool SystemSecretStore::addIfMissing(const std::string& service, const std::string& account,
                                     const std::string& secret) {
    task::checkCancellation();
    std::lock_guard lock(addMutex());
    CallGuard guard(options_.writeTimeout);
    Owned<SecretService, unrefService> keyring(connect(guard));
    Owned<GHashTable, g_hash_table_unref> attributes(attributesFor(service, account));
    // A locked item is still found, so it counts as existing and yields false without being
    // unlocked.
    Owned<GList, freeItemList> items(findItems(keyring.value, attributes.value, SECRET_SEARCH_NONE, guard));
    if (items.value) return false;
    storeNew(service, account, secret, attributes.value, guard);
    return true;
}

void SystemSecretStore::remove(const std::string& service, const std::string& account) {
    task::checkCancellation();
    CallGuard guard(options_.writeTimeout);
    Owned<SecretService, unrefService> keyring(connect(guard));
    Owned<GHashTable, g_hash_table_unref> attributes(attributesFor(service, account));
    GError* error = nullptr;
    secret_service_clear_sync(keyring.value, genericPasswordSchema(), attributes.value, guard.cancellable(), &error);
    // The call's return value is ignored because it is also false when nothing matched; only
    // `error` tells a failure from a missing item.
    if (error) guard.fail(error, "cannot remove from the keyring");
}

std::optional<std::string> InMemorySecretStore::read(const std::string& service, const std::string& account) {
    std::lock_guard lock(mutex_);
    checkAvailable();
    auto it = items_.find({service, account});
    if (it == items_.end()) return std::nullopt;
    return it->second;
}

void InMemorySecretStore::write(const std::string& service, const std::string& account, const std::string& secret) {
    std::lock_guard lock(mutex_);
    checkAvailable();
    items_[{service, account}] = secret;
}

bool InMemorySecretStore::addIfMissing(const std::string& service, const std::string& account,
                                       const std::string& secret) {
    std::lock_guard lock(mutex_);
    checkAvailable();
    // emplace leaves an existing entry untouched and reports false in `second`, which is the
    // result promised.
    return items_.emplace(std::make_pair(service, account), secret).second;
}

void InMemorySecretStore::remove(const std::string& service, const std::string& account) {
    std::lock_guard lock(mutex_);
    checkAvailable();
    items_.erase({service, account});
}

void InMemorySecretStore::setAvailable(bool available) {
    std::lock_guard lock(mutex_);
    available_ = available;
}

// Skips checkAvailable(), so items can be counted while the store acts as locked; they stay in the
// map meanwhile.
std::size_t InMemorySecretStore::itemCount() const {
    std::lock_guard lock(mutex_);
    return items_.size();
}

// Called with mutex_ held. It must not lock by itself, as std::mutex is not recursive.
void InMemorySecretStore::checkAvailable() const {
    if (!available_) unavailable("the keyring is locked");
}

}  // namespace tessal
