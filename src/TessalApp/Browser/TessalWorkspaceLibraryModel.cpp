/*
 * Keeps pages, links and recents in memory and lets each change take one path: the method copies
 * the lists into a snapshot, edits the copy and hands it to commit, which validates it, queues the
 * write and publishes it at once. The answer to a write comes back later in saved, which either
 * moves onDisk_ forward or falls back to it. Because edits go to a copy, a refused change leaves
 * the lists untouched. reload fills the lists from the file and decides whether commit accepts
 * anything at all.
 */
#include "TessalApp/Browser/TessalWorkspaceLibraryModel.h"

#include <sys/stat.h>

#include <QPointer>
#include <algorithm>

#include "Platform/Error.h"
#include "Platform/FileURL.h"
#include "Platform/Text.h"
#include "Platform/URLComponents.h"
#include "TessalApp/Basics/QtMainExecutor.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Basics/TessalLanguageChanges.h"

namespace tessal {
namespace {

// Id and address must have exactly this form, because the store's validRecent rebuilds both from
// the page's id and compares. displayTitle stands in for a blank title, which a page may have but
// a recent may not.
TessalWorkspaceRecentReference pageReference(const TessalWorkspacePage& page) {
    return {TessalWorkspaceRecentKind::page, "page:" + page.id.text(), page.displayTitle(),
            "tessal-page://" + page.id.text()};
}

// Moves or adds an item to the front: with A, B, C held, opening C gives C, A, B. Erasing the old
// entry first keeps ids unique, which validate demands, and cutting the tail keeps the list within
// maximumRecents, so a full list of 20 loses its oldest item. The reference must not point into
// snapshot.recents, since the erase would move or destroy it before it is inserted.
void addRecent(const TessalWorkspaceRecentReference& reference, TessalWorkspaceLibrarySnapshot& snapshot) {
    std::erase_if(snapshot.recents, [&](const auto& item) { return item.reference.id == reference.id; });
    snapshot.recents.insert(snapshot.recents.begin(), {reference, Date::now()});
    if (snapshot.recents.size() > TessalWorkspaceLibraryStore::maximumRecents)
        snapshot.recents.resize(TessalWorkspaceLibraryStore::maximumRecents);
}

TessalShownText formatted(std::string key, std::string fallback, const std::string& argument) {
    return TessalShownText::format(std::move(key), std::move(fallback), {argument});
}

}  // namespace

// The writer captures its own copy of the store, so a write does not reach into the model. The
// answer goes through a QPointer and is dropped when the model is gone by then.
TessalWorkspaceLibraryModel::TessalWorkspaceLibraryModel(std::filesystem::path directory, QObject* parent)
    : QObject(parent),
      store_(std::move(directory)),
      saves_(std::make_unique<TessalStoreSaves<TessalWorkspaceLibrarySnapshot>>(
          std::make_shared<QtMainExecutor>(this),
          [store = store_](const TessalWorkspaceLibrarySnapshot& snapshot) { store.save(snapshot); },
          [weak = QPointer<TessalWorkspaceLibraryModel>(this)](std::uint64_t revision, std::exception_ptr failure) {
              if (weak) weak->saved(revision, failure);
          })) {
    // Both sentences are turned into text when read, so a new language needs only the signals that
    // make views read them again.
    connect(&TessalLanguageChanges::instance(), &TessalLanguageChanges::languageChanged, this, [this] {
        if (errorMessage_) emit errorMessageChanged();
        if (linkRefusal_) emit linkRefusalChanged();
    });
    reload();
}

std::optional<std::string> TessalWorkspaceLibraryModel::errorMessage() const {
    return errorMessage_ ? std::optional(errorMessage_->text()) : std::nullopt;
}

// Compares the sentences as they read now and signals only when the visible text differs. The
// message is replaced even when the text is equal, as another key may read differently in the next
// language.
void TessalWorkspaceLibraryModel::setErrorMessage(std::optional<TessalShownText> message) {
    const bool same = message ? errorMessage() == message->text() : !errorMessage_;
    errorMessage_ = std::move(message);
    if (!same) emit errorMessageChanged();
}

// Version 1 is the one version validate accepts.
TessalWorkspaceLibrarySnapshot TessalWorkspaceLibraryModel::currentSnapshot() const {
    return {1, pages_, links_, recents_};
}

// All three lists are replaced before the signal, so a listener never sees new pages beside old
// recents.
void TessalWorkspaceLibraryModel::publish(TessalWorkspaceLibrarySnapshot snapshot) {
    pages_ = std::move(snapshot.pages);
    links_ = std::move(snapshot.links);
    recents_ = std::move(snapshot.recents);
    emit libraryChanged();
}

// True means the change was accepted and is visible, not that it is on disk; a failed write is
// reported later through saved.
bool TessalWorkspaceLibraryModel::commit(const TessalWorkspaceLibrarySnapshot& snapshot) {
    if (!writable_) {
        // The error line may have been changed or cleared since the load failed, so the load error
        // is put back as the reason.
        setErrorMessage(loadError_);
        return false;
    }
    try {
        // What the store refuses whatever the disk (a value out of bounds) is refused here.
        TessalWorkspaceLibraryStore::validate(snapshot);
    } catch (...) {
        setErrorMessage(formatted("toolsLibrarySaveFailed", "Could not save your workspace library: %@",
                                  errorSentence(std::current_exception())));
        return false;
    }
    // The snapshot is kept under its revision until the answer comes, because only then is it
    // known whether it becomes onDisk_.
    unanswered_.emplace(saves_->save(snapshot), snapshot);
    publish(snapshot);
    setErrorMessage(std::nullopt);
    return true;
}

// Say revision 2 is on disk, and 3 fails while 4 waits: only the error line changes, and 4
// decides. If 4 fails too, it is the latest revision and the lists return to those of 2.
void TessalWorkspaceLibraryModel::saved(std::uint64_t revision, std::exception_ptr failure) {
    auto written = takeAnswered(unanswered_, revision);
    if (!written) return;
    if (!failure) {
        onDisk_ = std::move(*written);
        return;
    }
    setErrorMessage(
        formatted("toolsLibrarySaveFailed", "Could not save your workspace library: %@", errorSentence(failure)));
    // A later change still to be written holds this one too, and its write decides.
    if (revision == saves_->revision()) publish(onDisk_);
}

// The load goes into a local value first, so a failure leaves the lists and onDisk_ as they were
// and only closes the model to changes. A later successful reload opens it again.
bool TessalWorkspaceLibraryModel::reload() {
    try {
        auto snapshot = store_.load();
        onDisk_ = snapshot;
        publish(std::move(snapshot));
        writable_ = true;
        loadError_.reset();
        setErrorMessage(std::nullopt);
        return true;
    } catch (...) {
        writable_ = false;
        loadError_ = formatted("toolsLibraryLoadFailed", "Could not load your workspace library: %@",
                               errorSentence(std::current_exception()));
        setErrorMessage(loadError_);
        return false;
    }
}

// Replaces the page with the same id or adds a new one, then stamps it with the current time,
// whatever updatedAt the caller passed.
bool TessalWorkspaceLibraryModel::savePage(const TessalWorkspacePage& page) {
    TessalWorkspacePage saved = page;
    saved.title = text::trimmed(saved.title);
    saved.updatedAt = Date::now();
    auto snapshot = currentSnapshot();
    auto found = std::find_if(snapshot.pages.begin(), snapshot.pages.end(),
                              [&](const auto& existing) { return existing.id == saved.id; });
    if (found != snapshot.pages.end())
        *found = saved;
    else
        snapshot.pages.insert(snapshot.pages.begin(), saved);
    // Newest first; the stable sort keeps pages with equal times in their present order, so a new
    // page stays ahead of them.
    std::stable_sort(snapshot.pages.begin(), snapshot.pages.end(),
                     [](const auto& a, const auto& b) { return a.updatedAt > b.updatedAt; });
    addRecent(pageReference(saved), snapshot);
    return commit(snapshot);
}

// The recent has to go together with its page: validRecent refuses a page recent whose page is not
// held, and commit would then reject the removal.
bool TessalWorkspaceLibraryModel::removePage(const Uuid& id) {
    auto snapshot = currentSnapshot();
    std::erase_if(snapshot.pages, [&](const auto& page) { return page.id == id; });
    std::erase_if(snapshot.recents, [&](const auto& item) { return item.reference.id == "page:" + id.text(); });
    return commit(snapshot);
}

// Takes the title from the stored page, not from the caller's copy. A page that is not held gives
// false without touching the error line.
bool TessalWorkspaceLibraryModel::recordPage(const TessalWorkspacePage& page) {
    auto found = std::find_if(pages_.begin(), pages_.end(), [&](const auto& stored) { return stored.id == page.id; });
    if (found == pages_.end()) return false;
    auto snapshot = currentSnapshot();
    addRecent(pageReference(*found), snapshot);
    return commit(snapshot);
}

bool TessalWorkspaceLibraryModel::addLink(const std::string& title, const std::string& address) {
    const auto url = TessalWorkspaceLibraryStore::validatedWebsite(address);
    if (!url) {
        linkRefusal_ = TessalShownText::key(
            "toolsInvalidLink", "Enter a valid http or https website address without a username or password.");
        emit linkRefusalChanged();
        return false;
    }
    // The address is accepted here, so a failure from now on belongs to the error line and not to
    // the editor's refusal.
    clearLinkRefusal();
    // A blank title becomes the host of the address, since a link, unlike a page, must have a
    // title.
    std::string name = text::trimmed(title);
    if (name.empty()) {
        const auto components = URLComponents::parse(*url);
        name = components && components->host ? *components->host : *url;
    }
    auto snapshot = currentSnapshot();
    auto existing =
        std::find_if(snapshot.links.begin(), snapshot.links.end(), [&](const auto& link) { return link.url == *url; });
    // An address already held keeps its link id and gets the new title, so a recent pointing to it
    // stays valid. That recent is renamed in place, without counting as opened again.
    if (existing != snapshot.links.end()) {
        existing->title = name;
        const std::string key = "link:" + existing->id.text();
        auto recent = std::find_if(snapshot.recents.begin(), snapshot.recents.end(),
                                   [&](const auto& item) { return item.reference.id == key; });
        if (recent != snapshot.recents.end()) recent->reference.title = name;
    } else {
        snapshot.links.push_back({Uuid::random(), name, *url});
    }
    return commit(snapshot);
}

void TessalWorkspaceLibraryModel::clearLinkRefusal() {
    if (!linkRefusal_) return;
    linkRefusal_.reset();
    emit linkRefusalChanged();
}

bool TessalWorkspaceLibraryModel::removeLink(const Uuid& id) {
    auto snapshot = currentSnapshot();
    std::erase_if(snapshot.links, [&](const auto& link) { return link.id == id; });
    std::erase_if(snapshot.recents, [&](const auto& item) { return item.reference.id == "link:" + id.text(); });
    return commit(snapshot);
}

// Id and address must both match a held link, the same pair validRecent checks.
bool TessalWorkspaceLibraryModel::recordLink(const TessalWorkspaceLink& link) {
    const bool held = std::any_of(links_.begin(), links_.end(),
                                  [&](const auto& stored) { return stored.id == link.id && stored.url == link.url; });
    if (!held) return false;
    auto snapshot = currentSnapshot();
    addRecent({TessalWorkspaceRecentKind::link, "link:" + link.id.text(), link.title, link.url}, snapshot);
    return commit(snapshot);
}

// Reads the disk only to see that the item exists, then builds the recent from the path alone.
bool TessalWorkspaceLibraryModel::recordFile(const std::string& fileURL) {
    const auto path = file_url::isFileURL(fileURL) ? file_url::toPath(fileURL) : std::nullopt;
    struct stat status {};
    if (!path || !path->is_absolute() || ::stat(path->c_str(), &status) != 0) {
        setErrorMessage(TessalShownText::key("toolsMissingRecentFile", "This file is no longer available."));
        return false;
    }
    // These steps must match standardizedFilePath in the store, which derives the path again from
    // the address and compares it with the id. For example /a/b/../c/ becomes /a/c/ and then /a/c,
    // so several spellings of one path share one recent.
    std::string standardized = path->lexically_normal().string();
    if (standardized.size() > 1 && standardized.back() == '/') standardized.pop_back();
    const std::filesystem::path normal(standardized);
    // Cut by graphemes, because the store refuses titles beyond its limit and counts them the same
    // way.
    const std::string title = text::graphemePrefix(normal.filename().string(), 200);
    auto snapshot = currentSnapshot();
    addRecent({TessalWorkspaceRecentKind::file, "file:" + standardized, title, file_url::fromPath(normal)}, snapshot);
    return commit(snapshot);
}

// Takes the full reference id with its prefix. An id that is not held removes nothing, and the
// unchanged library is still committed.
bool TessalWorkspaceLibraryModel::removeRecent(const std::string& referenceID) {
    auto snapshot = currentSnapshot();
    std::erase_if(snapshot.recents, [&](const auto& item) { return item.reference.id == referenceID; });
    return commit(snapshot);
}

}  // namespace tessal
