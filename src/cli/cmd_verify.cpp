#include <unistd.h>

#include <QJsonObject>
#include <cstdio>

#include "cli/cli_commands.h"
#include "cli/cli_output.h"
#include "imaging/image_check.h"
#include "text/size_text.h"

namespace {

// "MD5 stored X, computed Y: matches" (or "does NOT match"); nothing when none is stored.
void print_hash(const QString& path, const char* name, const QString& stored, const QString& computed) {
  if (stored.isEmpty()) return;
  cli_print_line(QString("%1: %2 stored %3, computed %4: %5")
                     .arg(path, name, stored, computed, stored == computed ? "matches" : "does NOT match"));
}

}  // namespace

int cmd_verify(const cli_args_s& args) {
  if (args.args.size() != 1 || args.args[0].startsWith("--")) {
    cli_error("usage: tovadrin-cli verify IMAGE.E01");
    return cli_usage;
  }
  const QString path = args.args[0];
  const bool show = args.progress == 1 || (args.progress < 0 && isatty(STDERR_FILENO));
  const image_check_s check = check_image(path, [show](uint64_t done, uint64_t total) {
    if (show)
      std::fprintf(stderr, "\rchecked %s of %s", qPrintable(format_size(done)),
                   qPrintable(format_size(total)));
  });
  if (show) std::fputs("\n", stderr);
  if (!check.failure.isEmpty()) {
    cli_error(check.failure);
    return cli_failed;
  }
  if (args.json) {
    cli_print_json({{"path", path},
                    {"size", static_cast<qint64>(check.size)},
                    {"md5_stored", check.stored_md5},
                    {"md5_computed", check.computed_md5},
                    {"sha1_stored", check.stored_sha1},
                    {"sha1_computed", check.computed_sha1},
                    {"chunk_errors", static_cast<qint64>(check.chunk_errors)},
                    {"verified", check.sound()}});
  } else {
    print_hash(path, "MD5", check.stored_md5, check.computed_md5);
    print_hash(path, "SHA-1", check.stored_sha1, check.computed_sha1);
    cli_print_line(QString("%1: chunks with a wrong checksum: %2").arg(path).arg(check.chunk_errors));
    if (check.stored_md5.isEmpty() && check.stored_sha1.isEmpty())
      cli_print_line(
          QString("%1: stores no MD5 or SHA-1 of the whole disk; only its chunks were checked").arg(path));
  }
  if (!check.sound()) {
    cli_error(QString("%1: does not match what it stores; the image is damaged").arg(path));
    return cli_failed;
  }
  if (!args.json) cli_print_line(QString("%1: verified").arg(path));
  return cli_ok;
}
