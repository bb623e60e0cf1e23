#include "cli/cli_partition_search.h"

#include <unistd.h>

#include <QEventLoop>
#include <QJsonObject>
#include <algorithm>
#include <cstdio>

#include "cli/cli_args.h"
#include "cli/cli_output.h"
#include "partition/partition_item.h"
#include "partition/partition_repair.h"
#include "text/size_text.h"

namespace {

void print_find(int number, const partition_item_s& find, bool json) {
  if (json) {
    cli_print_json({{"file_system", find.file_system},
                    {"partition_type", find.partition_type},
                    {"start_sector", qint64(find.start_sector)},
                    {"end_sector", qint64(find.end_sector)},
                    {"volume_label", find.label},
                    {"with_backup", find.backup_agrees},
                    {"within_disk", find.inside_disk},
                    {"via_backup", find.from_backup}});
    return;
  }
  const uint64_t bytes = (find.end_sector - find.start_sector + 1) * 512;
  cli_print_line(QString("%1  %2  %3  %4  %5")
                     .arg(number, 2)
                     .arg(find.from_backup ? find.file_system + "*" : find.file_system, -11)
                     .arg(find.start_sector, 14)
                     .arg(find.end_sector, 14)
                     .arg(format_size(bytes), 9));
}

}  // namespace

int cli_run_partition_search(partition_repair_c& search, bool json) {
  QEventLoop loop;
  int printed = 0;
  if (!json) cli_print_line(" #  file system    start sector      end sector       size");
  QObject::connect(&search, &partition_repair_c::partition_found, &loop, [&] {
    const QList<partition_item_s> finds = search.found_partitions();
    for (; printed < finds.size(); ++printed) print_find(printed, finds[printed], json);
    std::fflush(stdout);
  });
  QObject::connect(&search, &QThread::finished, &loop, &QEventLoop::quit);
  const bool terminal = isatty(STDERR_FILENO);
  if (terminal)
    QObject::connect(&search, &partition_repair_c::progressed, &loop,
                     [&] { std::fprintf(stderr, "\r%5.1f%%", search.progress() * 100.0); });
  search.start();
  loop.exec();
  if (terminal) std::fputs("\r       \r", stderr);
  // Finds whose signal was still queued when the thread ended.
  const QList<partition_item_s> finds = search.found_partitions();
  for (; printed < finds.size(); ++printed) print_find(printed, finds[printed], json);
  if (!json &&
      std::any_of(finds.begin(), finds.end(), [](const partition_item_s& f) { return f.from_backup; }))
    cli_print_line("* found by its backup boot sector, its own being broken (repair-boot rewrites it)");
  if (search.failure().failed()) {
    cli_error("partitions: " + search.failure().reason);
    return cli_failed;
  }
  return cli_ok;
}
