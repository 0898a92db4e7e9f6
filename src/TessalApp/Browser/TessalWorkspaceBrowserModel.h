#pragma once

// The browser state of one website tab: address, title, loading, history flags and the
// error line, and the stamped requests that the tab's web view carries out. Reports of
// a superseded navigation are dropped by their identity. A tab the agent reads is driven
// by a rendered page reader instead, until the user navigates it. Main thread only.

#include <QObject>
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "Platform/Uuid.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Browser/TessalRenderedPageReader.h"

namespace tessal {

enum class TessalWorkspaceBrowserPhase { loading, ready, failed, stopped };

struct TessalWorkspaceBrowserCommand {
    enum class Kind { navigate, back, forward, reload, stop };
    Kind kind = Kind::stop;
    std::string url;  // for navigate
    // For navigate: the page that asked for it in a new tab; empty when it is the user's own
    // (typed or chosen in the address field, Add website, a bookmark).
    std::string openedBy;

    bool operator==(const TessalWorkspaceBrowserCommand&) const = default;
};

struct TessalWorkspaceBrowserRequest {
    Uuid id;
    TessalWorkspaceBrowserCommand command;

    bool operator==(const TessalWorkspaceBrowserRequest&) const = default;
};

struct TessalWorkspaceBrowserSnapshot {
    std::optional<std::string> url;
    std::optional<std::string> title;
    bool canGoBack = false;
    bool canGoForward = false;

    bool operator==(const TessalWorkspaceBrowserSnapshot&) const = default;
};

class TessalWorkspaceBrowserModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString address READ addressText NOTIFY changed)
    // The address as the address field shows it (TessalWorkspaceAddress::displayText).
    Q_PROPERTY(QString displayAddress READ displayAddressText NOTIFY changed)
    // An https page that has not failed: the field's lock.
    Q_PROPERTY(bool isSecure READ isSecure NOTIFY changed)
    Q_PROPERTY(QString displayTitle READ displayTitleText NOTIFY changed)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(QString errorMessage READ errorMessageText NOTIFY changed)
    // Whether the failure is one another try may mend (not a refusal), for the Retry button.
    Q_PROPERTY(bool canRetry READ canRetry NOTIFY changed)
    Q_PROPERTY(bool canGoBack READ canGoBack NOTIFY changed)
    Q_PROPERTY(bool canGoForward READ canGoForward NOTIFY changed)
    Q_PROPERTY(bool isReaderDriven READ isReaderDriven NOTIFY changed)
public:
    // Without a reader the model navigates to `url` at once, for the page `openedBy` when
    // one asked for the tab; with one it shows the address and host and waits for
    // readRenderedPage() (the caller tested the URL).
    TessalWorkspaceBrowserModel(const std::string& url, std::shared_ptr<TessalRenderedPageReader> reader,
                                QObject* parent = nullptr, const std::string& openedBy = {});
    ~TessalWorkspaceBrowserModel() override;

    const std::optional<TessalWorkspaceBrowserRequest>& request() const { return request_; }
    const std::string& address() const { return address_; }
    const std::string& displayTitle() const { return displayTitle_; }
    bool isLoading() const { return isLoading_; }
    bool isSecure() const;
    std::optional<std::string> errorMessage() const {
        return errorMessage_ ? std::optional(errorMessage_->text()) : std::nullopt;
    }
    bool canRetry() const { return errorMessage_ && retryable_; }
    bool canGoBack() const { return canGoBack_; }
    bool canGoForward() const { return canGoForward_; }
    const std::shared_ptr<TessalRenderedPageReader>& renderedReader() const { return renderedReader_; }
    bool isReaderDriven() const { return renderedReader_ != nullptr; }
    const Uuid& generationID() const { return generationID_; }
    TessalWorkspaceBrowserPhase phase() const { return phase_; }
    // The address when it is an allowed website.
    std::optional<std::string> url() const;

    // The user's own navigation unless `openedBy` names the page that asked for it.
    void navigate(const std::string& url, const std::string& openedBy = {});
    // Navigates again to the address (and hands a reader-driven tab to the live page);
    // nothing without an allowed address.
    Q_INVOKABLE void reload();
    Q_INVOKABLE void stop();
    // Back and forward only while the page has somewhere to go.
    Q_INVOKABLE void goBack();
    Q_INVOKABLE void goForward();
    void issue(TessalWorkspaceBrowserCommand command);
    // The page at `openedBy` asked to open `url` in a new window: the tabs open it as a new
    // tab (openLinkRequested), as that page's navigation; the page stays where it is.
    void openLink(const std::string& url, const std::string& openedBy);
    Uuid beginPageNavigation();

    void updated(const Uuid& id, const TessalWorkspaceBrowserSnapshot& snapshot);
    void finished(const Uuid& id, const TessalWorkspaceBrowserSnapshot& snapshot);
    void cancelled(const Uuid& id);
    // `message` is made when shown, so that it follows the interface language; a failure
    // that is not `retryable` (a refused address) offers no Retry.
    void failed(const Uuid& id, TessalShownText message, bool retryable = true);
    // After a change of the interface language: the failure sentence is read again.
    void languageChanged() {
        if (errorMessage_) emit changed();
    }

    // Reads the address through the rendered reader; `done` gets the page or the error
    // on the main thread. Throws nothing: no reader or no allowed address gives
    // TessalWebError(unavailable) through `done`. A read overtaken by a navigation ends
    // with CancellationError.
    using ReadResult = std::variant<TessalWebPage, std::exception_ptr>;
    void readRenderedPage(std::function<void(ReadResult)> done);

    QString addressText() const { return QString::fromStdString(address_); }
    QString displayAddressText() const;
    QString displayTitleText() const { return QString::fromStdString(displayTitle_); }
    QString errorMessageText() const {
        return errorMessage_ ? QString::fromStdString(errorMessage_->text()) : QString();
    }

signals:
    void changed();
    void requestChanged();
    // The address or the display title changed (not at creation).
    void locationChanged();
    void openLinkRequested(const QString& url, const QString& openedBy);

private:
    // Emits changed(), and locationChanged() when the address or the title moved.
    void publish();
    void cancelActiveRead();
    void applySnapshot(const TessalWorkspaceBrowserSnapshot& snapshot);
    void completeRead(const Uuid& identity, ReadResult result, const std::function<void(ReadResult)>& done);

    std::optional<TessalWorkspaceBrowserRequest> request_;
    std::string address_;
    std::string displayTitle_;
    bool isLoading_ = false;
    std::optional<TessalShownText> errorMessage_;
    bool retryable_ = true;
    bool canGoBack_ = false;
    bool canGoForward_ = false;
    std::shared_ptr<TessalRenderedPageReader> renderedReader_;
    Uuid generationID_ = Uuid::random();
    TessalWorkspaceBrowserPhase phase_ = TessalWorkspaceBrowserPhase::stopped;
    std::string publishedAddress_;
    std::string publishedTitle_;
};

}  // namespace tessal
