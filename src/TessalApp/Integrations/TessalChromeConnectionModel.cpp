/*
 * Keeps what the Chrome connection view shows: the extension id, a session count, a loading flag
 * and one message. Installing runs right in the caller, while a refresh counts the sessions on a
 * detached worker and posts the outcome back through the executor. Each refresh has its own token
 * in generation_, and a result whose token is no longer current is dropped. attach() or setPorts()
 * must come first, since both actions do nothing without their ports.
 */
#include "TessalApp/Integrations/TessalChromeConnectionModel.h"

#include <QPointer>

#include "Platform/Error.h"
#include "Platform/MainExecutor.h"
#include "TessalApp/Basics/QtMainExecutor.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Basics/TessalLanguageChanges.h"
#include "TessalApp/Integrations/TessalChromeHostRegistration.h"
#include "TessalAutomation/ChromeBridge/TessalChromeBridgeClient.h"
#include "TessalAutomation/ChromeBridge/TessalChromeBridgePaths.h"

namespace tessal {

TessalChromeConnectionModel::TessalChromeConnectionModel(QObject* parent) : QObject(parent) {
    connect(&TessalLanguageChanges::instance(), &TessalLanguageChanges::languageChanged, this, [this] {
        // The message is put into words when it is read, so a change of language only has to make
        // the views read it again.
        if (error_ || status_) emit changed();
    });
}

TessalChromeConnectionModel::~TessalChromeConnectionModel() { close(); }

void TessalChromeConnectionModel::attach(std::shared_ptr<TessalChromeBridgeClient> client) {
    Lister lister;
    // The captured pointer keeps the client alive while a worker still uses it. Without a client
    // the lister stays empty and refresh() returns at once, but install() still works.
    if (client) lister = [client] { return client->sessions().size(); };
    setPorts(
        std::move(lister),
        [](const std::string& id) {
            const auto folder = TessalChromeBridgePaths::executableFolder();
            // Caught in install(), where it becomes the message.
            if (!folder) throw TessalChromeSetupError(TessalChromeSetupError::Kind::missingHost);
            TessalChromeHostRegistration::registerHost(id, *folder, TessalChromeBridgePaths::home());
        },
        std::make_shared<QtMainExecutor>(this));
}

void TessalChromeConnectionModel::setPorts(Lister lister, Registrar registrar, std::shared_ptr<MainExecutor> executor) {
    lister_ = std::move(lister);
    registrar_ = std::move(registrar);
    executor_ = std::move(executor);
}

void TessalChromeConnectionModel::setExtensionID(const QString& value) {
    // Without this test, a view that writes the value back on changed() could loop.
    if (extensionID_ == value) return;
    extensionID_ = value;
    emit changed();
}

QString TessalChromeConnectionModel::message() const {
    // The error wins over the status, as a failed refresh leaves an earlier status in place.
    if (error_) return QString::fromStdString(error_->text());
    if (status_) return QString::fromStdString(status_->text());
    return {};
}

void TessalChromeConnectionModel::install() {
    if (!registrar_) return;
    try {
        // The id is trimmed only here, so the field keeps what the user typed.
        registrar_(extensionID_.trimmed().toStdString());
        error_.reset();
        status_ = TessalShownText::key(
            "chromeInstalled", "Connection enabled. In Chrome, open the Tessal extension and choose Connect this tab.");
    } catch (...) {
        error_ = TessalShownText::sentenceOf(std::current_exception());
        status_.reset();
    }
    emit changed();
}

void TessalChromeConnectionModel::refresh() {
    if (!lister_ || !executor_) return;
    const Uuid token = Uuid::random();
    // Makes any refresh still under way outdated before the new one starts.
    generation_ = token;
    isLoading_ = true;
    emit changed();
    std::stop_source stop;
    running_.push_back(stop);
    // The worker gets copies of the lister and the executor and does not touch the model, which
    // may be destroyed meanwhile.
    startDetachedWork(stop.get_token(), [weak = QPointer<TessalChromeConnectionModel>(this), executor = executor_,
                                         lister = lister_, token] {
        std::optional<std::size_t> count;
        std::optional<std::string> failure;
        try {
            count = lister();
        } catch (...) {
            failure = errorSentence(std::current_exception());
        }
        executor->post([weak, token, count, failure] {
            // The weak pointer is tested here, in the posted work, and not on the worker.
            if (weak) weak->finishRefresh(token, count, failure);
        });
    });
}

void TessalChromeConnectionModel::finishRefresh(const Uuid& token, std::optional<std::size_t> count,
                                                std::optional<std::string> failure) {
    // After close() generation_ is empty and equals no token, so late results are dropped too.
    if (generation_ != token) return;
    if (count) {
        sessionCount_ = static_cast<int>(*count);
        error_.reset();
    } else {
        // The last known session count stays as it was.
        error_ = failure;
    }
    isLoading_ = false;
    emit changed();
}

void TessalChromeConnectionModel::close() {
    for (auto& stop : running_) stop.request_stop();
    running_.clear();
    // The stop request alone may come too late for a finished listing; clearing the token is what
    // keeps its result out.
    generation_.reset();
    if (!isLoading_) return;
    isLoading_ = false;
    emit changed();
}

}  // namespace tessal
