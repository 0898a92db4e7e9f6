/*
 * Creates the main, settings and conversation windows from QML on demand, and brings an open one
 * forward instead of making a second. The main window is kept when it hides and shown again later;
 * the others are forgotten and deleted on hiding, so the next opening builds a new one. Both kinds
 * hang on the visibility signal, which is connected after creation and before the first showing.
 */
#include "Tessal/Shell/TessalWindowManager.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QScreen>
#include <QUuid>
#include <utility>

#include "Platform/Immortal.h"
#include "Platform/Log.h"
#include "Tessal/Shell/TessalClosedViews.h"
#include "Tessal/Shell/TessalTransientPlacement.h"

namespace tessal {
namespace {

const QUrl& kMainWindow = immortal<QUrl>(QStringLiteral("qrc:/Tessal/qml/Shell/MainWindow.qml"));
const QUrl& kConversationWindow = immortal<QUrl>(QStringLiteral("qrc:/Tessal/qml/Shell/ConversationWindow.qml"));
const QUrl& kSettingsWindow = immortal<QUrl>(QStringLiteral("qrc:/Tessal/qml/Shell/SettingsWindow.qml"));

// The canonical form of a conversation identifier, or empty for anything else.
QString conversationKey(const QString& text) {
    const QUuid id = QUuid::fromString(text);
    return id.isNull() ? QString() : id.toString(QUuid::WithoutBraces);
}

}  // namespace

TessalWindowManager::TessalWindowManager(QQmlEngine& engine, QObject* parent) : QObject(parent), engine_(engine) {}

TessalWindowManager::~TessalWindowManager() {
    // A window that hides as it is deleted forgets itself from the map: walked here, the
    // map would lose the entry under the walk.
    const auto conversations = std::exchange(conversations_, {});
    for (const auto& [id, window] : conversations) delete window.data();
    delete settings_.data();
    delete main_.data();
}

void TessalWindowManager::startLoadingMainWindow(QQmlEngine& engine) {
    // The engine keeps the loaded types; the component only starts the load.
    new QQmlComponent(&engine, kMainWindow, QQmlComponent::Asynchronous, &engine);
}

QQuickWindow* TessalWindowManager::conversationWindow(const QString& conversationID) const {
    const auto found = conversations_.find(conversationKey(conversationID));
    return found == conversations_.end() ? nullptr : found->second.data();
}

QStringList TessalWindowManager::conversationWindowIDs() const {
    QStringList ids;
    // A window deleted elsewhere leaves a null pointer in its entry, which is passed over.
    for (const auto& [id, window] : conversations_)
        if (window) ids.append(id);
    return ids;
}

QQuickWindow* TessalWindowManager::createWindow(const QUrl& url, const QVariantMap& properties) {
    QQmlComponent component(&engine_, url);
    // Creates nothing unless the component has finished loading without error; null then takes the
    // failure path below, as does a root object that is not a window, which is deleted there.
    QObject* object = component.isReady() ? component.createWithInitialProperties(properties) : nullptr;
    auto* window = qobject_cast<QQuickWindow*>(object);
    if (!window) {
        delete object;
        loadFailure_ = url.toString() + QStringLiteral(": ") + component.errorString().trimmed();
        log::error("Windows", "Could not load " + loadFailure_.toStdString());
        return nullptr;
    }
    // The manager deletes its windows itself, so the QML engine's garbage collector must not.
    QQmlEngine::setObjectOwnership(window, QQmlEngine::CppOwnership);
    return window;
}

void TessalWindowManager::centre(QQuickWindow& window) {
    QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect available = screen->availableGeometry();
    window.setPosition(available.x() + (available.width() - window.width()) / 2,
                       available.y() + (available.height() - window.height()) / 2);
}

void TessalWindowManager::placeOverMain(QQuickWindow& window, int offset) {
    // With no main window on screen to line up with, the window is centred on its own screen and
    // the offset is not used.
    if (!main_ || !main_->isVisible()) {
        centre(window);
        return;
    }
    QScreen* screen = main_->screen() ? main_->screen() : QGuiApplication::primaryScreen();
    const QRect over = main_->frameGeometry().translated(offset, offset);
    window.setPosition(
        TessalTransientPlacement::centredOver(over, window.size(), screen ? screen->availableGeometry() : QRect()));
}

void TessalWindowManager::present(QQuickWindow& window) {
    if (window.visibility() == QWindow::Minimized)
        window.showNormal();
    else
        window.show();
    // A window that is already open may lie behind others, so it is raised and asks for the focus
    // as well.
    window.raise();
    window.requestActivate();
}

template <typename Forget>
void TessalWindowManager::destroyWhenClosed(QQuickWindow* window, Forget forget) {
    connect(window, &QWindow::visibleChanged, this, [this, window, forget](bool visible) {
        if (visible) return;
        // The window is forgotten first, so that an opening before the queued deletion runs makes
        // a new window rather than showing this one. The deletion is queued because this code runs
        // inside the window's own signal.
        forget();
        window->deleteLater();
        closed_views::release(engine_, window);
    });
}

bool TessalWindowManager::showMainWindow() {
    if (!main_) {
        main_ = createWindow(kMainWindow, {});
        if (!main_) return false;
        centre(*main_);
        // Connected before the first `present`, so that the first showing is announced too. The
        // position is set only at creation; a later showing leaves it alone.
        connect(main_, &QWindow::visibleChanged, this, [this](bool visible) {
            if (visible)
                emit mainWindowShown();
            else
                emit mainWindowHidden();
        });
    }
    present(*main_);
    return true;
}

void TessalWindowManager::openSettings() {
    if (!settings_) {
        settings_ = createWindow(kSettingsWindow, {});
        if (!settings_) return;
        placeOverMain(*settings_, 0);
        destroyWhenClosed(settings_, [this] { settings_.clear(); });
    }
    present(*settings_);
}

void TessalWindowManager::openConversation(const QString& conversationID) {
    const QString key = conversationKey(conversationID);
    // Looking up the key adds an empty entry when there is none; the failure path below takes it
    // out again, so that a window that could not load leaves nothing behind.
    auto& slot = conversations_[key];
    if (!slot) {
        slot = createWindow(kConversationWindow, {{QStringLiteral("conversationID"), key}});
        if (!slot) {
            conversations_.erase(key);
            return;
        }
        // The new entry is already counted, hence the minus one: the first conversation window
        // gets offset 0, a second one 24 and a third 48, so that they do not cover each other
        // exactly.
        placeOverMain(*slot, 24 * static_cast<int>(conversations_.size() - 1));
        destroyWhenClosed(slot, [this, key] { conversations_.erase(key); });
    }
    present(*slot);
}

void TessalWindowManager::requestQuit() { emit quitRequested(); }

}  // namespace tessal
