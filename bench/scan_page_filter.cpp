// Times what the scan page does on each keystroke in its search field over 100 000 found files:
// the filter over the whole scan, the tree of the folders holding matches, and the list rows of
// every match with their checks. Prints milliseconds per keystroke; not a test.
//   bench_scan_page_filter [FILES]
#include <QElapsedTimer>
#include <QGuiApplication>
#include <algorithm>
#include <cstdio>

#include "found_files.h"
#include "results/pages/recovery_model.h"
#include "results/pages/result_view.h"

namespace {

// One keystroke as the page handles it; the number of rows the list then shows.
qsizetype keystroke(result_view_c& view, const scan_filter_s& filter) {
  view.set_filter(filter);
  TreeModel* tree = view.make_tree();
  QList<recovery_item_s> items = view.items(tree->node(tree->index(0, 0)));
  recovery_model_c model(items, &view);
  const qsizetype shown = model.rowCount();
  delete tree;
  return shown;
}

void time_typing(result_view_c& view, const char* what, const QString& text, scan_filter_s filter) {
  double worst = 0, total = 0;
  qsizetype shown = 0;
  for (qsizetype n = 1; n <= text.size(); ++n) {
    filter.name = text.left(n);
    QElapsedTimer timer;
    timer.start();
    shown = keystroke(view, filter);
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    worst = std::max(worst, ms);
    total += ms;
  }
  std::printf("%-44s %7.2f ms mean, %7.2f ms worst per keystroke (%lld listed)\n", what,
              total / double(text.size()), worst, static_cast<long long>(shown));
}

}  // namespace

int main(int argc, char* argv[]) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const int files = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100000;
  QList<scan_row_s> rows = make_rows(files);
  for (scan_row_s& row : rows)  // folder names beside the ids, so the tree has its folders
    for (uint64_t id : row.folder_ids) row.folders << QString("folder %1").arg(id - 1000000);
  result_view_c view;
  view.set_rows(std::make_shared<const scan_table_c>(rows));
  for (int c : {5, 6, 7}) view.set_checked(uint64_t(c), true);
  std::printf("%d found files through the scan page's view\n", files);
  time_typing(view, "name, plain text (anywhere in the name)", "holiday photo 12", {});
  time_typing(view, "name with wildcards", "*photo*1?.jpg", {});
  time_typing(view, "name, non-ASCII", "写真 1", {});
  scan_filter_s every;
  every.types = {type_group_e::pictures, type_group_e::documents};
  every.min_size = 10 * 1024;
  every.conditions = {scan_condition_e::good, scan_condition_e::partly};
  time_typing(view, "name and other filters", "*photo*1?.jpg", every);
  QElapsedTimer timer;
  timer.start();
  keystroke(view, {});
  std::printf("%-44s %7.2f ms\n", "search cleared (the whole tree again)",
              double(timer.nsecsElapsed()) / 1e6);
  return 0;
}
