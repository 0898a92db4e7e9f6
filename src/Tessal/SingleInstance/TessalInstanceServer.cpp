/*
 * Listens on the instance socket and turns each accepted connection into at most one
 * argumentsReceived signal. A connection passes the user check, then gathers bytes in its own
 * Connection until a newline arrives, and is answered and closed or aborted. While a path is set,
 * a timer looks whether the server still listens and opens a new one if not.
 */
#include "Tessal/SingleInstance/TessalInstanceServer.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <memory>

#include "Platform/Log.h"
#include "Tessal/SingleInstance/TessalInstanceProtocol.h"

namespace tessal {
namespace {

// A client that says nothing is dropped after this long.
constexpr int kClientPatienceMilliseconds = 5000;
// How soon a server that stopped by itself listens again.
constexpr int kListenAgainMilliseconds = 500;

bool peerIsThisUser(const QLocalSocket& socket) {
    ucred peer{};
    socklen_t size = sizeof peer;
    const auto descriptor = static_cast<int>(socket.socketDescriptor());
    return descriptor >= 0 && ::getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
           peer.uid == ::getuid();
}

}  // namespace

TessalInstanceServer::TessalInstanceServer(QObject* parent) : QObject(parent), watch_(new QTimer(this)) {
    watch_->setInterval(kListenAgainMilliseconds);
    connect(watch_, &QTimer::timeout, this, &TessalInstanceServer::listenAgainIfStopped);
}

TessalInstanceServer::~TessalInstanceServer() { close(); }

std::string TessalInstanceServer::listen(const std::filesystem::path& socketPath) {
    // Drops any earlier server first. The path must be set before open, which reads it, and is
    // cleared again if the first listen fails.
    close();
    path_ = socketPath;
    const std::string failure = open();
    if (failure.empty())
        watch_->start();
    else
        path_.clear();
    return failure;
}

std::string TessalInstanceServer::open() {
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    const QString name = QString::fromStdString(path_.string());
    // A socket file left behind would make the listen below fail.
    QLocalServer::removeServer(name);
    if (!server_->listen(name)) {
        const std::string failure = server_->errorString().toStdString();
        delete server_;
        server_ = nullptr;
        return failure;
    }
    connect(server_, &QLocalServer::newConnection, this, &TessalInstanceServer::accept);
    return {};
}

// Looked at once a pause: a later start finds the socket again within it, and a failing
// listen is tried no more often than that.
void TessalInstanceServer::listenAgainIfStopped() {
    // A null server_ means that an earlier attempt to reopen failed, so it is tried again on this
    // tick.
    if (path_.empty() || (server_ && server_->isListening())) return;
    if (server_) {
        log::error("Single instance", "The instance socket stopped: " + server_->errorString().toStdString());
        server_->deleteLater();
        server_ = nullptr;
    }
    if (const std::string failure = open(); !failure.empty())
        log::error("Single instance", "No instance socket yet: " + failure);
}

void TessalInstanceServer::close() {
    // Stopped first, so that the watch cannot reopen what is being closed.
    watch_->stop();
    if (server_) {
        server_->close();
        delete server_;
        server_ = nullptr;
    }
    if (!path_.empty()) ::unlink(path_.c_str());
    path_.clear();
}

void TessalInstanceServer::accept() {
    // One signal may stand for several waiting connections, so all are taken.
    while (QLocalSocket* socket = server_ ? server_->nextPendingConnection() : nullptr) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsThisUser(*socket)) {
            log::error("Single instance", "Refused a connection from another user");
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // Counted from the accept, whatever has arrived by then. With the socket as context, the
        // timer's call is dropped if the socket is gone sooner.
        QTimer::singleShot(kClientPatienceMilliseconds, socket, [socket] { socket->abort(); });
        auto connection = std::make_shared<Connection>();
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, connection] { read(socket, *connection); });
        // Bytes may have arrived before readyRead was connected, and no new signal would announce
        // them.
        read(socket, *connection);
    }
}

void TessalInstanceServer::read(QLocalSocket* socket, Connection& connection) {
    if (connection.answered) return;
    const auto limit = static_cast<qint64>(instance_protocol::maximumMessageBytes);
    QByteArray& line = connection.pending;
    // Caps what is held at 65,537 bytes, however much the client sends.
    line += socket->read(limit + 1 - line.size());
    const auto end = line.indexOf('\n');
    if (end < 0) {
        // At 65,536 bytes without a newline, the message can no longer fit the limit.
        if (line.size() >= limit) {
            log::error("Single instance", "Refused an oversized message");
            socket->abort();
        }
        return;
    }
    // Set before decoding, so that later bytes from this client are ignored whatever the result.
    connection.answered = true;
    const auto arguments = instance_protocol::decode(std::string_view(line.constData(), static_cast<std::size_t>(end)));
    if (!arguments) {
        log::error("Single instance", "Refused a message that is not a list of arguments");
        socket->abort();
        return;
    }
    QStringList list;
    for (const auto& argument : *arguments) list.append(QString::fromStdString(argument));
    // The reply goes out before the signal, so the waiting client does not depend on how long the
    // receivers take.
    socket->write(instance_protocol::reply.data(), static_cast<qint64>(instance_protocol::reply.size()));
    socket->flush();
    socket->disconnectFromServer();
    emit argumentsReceived(list);
}

}  // namespace tessal
