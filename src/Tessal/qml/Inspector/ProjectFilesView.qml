import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tessal

// The inspector's Files tab: "Find a file…", the folder's name with the count of all its
// files, the matching files (a list keyed by path, rows built near the screen), and, while
// a file is open, its read-only preview with back and copy. Paths, names and contents are
// plain text.
Item {
    id: filesView
    objectName: "projectFilesView"

    property var view: null
    readonly property var model: App.model
    readonly property bool previewing: view !== null && view.previewPath.length > 0

    // List mode.
    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        visible: !filesView.previewing

        TextField {
            id: search
            objectName: "fileSearch"
            Layout.fillWidth: true
            Layout.margins: 12
            placeholderText: Texts.get("appInspectorFindFile", "Find a file…")
            font.pixelSize: 11
            color: AppPalette.text
            placeholderTextColor: AppPalette.muted
            selectByMouse: true
            Accessible.name: Texts.get("appInspectorFindFile", "Find a file…")
            background: Rectangle {
                radius: 6
                color: AppPalette.field
                border.width: search.activeFocus ? 2 : 1
                border.color: search.activeFocus ? AppPalette.controlAccent : AppPalette.border
            }
            // Written on every keystroke; rewritten from the model only when it differs.
            onTextEdited: if (filesView.model) filesView.model.workspace.state.searchText = text
            Component.onCompleted: if (filesView.model) text = filesView.model.workspace.state.searchText
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 15
            Layout.rightMargin: 15
            Layout.bottomMargin: 8
            SafeLabel {
                objectName: "filesTitle"
                Layout.fillWidth: true
                elide: Text.ElideRight
                text: filesView.view && filesView.view.folderName.length > 0
                      ? filesView.view.folderName : Texts.get("appInspectorProject", "Project")
                font.pixelSize: 11
                font.weight: Font.Medium
            }
            SafeLabel {
                objectName: "filesCount"
                text: Texts.plural("appInspectorFilesCount", filesView.view ? filesView.view.fileCount : 0,
                                   "%d file", "%d files")
                font.family: "DejaVu Sans Mono"
                font.pixelSize: 9
                color: AppPalette.muted
            }
        }
        ListView {
            id: list
            objectName: "fileList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: 1
            topMargin: 2
            bottomMargin: 2
            model: filesView.view ? filesView.view.files : null
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}
            Accessible.role: Accessible.List
            Accessible.name: Texts.get("appInspectorFiles", "Files")
            delegate: AbstractButton {
                id: row
                required property string path
                required property string name
                required property string shownName
                required property string shownPath
                required property string symbol
                required property bool showsPath
                width: ListView.view.width
                hoverEnabled: true
                focusPolicy: Qt.StrongFocus
                leftPadding: 14
                rightPadding: 14
                topPadding: 8
                bottomPadding: 8
                onClicked: if (filesView.view) filesView.view.openFile(path)
                Accessible.role: Accessible.Button
                Accessible.name: shownPath
                Accessible.onPressAction: clicked()
                background: Rectangle {
                    color: row.down || row.hovered ? AppPalette.selection : "transparent"
                    border.width: row.visualFocus ? 2 : 0
                    border.color: AppPalette.controlAccent
                }
                contentItem: RowLayout {
                    spacing: 8
                    IconGlyph {
                        Layout.alignment: Qt.AlignTop
                        Layout.topMargin: 1
                        Layout.preferredWidth: 14
                        symbol: row.symbol
                        font.pixelSize: 13
                        color: AppPalette.muted
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 4
                        Text {
                            Layout.fillWidth: true
                            text: row.shownName
                            textFormat: Text.PlainText
                            IsolatedText.active: true
                            elide: Text.ElideRight
                            font.pixelSize: 11
                            color: AppPalette.text
                            Accessible.ignored: true
                        }
                        Text {
                            Layout.fillWidth: true
                            visible: row.showsPath
                            text: row.shownPath
                            textFormat: Text.PlainText
                            IsolatedText.active: true
                            elide: Text.ElideMiddle
                            font.family: "DejaVu Sans Mono"
                            font.pixelSize: 9
                            color: AppPalette.muted
                            Accessible.ignored: true
                        }
                    }
                }
            }
        }
        SafeLabel {
            Layout.fillWidth: true
            Layout.margins: 14
            wrapMode: Text.Wrap
            text: Texts.get("appInspectorFilesHint",
                            "The agent finds the files it needs. Open a file here to preview it.")
            font.pixelSize: 9
            color: AppPalette.muted
        }
    }

    // Preview mode.
    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        visible: filesView.previewing

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 13
            spacing: 7
            IconButton {
                objectName: "previewBack"
                symbol: "chevron.left"
                symbolSize: 14
                toolTipText: Texts.get("appInspectorBackToFiles", "Back to files")
                onClicked: filesView.view.closePreview()
            }
            SafeLabel {
                objectName: "previewPath"
                Layout.fillWidth: true
                text: filesView.view ? filesView.view.previewPath : ""
                font.family: "DejaVu Sans Mono"
                font.pixelSize: 10
                font.weight: Font.Medium
                wrapMode: Text.WrapAnywhere
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            IconButton {
                objectName: "copyPreview"
                symbol: "doc.on.doc"
                symbolSize: 13
                toolTipText: Texts.get("appInspectorCopyPreview", "Copy file preview")
                onClicked: Clipboard.setText(filesView.view ? filesView.view.previewText : "")
            }
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: AppPalette.border
        }
        Flickable {
            objectName: "previewScroll"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentWidth: Math.max(width, previewText.implicitWidth + 28)
            contentHeight: previewText.implicitHeight + 28
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}
            ScrollBar.horizontal: ScrollBar {}
            TextEdit {
                id: previewText
                objectName: "previewText"
                x: 14
                y: 14
                text: filesView.view ? filesView.view.previewText : ""
                textFormat: TextEdit.PlainText
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.NoWrap
                font.family: "DejaVu Sans Mono"
                font.pixelSize: 10
                color: AppPalette.text
                selectionColor: AppPalette.controlAccent
                Accessible.role: Accessible.EditableText
                Accessible.readOnly: true
                Accessible.name: filesView.view ? filesView.view.previewPath : ""
            }
        }
        SafeLabel {
            Layout.margins: 12
            text: Texts.get("appInspectorReadOnlyPreview", "Read-only preview")
            font.pixelSize: 9
            color: AppPalette.muted
        }
    }
}
