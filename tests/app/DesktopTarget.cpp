// A small application other programs drive in the real-window tests: a window "Target"
// with a "Press me" button and a "Name" field on known colours, on the accessibility bus.
// Every press, text change and key it receives is appended to the log file, one line
// each ("press", "text <value>", "key <code>").
//
//   desktop_target --log FILE

#include <QFile>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QTextStream>

namespace {

class Log : public QObject {
    Q_OBJECT
public:
    explicit Log(QString path) : path_(std::move(path)) {}
    Q_INVOKABLE void write(const QString& line) {
        QFile file(path_);
        if (!file.open(QIODevice::Append | QIODevice::Text)) return;
        QTextStream(&file) << line << '\n';
    }

private:
    QString path_;
};

const char* const view = R"(
import QtQuick
import QtQuick.Controls.Basic

Window {
    title: "Target"
    width: 420
    height: 240
    visible: true
    color: "#204060"

    Column {
        anchors.centerIn: parent
        spacing: 24

        Button {
            text: "Press me"
            Accessible.name: "Press me"
            background: Rectangle { implicitWidth: 160; implicitHeight: 48; color: "#e0c020" }
            onClicked: targetLog.write("press")
            // The accessibility bus's press, which a Quick button takes here.
            Accessible.onPressAction: clicked()
            Keys.onPressed: (event) => targetLog.write("key " + event.key)
        }
        TextField {
            width: 220
            placeholderText: "Name"
            Accessible.name: "Name"
            background: Rectangle { color: "#f0f0f0" }
            onTextChanged: targetLog.write("text " + text)
            Keys.onPressed: (event) => targetLog.write("key " + event.key)
        }
    }
}
)";

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    QGuiApplication application(argc, argv);
    QString path;
    const QStringList arguments = application.arguments();
    const auto at = arguments.indexOf(QStringLiteral("--log"));
    if (at >= 0 && at + 1 < arguments.size()) path = arguments[at + 1];
    Log log(path);
    QQmlApplicationEngine engine;
    engine.rootContext()->setContextProperty(QStringLiteral("targetLog"), &log);
    engine.loadData(view);
    if (engine.rootObjects().isEmpty()) return 1;
    return application.exec();
}

#include "DesktopTarget.moc"
