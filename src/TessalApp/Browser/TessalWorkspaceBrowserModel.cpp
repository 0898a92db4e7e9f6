/*
 * Keeps a tab's browser state as a small state machine guarded by generationID_. User actions go
 * through issue(), which stamps a new identity and announces a request; the reports updated(),
 * finished(), cancelled() and failed() take effect only with that identity and in a fitting phase.
 * A reader-driven tab starts with beginPageNavigation() and gets its result through
 * readRenderedPage() and completeRead(), which end in the same reports. State changes are
 * announced through publish(), after the fields are set.
 */
#include "TessalApp/Browser/TessalWorkspaceBrowserModel.h"

#include <QCoreApplication>
#include <QPointer>

#include "Platform/Error.h"
#include "Platform/Text.h"
#include "Platform/URLComponents.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Browser/TessalWorkspaceAddress.h"
#include "TessalCore/Web/TessalWebError.h"

namespace tessal {
namespace {

std::string untitled() { return TessalAppText::string("browserUntitled", "Untitled website"); }

// Gives the title shown until the page reports its own; without a host, navigate() falls back to
// the untitled text.
std::optional<std::string> hostOf(const std::string& url) {
    const auto components = URLComponents::parse(url);
    if (!components || !components->host || components->host->empty()) return std::nullopt;
    return components->host;
}

}  // namespace

TessalWorkspaceBrowserModel::TessalWorkspaceBrowserModel(const std::string& url,
                                                         std::shared_ptr<TessalRenderedPageReader> reader,
                                                         QObject* parent, const std::string& openedBy)
    : QObject(parent), displayTitle_(untitled()) {
    // navigate() may refuse the address. The model then exists with an empty address, the untitled
    // name and an error message, and without a request.
    if (!reader) {
        navigate(url, openedBy);
        return;
    }
    renderedReader_ = std::move(reader);
    address_ = url;
    if (auto host = hostOf(url)) displayTitle_ = *host;
    beginPageNavigation();
}

TessalWorkspaceBrowserModel::~TessalWorkspaceBrowserModel() { cancelActiveRead(); }

void TessalWorkspaceBrowserModel::publish() {
    // Compares with the values last announced, so a loading or history change alone does not
    // report a move. They are stored before the signals go out, so a slot that publishes again
    // compares with the new ones.
    const bool moved = address_ != publishedAddress_ || displayTitle_ != publishedTitle_;
    publishedAddress_ = address_;
    publishedTitle_ = displayTitle_;
    emit changed();
    // Nobody listens yet while the constructor publishes the first values.
    if (moved) emit locationChanged();
}

void TessalWorkspaceBrowserModel::goBack() {
    if (canGoBack_) issue({TessalWorkspaceBrowserCommand::Kind::back, {}});
}

void TessalWorkspaceBrowserModel::goForward() {
    if (canGoForward_) issue({TessalWorkspaceBrowserCommand::Kind::forward, {}});
}

void TessalWorkspaceBrowserModel::openLink(const std::string& url, const std::string& openedBy) {
    if (TessalWorkspaceAddress::isAllowedWebsite(url))
        emit openLinkRequested(QString::fromStdString(url), QString::fromStdString(openedBy));
}

std::optional<std::string> TessalWorkspaceBrowserModel::url() const {
    if (!TessalWorkspaceAddress::isAllowedWebsite(address_)) return std::nullopt;
    return address_;
}

bool TessalWorkspaceBrowserModel::isSecure() const {
    return phase_ != TessalWorkspaceBrowserPhase::failed && text::startsWith(text::lowercased(address_), "https://");
}

QString TessalWorkspaceBrowserModel::displayAddressText() const {
    return QString::fromStdString(TessalWorkspaceAddress::displayText(address_));
}

void TessalWorkspaceBrowserModel::cancelActiveRead() {
    if (!renderedReader_) return;
    if (auto active = renderedReader_->activeID())
        renderedReader_->finish(*active, std::make_exception_ptr(CancellationError()));
}

void TessalWorkspaceBrowserModel::navigate(const std::string& url, const std::string& openedBy) {
    // A refused address sets just the error message: the current page, phase, request and any
    // running read stay as they are.
    if (!TessalWorkspaceAddress::isAllowedWebsite(url)) {
        errorMessage_ = TessalShownText::key(
            "browserInvalidAddress",
            "Enter a website address or search query. Only http and https websites are supported.");
        publish();
        return;
    }
    // The read must be ended before the reader is released, as cancelActiveRead() does nothing
    // without one.
    cancelActiveRead();
    renderedReader_.reset();
    address_ = url;
    displayTitle_ = hostOf(url).value_or(untitled());
    issue({TessalWorkspaceBrowserCommand::Kind::navigate, url, openedBy});
}

void TessalWorkspaceBrowserModel::reload() {
    const auto current = url();
    if (!current) return;
    // Navigating drops the reader, so the web view loads the page from here on; a reload command
    // would leave the reader in place.
    if (renderedReader_) {
        navigate(*current);
        return;
    }
    issue({TessalWorkspaceBrowserCommand::Kind::reload, {}});
}

void TessalWorkspaceBrowserModel::stop() {
    cancelActiveRead();
    issue({TessalWorkspaceBrowserCommand::Kind::stop, {}});
}

void TessalWorkspaceBrowserModel::issue(TessalWorkspaceBrowserCommand command) {
    // Every command gets a new identity, so two reloads in a row are distinct requests and late
    // reports of the first are ignored. The state is complete before either signal goes out, so a
    // slot already sees the new phase and request.
    generationID_ = Uuid::random();
    const bool stopping = command.kind == TessalWorkspaceBrowserCommand::Kind::stop;
    phase_ = stopping ? TessalWorkspaceBrowserPhase::stopped : TessalWorkspaceBrowserPhase::loading;
    isLoading_ = !stopping;
    errorMessage_.reset();
    request_ = TessalWorkspaceBrowserRequest{generationID_, std::move(command)};
    publish();
    emit requestChanged();
}

// Enters the loading phase as issue() does, but creates no request, so the web view is not told to
// do anything. The reports must carry the returned identity. A new read of a tab that is already
// ready needs this call first, because finished() acts only while loading.
Uuid TessalWorkspaceBrowserModel::beginPageNavigation() {
    generationID_ = Uuid::random();
    phase_ = TessalWorkspaceBrowserPhase::loading;
    isLoading_ = true;
    errorMessage_.reset();
    publish();
    return generationID_;
}

// Takes over only what is usable: an address that is not allowed, such as "about:blank", or a
// title of nothing but spaces leaves the old value standing. The history flags are overwritten
// each time.
void TessalWorkspaceBrowserModel::applySnapshot(const TessalWorkspaceBrowserSnapshot& snapshot) {
    if (snapshot.url && TessalWorkspaceAddress::isAllowedWebsite(*snapshot.url)) address_ = *snapshot.url;
    if (snapshot.title) {
        const std::string title = text::trimmed(*snapshot.title);
        if (!title.empty()) displayTitle_ = title;
    }
    canGoBack_ = snapshot.canGoBack;
    canGoForward_ = snapshot.canGoForward;
}

void TessalWorkspaceBrowserModel::updated(const Uuid& id, const TessalWorkspaceBrowserSnapshot& snapshot) {
    // Also accepted when ready, because a page may change its title or address after loading. A
    // stopped or failed tab ignores such reports.
    if (id != generationID_ ||
        (phase_ != TessalWorkspaceBrowserPhase::loading && phase_ != TessalWorkspaceBrowserPhase::ready))
        return;
    applySnapshot(snapshot);
    publish();
}

void TessalWorkspaceBrowserModel::finished(const Uuid& id, const TessalWorkspaceBrowserSnapshot& snapshot) {
    if (id != generationID_ || phase_ != TessalWorkspaceBrowserPhase::loading) return;
    applySnapshot(snapshot);
    phase_ = TessalWorkspaceBrowserPhase::ready;
    isLoading_ = false;
    errorMessage_.reset();
    publish();
}

void TessalWorkspaceBrowserModel::cancelled(const Uuid& id) {
    if (id != generationID_ || phase_ != TessalWorkspaceBrowserPhase::loading) return;
    phase_ = TessalWorkspaceBrowserPhase::stopped;
    isLoading_ = false;
    errorMessage_.reset();
    publish();
}

void TessalWorkspaceBrowserModel::failed(const Uuid& id, TessalShownText message, bool retryable) {
    // Unlike cancelled(), this also applies to a page that has finished loading, so a later
    // failure can still replace the ready state.
    if (id != generationID_ ||
        (phase_ != TessalWorkspaceBrowserPhase::loading && phase_ != TessalWorkspaceBrowserPhase::ready))
        return;
    phase_ = TessalWorkspaceBrowserPhase::failed;
    isLoading_ = false;
    errorMessage_ = std::move(message);
    retryable_ = retryable;
    publish();
}

void TessalWorkspaceBrowserModel::readRenderedPage(std::function<void(ReadResult)> done) {
    const auto current = url();
    if (!renderedReader_ || !current) {
        // Here `done` runs before this method returns, while the result of a started read arrives
        // later through the event loop.
        done(std::make_exception_ptr(TessalWebError(TessalWebError::Kind::unavailable)));
        return;
    }
    // Remembered before the read starts, so that completeRead() can tell whether a navigation or
    // stop came in between.
    const Uuid identity = generationID_;
    QPointer<TessalWorkspaceBrowserModel> weak(this);
    auto shared = std::make_shared<std::function<void(ReadResult)>>(std::move(done));
    renderedReader_->start(*current, [weak, identity, shared](TessalRenderedPageReader::Result result) {
        // Back on the main thread; a model that is gone has nobody left to tell but the caller.
        QMetaObject::invokeMethod(
            qApp ? static_cast<QObject*>(qApp) : nullptr,
            [weak, identity, shared, result = std::move(result)]() mutable {
                // The model may be destroyed while the result waits in the queue; the QPointer is
                // then null, and the caller still gets an answer.
                if (!weak) {
                    (*shared)(std::make_exception_ptr(CancellationError()));
                    return;
                }
                weak->completeRead(identity, std::move(result), *shared);
            },
            Qt::QueuedConnection);
    });
}

void TessalWorkspaceBrowserModel::completeRead(const Uuid& identity, ReadResult result,
                                               const std::function<void(ReadResult)>& done) {
    if (auto* page = std::get_if<TessalWebPage>(&result)) {
        // A page that arrives after a newer navigation is turned into a cancellation. cancelled()
        // below then ignores the old identity, so the newer state stays, and just the caller hears
        // of it.
        if (generationID_ != identity) {
            result = std::make_exception_ptr(CancellationError());
        } else {
            // The model becomes ready before `done` runs, so the callback sees the new address and
            // title. A page from the reader has no history, hence the two false flags.
            finished(identity, {page->source.url, page->source.title, false, false});
            done(std::move(result));
            return;
        }
    }
    // The variant must hold an error by now: a current page has returned above, and an outdated
    // one was replaced.
    const auto error = std::get<std::exception_ptr>(result);
    if (isCancellation(error))
        cancelled(identity);
    else
        failed(identity, TessalShownText::made([error] { return errorSentence(error); }));
    done(error);
}

}  // namespace tessal
