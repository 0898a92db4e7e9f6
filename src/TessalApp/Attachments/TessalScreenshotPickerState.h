#pragma once

// The state behind the screenshot picker, one per presentation: the sources the capture
// service lists, the selection, one listing or capture at a time (each newer one stops
// the older and takes a new generation), the permission flag and one line of error
// text. A result counts only while the state is active, its generation is current and
// it was not stopped. Main thread; the service's blocking calls run on a worker.

#include <QObject>
#include <QString>
#include <QVariantList>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

#include "Platform/Uuid.h"
#include "TessalApp/AgentTools/TessalScreenshotSource.h"
#include "TessalApp/Basics/TessalAppText.h"

namespace tessal {

class MainExecutor;

class TessalScreenshotPickerState : public QObject {
    Q_OBJECT
    // [{id, name, isDisplay}] in the service's order.
    Q_PROPERTY(QVariantList sources READ sourceRows NOTIFY changed)
    Q_PROPERTY(QString selectedSourceID READ selectedSourceIDText WRITE selectSource NOTIFY changed)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(bool isCapturing READ isCapturing NOTIFY changed)
    Q_PROPERTY(bool needsPermission READ needsPermission NOTIFY changed)
    Q_PROPERTY(bool canGrantPermission READ canGrantPermission CONSTANT)
    Q_PROPERTY(QString errorMessage READ errorMessageText NOTIFY changed)
    Q_PROPERTY(bool canCapture READ canCapture NOTIFY changed)
public:
    TessalScreenshotPickerState(std::shared_ptr<TessalScreenshotCapturing> service,
                                std::shared_ptr<MainExecutor> executor, QObject* parent = nullptr);
    ~TessalScreenshotPickerState() override;

    const std::vector<TessalScreenshotSource>& sources() const { return sources_; }
    const std::optional<std::string>& selectedSourceID() const { return selectedSourceID_; }
    void selectSource(const QString& id);
    bool isLoading() const { return isLoading_; }
    bool isCapturing() const { return isCapturing_; }
    bool needsPermission() const { return needsPermission_; }
    bool canGrantPermission() const { return service_->canGrantPermission(); }
    // As it reads now; kept as a shown text, so that it follows the interface language.
    std::optional<std::string> errorMessage() const {
        return errorMessage_ ? std::optional(errorMessage_->text()) : std::nullopt;
    }
    bool canCapture() const;

    Q_INVOKABLE void activate();
    Q_INVOKABLE void deactivate();
    Q_INVOKABLE void refresh();
    // A delivered capture comes as `captured`, at most once per call.
    Q_INVOKABLE void captureSelection();
    Q_INVOKABLE void requestPermission();
    Q_INVOKABLE void openPermissionSettings();

signals:
    void changed();
    void captured(const QByteArray& png, const QString& name);

private:
    // What runs on the worker: the service's call, answered with what to apply on the
    // main thread while the operation is current.
    using Work = std::function<std::function<void()>(std::stop_token)>;
    using Failed = std::function<void(const std::exception_ptr&)>;
    void startOperation(const Uuid& generation, Work work, Failed failed);
    Uuid replaceOperation();
    bool isCurrent(const Uuid& generation, const std::stop_token& stop) const;
    void finish(const Uuid& generation);
    void recordFailure(const std::exception_ptr& failure, bool isCapture);
    QVariantList sourceRows() const;
    QString selectedSourceIDText() const;
    QString errorMessageText() const;

    std::shared_ptr<TessalScreenshotCapturing> service_;
    std::shared_ptr<MainExecutor> executor_;
    std::vector<TessalScreenshotSource> sources_;
    std::optional<std::string> selectedSourceID_;
    bool isLoading_ = false;
    bool isCapturing_ = false;
    bool needsPermission_ = false;
    std::optional<TessalShownText> errorMessage_;
    std::optional<std::stop_source> operation_;
    Uuid generation_ = Uuid::random();
    bool isActive_ = false;
};

}  // namespace tessal
