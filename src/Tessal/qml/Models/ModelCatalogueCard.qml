import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tessal

// One catalogue model: what it is for, its size and suggested context, and the one
// action its state allows (Download, Paused with Resume, the progress row, Use model or
// In use). `card` is one of the model manager's catalogue cards. The page builds its
// cards anew when a download starts, so the card whose Download was pressed is a new one: the
// page names its tag in `focusPauseTag`, and that card's Pause takes the focus, which
// keeps the card and its progress in view.
Rectangle {
    id: cardView

    property var card: ({})
    property string focusPauseTag: ""
    readonly property var model: App.model
    // A download started from this card.
    signal downloadRequested(string tag)
    signal pauseFocused

    objectName: "catalogueCard_" + (card.tag || "")
    implicitHeight: column.implicitHeight + 32
    radius: 10
    color: AppPalette.surface
    border.width: 1
    border.color: card.selected ? Qt.rgba(AppPalette.accent.r, AppPalette.accent.g, AppPalette.accent.b, 0.4)
                : card.manualOnly ? Qt.rgba(AppPalette.warning.r, AppPalette.warning.g, AppPalette.warning.b, 0.2)
                : AppPalette.border
    Accessible.role: Accessible.Grouping
    Accessible.name: card.title || ""

    ColumnLayout {
        id: column
        x: 16
        y: 16
        width: parent.width - 32
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            spacing: 9
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 6
                SafeLabel {
                    text: cardView.card.title || ""
                    font.pixelSize: 15
                    font.weight: Font.Medium
                }
                SafeLabel {
                    Layout.fillWidth: true
                    text: cardView.card.summary || ""
                    wrapMode: Text.Wrap
                    lineHeight: 1.3
                    font.pixelSize: 10
                    color: AppPalette.muted
                }
                ModelScoreLabel {
                    objectName: "catalogueScore"
                    visible: cardView.card.score !== undefined
                    score: cardView.card.score
                }
            }
            ModelBadge {
                visible: text.length > 0
                Layout.alignment: Qt.AlignTop
                text: cardView.card.badge || ""
                tint: cardView.card.badgeKind === "warning" ? AppPalette.warning
                      : cardView.card.badgeKind === "muted" ? AppPalette.muted : AppPalette.accent
            }
        }
        RowLayout {
            spacing: 13
            RowLayout {
                spacing: 4
                IconGlyph {
                    symbol: cardView.card.sizeSymbol || ""
                    font.pixelSize: 11
                    color: AppPalette.muted
                }
                SafeLabel {
                    text: cardView.card.sizeText || ""
                    font.pixelSize: 9
                    color: AppPalette.muted
                }
            }
            SafeLabel {
                visible: text.length > 0
                Accessible.ignored: !visible
                text: cardView.card.quantization || ""
                font.family: "monospace"
                font.pixelSize: 9
                color: AppPalette.muted
            }
            SafeLabel {
                text: cardView.card.contextText || ""
                font.family: "monospace"
                font.pixelSize: 9
                color: AppPalette.muted
            }
        }
        SafeLabel {
            Layout.fillWidth: true
            text: cardView.card.name || ""
            elide: Text.ElideRight
            font.family: "monospace"
            font.pixelSize: 9
            color: AppPalette.muted
        }
        SafeLabel {
            Layout.fillWidth: true
            text: cardView.card.memoryNote || ""
            wrapMode: Text.Wrap
            font.pixelSize: 10
            color: cardView.card.manualOnly ? AppPalette.warning : AppPalette.muted
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: AppPalette.border
        }
        // The progress row exists only while this card's model downloads.
        Loader {
            objectName: "catalogueProgress"
            Layout.fillWidth: true
            active: cardView.card.state === "downloading"
            visible: active
            onLoaded: {
                if (cardView.focusPauseTag !== "" && cardView.focusPauseTag === cardView.card.tag) {
                    item.focusCancel()
                    cardView.pauseFocused()
                }
            }
            sourceComponent: DownloadProgress {
                progress: cardView.model ? cardView.model.models.downloads.latestProgress
                                         : ({status: "", hasFraction: false, fraction: 0, isImport: false})
                onCancel: cardView.model.models.manager.cancelDownload()
            }
        }
        RowLayout {
            Layout.fillWidth: true
            visible: cardView.card.state !== "downloading"
            spacing: 9
            QuietButton {
                objectName: "catalogueDetails"
                text: Texts.get("appSettingsModelDetails", "Model details ↗")
                font.pixelSize: 9
                foreground: AppPalette.muted
                leftPadding: 0
                Accessible.ignored: !visible
                Accessible.description: cardView.card.title || ""
                onClicked: cardView.model.models.manager.openModelDetails(cardView.card.tag)
            }
            Item {
                Layout.fillWidth: true
            }
            RowLayout {
                visible: cardView.card.state === "inUse"
                spacing: 4
                IconGlyph {
                    symbol: "checkmark.circle.fill"
                    font.pixelSize: 12
                    color: AppPalette.accent
                }
                SafeLabel {
                    text: Texts.get("appSettingsInUse", "In use")
                    font.pixelSize: 10
                    color: AppPalette.accent
                    Accessible.ignored: !visible
                }
            }
            SafeLabel {
                visible: cardView.card.state === "paused"
                text: Texts.get("appSettingsPaused", "Paused")
                font.pixelSize: 9
                color: AppPalette.muted
                Accessible.ignored: !visible
            }
            AccentButton {
                objectName: "catalogueAction"
                visible: cardView.card.state === "download" || cardView.card.state === "paused"
                         || cardView.card.state === "use"
                enabled: cardView.card.enabled === true
                opacity: enabled ? 1 : (cardView.card.state === "use" ? 0.4 : 0.5 * 0.4)
                Accessible.ignored: !visible
                text: cardView.card.state === "paused" ? Texts.get("appSettingsResume", "Resume")
                      : cardView.card.state === "download" ? Texts.get("appSettingsDownload", "Download")
                      : cardView.card.forChat ? Texts.get("appSettingsUseForChat", "Use for chat")
                      : Texts.get("appSettingsUseModel", "Use model")
                onClicked: {
                    if (cardView.card.state === "use")
                        cardView.model.models.manager.useLocalModel(cardView.card.installedName, cardView.card.forChat)
                    else {
                        cardView.downloadRequested(cardView.card.tag)
                        cardView.model.models.manager.downloadModel(cardView.card.tag)
                    }
                }
            }
        }
    }
}
