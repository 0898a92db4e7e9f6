import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tessal

// The generation settings form over a settings fields controller (`fields`): the context
// budget and response tokens, then, except for Claude, temperature, top P and the
// thinking choice. A blank field means the automatic default; the placeholders say what
// that is where the connection publishes it. Every keystroke goes into the draft; the
// thinking picker writes only when an entry is chosen.
ColumnLayout {
    id: form

    required property var fields

    objectName: "modelSettingsFields"
    spacing: 12

    component Setting: RowLayout {
        id: setting
        property string label
        property string placeholder
        property string value
        signal edited(string text)
        Layout.fillWidth: true
        spacing: 8
        SafeLabel {
            Layout.fillWidth: true
            text: setting.label
            font.pixelSize: 11
            wrapMode: Text.Wrap
            Accessible.ignored: true
        }
        TextField {
            id: input
            Layout.preferredWidth: 170
            text: setting.value
            placeholderText: setting.placeholder
            placeholderTextColor: AppPalette.muted
            color: AppPalette.text
            selectionColor: AppPalette.controlAccent
            selectedTextColor: AppPalette.text
            font.family: "monospace"
            font.pixelSize: 11
            leftPadding: 8
            rightPadding: 8
            inputMethodHints: Qt.ImhNoPredictiveText
            background: Rectangle {
                implicitHeight: 28
                radius: 6
                color: AppPalette.field
                border.width: input.activeFocus ? 2 : 1
                border.color: input.activeFocus ? AppPalette.controlAccent : AppPalette.border
            }
            Accessible.name: setting.label
            onTextChanged: setting.edited(text)
        }
    }

    SafeLabel {
        Layout.fillWidth: true
        text: Texts.get("appSettingsDefaultsHint",
                        "Leave a field blank for Tessal’s automatic defaults. Context and response space depend on the selected model.")
        wrapMode: Text.Wrap
        font.pixelSize: 11
        color: AppPalette.muted
    }
    Setting {
        objectName: "settingsContextTokens"
        label: Texts.get("appSettingsContextBudget", "Context budget (tokens)")
        placeholder: form.fields.contextPlaceholder
        value: form.fields.contextTokens
        onEdited: text => form.fields.contextTokens = text
    }
    SafeLabel {
        Layout.fillWidth: true
        visible: form.fields.showsRequestBudgetHint
        text: Texts.get("appSettingsRequestBudgetHint",
                        "This limits Tessal’s request budget. The server determines its model’s actual context capacity.")
        wrapMode: Text.Wrap
        font.pixelSize: 11
        color: AppPalette.muted
    }
    Setting {
        objectName: "settingsMaxOutputTokens"
        label: Texts.get("appSettingsMaxResponseTokens", "Maximum response tokens")
        placeholder: Texts.get("appSettingsAutomatic", "Automatic")
        value: form.fields.maxOutputTokens
        onEdited: text => form.fields.maxOutputTokens = text
    }
    SafeLabel {
        Layout.fillWidth: true
        visible: text.length > 0
        text: form.fields.outputLimitText
        wrapMode: Text.Wrap
        font.pixelSize: 11
        color: AppPalette.muted
    }
    ColumnLayout {
        Layout.fillWidth: true
        visible: form.fields.showsSamplingAndThinking
        spacing: 12

        Setting {
            objectName: "settingsTemperature"
            label: Texts.get("appSettingsTemperature", "Temperature")
            placeholder: Texts.get("appSettingsModelDefault", "Model default")
            value: form.fields.temperature
            onEdited: text => form.fields.temperature = text
        }
        Setting {
            objectName: "settingsTopP"
            label: Texts.get("appSettingsTopP", "Top P")
            placeholder: Texts.get("appSettingsModelDefault", "Model default")
            value: form.fields.topP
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
                id: thinking
                objectName: "settingsThinking"
                Layout.preferredWidth: 170
                font.pixelSize: 11
                model: form.fields.thinkingOptions
                currentIndex: form.fields.thinkingIndex
                enabled: form.fields.thinkingOptions.length > 1
                Accessible.name: Texts.get("appSettingsThinking", "Thinking")
                onActivated: index => {
                    form.fields.chooseThinking(index)
                    currentIndex = Qt.binding(() => form.fields.thinkingIndex)
                }
            }
        }
        SafeLabel {
            Layout.fillWidth: true
            text: Texts.get("appSettingsThinkingHint",
                            "Automatic uses the model’s default. Higher levels can take longer; task effort controls separate task budgets.")
            wrapMode: Text.Wrap
            font.pixelSize: 10
            color: AppPalette.muted
        }
    }
}
