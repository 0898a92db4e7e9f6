import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tessal

// The editor of one page tab: the status and "Save page" (Ctrl+S), the title and the
// body. Both fields write the page session's draft from their document's raw text, so
// every character stays as typed; the draft outlives the editor. A failed save shows the
// library's sentence, selectable.
Rectangle {
    id: editor

    required property QtObject presentation
    required property string tabID
    property string saveError: ""

    readonly property var draft: presentation && presentation.pageRevision >= 0 ? presentation.pageDraft(tabID) : ({})
    readonly property bool unsaved: draft.hasChanges === true || draft.isSaved !== true

    color: AppPalette.canvas

    // Ctrl+S from inside a field, which takes the key before the window's shortcut.
    function saveOnKey(event) {
        if (event.key === Qt.Key_S && (event.modifiers & Qt.ControlModifier)) {
            save()
            event.accepted = true
        }
    }
    function save() {
        if (presentation.savePageTab(tabID))
            saveError = ""
        else
            saveError = presentation.library.errorMessage
    }
    // A draft changed from outside (a save trims the title) is written into the fields.
    function showDraft() {
        // Typing goes on at the end of what is there.
        if (draft.title !== undefined && titleSync.differs(draft.title)) {
            titleField.text = draft.title
            titleField.cursorPosition = titleField.length
        }
        if (draft.body !== undefined && bodySync.differs(draft.body))
            bodyField.text = draft.body
    }
    onDraftChanged: showDraft()
    Component.onCompleted: {
        showDraft()
        // Once the editor stands in its window.
        Qt.callLater(() => titleField.forceActiveFocus())
    }

    Shortcut {
        sequence: "Ctrl+S"
        onActivated: editor.save()
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 14

        RowLayout {
            Layout.fillWidth: true
            SafeLabel {
                objectName: "pageStatus"
                text: editor.unsaved ? Texts.get("browserUnsavedPage", "Unsaved page")
                                     : Texts.get("toolsLocalPageHint", "Saved locally in Tessal.")
                color: AppPalette.muted
                font.pixelSize: 11
            }
            Item {
                Layout.fillWidth: true
            }
            AccentButton {
                objectName: "pageSave"
                text: Texts.get("browserSavePage", "Save page")
                toolTipText: "Ctrl+S"
                onClicked: editor.save()
            }
        }

        PlainTextArea {
            id: titleField
            objectName: "pageTitleField"
            Layout.fillWidth: true
            wrapMode: TextEdit.NoWrap
            textFormat: TextEdit.PlainText
            placeholderText: Texts.get("toolsPageTitle", "Page title")
            placeholderTextColor: AppPalette.muted
            color: AppPalette.text
            font.pixelSize: 24
            font.weight: Font.Medium
            background: null
            padding: 0
            Accessible.name: Texts.get("toolsPageTitle", "Page title")
            // One line: Return and Tab move on to the body.
            Keys.onPressed: event => editor.saveOnKey(event)
            Keys.onReturnPressed: bodyField.forceActiveFocus()
            Keys.onEnterPressed: bodyField.forceActiveFocus()
            KeyNavigation.tab: bodyField
            DraftSync {
                id: titleSync
                document: titleField.textDocument
                onTextChanged: {
                    if (editor.presentation && editor.draft.title !== undefined && editor.draft.title !== text)
                        editor.presentation.setPageDraftTitle(editor.tabID, text)
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: AppPalette.border
        }

        ScrollView {
            Layout.fillWidth: true
            Layout.fillHeight: true

            PlainTextArea {
                id: bodyField
                objectName: "pageBodyField"
                wrapMode: TextEdit.Wrap
                textFormat: TextEdit.PlainText
                color: AppPalette.text
                font.pixelSize: 14
                background: null
                leftPadding: 0
                topPadding: 6
                Accessible.name: Texts.get("toolsPageBody", "Write your page…")
                Keys.onPressed: event => editor.saveOnKey(event)
                KeyNavigation.priority: KeyNavigation.BeforeItem
                KeyNavigation.backtab: titleField
                DraftSync {
                    id: bodySync
                    document: bodyField.textDocument
                    onTextChanged: {
                        if (editor.presentation && editor.draft.body !== undefined && editor.draft.body !== text)
                            editor.presentation.setPageDraftBody(editor.tabID, text)
                    }
                }

                Text {
                    objectName: "pageBodyPlaceholder"
                    y: bodyField.topPadding
                    visible: editor.draft.body === ""
                    text: Texts.get("toolsPageBody", "Write your page…")
                    textFormat: Text.PlainText
                    font: bodyField.font
                    color: AppPalette.muted
                    Accessible.ignored: true
                }
            }
        }

        SafeSelectableText {
            objectName: "pageSaveError"
            Layout.fillWidth: true
            visible: editor.saveError.length > 0
            text: editor.saveError
            color: AppPalette.muted
            font.pixelSize: 11
        }
    }
}
