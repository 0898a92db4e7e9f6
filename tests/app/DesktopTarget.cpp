// A small application other programs drive in the real-window tests: a window "Target"
// with a "Press me" button and a "Name" field on known colours, on the accessibility bus.
// Every press, text change and key it receives is appended to the log file, one line
// each ("press", "text <value>", "key <code>"). With --quit-after-press it closes after
// its first press, as a dialog does.
//
// Qt Widgets, not Qt Quick: a Qt Quick text field of Qt 6.4 offers no editable text on
// the accessibility bus, so no program could enter text into it.
//
//   desktop_target --log FILE [--quit-after-press]

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTextStream>
#include <QVBoxLayout>
#include <QWidget>

namespace {

class Log : public QObject {
public:
    explicit Log(QString path) : path_(std::move(path)) {}
    void write(const QString& line) const {
        QFile file(path_);
        if (!file.open(QIODevice::Append | QIODevice::Text)) return;
        QTextStream(&file) << line << '\n';
    }

protected:
    // Every key the controls receive.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress)
            write(QStringLiteral("key %1").arg(static_cast<QKeyEvent*>(event)->key()));
        return QObject::eventFilter(watched, event);
    }

private:
    QString path_;
};

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    QApplication application(argc, argv);
    QString path;
    const QStringList arguments = application.arguments();
    const auto at = arguments.indexOf(QStringLiteral("--log"));
    if (at >= 0 && at + 1 < arguments.size()) path = arguments[at + 1];
    Log log(path);

    // A main window, which the accessibility bus shows as a frame.
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Target"));
    window.resize(420, 240);
    window.setStyleSheet(
        QStringLiteral("QWidget { background: #204060; font-size: 20px; }"
                       "QPushButton { background: #e0c020; border: none; }"
                       "QLineEdit { background: #f0f0f0; border: none; }"));
    auto* content = new QWidget;
    window.setCentralWidget(content);
    auto* layout = new QVBoxLayout(content);
    layout->setAlignment(Qt::AlignCenter);
    layout->setSpacing(24);
    auto* button = new QPushButton(QStringLiteral("Press me"));
    button->setFixedSize(160, 48);
    auto* name = new QLineEdit;
    name->setFixedWidth(220);
    name->setPlaceholderText(QStringLiteral("Name"));
    name->setAccessibleName(QStringLiteral("Name"));
    layout->addWidget(button, 0, Qt::AlignHCenter);
    layout->addWidget(name, 0, Qt::AlignHCenter);
    const bool quitAfterPress = arguments.contains(QStringLiteral("--quit-after-press"));
    QObject::connect(button, &QPushButton::clicked, [&log, quitAfterPress] {
        log.write(QStringLiteral("press"));
        if (quitAfterPress) QCoreApplication::quit();
    });
    QObject::connect(name, &QLineEdit::textChanged,
                     [&log](const QString& text) { log.write(QStringLiteral("text ") + text); });
    button->installEventFilter(&log);
    name->installEventFilter(&log);
    window.show();
    return application.exec();
}
