import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tessal

// The local engine's card: whether it runs on this computer, how much memory the computer
// has, and the one action that fits: refresh the models, start the engine, get it, or
// look for a freshly installed one again. Whether the engine is installed is asked when
// the card appears, on every change of the engine's state and on "Check again".
Rectangle {
    id: card

    readonly property var model: App.model
    readonly property var selection: model ? model.models.selection : null
    readonly property bool starting: selection !== null && selection.isStarting
    readonly property bool refreshing: selection !== null && selection.isRefreshing
    readonly property bool connected: selection !== null && selection.isConnected
    property bool installed: false
    // "starting", "checking", "connected", "notInstalled" or "stopped".
    readonly property string state_: starting ? "starting" : refreshing ? "checking" : connected ? "connected"
                                     : installed ? "stopped" : "notInstalled"

    function checkInstalled() {
        card.installed = card.model ? card.model.models.manager.engineInstalled() : false
    }

    objectName: "localEngineCard"
    implicitHeight: column.implicitHeight + 32
    radius: 10
    color: AppPalette.surface
    Accessible.role: Accessible.Grouping
    Accessible.name: Texts.get("appSettingsOllama", "Ollama")

    Component.onCompleted: checkInstalled()
    onStartingChanged: checkInstalled()
    onRefreshingChanged: checkInstalled()
    onConnectedChanged: checkInstalled()

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 16
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            spacing: 12

            Rectangle {
                Layout.preferredWidth: 40
                Layout.preferredHeight: 40
                radius: 8
                color: Qt.rgba(AppPalette.accent.r, AppPalette.accent.g, AppPalette.accent.b, 0.07)
                IconGlyph {
                    anchors.centerIn: parent
                    symbol: "cpu"
                    font.pixelSize: 23
                    color: AppPalette.accent
                }
            }
            ColumnLayout {
                spacing: 5
                SafeLabel {
                    text: Texts.get("appSettingsOllama", "Ollama")
                    font.pixelSize: 13
                    font.weight: Font.Medium
                }
                RowLayout {
                    spacing: 5
                    Rectangle {
                        objectName: "engineStatusDot"
                        width: 4
                        height: 4
                        radius: 2
                        color: card.connected ? AppPalette.success : AppPalette.warning
                        Accessible.ignored: true
                    }
                    SafeLabel {
                        objectName: "engineStatusText"
                        text: card.selection ? card.selection.connectionLabel : ""
                        font.pixelSize: 10
                        color: AppPalette.muted
                        Accessible.role: Accessible.StaticText
                    }
                }
            }
            Item {
                Layout.fillWidth: true
            }
            ProgressSpinner {
                objectName: "engineProgress"
                visible: card.state_ === "starting" || card.state_ === "checking"
                Accessible.ignored: !visible
                running: visible
                Layout.preferredWidth: 20
                Layout.preferredHeight: 20
                Accessible.name: card.selection ? card.selection.connectionLabel : ""
            }
            QuietButton {
                objectName: "engineRefresh"
                visible: card.state_ === "connected"
                Accessible.ignored: !visible
                text: Texts.get("appSettingsRefresh", "Refresh")
                font.pixelSize: 11
                foreground: AppPalette.muted
                onClicked: card.model.models.manager.refreshModelsFromView()
            }
            QuietButton {
                objectName: "engineGetOllama"
                visible: card.state_ === "notInstalled"
                Accessible.ignored: !visible
                text: Texts.get("appSettingsGetOllama", "Get Ollama ↗")
                font.pixelSize: 11
                foreground: AppPalette.accent
                onClicked: card.model.models.manager.openEngineDownloadPage()
            }
            AccentButton {
                objectName: "engineStart"
                visible: card.state_ === "stopped"
                Accessible.ignored: !visible
                text: Texts.get("appSettingsStartEngine", "Start engine")
                onClicked: card.model.models.manager.startEngineFromView()
            }
        }

        RowLayout {
            spacing: 18
            RowLayout {
                spacing: 4
                IconGlyph {
                    symbol: "memorychip"
                    font.pixelSize: 11
                    color: AppPalette.muted
                }
                SafeLabel {
                    objectName: "engineMemory"
                    text: card.model ? (App.localization ? App.localization.languageRevision : 0,
                                        card.model.models.manager.physicalMemoryText()) : ""
                    font.pixelSize: 9
                    color: AppPalette.muted
                }
            }
            // The free storage joins this row with the downloads.
        }

        ColumnLayout {
            objectName: "engineHintRow"
            visible: !card.connected
            Layout.fillWidth: true
            spacing: 6
            SafeLabel {
                objectName: "engineHint"
                Layout.fillWidth: true
                Accessible.ignored: !visible
                text: card.installed ? Texts.get("appSettingsStartEngineHint",
                                                 "Start the local engine to see installed models and download weights.")
                                     : Texts.get("appSettingsInstallOllama",
                                                 "Install Ollama, then return here and refresh.")
                wrapMode: Text.Wrap
                font.pixelSize: 10
                lineHeight: 1.3
                color: AppPalette.muted
            }
            QuietButton {
                objectName: "engineCheckAgain"
                visible: !card.installed
                Accessible.ignored: !visible
                text: Texts.get("appSettingsCheckAgain", "Check again")
                font.pixelSize: 10
                foreground: AppPalette.accent
                leftPadding: 0
                onClicked: {
                    card.checkInstalled()
                    card.model.models.manager.startEngineFromView()
                }
            }
        }
    }
}
