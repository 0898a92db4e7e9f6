// The workspace as the send benchmarks show it: a connected engine chosen for Chat mode, the
// workspace loaded into the benchmark's window, the window made active and its composer field found.
#pragma once

#include <QtGui/qtestsupport_gui.h>

#include <QByteArray>
#include <QQuickItem>
#include <QString>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Support/AppViewBench.h"

namespace tessal::bench {

// `client` as the connected built-in engine listing `models`, `selected` chosen, the composer in Chat mode.
inline void chatWith(BenchAppModel& app, const std::vector<LocalModel>& models, std::shared_ptr<ModelProvider> client,
                     const std::string& selected) {
    app.selection->setModels(models);
    app.selection->setBuiltinClient(std::move(client));
    app.selection->setIsConnected(true);
    app.selection->setSelectedModel(selected);
    app.model.conversations()->selectComposerMode(QStringLiteral("Chat"));
}

// The workspace filling a `width` by `height` window; null, with the reason on stderr, when it does not build.
inline QQuickItem* loadWorkspace(BenchView& view, int width, int height, const char* name) {
    const QByteArray qml =
        "WorkspaceContent { width: " + QByteArray::number(width) + "; height: " + QByteArray::number(height) + " }\n";
    QQuickItem* content = view.load(qml.constData(), name);
    if (!content) std::fprintf(stderr, "no workspace: %s\n", qPrintable(view.component.errorString()));
    return content;
}

// Shows the window and waits until it is active, so that keys go to its focus item as the user's do;
// false, said on stderr, when it does not become active.
inline bool showActive(BenchView& view) {
    view.window.show();
    view.window.requestActivate();
    if (QTest::qWaitForWindowActive(&view.window)) return true;
    std::fprintf(stderr, "the window did not become active\n");
    return false;
}

// The composer's text field in `content`; null, said on stderr, when there is none.
inline QQuickItem* composerField(QQuickItem* content) {
    auto* field = qobject_cast<QQuickItem*>(findNamed(content, QStringLiteral("composerField")));
    if (!field) std::fprintf(stderr, "no composer field\n");
    return field;
}

}  // namespace tessal::bench
