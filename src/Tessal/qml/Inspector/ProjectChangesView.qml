import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tessal

// The inspector's Changes tab: pick a file the agent changed, read it as a coloured
// unified diff, before or after the task, copy the diff, or revert the file. The changes
// and the picked path are the owner's; the display mode is this view's own, so it
// survives file picks and starts at "Diff" whenever the tab is built anew. The diff is a
// list of plain-text rows built near the screen only; every text is plain.
Item {
    id: view
    objectName: "projectChangesView"

    // [{path, before (absent for an added file), after, unifiedDiff}], in order.
    property var changes: []
    property string selectedChangePath: ""
    // While a reply works or a stopped run settles.
    property bool revertDisabled: false
    property string diffMode: "Diff"
    signal changePicked(string path)
    signal revertRequested(string path)

    readonly property int currentIndex: {
        if (!changes || changes.length === 0)
            return -1
        for (let i = 0; i < changes.length; ++i)
            if (changes[i].path === selectedChangePath)
                return i
        return 0
    }
    readonly property var current: currentIndex >= 0 ? changes[currentIndex] : null
    readonly property bool isAdded: current !== null && (current.before === undefined || current.before === null)

    function diffColor(kind) {
        switch (kind) {
        case "header": return AppPalette.muted
        case "added": return AppPalette.diffAdded
        case "removed": return AppPalette.diffRemoved
        case "hunk": return AppPalette.diffHunk
        }
        return Qt.rgba(AppPalette.text.r, AppPalette.text.g, AppPalette.text.b, 0.85)
    }

    DiffLines {
        id: diffLines
        diff: view.current ? view.current.unifiedDiff : ""
    }
    TextMetrics {
        id: longest
        font.family: "DejaVu Sans Mono"
        font.pixelSize: 10
        text: diffLines.longestLine
    }

    // No change: the empty state.
    ColumnLayout {
        objectName: "changesEmpty"
        visible: view.current === null
        anchors.centerIn: parent
        width: Math.min(parent.width - 60, 280)
        spacing: 12
        IconGlyph {
            Layout.alignment: Qt.AlignHCenter
            symbol: "arrow.triangle.branch"
            font.pixelSize: 26
            color: AppPalette.muted
        }
        SafeLabel {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: Texts.get("appInspectorNoChanges", "No agent changes yet")
            font.pixelSize: 12
            font.weight: Font.Medium
        }
        SafeLabel {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: Texts.get("appInspectorCompletedEditsHint",
                            "Completed edits appear here with the original version and a reviewable diff.")
            font.pixelSize: 10
            color: AppPalette.muted
        }
    }

    ColumnLayout {
        visible: view.current !== null
        anchors.fill: parent
        spacing: 0

        ColumnLayout {
            Layout.fillWidth: true
            Layout.margins: 13
            spacing: 10

            SafeComboBox {
                id: picker
                objectName: "changedFilePicker"
                Layout.fillWidth: true
                font.family: "DejaVu Sans Mono"
                font.pixelSize: 10
                model: (view.changes || []).map(change => change.path)
                currentIndex: view.currentIndex
                Accessible.name: Texts.get("appInspectorChangedFile", "Changed file")
                onActivated: index => {
                    view.changePicked(view.changes[index].path)
                    currentIndex = Qt.binding(() => view.currentIndex)
                }
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                IconGlyph {
                    symbol: view.isAdded ? "plus.circle" : "pencil.circle"
                    font.pixelSize: 12
                    color: AppPalette.accent
                }
                SafeLabel {
                    objectName: "changeKind"
                    text: view.isAdded ? Texts.get("appInspectorAddedFile", "Added file")
                                       : Texts.get("appInspectorModifiedFile", "Modified file")
                    font.pixelSize: 10
                    color: AppPalette.accent
                }
                Item {
                    Layout.fillWidth: true
                }
                IconButton {
                    objectName: "copyDiff"
                    symbol: "doc.on.doc"
                    symbolSize: 13
                    toolTipText: Texts.get("appInspectorCopyDiff", "Copy diff")
                    onClicked: if (view.current) Clipboard.setText(view.current.unifiedDiff)
                }
                QuietButton {
                    objectName: "revertChange"
                    text: Texts.get("appInspectorRevert", "Revert")
                    font.pixelSize: 11
                    foreground: AppPalette.warning
                    enabled: !view.revertDisabled
                    onClicked: if (view.current) view.revertRequested(view.current.path)
                }
            }
            RowLayout {
                spacing: 8
                SafeLabel {
                    text: Texts.get("appInspectorView", "View")
                    font.pixelSize: 10
                    color: AppPalette.muted
                }
                Row {
                    objectName: "diffModes"
                    spacing: 2
                    Accessible.role: Accessible.PageTabList
                    Accessible.name: Texts.get("appInspectorView", "View")
                    Repeater {
                        model: [{ mode: "Diff", key: "appInspectorDiff" },
                                { mode: "Before", key: "appInspectorBefore" },
                                { mode: "After", key: "appInspectorAfter" }]
                        delegate: SafeButton {
                            required property var modelData
                            readonly property bool selected: view.diffMode === modelData.mode
                            objectName: "diffMode" + modelData.mode
                            text: Texts.get(modelData.key, modelData.mode)
                            font.pixelSize: 10
                            foreground: selected ? AppPalette.text : AppPalette.muted
                            leftPadding: 8
                            rightPadding: 8
                            topPadding: 3
                            bottomPadding: 3
                            Accessible.role: Accessible.PageTab
                            Accessible.selected: selected
                            background: Rectangle {
                                implicitHeight: 22
                                radius: 5
                                color: parent.selected ? AppPalette.raised : "transparent"
                                border.width: parent.visualFocus ? 2 : 0
                                border.color: AppPalette.controlAccent
                            }
                            onClicked: {
                                view.diffMode = modelData.mode
                            }
                        }
                    }
                }
            }
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: AppPalette.border
        }

        // The diff: one plain row per line, as wide as the longest.
        ListView {
            id: diffList
            objectName: "diffLines"
            visible: view.diffMode === "Diff"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: diffLines
            // Rows that leave the screen are kept for the ones that come in.
            reuseItems: true
            topMargin: 13
            bottomMargin: 13
            contentWidth: longest.advanceWidth + 26
            flickableDirection: Flickable.HorizontalAndVerticalFlick
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}
            ScrollBar.horizontal: ScrollBar {}
            Accessible.role: Accessible.List
            Accessible.name: Texts.get("appInspectorDiff", "Diff")
            delegate: TextEdit {
                required property string line
                required property string kind
                x: 13
                width: Math.max(implicitWidth, diffList.contentWidth - 26)
                topPadding: 2
                bottomPadding: 2
                text: line
                textFormat: TextEdit.PlainText
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.NoWrap
                font.family: "DejaVu Sans Mono"
                font.pixelSize: 10
                color: view.diffColor(kind)
                selectionColor: AppPalette.controlAccent
                ListView.onPooled: deselect()
                Accessible.role: Accessible.StaticText
                Accessible.name: line
            }
        }

        // Before or after: one read-only text.
        Flickable {
            id: textView
            objectName: "changeText"
            visible: view.diffMode !== "Diff"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentWidth: fileText.implicitWidth + 26
            contentHeight: fileText.implicitHeight + 26
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}
            ScrollBar.horizontal: ScrollBar {}
            TextEdit {
                id: fileText
                objectName: "changeTextContent"
                x: 13
                y: 13
                text: !view.current || view.diffMode === "Diff" ? ""
                      : view.diffMode === "Before"
                        ? (view.isAdded ? Texts.get("appInspectorFileDidNotExist",
                                                    "This file did not exist before the task.")
                                        : view.current.before || "")
                        : view.current.after || ""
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
                Accessible.name: view.diffMode === "Before" ? Texts.get("appInspectorBefore", "Before")
                                                             : Texts.get("appInspectorAfter", "After")
            }
        }

        SafeLabel {
            Layout.fillWidth: true
            Layout.margins: 13
            wrapMode: Text.Wrap
            text: Texts.get("appInspectorChangesHint",
                            "Shows edits made through the agent’s file tools. Commands can also change project files. Revert preserves any newer edits you made.")
            font.pixelSize: 9
            color: AppPalette.muted
        }
    }
}
