import QtQuick
import QtQuick.Layouts
import Tessal

// The head of the model manager: its title and line, and the button that closes it.
RowLayout {
    id: header

    signal closeRequested

    spacing: 12

    ColumnLayout {
        Layout.alignment: Qt.AlignTop
        Layout.fillWidth: true
        spacing: 4
        SafeLabel {
            objectName: "modelManagerTitle"
            text: Texts.get("settingsModels", "Models")
            font.pixelSize: 20
            font.weight: Font.DemiBold
            Accessible.role: Accessible.Heading
        }
        SafeLabel {
            Layout.fillWidth: true
            text: Texts.get("settingsModelsDescription", "Manage local models, server connections, and downloads.")
            wrapMode: Text.Wrap
            color: AppPalette.muted
        }
    }
    QuietButton {
        objectName: "closeModelManager"
        Layout.alignment: Qt.AlignTop
        text: Texts.get("appSettingsCloseModels", "Close model manager")
        toolTipText: text
        foreground: AppPalette.muted
        contentItem: IconGlyph {
            symbol: "xmark"
            color: AppPalette.muted
        }
        onClicked: header.closeRequested()
    }
}
