// The scan page's own costs, printed as figures (not a test, nothing passes or fails):
//   bench_scan_page models [FILES]        time to build the folder tree and the file list over
//                                         FILES found files (default 100 000): the tree, a click
//                                         on a folder of 50, a click on "/" holding every file,
//                                         and a sort of that list
//   bench_scan_page stall IMAGE [--deep]  the longest wait of the GUI thread between two turns
//                                         of its event loop while the page scans IMAGE
//   bench_scan_page results IMAGE         the memory and time the page takes to show a finished
//                                         scan of IMAGE (rows, tree, first folder's list), beside
//                                         what the engine holds after the scan
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QTreeView>
#include <climits>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>

#include "devices/volume_discovery.h"
#include "platform/drive_list.h"
#include "results/pages/recovery_item.h"
#include "results/pages/recovery_model.h"
#include "results/pages/recovery_order.h"
#include "results/pages/recovery_window.h"
#include "results/pages/result_tree_model.h"
#include "results/pages/result_view.h"
#include "results/scan_session.h"
#include "text/language.h"

namespace {

// Folders of 50 files, ten folders to a parent, named and dated like a camera's and an office's.
QList<scan_row_s> make_rows(int files) {
  const QStringList stems = {"IMG_", "holiday photo ", "Scan ", "Rechnung ", "写真 ", "Dokument ", "track "};
  const QStringList extensions = {"jpg", "png", "docx", "pdf", "mp3", "zip", "txt"};
  std::mt19937 random(14);
  QList<scan_row_s> rows;
  rows.reserve(files + files / 50 + files / 500 + 2);
  for (int d = 0; d < files / 500 + 1; ++d) {
    scan_row_s parent;
    parent.id = uint64_t(2000000 + d);
    parent.name = QString("parent %1").arg(d);
    parent.directory = true;
    rows << parent;
  }
  for (int d = 0; d < files / 50 + 1; ++d) {
    scan_row_s folder;
    folder.id = uint64_t(1000000 + d);
    folder.name = QString("folder %1").arg(d);
    folder.directory = true;
    folder.folder_ids = {uint64_t(2000000 + d / 10)};
    folder.folders = {QString("parent %1").arg(d / 10)};
    rows << folder;
  }
  for (int i = 0; i < files; ++i) {
    scan_row_s row;
    row.id = uint64_t(i + 2);
    row.name = QString("%1%2.%3")
                   .arg(stems[i % stems.size()])
                   .arg(random() % 100000)
                   .arg(extensions[random() % extensions.size()]);
    row.type = extension_of(row.name);
    row.size = random() % 50000000;
    row.modified = 1500000000 + int64_t(random() % 250000000);
    row.deleted = true;
    const int folder = i / 50;
    row.folder_ids = {uint64_t(2000000 + folder / 10), uint64_t(1000000 + folder)};
    row.folders = {QString("parent %1").arg(folder / 10), QString("folder %1").arg(folder)};
    row.path = QString("/parent %1/folder %2/%3").arg(folder / 10).arg(folder).arg(row.name);
    rows << row;
  }
  return rows;
}

// The list of a folder as the page makes it on a click, with its model.
double list_ms(const TreeModel& tree, const TreeNode* node, QList<recovery_item_s>& items) {
  QElapsedTimer clock;
  clock.start();
  items.clear();
  items.reserve(node->files.size());
  for (int source : node->files)
    items << recovery_item_s::from_table(*tree.rows(), source, tree.rows()->folder_path(source));
  recovery_model_c model(items, nullptr);
  (void)model.rowCount();
  return double(clock.nsecsElapsed()) / 1e6;
}

// A field of /proc/self/status in bytes ("VmRSS", "VmHWM").
double status_bytes(const char* field) {
  std::ifstream status("/proc/self/status");
  const std::string key = std::string(field) + ":";
  for (std::string line; std::getline(status, line);)
    if (line.rfind(key, 0) == 0) return std::stod(line.substr(key.size())) * 1024;
  return 0;
}

int models(int files) {
  const double before = status_bytes("VmRSS");
  const QList<scan_row_s> made = make_rows(files);
  const double listed = status_bytes("VmRSS");
  QElapsedTimer clock;
  clock.start();
  auto rows = std::make_shared<const scan_table_c>(made);
  const double table_ms = double(clock.nsecsElapsed()) / 1e6;
  const double kept = status_bytes("VmRSS");
  std::printf("rows as a list of scan_row_s     %6.1f MiB (%4.0f B per file)\n", (listed - before) / 1048576,
              (listed - before) / files);
  std::printf("rows in the page's table         %6.1f MiB (%4.0f B per file), made in %.0f ms\n",
              (kept - listed) / 1048576, (kept - listed) / files, table_ms);
  clock.restart();
  std::unique_ptr<TreeModel> tree(TreeModel::build(rows));
  QTreeView view;  // as the page shows it: the first level opened
  view.setModel(tree.get());
  view.expandToDepth(0);
  const double tree_ms = double(clock.nsecsElapsed()) / 1e6;
  // Every file under "/" is in some folder, so the largest list is a whole folder's; the click
  // on the tree's first folder of files is the usual one.
  const TreeNode* leaf = tree->node(tree->index(0, 0, tree->index(0, 0, tree->index(0, 0))));
  QList<recovery_item_s> items;
  const double leaf_ms = list_ms(*tree, leaf, items);
  // The worst case: every file in one folder (a deep scan's one type, or a flat card).
  QList<scan_row_s> flat = made;
  for (scan_row_s& row : flat) row.folder_ids.clear(), row.folders.clear(), row.path = "/" + row.name;
  clock.restart();
  std::unique_ptr<TreeModel> flat_tree(TreeModel::build(std::make_shared<const scan_table_c>(flat)));
  const double flat_tree_ms = double(clock.nsecsElapsed()) / 1e6;
  const TreeNode* all = flat_tree->node(flat_tree->index(0, 0));
  const double all_ms = list_ms(*flat_tree, all, items);
  recovery_model_c model(items, nullptr);
  recovery_order_c order;
  order.setSourceModel(&model);
  clock.restart();
  order.sort_by_click(recovery_model_c::size_column);
  const double sort_ms = double(clock.nsecsElapsed()) / 1e6;
  std::printf("found files                    %d (%d folders)\n", files, files / 50 + files / 500 + 2);
  std::printf("tree, folders of 50            %8.1f ms\n", tree_ms);
  std::printf("list of a folder of %-4lld       %8.2f ms\n", qlonglong(leaf->files.size()), leaf_ms);
  std::printf("tree, every file in \"/\"        %8.1f ms\n", flat_tree_ms);
  std::printf("list of \"/\" (%lld files)      %8.1f ms\n", qlonglong(all->files.size()), all_ms);
  std::printf("sort of that list by size      %8.1f ms\n", sort_ms);
  std::printf("slower tree + largest list      %8.1f ms (goal < 1000 ms)\n",
              std::max(tree_ms, flat_tree_ms) + all_ms);
  return 0;
}

// The volume of an image file, attached as the window attaches one.
std::optional<volume_item_s> image_volume(const QString& image) {
  platform::attach_image(image.toStdString());
  enumerate_volumes();
  for (const volume_item_s& item : *volume_items())
    if (item.device_name == image) return item;
  std::fprintf(stderr, "bench_scan_page: %s holds no volume\n", qPrintable(image));
  return std::nullopt;
}

// What the page does once a scan ends: the rows, the tree (made twice, as the page checks for an
// empty one first) with its first level opened, and the list of the first folder holding files.
int results(const QString& image) {
  const std::optional<volume_item_s> volume = image_volume(image);
  if (!volume) return 1;
  scan_session_c session;
  if (!session.open(*volume, false).reason.isEmpty()) return 1;
  QElapsedTimer clock;
  clock.start();
  session.start();
  session.wait(ULONG_MAX);
  const double scan_ms = double(clock.nsecsElapsed()) / 1e6;
  const double engine_rss = status_bytes("VmRSS"), engine_peak = status_bytes("VmHWM");
  clock.restart();
  result_view_c view;
  view.set_rows(scan_table_c::of(*session.engine()));
  delete view.make_tree();
  std::unique_ptr<TreeModel> tree(view.make_tree());
  QTreeView tree_view;
  tree_view.setModel(tree.get());
  tree_view.expandToDepth(0);
  QModelIndex at = tree->index(0, 0);
  while (tree->node(at)->files.isEmpty() && tree->rowCount(at) > 0) at = tree->index(0, 0, at);
  recovery_model_c list(view.items(tree->node(at)), &view);
  const double show_ms = double(clock.nsecsElapsed()) / 1e6;
  const double page_rss = status_bytes("VmRSS"), peak = status_bytes("VmHWM");
  const double files = double(session.engine()->get_found_count());
  std::printf("%s: %.0f found, scan %.0f ms, results shown in %.0f ms (%d listed)\n", qPrintable(image),
              files, scan_ms, show_ms, list.rowCount());
  std::printf("  engine after the scan: %7.1f MiB resident, %7.1f MiB peak  (%4.0f B per file)\n",
              engine_rss / 1048576, engine_peak / 1048576, engine_rss / files);
  std::printf(
      "  page's rows and models: %6.1f MiB resident (%4.0f B per file), peak %.1f MiB over the engine's "
      "(%4.0f B per file)\n",
      (page_rss - engine_rss) / 1048576, (page_rss - engine_rss) / files, (peak - engine_rss) / 1048576,
      (peak - engine_rss) / files);
  std::printf("  whole process peak: %7.1f MiB (%4.0f B per file)\n", peak / 1048576, peak / files);
  return 0;
}

int stall(const QString& image, bool deep) {
  const std::optional<volume_item_s> volume = image_volume(image);
  if (!volume) return 1;
  recovery_window_c page;
  page.resize(794, 496);
  page.show();
  QElapsedTimer turn, scan;
  qint64 longest = 0, turns = 0;
  QTimer beat;  // a zero timer fires once per turn of the event loop
  QObject::connect(&beat, &QTimer::timeout, [&] {
    longest = std::max(longest, turn.nsecsElapsed());
    ++turns;
    turn.restart();
    if (!scan_running) QApplication::quit();
  });
  if (page.start_scan(*volume, deep) != 0) return 1;
  scan.start();
  turn.start();
  beat.start(0);
  QApplication::exec();
  const qint64 scan_ms = scan.elapsed();
  std::printf("%s scan of %s: %lld ms, %lld files, %lld loop turns, longest gap %.1f ms (goal < 50 ms)\n",
              deep ? "deep" : qPrintable(volume->file_system), qPrintable(image), scan_ms,
              qlonglong(page.engine()->get_found_count()), turns, double(longest) / 1e6);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QStringList args = app.arguments();
  load_language("English", false);
  if (args.size() >= 2 && args[1] == "models") return models(args.size() > 2 ? args[2].toInt() : 100000);
  if (args.size() >= 3 && args[1] == "stall") return stall(args[2], args.contains("--deep"));
  if (args.size() >= 3 && args[1] == "results") return results(args[2]);
  std::fprintf(stderr, "usage: bench_scan_page models [FILES] | stall IMAGE [--deep] | results IMAGE\n");
  return 2;
}
