/*
 * Carries the objects that views read, and ties itself to an engine through a dynamic property:
 * `install` stores the pointer there and the singleton factory reads it back. The context must
 * therefore be installed before a view first uses the singleton. Objects it is given are held
 * weakly and read as null once deleted.
 */
#include "Tessal/Shell/TessalViewContext.h"

#include <QQmlEngine>

#include "Tessal/Shell/TessalClosedViews.h"
#include "TessalApp/Support/TessalColors.h"

namespace tessal {
namespace {

constexpr const char* kEngineProperty = "tessalViewContext";

}  // namespace

TessalViewContext::TessalViewContext(QObject* model, QObject* localization, QObject* parent)
    : QObject(parent), model_(model), localization_(localization), colors_(new TessalColors(this)) {}

void TessalViewContext::setWindows(QObject* windows) {
    windows_ = windows;
    emit windowsChanged();
}

void TessalViewContext::setWorkspaceTabs(QObject* tabs) {
    if (workspaceTabs_ == tabs) return;
    workspaceTabs_ = tabs;
    emit workspaceTabsChanged();
}

void TessalViewContext::install(QQmlEngine& engine) {
    engine_ = &engine;
    engine.setProperty(kEngineProperty, QVariant::fromValue(static_cast<QObject*>(this)));
}

void TessalViewContext::releaseClosedView(QObject* closed) {
    // The engine is held weakly, so a call after it is gone does nothing.
    if (engine_) closed_views::release(*engine_, closed);
}

TessalViewContext* TessalViewContext::create(QQmlEngine* engine, QJSEngine*) {
    auto* context = qobject_cast<TessalViewContext*>(engine->property(kEngineProperty).value<QObject*>());
    Q_ASSERT_X(context, "TessalViewContext", "install the view context before loading views");
    // Owned by whoever installed it, never by the engine.
    QJSEngine::setObjectOwnership(context, QJSEngine::CppOwnership);
    return context;
}

}  // namespace tessal
