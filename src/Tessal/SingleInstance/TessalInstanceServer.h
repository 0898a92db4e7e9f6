#pragma once

// The running application's side of the instance socket: accepts a later start's
// arguments from processes of the same user only (SO_PEERCRED), reads one bounded line,
// answers and reports the arguments on the main thread. Listen only while holding the
// instance lock: a socket file left by an ended process is replaced. A server that stops
// by itself (an accept that failed, say with every descriptor in use, closes it and
// removes its file) listens again after a short pause, until `close`.

#include <QByteArray>
#include <QObject>
#include <QStringList>
#include <filesystem>
#include <string>
#include <vector>

class QLocalServer;
class QLocalSocket;
class QTimer;

namespace tessal {

class TessalInstanceServer : public QObject {
    Q_OBJECT
public:
    explicit TessalInstanceServer(QObject* parent = nullptr);
    ~TessalInstanceServer() override;

    // Empty on success; otherwise why it could not listen.
    std::string listen(const std::filesystem::path& socketPath);
    // Stops listening and removes the socket file.
    void close();

signals:
    void argumentsReceived(const QStringList& arguments);

private:
    // What one client has sent so far.
    struct Connection {
        QByteArray pending;
        bool answered = false;
    };

    void accept();
    void read(QLocalSocket* socket, Connection& connection);
    std::string open();
    void listenAgainIfStopped();

    QLocalServer* server_ = nullptr;
    QTimer* watch_ = nullptr;
    std::filesystem::path path_;
};

}  // namespace tessal
