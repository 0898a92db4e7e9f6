import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tessal

// The pull-down in which the user chooses the model and its connection, switches an
// Agent chat into Plan and back, sees the model's features and opens the model manager.
// Its entries come from the application model, which is asked anew when the menu opens
// and whenever its state changes while it is open. The choices are a list that creates
// only the rows it shows (hundreds of installed models open at once); the features row
// and "Manage Models…" stay below it.
SafeButton {
    id: control

    property bool compact: false
    readonly property var model: App.model
    readonly property bool isChat: model !== null && model.composer.mode === "Chat"
    readonly property var selection: model ? model.composer.view.inferenceSelection : ({})
    property var menuData: ({choices: [], features: [], manage: {}, locked: true})
    // The menu itself, for tests and for the owner's keyboard handling.
    readonly property alias menu: menu

    // The keyboard's row: an index into the choices, then the features row and the
    // manage row.
    property int current: -1
    readonly property int choiceCount: menuData.choices ? menuData.choices.length : 0
    readonly property int featuresRow: choiceCount
    readonly property int manageRow: choiceCount + 1
    onCurrentChanged: if (current !== featuresRow) featuresMenu.close()

    // The version of the entries the menu holds; they are built again only when the
    // application model's entries have changed.
    property int builtVersion: -1
    function refreshEntries() {
        if (!control.model)
            return
        const answer = control.model.models.menu.modelMenuSince(control.builtVersion)
        if (answer.version === control.builtVersion)
            return
        control.builtVersion = answer.version
        control.menuData = answer
        if (control.current >= control.manageRow + 1 || !control.canChoose(control.current))
            control.current = control.firstRow()
    }
    function canChoose(index) {
        if (index === control.featuresRow)
            return true
        if (index === control.manageRow)
            return control.menuData.manage.enabled === true
        const entry = index >= 0 && index < control.choiceCount ? control.menuData.choices[index] : null
        return entry !== null && entry.enabled === true && entry.kind !== "heading" && entry.kind !== "text"
               && entry.kind !== "separator"
    }
    // The checked choice, else the first one that can be chosen.
    function firstRow() {
        for (let i = 0; i < control.choiceCount; ++i)
            if (control.canChoose(i) && control.menuData.choices[i].checked === true)
                return i
        for (let j = 0; j <= control.manageRow; ++j)
            if (control.canChoose(j))
                return j
        return -1
    }
    function move(step) {
        const rows = control.manageRow + 1
        for (let i = 1; i <= rows; ++i) {
            const index = ((control.current < 0 ? (step > 0 ? -1 : 0) : control.current) + step * i + rows * 2) % rows
            if (control.canChoose(index)) {
                control.current = index
                if (index < control.choiceCount)
                    list.positionViewAtIndex(index, ListView.Contain)
                return
            }
        }
    }
    function activateCurrent() {
        if (control.current === control.featuresRow)
            featuresMenu.openFromKeyboard()
        else if (control.current === control.manageRow)
            manageRowItem.activate()
        else if (control.current >= 0 && control.canChoose(control.current)) {
            const entry = control.menuData.choices[control.current]
            control.choose(entry.kind, entry.value || "")
        }
    }
    // After the row's own handler has returned: the choice changes the entries, and the
    // row that was chosen is then replaced.
    function choose(kind, value) {
        featuresMenu.close()
        menu.close()
        Qt.callLater(function() {
            if (control.model)
                control.model.models.menu.chooseModelMenuEntry(kind, value)
        })
    }

    objectName: "composerModelMenuButton"
    text: selection.modelName || ""
    // Locked while the selection cannot change, or while a transfer runs.
    enabled: model !== null && model.models.manager.canManageModelSelection && !model.models.downloads.hasActiveTransfer
    foreground: compact || isChat ? AppPalette.muted : AppPalette.text
    font.pixelSize: compact ? 12 : 13
    padding: compact ? 4 : 6
    toolTipText: Texts.get("workspaceModelSelection", "Choose model")

    contentItem: RowLayout {
        spacing: control.compact ? 2 : 6
        IconGlyph {
            visible: !control.compact && !control.isChat
            symbol: "bolt.fill"
            font.pixelSize: 13
            color: control.foreground
        }
        Text {
            objectName: "composerModelMenuLabel"
            Layout.fillWidth: true
            Layout.maximumWidth: 220
            text: control.text
            textFormat: Text.PlainText
            IsolatedText.active: true
            // The name's end goes, never its start.
            elide: Text.ElideRight
            maximumLineCount: 1
            font: control.font
            color: control.foreground
            Accessible.ignored: true
        }
        IconGlyph {
            symbol: "chevron.down"
            font.pixelSize: 13
            color: control.foreground
        }
    }
    background: Rectangle {
        radius: 6
        color: control.down ? AppPalette.raised : "transparent"
        border.width: control.visualFocus ? 2 : 0
        border.color: AppPalette.controlAccent
    }

    Accessible.name: Texts.get("workspaceModelSelection", "Choose model")
    Accessible.description: text
    Accessible.role: Accessible.ButtonMenu
    onClicked: {
        if (menu.visible) {
            menu.close()
            return
        }
        refreshEntries()
        control.current = control.firstRow()
        menu.open()
    }

    Connections {
        target: control.model ? control.model.models.menu : null
        enabled: menu.visible
        function onMenuChanged() { control.refreshEntries() }
    }

    Popup {
        id: menu
        objectName: "composerModelMenu"
        PopupAccessibility.name: Texts.get("workspaceModelSelection", "Choose model")
        y: control.height
        width: 340
        margins: 8
        padding: 4
        focus: true
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
        background: Rectangle {
            radius: 8
            color: AppPalette.surface
            border.color: AppPalette.border
        }
        onOpened: {
            if (control.current >= 0 && control.current < control.choiceCount)
                list.positionViewAtIndex(control.current, ListView.Contain)
            body.forceActiveFocus()
        }
        onClosed: {
            featuresMenu.close()
            if (control.visible)
                control.forceActiveFocus()
        }

        contentItem: FocusScope {
            id: body
            implicitWidth: 332
            implicitHeight: column.implicitHeight
            focus: true

            Accessible.role: Accessible.PopupMenu
            Accessible.name: Texts.get("workspaceModelSelection", "Choose model")
            Keys.onUpPressed: control.move(-1)
            Keys.onDownPressed: control.move(1)
            Keys.onReturnPressed: control.activateCurrent()
            Keys.onEnterPressed: control.activateCurrent()
            Keys.onSpacePressed: control.activateCurrent()
            Keys.onRightPressed: if (control.current === control.featuresRow) featuresMenu.openFromKeyboard()
            Keys.onEscapePressed: menu.close()

            Column {
                id: column
                width: parent.width

                ListView {
                    id: list
                    objectName: "modelMenuList"
                    width: parent.width
                    // Grows with its rows up to a limit, then scrolls.
                    height: Math.min(contentHeight, 420)
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    keyNavigationEnabled: false
                    reuseItems: true
                    model: control.menuData.choices
                    delegate: ModelMenuEntryItem {
                        required property var modelData
                        required property int index
                        width: ListView.view.width
                        entry: modelData
                        highlighted: control.current === index
                        onHovered: control.current = index
                        onChosen: (kind, value) => control.choose(kind, value)
                    }
                    ScrollBar.vertical: ScrollBar {
                        policy: list.contentHeight > list.height ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
                    }
                }
                ModelMenuEntryItem {
                    id: featuresRow
                    objectName: "modelFeaturesRow"
                    width: parent.width
                    entry: ({kind: "submenu", enabled: true,
                             text: Texts.get("appModelFeaturesTitle", "Features for this model")})
                    highlighted: control.current === control.featuresRow || featuresMenu.visible
                    onHovered: {
                        control.current = control.featuresRow
                        featuresMenu.open()
                    }
                    onChosen: featuresMenu.openFromKeyboard()
                    Accessible.role: Accessible.ButtonMenu

                    Popup {
                        id: featuresMenu
                        objectName: "modelFeaturesMenu"
                        PopupAccessibility.name: Texts.get("appModelFeaturesTitle", "Features for this model")
                        x: featuresRow.width
                        y: -4
                        width: 360 + 24 + 8
                        margins: 8
                        padding: 4
                        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
                        property int current: -1
                        readonly property var entries: control.menuData.features || []

                        function canChoose(index) {
                            const entry = index >= 0 && index < entries.length ? entries[index] : null
                            return entry !== null && entry.enabled === true && entry.kind !== "heading"
                                   && entry.kind !== "text" && entry.kind !== "separator"
                        }
                        function openFromKeyboard() {
                            featuresMenu.current = -1
                            for (let i = 0; i < entries.length; ++i)
                                if (canChoose(i)) {
                                    featuresMenu.current = i
                                    break
                                }
                            featuresMenu.open()
                            featuresBody.forceActiveFocus()
                        }
                        function move(step) {
                            for (let i = 1; i <= entries.length; ++i) {
                                const index = ((current < 0 ? (step > 0 ? -1 : 0) : current) + step * i
                                               + entries.length * 2) % entries.length
                                if (canChoose(index)) {
                                    current = index
                                    featureList.positionViewAtIndex(index, ListView.Contain)
                                    return
                                }
                            }
                        }
                        onClosed: if (menu.visible) body.forceActiveFocus()

                        background: Rectangle {
                            radius: 8
                            color: AppPalette.surface
                            border.color: AppPalette.border
                        }
                        contentItem: FocusScope {
                            id: featuresBody
                            implicitWidth: 384
                            implicitHeight: featureList.height
                            Accessible.role: Accessible.PopupMenu
                            Accessible.name: Texts.get("appModelFeaturesTitle", "Features for this model")
                            Keys.onUpPressed: featuresMenu.move(-1)
                            Keys.onDownPressed: featuresMenu.move(1)
                            Keys.onLeftPressed: featuresMenu.close()
                            Keys.onEscapePressed: featuresMenu.close()
                            function activateCurrent() {
                                if (featuresMenu.canChoose(featuresMenu.current)) {
                                    const entry = featuresMenu.entries[featuresMenu.current]
                                    control.choose(entry.kind, entry.value || "")
                                }
                            }
                            Keys.onReturnPressed: activateCurrent()
                            Keys.onEnterPressed: activateCurrent()
                            Keys.onSpacePressed: activateCurrent()

                            ListView {
                                id: featureList
                                width: parent.width
                                height: Math.min(contentHeight, 480)
                                clip: true
                                boundsBehavior: Flickable.StopAtBounds
                                keyNavigationEnabled: false
                                model: featuresMenu.entries
                                delegate: ModelMenuEntryItem {
                                    required property var modelData
                                    required property int index
                                    width: ListView.view.width
                                    entry: modelData
                                    wrapWidth: 360
                                    highlighted: featuresMenu.current === index
                                    onHovered: featuresMenu.current = index
                                    onChosen: (kind, value) => control.choose(kind, value)
                                }
                            }
                        }
                    }
                }
                ModelMenuEntryItem {
                    width: parent.width
                    entry: ({kind: "separator", enabled: false})
                }
                ModelMenuEntryItem {
                    id: manageRowItem
                    objectName: "manageModelsItem"
                    width: parent.width
                    entry: control.menuData.manage
                    highlighted: control.current === control.manageRow
                    onHovered: control.current = control.manageRow
                    onChosen: (kind, value) => control.choose(kind, value)
                }
            }
        }
    }
}
