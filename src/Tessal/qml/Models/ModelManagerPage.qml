import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tessal

// The model manager's page: the manager's header (left out on the settings page) and
// the local engine's card. Both hosts build it in a Loader, so each opening runs one
// quiet refresh of the model list.
ColumnLayout {
    id: page

    property bool showsHeader: true
    signal closeRequested

    objectName: "modelManagerPage"
    spacing: 20

    Component.onCompleted: {
        if (App.model)
            App.model.refreshModelsFromView()
    }

    ModelManagerHeader {
        Layout.fillWidth: true
        visible: page.showsHeader
        onCloseRequested: page.closeRequested()
    }
    ConnectionAddButtons {
        Layout.fillWidth: true
    }
    LocalEngineCard {
        Layout.fillWidth: true
        visible: App.model !== null && App.model.modelSelection.isBuiltinConnection
    }
    // The catalogue, coding models first, while the local engine is active.
    Repeater {
        model: App.model && App.model.modelSelection.isBuiltinConnection
               ? (App.model.revision, App.model.modelSelection.modelCount,
                  App.localization ? App.localization.revision : 0, App.model.catalogueCards())
               : []
        delegate: ModelCatalogueCard {
            required property var modelData
            Layout.fillWidth: true
            card: modelData
        }
    }
}
