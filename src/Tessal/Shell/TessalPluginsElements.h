#pragma once

// The plug-ins screens' state objects as the views create them: the one plug-ins state
// of a main window (PluginsPresentation), one MCP connection editor per editor window
// (MCPConnectionEditorState) and one Chrome connection state per card
// (ChromeConnectionState, which takes the application's bridge client from `appModel`).

#include <QtQml/qqmlregistration.h>

#include <QPointer>

#include "TessalApp/Core/AppModelFeatures.h"
#include "TessalApp/Integrations/TessalChromeConnectionModel.h"
#include "TessalApp/Integrations/TessalMCPConnectionEditor.h"
#include "TessalApp/Integrations/TessalPluginsPresentation.h"

namespace tessal {

class TessalPluginsPresentationElement : public TessalPluginsPresentation {
    Q_OBJECT
    QML_NAMED_ELEMENT(PluginsPresentation)
public:
    using TessalPluginsPresentation::TessalPluginsPresentation;
};

class TessalMCPConnectionEditorElement : public TessalMCPConnectionEditor {
    Q_OBJECT
    QML_NAMED_ELEMENT(MCPConnectionEditorState)
public:
    using TessalMCPConnectionEditor::TessalMCPConnectionEditor;
};

class TessalChromeConnectionElement : public TessalChromeConnectionModel {
    Q_OBJECT
    QML_NAMED_ELEMENT(ChromeConnectionState)
    Q_PROPERTY(tessal::AppModel* appModel READ appModel WRITE setAppModel NOTIFY appModelChanged)
public:
    using TessalChromeConnectionModel::TessalChromeConnectionModel;
    AppModel* appModel() const { return model_; }
    void setAppModel(AppModel* model) {
        if (model_ == model) return;
        model_ = model;
        if (model_) attach(model_->chromeBridge());
        emit appModelChanged();
    }

signals:
    void appModelChanged();

private:
    QPointer<AppModel> model_;
};

}  // namespace tessal
