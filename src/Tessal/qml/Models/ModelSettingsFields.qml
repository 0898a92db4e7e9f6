import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tessal

// The generation settings of a form: the context budget and the maximum response
// tokens, the temperature and top P, and the thinking choice, over a
// TessalModelSettingsFieldsController. Every keystroke goes into the draft; the
// thinking picker writes only when the user picks, and has nothing to pick (disabled)
// when the model offers one choice.
ColumnLayout {
    id: form

    property var fields: null
    readonly property string automatic: Texts.get("appSettingsAutomatic", "Automatic")

    objectName: "modelSettingsFields"
    spacing: 12

    component Setting: RowLayout {
        id: setting
        property string label
        property string value
        property string placeholder
        signal edited(string text)
        Layout.fillWidth: true
        spacing: 8
        SafeLabel {
            Layout.fillWidth: true
            text: setting.label
            font.pixelSize: 11
            Accessible.ignored: true
        }
        TextField {
            id: field
            objectName: "setting_" + setting.label
            Layout.preferredWidth: 170
            text: setting.value
            placeholderText: setting.placeholder
            font.family: "monospace"
            font.pixelSize: 11
            color: AppPalette.text
            placeholderTextColor: AppPalette.muted
            inputMethodHints: Qt.ImhNoPredictiveText
            onTextEdited: setting.edited(text)
            Accessible.name: setting.label
            background: Rectangle {
                implicitHeight: 28
                radius: 6
                color: AppPalette.field
                border.width: field.activeFocus ? 2 : 1
                border.color: field.activeFocus ? AppPalette.controlAccent : AppPalette.border
            }
        }
    }

    SafeLabel {
        Layout.fillWidth: true
        text: Texts.get("appSettingsDefaultsHint", "Leave a field blank for Tessal’s automatic defaults. Context and response space depend on the selected model.")
        wrapMode: Text.Wrap
        font.pixelSize: 11
        color: AppPalette.muted
    }
    Setting {
        objectName: "contextBudgetSetting"
        label: Texts.get("appSettingsContextBudget", "Context budget (tokens)")
        value: form.fields ? form.fields.contextTokens : ""
        placeholder: form.fields && form.fields.contextPlaceholder.length > 0 ? form.fields.contextPlaceholder : form.automatic
        onEdited: text => form.fields.contextTokens = text
    }
    Setting {
        label: Texts.get("appSettingsMaxResponseTokens", "Maximum response tokens")
        value: form.fields ? form.fields.maxOutputTokens : ""
        placeholder: form.fields && form.fields.outputPlaceholder.length > 0 ? form.fields.outputPlaceholder : form.automatic
        onEdited: text => form.fields.maxOutputTokens = text
    }
    ColumnLayout {
        Layout.fillWidth: true
        visible: form.fields !== null && form.fields.includesSampling
        spacing: 12
        Setting {
            label: Texts.get("appSettingsTemperature", "Temperature")
            value: form.fields ? form.fields.temperature : ""
            placeholder: Texts.get("appSettingsModelDefault", "Model default")
            onEdited: text => form.fields.temperature = text
        }
        Setting {
            label: Texts.get("appSettingsTopP", "Top P")
            value: form.fields ? form.fields.topP : ""
            placeholder: Texts.get("appSettingsModelDefault", "Model default")
            onEdited: text => form.fields.topP = text
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            SafeLabel {
                Layout.fillWidth: true
                text: Texts.get("appSettingsThinking", "Thinking")
                font.pixelSize: 11
                Accessible.ignored: true
            }
            SafeComboBox {
                objectName: "thinkingPicker"
                Layout.preferredWidth: 170
                font.pixelSize: 11
                model: form.fields ? (App.localization ? App.localization.revision : 0, form.fields.thinkingChoices) : []
                currentIndex: form.fields ? form.fields.thinkingIndex : 0
                enabled: form.fields !== null && form.fields.thinkingEnabled
                onActivated: index => form.fields.chooseThinking(index)
                Accessible.name: Texts.get("appSettingsThinking", "Thinking")
            }
        }
        SafeLabel {
            Layout.fillWidth: true
            text: Texts.get("appSettingsThinkingHint", "Automatic uses the model’s default. Higher levels can take longer; task effort controls separate task budgets.")
            wrapMode: Text.Wrap
            font.pixelSize: 10
            color: AppPalette.muted
        }
    }
}
