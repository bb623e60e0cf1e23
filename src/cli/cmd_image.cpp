#include <unistd.h>

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <csignal>
#include <cstdio>

#include "cli/cli_commands.h"
#include "cli/cli_output.h"
#include "imaging/disk_imager.h"
#include "text/size_text.h"

namespace {

disk_imager_c* running = nullptr;

// Ctrl-C ends the copy with the map saved, so the next run continues it.
void on_signal(int) {
  if (running) running->stop();
}

QString progress_text(const imaging_progress_s& p) {
  return QString("%1: rescued %2 of %3, unreadable %4, not tried %5, %6/s")
      .arg(p.phase, format_size(p.rescued), format_size(p.size), format_size(p.failed),
           format_size(p.non_tried), format_size(static_cast<uint64_t>(p.bytes_per_second)));
}

// The areas the map still lists as not read, for the final report.
QJsonArray unread_areas(const rescue_map_c& map, uint64_t* bytes) {
  QJsonArray out;
  *bytes = 0;
  for (const rescue_map_c::block_s& b : map.blocks()) {
    if (b.state == rescue_map_c::finished) continue;
    *bytes += b.size;
    out.append(QJsonObject{{"start", static_cast<qint64>(b.pos)},
                           {"length", static_cast<qint64>(b.size)},
                           {"status", QString(QChar(char(b.state)))}});
  }
  return out;
}

}  // namespace

int cmd_image(const cli_args_s& args) {
  QString source, image, map;
  for (qsizetype i = 0; i < args.args.size(); ++i) {
    const QString& a = args.args[i];
    if (a == "--map" && i + 1 < args.args.size() && map.isEmpty())
      map = args.args[++i];
    else if (a.startsWith("--"))
      source.clear(), i = args.args.size();
    else if (source.isEmpty())
      source = a;
    else if (image.isEmpty())
      image = a;
    else
      source.clear(), i = args.args.size();
  }
  if (source.isEmpty() || image.isEmpty() || map.isEmpty()) {
    cli_error("usage: image DRIVE OUT.img --map OUT.map");
    return cli_usage;
  }
  disk_imager_c imager;
  QString error;
  if (!imager.open(source, image, map, &error)) {
    cli_error("image: " + error);
    return cli_failed;
  }
  if (imager.reread() > 0)
    cli_error(QString("image: %1 is shorter than the map %2 says was copied; those %3 bytes are read again")
                  .arg(image, map)
                  .arg(imager.reread()));
  running = &imager;
  std::signal(SIGINT, on_signal);
  std::signal(SIGTERM, on_signal);
  const bool terminal = isatty(STDERR_FILENO);
  QString last_phase;
  qint64 last_print = 0;
  const bool done = imager.run(
      [&](const imaging_progress_s& p) {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        if (terminal && now - last_print >= 500) {
          std::fprintf(stderr, "\r%s   ", progress_text(p).toLocal8Bit().constData());
          last_print = now;
        } else if (!terminal && p.phase != last_phase) {
          cli_error(progress_text(p));
        }
        last_phase = p.phase;
      },
      &error);
  running = nullptr;
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
  if (terminal) std::fputs("\n", stderr);
  uint64_t unread = 0;
  const QJsonArray areas = unread_areas(imager.map(), &unread);
  const uint64_t rescued = imager.map().bytes_in(rescue_map_c::finished);
  if (args.json)
    cli_print_json(QJsonObject{{"image", image},
                               {"map", map},
                               {"size", static_cast<qint64>(imager.map().size())},
                               {"rescued", static_cast<qint64>(rescued)},
                               {"unreadable", static_cast<qint64>(unread)},
                               {"finished", done && !imager.stopped()},
                               {"unreadable_ranges", areas}});
  if (!done) {
    cli_error("image: " + error);
    return cli_failed;
  }
  if (imager.stopped()) {
    cli_error(QString("image: stopped; %1 of %2 bytes copied. Run the same command again to continue from %3")
                  .arg(rescued)
                  .arg(imager.map().size())
                  .arg(map));
    return cli_failed;
  }
  cli_error(QString("image: %1 bytes copied to %2, %3 bytes unreadable in %4 areas (listed in %5)")
                .arg(rescued)
                .arg(image)
                .arg(unread)
                .arg(areas.size())
                .arg(map));
  return cli_ok;
}
