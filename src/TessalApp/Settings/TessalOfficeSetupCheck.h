#pragma once

// The Office section of the Plugins settings page: the chosen Python interpreter
// ("officePythonExecutable", empty for automatic) and the setup check, which runs the
// Office runtime's probe on a worker. A check's result shows only while it is the
// current one: a new choice, "Use automatic", a new check or leaving the page drops
// it. Lives as long as the page; main thread only.

#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include "TessalCore/Office/TessalOfficeRuntimeStatus.h"

namespace tessal {

class MainExecutor;
class UserDefaults;

class TessalOfficeSetupCheck : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString pythonExecutable READ pythonExecutableText NOTIFY changed)
    Q_PROPERTY(bool isChecking READ isChecking NOTIFY changed)
    Q_PROPERTY(bool hasStatus READ hasStatus NOTIFY changed)
    Q_PROPERTY(bool isAvailable READ isAvailable NOTIFY changed)
    Q_PROPERTY(QString statusExecutable READ statusExecutable NOTIFY changed)
    Q_PROPERTY(QString failure READ failureText NOTIFY changed)
    Q_PROPERTY(int chooseToken READ chooseToken NOTIFY changed)

public:
    // Probes `python` (empty: automatic); may throw, runs on a worker.
    using Probe = std::function<TessalOfficeRuntimeStatus(const std::string& python)>;

    // Without a probe, the Office runtime's own; without an executor, Qt's main loop.
    explicit TessalOfficeSetupCheck(QObject* parent = nullptr);
    TessalOfficeSetupCheck(std::shared_ptr<UserDefaults> defaults, std::shared_ptr<MainExecutor> executor, Probe probe,
                           QObject* parent = nullptr);
    ~TessalOfficeSetupCheck() override;

    std::string pythonExecutable() const;
    QString pythonExecutableText() const { return QString::fromStdString(pythonExecutable()); }
    bool isChecking() const { return checkID_.has_value(); }
    bool hasStatus() const { return status_.has_value(); }
    bool isAvailable() const { return status_ && status_->isAvailable; }
    QString statusExecutable() const;
    QString failureText() const { return failure_ ? QString::fromStdString(*failure_) : QString(); }
    // Changes whenever the choice changes: a file dialog's answer counts only with the
    // token it was opened under.
    int chooseToken() const { return chooseToken_; }

    Q_INVOKABLE void checkSetup();
    Q_INVOKABLE void cancelCheck();
    Q_INVOKABLE void useAutomatic();
    // Stores the dialog's local file's path as given, when `token` is still current.
    Q_INVOKABLE void choose(const QUrl& file, int token);
    // The page has gone.
    Q_INVOKABLE void leave() { cancelCheck(); }

signals:
    void changed();

private:
    void setExecutable(const std::string& value);

    std::shared_ptr<UserDefaults> defaults_;
    std::shared_ptr<MainExecutor> executor_;
    Probe probe_;
    std::optional<unsigned long long> checkID_;
    unsigned long long nextCheckID_ = 1;
    std::stop_source stop_;
    std::optional<TessalOfficeRuntimeStatus> status_;
    std::optional<std::string> failure_;
    int chooseToken_ = 1;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tessal
