import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tessal

// The collapsible "Features for this model" notice under a model: the features it lacks,
// has not had verified and has, then one row per feature with its status and reason. It
// opens collapsed; the header toggles it. `notice` is AppModel.featureNoticeOf's map.
Rectangle {
    id: notice

    property var notice: ({rows: []})
    property bool isExpanded: false
    readonly property real verticalPadding: isExpanded ? 14 : 6

    objectName: "modelFeatureNotice"
    implicitHeight: column.implicitHeight + verticalPadding * 2
    implicitWidth: 360
    radius: 8
    color: isExpanded ? AppPalette.surface : "transparent"

    Accessible.role: Accessible.Grouping
    Accessible.name: Texts.get("appModelFeaturesTitle", "Features for this model")
    Accessible.description: Texts.get("appModelFeaturesDetails", "Feature details")

    HoverHandler {
        id: hover
    }
    SafeToolTip {
        visible: hover.hovered
        text: Texts.get("appModelFeaturesDetails", "Feature details")
    }

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        anchors.topMargin: notice.verticalPadding
        spacing: 6

        AbstractButton {
            id: header
            objectName: "featureNoticeHeader"
            Layout.fillWidth: true
            focusPolicy: Qt.StrongFocus
            text: Texts.get("appModelFeaturesTitle", "Features for this model")
            contentItem: RowLayout {
                spacing: 6
                IconGlyph {
                    symbol: "bolt.fill"
                    font.pixelSize: 12
                    color: AppPalette.muted
                }
                Text {
                    Layout.fillWidth: true
                    text: header.text
                    textFormat: Text.PlainText
                    IsolatedText.active: true
                    font.pixelSize: 11
                    color: AppPalette.muted
                    Accessible.ignored: true
                }
                IconGlyph {
                    symbol: "chevron.down"
                    rotation: notice.isExpanded ? 180 : 0
                    font.pixelSize: 12
                    color: AppPalette.muted
                }
            }
            background: Rectangle {
                color: "transparent"
                radius: 4
                border.width: header.visualFocus ? 2 : 0
                border.color: AppPalette.controlAccent
            }
            Accessible.role: Accessible.Button
            Accessible.name: text
            Accessible.checkable: true
            Accessible.checked: notice.isExpanded
            Accessible.onPressAction: clicked()
            Keys.onReturnPressed: clicked()
            Keys.onEnterPressed: clicked()
            onClicked: notice.isExpanded = !notice.isExpanded
        }

        // The details exist only while the notice is open, so a closed notice says
        // nothing more to a screen reader.
        Loader {
            objectName: "featureNoticeDetails"
            Layout.fillWidth: true
            active: notice.isExpanded
            visible: active
            sourceComponent: ColumnLayout {
                spacing: 6

                // Out of the layout, as every Repeater's rows; it takes no space while
                // none of its lines has a text.
                RepeatedRows {
                    id: noticeLines
                    Layout.fillWidth: true
                    visible: !!(notice.notice.unavailable || notice.notice.unverified || notice.notice.available)
                    spacing: parent.spacing
                    Repeater {
                        model: [{key: "unavailable", warning: true}, {key: "unverified", warning: false},
                                {key: "available", warning: false}]
                        delegate: SafeSelectableText {
                            required property var modelData
                            objectName: "featureNotice_" + modelData.key
                            width: noticeLines.rowWidth
                            visible: text.length > 0
                            text: notice.notice[modelData.key] || ""
                            wrapMode: TextEdit.Wrap
                            font.pixelSize: 11
                            color: modelData.warning ? AppPalette.warning : AppPalette.muted
                        }
                    }
                }
                // Out of the layout: the rows change while shown.
                RepeatedRows {
                    id: noticeRows
                    Layout.fillWidth: true
                    spacing: parent.spacing
                    Repeater {
                        model: notice.notice.rows || []
                        delegate: ColumnLayout {
                            required property var modelData
                            objectName: "featureNoticeRow"
                            width: noticeRows.rowWidth
                            spacing: 4
                            RowLayout {
                                Layout.fillWidth: true
                                spacing: 6
                                SafeSelectableText {
                                    Layout.fillWidth: true
                                    text: modelData.title
                                    font.pixelSize: 11
                                    color: AppPalette.muted
                                }
                                SafeSelectableText {
                                    wrapMode: TextEdit.NoWrap
                                    text: modelData.status
                                    font.pixelSize: 11
                                    color: modelData.unavailable ? AppPalette.warning : AppPalette.muted
                                }
                            }
                            SafeSelectableText {
                                visible: text.length > 0
                                Layout.fillWidth: true
                                text: modelData.reason
                                wrapMode: TextEdit.Wrap
                                font.pixelSize: 11
                                color: AppPalette.muted
                            }
                        }
                    }
                }
                SafeSelectableText {
                    Layout.fillWidth: true
                    text: Texts.get("appModelFeaturesBudgetHint",
                                    "Effort levels still adjust task budgets. They do not select the provider’s reasoning level.")
                    wrapMode: TextEdit.Wrap
                    font.pixelSize: 11
                    color: AppPalette.muted
                }
            }
        }
    }
}
