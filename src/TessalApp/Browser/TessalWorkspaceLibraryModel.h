#pragma once

// The workspace library as the views see it: pages, saved links and recent items, and
// the library's one error line, and apart from it the refusal of the address last typed
// into "Add website", which only that editor shows. Every change builds a new snapshot
// the store would take, publishes it and hands it to the store writer, never writing on
// the main thread; a write that fails goes to the error line and, unless a later change
// is still to be written, takes the library back to what the file holds. After a failed
// load nothing is saved, so a damaged library.json is never overwritten. Main thread only.

#include <QObject>
#include <QString>
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Basics/TessalStoreSaves.h"
#include "TessalApp/Browser/TessalWorkspaceLibraryStore.h"

namespace tessal {

class TessalWorkspaceLibraryModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString errorMessage READ errorMessageText NOTIFY errorMessageChanged)
    Q_PROPERTY(QString linkRefusal READ linkRefusalText NOTIFY linkRefusalChanged)
    Q_PROPERTY(int pageCount READ pageCount NOTIFY libraryChanged)
    Q_PROPERTY(int linkCount READ linkCount NOTIFY libraryChanged)
    Q_PROPERTY(int recentCount READ recentCount NOTIFY libraryChanged)
public:
    explicit TessalWorkspaceLibraryModel(std::filesystem::path directory, QObject* parent = nullptr);

    const std::vector<TessalWorkspacePage>& pages() const { return pages_; }
    const std::vector<TessalWorkspaceLink>& links() const { return links_; }
    const std::vector<TessalWorkspaceRecentItem>& recents() const { return recents_; }
    // The error line as it reads now; it is kept as a shown text, so that it follows the
    // interface language (`shownErrorMessage`).
    std::optional<std::string> errorMessage() const;
    const std::optional<TessalShownText>& shownErrorMessage() const { return errorMessage_; }
    void setErrorMessage(std::optional<TessalShownText> message);
    bool isWritable() const { return writable_; }
    const TessalWorkspaceLibraryStore& store() const { return store_; }

    bool reload();
    bool savePage(const TessalWorkspacePage& page);
    bool removePage(const Uuid& id);
    bool recordPage(const TessalWorkspacePage& page);
    // False with `linkRefusal` set for an address that is not a website's, or with the
    // error line set when the library cannot be written.
    bool addLink(const std::string& title, const std::string& address);
    // The sentence of the address addLink refused last; "" after a link is added or the
    // editor that typed it is gone.
    std::string linkRefusal() const { return linkRefusal_ ? linkRefusal_->text() : std::string(); }
    Q_INVOKABLE void clearLinkRefusal();
    bool removeLink(const Uuid& id);
    bool recordLink(const TessalWorkspaceLink& link);
    bool recordFile(const std::string& fileURL);
    bool removeRecent(const std::string& referenceID);

    QString errorMessageText() const { return QString::fromStdString(errorMessage().value_or("")); }
    QString linkRefusalText() const { return QString::fromStdString(linkRefusal()); }
    int pageCount() const { return static_cast<int>(pages_.size()); }
    int linkCount() const { return static_cast<int>(links_.size()); }
    int recentCount() const { return static_cast<int>(recents_.size()); }

signals:
    void libraryChanged();
    void errorMessageChanged();
    void linkRefusalChanged();

private:
    TessalWorkspaceLibrarySnapshot currentSnapshot() const;
    void publish(TessalWorkspaceLibrarySnapshot snapshot);
    bool commit(const TessalWorkspaceLibrarySnapshot& snapshot);
    void saved(std::uint64_t revision, std::exception_ptr failure);

    TessalWorkspaceLibraryStore store_;
    // The library as the file holds it (as loaded, or written last), and the snapshots
    // handed to the writer and not answered for yet.
    TessalWorkspaceLibrarySnapshot onDisk_;
    std::map<std::uint64_t, TessalWorkspaceLibrarySnapshot> unanswered_;
    std::unique_ptr<TessalStoreSaves<TessalWorkspaceLibrarySnapshot>> saves_;
    std::vector<TessalWorkspacePage> pages_;
    std::vector<TessalWorkspaceLink> links_;
    std::vector<TessalWorkspaceRecentItem> recents_;
    std::optional<TessalShownText> errorMessage_;
    std::optional<TessalShownText> linkRefusal_;
    bool writable_ = false;
    std::optional<TessalShownText> loadError_;
};

}  // namespace tessal
