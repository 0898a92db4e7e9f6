#!/usr/bin/env python3
"""scripts/check-repeaters over small trees of view files, built in a temporary folder.

    test_check_repeaters.py [--output BUILD]

Each row is the files of a tree (paths under src/Tessal/qml and their texts) and the line
the check must name, as "path:line:", or None where the tree must pass
(tests/scripts/check_cases.py runs the table).
"""

import sys

from check_cases import check_tree, main

SUITE = "Scripts.check-repeaters"

VIEWS = "src/Tessal/qml/"
VIEW = VIEWS + "Automation/AutomationPlannerView.qml"
IMPORTS = "import QtQuick\nimport QtQuick.Layouts\nimport Tessal\n\n"
COLUMN = VIEWS + "Controls/RepeatedRows.qml"
COLUMN_FILE = {COLUMN: "import QtQuick\n\nColumn {\n    readonly property real rowWidth: Math.max(1, width)\n}\n"}
GRID = {VIEWS + "Plugins/PluginCatalogGrid.qml": IMPORTS + "GridLayout {\n    columns: 2\n}\n"}


def view(body):
    return IMPORTS + body


# (name, {path: text}, the line named or None when the tree passes)
CASES = [
    # A Repeater straight in a layout, whatever layout and however it is written.
    ("texts in the proposal's column", {VIEW: view(
        "ColumnLayout {\n    id: proposalColumn\n    spacing: 6\n    Repeater {\n"
        "        model: [Texts.get(\"appAutomationElement\", \"Element\")]\n"
        "        delegate: SafeLabel {\n            required property var modelData\n"
        "            text: modelData\n        }\n    }\n}\n")}, f"{VIEW}:8:"),
    ("a row layout", {VIEW: view("Item {\n    RowLayout {\n        Repeater { model: 3; Item {} }\n    }\n}\n")},
     f"{VIEW}:7:"),
    ("a grid layout", {VIEW: view("GridLayout {\n    columns: 2\n    Repeater { model: 3; Item {} }\n}\n")},
     f"{VIEW}:7:"),
    ("a stack layout", {VIEW: view("StackLayout {\n    Repeater { model: 3; Item {} }\n}\n")}, f"{VIEW}:6:"),
    ("a qualified layout", {VIEW: "import QtQuick\nimport QtQuick.Layouts as L\n\nL.ColumnLayout {\n"
                                  "    Repeater { model: 3; Item {} }\n}\n"}, f"{VIEW}:5:"),
    ("a layout that is a property's value", {VIEW: view(
        "Popup {\n    contentItem: ColumnLayout {\n        spacing: 6\n"
        "        Repeater { model: 3; Item {} }\n    }\n}\n")}, f"{VIEW}:8:"),
    ("a layout's data", {VIEW: view("ColumnLayout {\n    data: [\n        Item {},\n"
                                    "        Repeater { model: 3; Item {} }\n    ]\n}\n")}, f"{VIEW}:8:"),
    ("a layout's children", {VIEW: view("RowLayout {\n    children: [Repeater { model: 3; Item {} }]\n}\n")},
     f"{VIEW}:6:"),
    ("after a function, a block handler and a binding over lines", {VIEW: view(
        "ColumnLayout {\n    function rows() {\n        if (width > 2) {\n            return { a: 1 }\n"
        "        }\n        return [{ b: \"}\" }]\n    }\n    onWidthChanged: {\n        rows()\n    }\n"
        "    opacity: enabled\n             ? 1\n             : 0.5\n    Behavior on opacity { NumberAnimation {} }\n"
        "    Repeater { model: rows(); Item {} }\n}\n")}, f"{VIEW}:19:"),
    # Through a component: its root is a layout, or its default property puts children in one.
    ("a component file whose root is a layout", {**GRID, VIEW: view(
        "Item {\n    PluginCatalogGrid {\n        Repeater { model: 3; Item {} }\n    }\n}\n")}, f"{VIEW}:7:"),
    ("an inline component whose root is a layout", {VIEW: view(
        "Item {\n    component Line: RowLayout {\n        spacing: 4\n    }\n"
        "    Line {\n        Repeater { model: 3; Item {} }\n    }\n}\n")}, f"{VIEW}:10:"),
    ("the installed plugins: a group's default property into a grid layout", {**GRID, VIEW: view(
        "ColumnLayout {\n    component Group: ColumnLayout {\n        property alias title: groupTitle.text\n"
        "        default property alias cards: grid.data\n        SafeLabel { id: groupTitle }\n"
        "        PluginCatalogGrid {\n            id: grid\n        }\n    }\n"
        "    Group {\n        title: \"Installed\"\n        Repeater {\n            model: rows\n"
        "            delegate: Item {}\n        }\n    }\n}\n")}, f"{VIEW}:16:"),
    ("a default property into a layout of the component", {VIEW: view(
        "Item {\n    component Box: Item {\n        default property alias content: inner.children\n"
        "        RowLayout { id: inner }\n    }\n    Box {\n        Repeater { model: 3; Item {} }\n    }\n}\n")},
     f"{VIEW}:11:"),
    ("a default property through another component's", {VIEW: view(
        "Item {\n    component Inner: Item {\n        default property alias content: rows.data\n"
        "        ColumnLayout { id: rows }\n    }\n    component Outer: Item {\n"
        "        default property alias content: inner.content\n        Inner { id: inner }\n    }\n"
        "    Outer {\n        Repeater { model: 3; Item {} }\n    }\n}\n")}, f"{VIEW}:15:"),
    ("a component made of one whose default property goes into a layout", {
        VIEWS + "Controls/Section.qml": view("Item {\n    default property alias content: body.data\n"
                                             "    ColumnLayout { id: body }\n}\n"),
        VIEWS + "Controls/NamedSection.qml": view("Section {\n    property string name\n}\n"),
        VIEW: view("NamedSection {\n    Repeater { model: 3; Item {} }\n}\n")}, f"{VIEW}:6:"),
    ("another file's inline component whose root is a layout", {
        VIEWS + "Plugins/PluginCatalog.qml": view("Item {\n    component Group: ColumnLayout {}\n}\n"),
        VIEW: view("Item {\n    PluginCatalog.Group {\n        Repeater { model: 3; Item {} }\n    }\n}\n")},
     f"{VIEW}:7:"),
    ("a component that is a Repeater", {
        VIEWS + "Controls/TextRows.qml": view("Repeater {\n    model: [Texts.get(\"a\", \"A\")]\n}\n"),
        VIEW: view("ColumnLayout {\n    TextRows {\n        SafeLabel {}\n    }\n}\n")}, f"{VIEW}:6:"),
    ("a layout a Loader makes", {VIEW: view(
        "Loader {\n    sourceComponent: RowLayout {\n        Repeater { model: 3; Item {} }\n    }\n}\n")},
     f"{VIEW}:7:"),
    # Where the rows may stand.
    ("a layout whose component's default property goes into a column", {**COLUMN_FILE, VIEW: view(
        "Item {\n    component Group: ColumnLayout {\n        default property alias rows: column.data\n"
        "        SafeLabel {}\n        RepeatedRows { id: column; Layout.fillWidth: true }\n    }\n"
        "    Group {\n        Repeater {\n            model: 3\n            delegate: Item { width: column.rowWidth }\n"
        "        }\n    }\n}\n")}, None),
    ("positioners and plain items", {VIEW: view(
        "ColumnLayout {\n    Column { Repeater { model: 3; Item {} } }\n    Row { Repeater { model: 3; Item {} } }\n"
        "    Grid { Repeater { model: 3; Item {} } }\n    Flow { Repeater { model: 3; Item {} } }\n"
        "    Item { Repeater { model: 3; Item {} } }\n}\n")}, None),
    ("words in comments and strings", {VIEW: view(
        "ColumnLayout {\n    // Repeater { model: 3 }\n    /* Repeater {\n       } */\n"
        "    property string shown: \"Repeater { }\"\n    SafeLabel { text: 'Repeater {' }\n}\n")}, None),
    ("a delegate's own layout", {**COLUMN_FILE, VIEW: view(
        "Item {\n    RepeatedRows {\n        id: rows\n        Repeater {\n            model: 3\n"
        "            delegate: ColumnLayout {\n                width: rows.rowWidth\n"
        "                SafeLabel { Layout.fillWidth: true }\n            }\n        }\n    }\n}\n")}, None),
    # A row of RepeatedRows takes its width from the column.
    ("a row without a width", {**COLUMN_FILE, VIEW: view(
        "ColumnLayout {\n    RepeatedRows {\n        id: rows\n        Layout.fillWidth: true\n        Repeater {\n"
        "            model: items\n            delegate: RowLayout {\n                Layout.fillWidth: true\n"
        "            }\n        }\n    }\n}\n")}, f"{VIEW}:11:"),
    ("a row as wide as something else", {**COLUMN_FILE, VIEW: view(
        "RepeatedRows {\n    id: rows\n    Repeater {\n        model: items\n"
        "        Item {\n            width: parent.width\n        }\n    }\n}\n")}, f"{VIEW}:9:"),
    ("a row from a Component without a width", {**COLUMN_FILE, VIEW: view(
        "Item {\n    Component {\n        id: row\n        Item { height: 4 }\n    }\n"
        "    RepeatedRows {\n        Repeater {\n            model: items\n            delegate: row\n"
        "        }\n    }\n}\n")}, f"{VIEW}:8:"),
    ("a row from a Component that takes its width", {**COLUMN_FILE, VIEW: view(
        "Item {\n    Component {\n        id: row\n        Item { width: rows.rowWidth }\n    }\n"
        "    RepeatedRows {\n        id: rows\n        Repeater {\n            model: items\n"
        "            delegate: row\n        }\n    }\n}\n")}, None),
    ("a delegate Component written in place", {**COLUMN_FILE, VIEW: view(
        "RepeatedRows {\n    id: rows\n    Repeater {\n        model: items\n        delegate: Component {\n"
        "            Item {}\n        }\n    }\n}\n")}, f"{VIEW}:10:"),
    ("a row whose component takes the width", {**COLUMN_FILE, VIEWS + "Models/Card.qml": view(
        "Item {\n    width: parent ? parent.rowWidth : 1\n}\n"), VIEW: view(
        "RepeatedRows {\n    Repeater {\n        model: items\n        delegate: Card {}\n    }\n}\n")}, None),
    ("a column made of RepeatedRows", {**COLUMN_FILE, VIEWS + "Models/CardRows.qml": view(
        "RepeatedRows {\n    spacing: 4\n}\n"), VIEW: view(
        "CardRows {\n    Repeater {\n        model: items\n        delegate: Item { height: 3 }\n"
        "    }\n}\n")}, f"{VIEW}:8:"),
]


def run(case):
    _, files, expected = case
    return check_tree("check-repeaters", files, expected)


if __name__ == "__main__":
    sys.exit(main(SUITE, CASES, run))
