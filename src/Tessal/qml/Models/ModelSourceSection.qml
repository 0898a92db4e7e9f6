import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tessal

// "Download a model by URL": paste a library page, a hub repository or a .gguf link,
// find its variants, narrow them by precision, pick one, name it and import it into the
// local engine. The state is the model manager's source section, one per section on
// screen and owned by it; going away cancels its discovery.
Rectangle {
    id: section

    readonly property QtObject controller: App.model ? App.model.models.manager.makeModelSourceSection(section) : null

    objectName: "modelSourceSection"
    implicitHeight: column.implicitHeight + 32
    radius: 10
    color: AppPalette.surface

    ColumnLayout {
        id: column
        x: 16
        y: 16
        width: section.width - 32
        spacing: 10

        Eyebrow {
            label: Texts.get("appSettingsDownloadByURL", "Download a model by URL")
        }
        SafeLabel {
            Layout.fillWidth: true
            text: Texts.get("appSettingsSourceHint", "Paste an Ollama library page, a public Hugging Face GGUF repository, or a direct .gguf link.")
            wrapMode: Text.Wrap
            lineHeight: 1.3
            font.pixelSize: 10
            color: AppPalette.muted
        }
        // The button goes under the field where beside it the field would cut its example
        // (a narrow window, a longer button in Turkish or Ukrainian).
        GridLayout {
            id: linkRow
            objectName: "modelSourceLinkRow"
            Layout.fillWidth: true
            columnSpacing: 9
            rowSpacing: 8
            columns: width >= example.advanceWidth + link.leftPadding + link.rightPadding + 2 + findVariants.implicitWidth
                             + columnSpacing ? 2 : 1
            TextMetrics {
                id: example
                font: link.font
                text: link.placeholderText
            }
            TextField {
                id: link
                objectName: "modelSourceURL"
                Layout.fillWidth: true
                text: controller.sourceURL
                placeholderText: Texts.get("appSettingsModelSourceURLPlaceholder", "https://huggingface.co/owner/model-GGUF")
                font.pixelSize: 11
                color: AppPalette.text
                placeholderTextColor: AppPalette.muted
                inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                onTextEdited: controller.editLink(text)
                onAccepted: controller.discover()
                Accessible.name: Texts.get("appSettingsSourceURL", "Model source URL")
                background: Rectangle {
                    implicitHeight: 30
                    radius: 6
                    color: AppPalette.field
                    border.width: link.activeFocus ? 2 : 1
                    border.color: link.activeFocus ? AppPalette.controlAccent : AppPalette.border
                }
            }
            AccentButton {
                id: findVariants
                objectName: "findVariants"
                text: Texts.get("appSettingsFindVariants", "Find variants")
                enabled: controller.canDiscover
                onClicked: controller.discover()
            }
        }
        Loader {
            objectName: "modelSourceProgress"
            Layout.fillWidth: true
            active: controller.isDiscovering
            visible: active
            sourceComponent: RowLayout {
                spacing: 8
                ProgressSpinner {
                    running: true
                    Layout.preferredWidth: 16
                    Layout.preferredHeight: 16
                    Accessible.name: Texts.get("appSettingsFindingVariants", "Finding published variants…")
                }
                SafeLabel {
                    Layout.fillWidth: true
                    text: Texts.get("appSettingsFindingVariants", "Finding published variants…")
                    font.pixelSize: 10
                    color: AppPalette.muted
                }
                QuietButton {
                    objectName: "cancelDiscovery"
                    text: Texts.get("appSettingsCancel", "Cancel")
                    font.pixelSize: 10
                    foreground: AppPalette.muted
                    onClicked: controller.cancelDiscovery()
                }
            }
        }
        // The variant block exists only while there are variants.
        Loader {
            objectName: "modelSourceVariants"
            Layout.fillWidth: true
            active: controller.variantCount > 0
            visible: active
            sourceComponent: ColumnLayout {
                spacing: 10

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    SafeLabel {
                        Layout.fillWidth: true
                        text: Texts.plural("appSettingsAvailableVariantCount", controller.variantCount,
                                           "%d available variant", "%d available variants")
                        font.pixelSize: 10
                        color: AppPalette.muted
                    }
                    SafeComboBox {
                        objectName: "precisionPicker"
                        visible: controller.precisionChoices.length > 0
                        Layout.maximumWidth: 240
                        Layout.preferredWidth: 200
                        font.pixelSize: 11
                        model: controller.precisionChoices
                        textRole: "label"
                        currentIndex: controller.precisionIndex
                        onActivated: index => controller.selectPrecision(index)
                        Accessible.name: Texts.get("appSettingsPrecision", "Bits / precision")
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    SafeLabel {
                        text: Texts.get("appSettingsVariant", "Variant")
                        font.pixelSize: 11
                    }
                    SafeComboBox {
                        objectName: "variantPicker"
                        Layout.fillWidth: true
                        font.pixelSize: 11
                        model: controller.variantChoices
                        textRole: "name"
                        currentIndex: controller.variantIndex
                        onActivated: index => controller.selectVariant(index)
                        Accessible.name: Texts.get("appSettingsVariant", "Variant")
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    visible: controller.hasSelectedVariant
                    spacing: 8
                    SafeLabel {
                        objectName: "variantDetails"
                        Layout.fillWidth: true
                        text: controller.selectedDetails
                        wrapMode: Text.Wrap
                        font.family: "monospace"
                        font.pixelSize: 10
                        color: AppPalette.muted
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        visible: !controller.selectedHasTag
                        spacing: 8
                        SafeLabel {
                            text: Texts.get("appSettingsLocalModelName", "Local model name")
                            font.pixelSize: 11
                        }
                        TextField {
                            id: nameField
                            objectName: "importName"
                            Layout.fillWidth: true
                            text: controller.importName
                            placeholderText: Texts.get("appSettingsImportModelTagPlaceholder", "my-model:latest")
                            font.family: "monospace"
                            font.pixelSize: 11
                            color: AppPalette.text
                            placeholderTextColor: AppPalette.muted
                            inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                            onTextEdited: controller.importName = text
                            Accessible.name: Texts.get("appSettingsLocalModelName", "Local model name")
                            background: Rectangle {
                                implicitHeight: 28
                                radius: 6
                                color: AppPalette.field
                                border.width: nameField.activeFocus ? 2 : 1
                                border.color: nameField.activeFocus ? AppPalette.controlAccent : AppPalette.border
                            }
                        }
                    }
                    SafeLabel {
                        Layout.fillWidth: true
                        text: Texts.get("appSettingsPrecisionHint", "Precision selects the published weights. Running memory also includes context and other apps.")
                        wrapMode: Text.Wrap
                        lineHeight: 1.3
                        font.pixelSize: 10
                        color: AppPalette.muted
                    }
                    RowLayout {
                        objectName: "memoryWarning"
                        visible: controller.exceedsMemory
                        spacing: 5
                        IconGlyph {
                            symbol: "memorychip"
                            font.pixelSize: 11
                            color: AppPalette.warning
                        }
                        SafeLabel {
                            text: Texts.get("appSettingsWeightsExceedMemory", "These weights exceed this computer’s physical memory.")
                            font.pixelSize: 10
                            color: AppPalette.warning
                        }
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        Item {
                            Layout.fillWidth: true
                        }
                        AccentButton {
                            objectName: "importVariant"
                            text: controller.selectedHasTag ? Texts.get("appSettingsDownloadVariant", "Download variant")
                                                            : Texts.get("appSettingsDownloadImport", "Download & import")
                            enabled: controller.canImport
                            onClicked: controller.importSelected()
                        }
                    }
                }
            }
        }
        RowLayout {
            objectName: "modelSourceError"
            Layout.fillWidth: true
            visible: controller.discoveryError.length > 0
            spacing: 6
            IconGlyph {
                Layout.alignment: Qt.AlignTop
                symbol: "exclamationmark.circle"
                font.pixelSize: 11
                color: AppPalette.warning
            }
            SafeSelectableText {
                Layout.fillWidth: true
                Accessible.ignored: !visible
                text: controller.discoveryError
                font.pixelSize: 10
                color: AppPalette.warning
            }
        }
        SafeLabel {
            objectName: "chooseLocalHint"
            Layout.fillWidth: true
            Accessible.ignored: !visible
            visible: controller.showsChooseLocalHint
            text: Texts.get("appSettingsChooseLocalHint", "Choose On this computer above to download or import weights locally.")
            wrapMode: Text.Wrap
            font.pixelSize: 10
            color: AppPalette.muted
        }
    }
}
