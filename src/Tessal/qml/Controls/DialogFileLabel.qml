import QtQuick
import QtQuick.Controls.impl
import QtQuick.Dialogs.quickimpl as DialogsQuickImpl
import Tessal

// One listed file or folder of Qt's own file and folder dialogs, put in place of Qt's
// label (TessalDialogParts): on one line its icon, its name in plain text (a file's name
// is outside text), then its size and date in smaller muted type, in the interface language.
Item {
    id: root

    required property DialogsQuickImpl.FileDialogDelegate delegate
    // Set by the file dialog only; the folder dialog shows no size.
    property int fileDetailRowWidth: 0
    property color fileDetailRowTextColor: AppPalette.muted

    implicitWidth: line.implicitWidth
    implicitHeight: line.implicitHeight

    Row {
        id: line
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8

        IconImage {
            source: root.delegate.icon.source
            sourceSize: Qt.size(16, 16)
            width: 16
            height: 16
            color: AppPalette.text
            anchors.verticalCenter: parent.verticalCenter
        }
        SafeText {
            objectName: "dialogFileName"
            text: root.delegate.fileName
            anchors.verticalCenter: parent.verticalCenter
        }
        // Written as the interface language writes sizes and dates.
        SafeText {
            objectName: "dialogFileDetails"
            text: {
                const locale = Texts.locale()
                return (root.fileDetailRowWidth > 0 && !root.delegate.fileIsDir
                        ? Texts.fileSize(root.delegate.fileSize) + " · " : "")
                       + root.delegate.fileModified.toLocaleString(locale, Locale.ShortFormat)
            }
            font.pixelSize: 11
            color: AppPalette.muted
            anchors.verticalCenter: parent.verticalCenter
            Accessible.ignored: true
        }
    }
}
