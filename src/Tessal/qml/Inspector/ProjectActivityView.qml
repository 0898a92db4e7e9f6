import QtQuick
import Tessal

// The inspector's Activity tab: each step of the latest run.
Item {
    objectName: "projectActivityView"
}
