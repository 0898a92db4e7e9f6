// A small Qt Widgets program that the desktop controller's tests drive over AT-SPI:
// a menu bar, a counter button, a text field that reports Return, a password field,
// and a button that opens a second window. Its background is one known colour, so a
// window picture can be checked.
//
// Arguments: --title TEXT, --size WIDTHxHEIGHT.

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char** argv) {
    // Registers on the accessibility bus whatever the desktop's setting says.
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    QApplication application(argc, argv);

    QString title = "Fixture";
    QSize size(480, 360);
    QStringList arguments = application.arguments();
    for (int index = 1; index + 1 < arguments.size(); ++index) {
        if (arguments[index] == "--title") {
            title = arguments[index + 1];
        } else if (arguments[index] == "--size") {
            QStringList parts = arguments[index + 1].split('x');
            if (parts.size() == 2) {
                size = QSize(parts[0].toInt(), parts[1].toInt());
            }
        }
    }

    QMainWindow window;
    window.setWindowTitle(title);
    QMenu* file = window.menuBar()->addMenu("File");
    file->addAction("Reset");

    auto* central = new QWidget;
    QPalette palette = central->palette();
    palette.setColor(QPalette::Window, QColor(30, 144, 200));
    central->setPalette(palette);
    central->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(central);
    layout->setAlignment(Qt::AlignTop);

    auto* add = new QPushButton("Add");
    auto* count = new QLabel("Count: 0");
    auto* name = new QLineEdit("old");
    name->setAccessibleName("Name");
    auto* secret = new QLineEdit;
    secret->setEchoMode(QLineEdit::Password);
    secret->setAccessibleName("Secret");
    auto* submitted = new QLabel("Submitted: none");
    auto* open = new QPushButton("Open Window");
    for (QWidget* widget :
         {static_cast<QWidget*>(add), static_cast<QWidget*>(count), static_cast<QWidget*>(name),
          static_cast<QWidget*>(secret), static_cast<QWidget*>(submitted), static_cast<QWidget*>(open)}) {
        layout->addWidget(widget);
    }

    int clicks = 0;
    QObject::connect(add, &QPushButton::clicked, [&] { count->setText(QString("Count: %1").arg(++clicks)); });
    QObject::connect(name, &QLineEdit::returnPressed, [&] { submitted->setText("Submitted: " + name->text()); });
    QObject::connect(secret, &QLineEdit::returnPressed, [&] { submitted->setText("Submitted: secret"); });

    QWidget second;
    second.setWindowTitle("Second");
    auto* secondLayout = new QVBoxLayout(&second);
    secondLayout->addWidget(new QPushButton("Close"));
    QObject::connect(open, &QPushButton::clicked, [&] {
        second.show();
        second.activateWindow();
    });

    window.setCentralWidget(central);
    window.resize(size);
    window.show();
    name->setFocus();
    return application.exec();
}
