import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tessal

// One chip of the tab strip: the tab's symbol and title (choosing it selects the tab)
// and, except on the conversation's chip, its close button, which carries Ctrl+W while
// the chip is selected and the strip is shown.
Rectangle {
    id: chip

    required property QtObject presentation
    // {id, kind, title, url}
    required property var tab
    property bool stripShown: true

    readonly property bool selected: presentation !== null && tab.id === presentation.selectedTabID
    readonly property bool closable: presentation !== null && tab.id !== presentation.conversationTabID

    implicitHeight: 34
    radius: 9
    color: selected ? AppPalette.field : "transparent"
    border.width: selected ? 1 : 0
    border.color: AppPalette.border

    RowLayout {
        anchors.fill: parent
        spacing: 4

        // A plain item, not a button: a control would report itself as a push button to
        // assistive technology whatever role it is given.
        Item {
            id: label
            objectName: "tabChipLabel"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: 34
            activeFocusOnTab: true

            signal clicked()
            readonly property bool hovered: hover.hovered

            HoverHandler {
                id: hover
            }
            TapHandler {
                onTapped: label.clicked()
            }
            Keys.onPressed: event => {
                if (event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                    label.clicked()
                    event.accepted = true
                }
            }

            Rectangle {
                anchors.fill: parent
                color: "transparent"
                radius: 9
                border.width: label.activeFocus ? 2 : 0
                border.color: AppPalette.controlAccent
            }
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 8
                spacing: 8
                IconGlyph {
                    symbol: chip.tab.kind === "page" ? "doc.badge.plus"
                          : chip.tab.kind === "conversation" ? "bubble.left" : "globe"
                    font.pixelSize: 13
                    color: chip.selected ? AppPalette.text : AppPalette.muted
                }
                Text {
                    Layout.fillWidth: true
                    text: chip.tab.title
                    textFormat: Text.PlainText
                    IsolatedText.active: true
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.pixelSize: 12
                    color: chip.selected ? AppPalette.text : AppPalette.muted
                    Accessible.ignored: true
                }
            }

            Accessible.role: Accessible.PageTab
            Accessible.name: chip.tab.title
            Accessible.selected: chip.selected
            Accessible.selectable: true
            Accessible.focusable: true
            Accessible.onPressAction: clicked()
            onClicked: chip.presentation.selectTab(chip.tab.id)

            Loader {
                active: label.hovered
                sourceComponent: SafeToolTip {
                    text: chip.tab.title
                    visible: true
                }
            }
        }

        IconButton {
            id: closeButton
            objectName: "tabChipClose"
            visible: chip.closable
            Layout.preferredWidth: 28
            Layout.preferredHeight: 28
            Layout.rightMargin: 3
            symbol: "xmark"
            symbolSize: 12
            toolTipText: Texts.get("browserCloseTab", "Close tab")
            Accessible.name: Texts.get("browserCloseTab", "Close tab") + ": " + chip.tab.title
            onClicked: chip.presentation.requestCloseTab(chip.tab.id)

            Shortcut {
                sequence: "Ctrl+W"
                enabled: chip.selected && chip.closable && chip.stripShown
                onActivated: closeButton.clicked()
            }
        }
    }
}
