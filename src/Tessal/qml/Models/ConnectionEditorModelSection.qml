import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tessal

// The connection editor's model section: "Discover models", the fixed DeepSeek list or
// the discovered models with their precision filter and details, and the model ID the
// pickers and the field both edit. Every picker lists the editor's options and writes
// only when an entry is chosen.
ColumnLayout {
    id: section

    required property var editor

    objectName: "connectionEditorModelSection"
    spacing: 11

    component Picker: RowLayout {
        id: picker
        property string label
        property var options: []
        property int index: 0
        signal chosen(int index)
        Layout.fillWidth: true
        spacing: 8
        SafeLabel {
            text: picker.label
            font.pixelSize: 11
            Accessible.ignored: true
        }
        SafeComboBox {
            id: box
            objectName: picker.objectName + "Box"
            Layout.fillWidth: true
            font.pixelSize: 11
            model: picker.options
            currentIndex: picker.index
            Accessible.name: picker.label
            onActivated: index => {
                picker.chosen(index)
                currentIndex = Qt.binding(() => picker.index)
            }
        }
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        Eyebrow {
            label: Texts.get("appSettingsModelPrecision", "Model and precision")
        }
        Item {
            Layout.fillWidth: true
        }
        QuietButton {
            objectName: "discoverModels"
            text: Texts.get("appSettingsDiscoverModels", "Discover models")
            foreground: AppPalette.muted
            font.pixelSize: 11
            enabled: section.editor.canDiscover
            onClicked: section.editor.discoverModels()
        }
    }
    Picker {
        objectName: "deepSeekModelPicker"
        visible: section.editor.showsDeepSeekModels
        label: Texts.get("appSettingsAvailableModel", "Available model")
        options: section.editor.deepSeekModelOptions
        index: section.editor.deepSeekModelIndex
        onChosen: index => section.editor.chooseDeepSeekModel(index)
    }
    ColumnLayout {
        Layout.fillWidth: true
        visible: section.editor.showsDiscoveredModels
        spacing: 11
        Picker {
            objectName: "precisionPicker"
            visible: section.editor.showsPrecisions
            label: Texts.get("appSettingsPrecision", "Bits / precision")
            options: section.editor.precisionOptions
            index: section.editor.precisionIndex
            onChosen: index => section.editor.choosePrecision(index)
        }
        Picker {
            objectName: "modelPicker"
            label: Texts.get("appSettingsAvailableModel", "Available model")
            options: section.editor.modelOptions
            index: section.editor.modelIndex
            onChosen: index => section.editor.chooseModel(index)
        }
        SafeLabel {
            objectName: "modelDetails"
            Layout.fillWidth: true
            visible: text.length > 0
            text: section.editor.modelDetails
            wrapMode: Text.Wrap
            font.pixelSize: 10
            color: AppPalette.muted
        }
    }
    ConnectionEditorField {
        objectName: "modelIDField"
        Layout.fillWidth: true
        title: Texts.get("appSettingsModelID", "Model ID")
        placeholder: Texts.get("appSettingsExactModelID", "Exact model ID from your server")
        text: section.editor.selectedModel
        onEdited: text => section.editor.selectedModel = text
    }
    SafeLabel {
        Layout.fillWidth: true
        text: section.editor.showsPrecisions
              ? Texts.get("appSettingsPrecisionVariantHint", "Each precision option selects an exact model variant on this server.")
              : Texts.get("appSettingsManualModelHint",
                          "Enter the model ID manually if discovery is unavailable. Bit options appear when the server publishes distinct precision variants.")
        wrapMode: Text.Wrap
        lineHeight: 1.25
        font.pixelSize: 10
        color: AppPalette.muted
    }
}
