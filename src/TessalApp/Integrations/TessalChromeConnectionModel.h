#pragma once

// The state of the Chrome connection card, one per card: the extension ID as typed, the
// number of live extension sessions of the last refresh, and one message line. `install`
// registers the host for the trimmed ID; `refresh` lists the sessions on a worker, and
// only the latest refresh applies its answer (a generation token checked on the main
// thread). `close` makes a running refresh stale. Main thread only.

#include <QObject>
#include <QString>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

#include "Platform/Uuid.h"
#include "TessalApp/Basics/TessalAppText.h"

namespace tessal {

class MainExecutor;
class TessalChromeBridgeClient;

class TessalChromeConnectionModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString extensionID READ extensionID WRITE setExtensionID NOTIFY changed)
    Q_PROPERTY(int sessionCount READ sessionCount NOTIFY changed)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    // The error when there is one, else the status; empty when neither.
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(bool messageIsError READ messageIsError NOTIFY changed)
public:
    // Lists the live sessions on a worker; throws on failure.
    using Lister = std::function<std::size_t()>;
    // Registers the host for the trimmed ID; throws with the user's message on failure.
    using Registrar = std::function<void(const std::string& extensionID)>;

    explicit TessalChromeConnectionModel(QObject* parent = nullptr);
    ~TessalChromeConnectionModel() override;

    // The application's bridge client and the real registration beside the executable.
    void attach(std::shared_ptr<TessalChromeBridgeClient> client);
    // Tests: any lister, registrar and executor.
    void setPorts(Lister lister, Registrar registrar, std::shared_ptr<MainExecutor> executor);

    QString extensionID() const { return extensionID_; }
    void setExtensionID(const QString& value);
    int sessionCount() const { return sessionCount_; }
    bool isLoading() const { return isLoading_; }
    QString message() const;
    bool messageIsError() const { return error_.has_value(); }
    // As they read now; both are kept as shown texts, so that they follow the language.
    std::optional<std::string> error() const { return error_ ? std::optional(error_->text()) : std::nullopt; }
    std::optional<std::string> status() const { return status_ ? std::optional(status_->text()) : std::nullopt; }

    Q_INVOKABLE void install();
    Q_INVOKABLE void refresh();
    // The card went away: a running refresh applies nothing, loading ends.
    Q_INVOKABLE void close();

signals:
    void changed();

private:
    void finishRefresh(const Uuid& token, std::optional<std::size_t> count, std::optional<std::string> failure);

    QString extensionID_;
    int sessionCount_ = 0;
    bool isLoading_ = false;
    std::optional<TessalShownText> error_;
    std::optional<TessalShownText> status_;
    std::optional<Uuid> generation_;
    std::vector<std::stop_source> running_;
    Lister lister_;
    Registrar registrar_;
    std::shared_ptr<MainExecutor> executor_;
};

}  // namespace tessal
