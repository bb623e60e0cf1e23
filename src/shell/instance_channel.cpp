#include "shell/instance_channel.h"

#include <unistd.h>

#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

namespace {
constexpr int wait_ms = 3000;
constexpr qint64 max_message = 1 << 20;  // a few thousand paths; more is not a start command
}  // namespace

instance_channel_c::instance_channel_c(QObject* parent) : QObject(parent), server(new QLocalServer(this)) {
  server->setSocketOptions(QLocalServer::UserAccessOption);
  connect(server, &QLocalServer::newConnection, this, &instance_channel_c::on_connection);
}

QString instance_channel_c::socket_name() {
  const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
  if (runtime.startsWith('/')) return QString::fromLocal8Bit(runtime) + "/Tovadrin.socket";
  return QString("Tovadrin-%1").arg(getuid());
}

bool instance_channel_c::listen(QString* error) {
  // Only the holder of the single-instance lock listens, so a socket file left there belongs to a
  // copy that ended without removing it.
  QLocalServer::removeServer(socket_name());
  if (server->listen(socket_name())) return true;
  if (error) *error = server->errorString();
  return false;
}

void instance_channel_c::on_connection() {
  while (QLocalSocket* socket = server->nextPendingConnection()) {
    socket->setReadBufferSize(max_message);
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    // The sender writes its whole message and closes; the lines count once it has.
    connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
      QStringList images;
      for (const QByteArray& line : socket->readAll().split('\n'))
        if (!line.isEmpty()) images << QString::fromUtf8(line);
      emit images_received(images);
    });
  }
}

bool instance_channel_c::send(const QStringList& images) {
  QLocalSocket socket;
  socket.connectToServer(socket_name());
  if (!socket.waitForConnected(wait_ms)) return false;
  QByteArray message;
  for (const QString& image : images) message += QFileInfo(image).absoluteFilePath().toUtf8() + '\n';
  socket.write(message);
  if (!socket.waitForBytesWritten(wait_ms) && socket.bytesToWrite() > 0) return false;
  socket.disconnectFromServer();
  if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(wait_ms);
  return true;
}
