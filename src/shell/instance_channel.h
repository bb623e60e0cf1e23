#pragma once
#include <QObject>
#include <QStringList>

class QLocalServer;

// The way a second start reaches the window that already runs: the first copy listens on a
// per-user local socket; a second copy, which did not get the single-instance lock, sends it the
// disk images it was started with (absolute paths, one a line) and ends. An empty message only
// asks the window to come to the front.
class instance_channel_c : public QObject {
  Q_OBJECT

 public:
  explicit instance_channel_c(QObject* parent = nullptr);

  // Starts listening; false (and the reason in *error) when the socket cannot be made.
  bool listen(QString* error = nullptr);

  // From the second copy: sends `images` (made absolute here, since the running copy has its own
  // working folder). False when no copy answers.
  static bool send(const QStringList& images);

  // The socket's name: a path in the user's runtime folder, else a per-user name in /tmp.
  static QString socket_name();

 signals:
  void images_received(const QStringList& images);  // possibly empty: just come to the front

 private:
  void on_connection();

  QLocalServer* server;  // child
};
