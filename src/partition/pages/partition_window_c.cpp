#include "partition/pages/partition_window_c.h"

#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>

#include "devices/pages/device_row_painting.h"
#include "partition/boot_sector_repair.h"
#include "partition/gpt_table_writer.h"
#include "partition/pages/partition_columns.h"
#include "partition/pages/partition_delegate_c.h"
#include "partition/pages/partition_model_c.h"
#include "partition/partition_table_writer.h"
#include "skin/button_style.h"
#include "skin/message_box.h"
#include "text/language.h"
#include "text/size_text.h"
#include "ui_PartitionForm.h"

namespace {

const char* const app_title = "Tovadrin";
const int header_height = 26;             // the band of column titles above the list
const QColor list_border(139, 184, 254);  // the border of the lists on every page

// A find as its row shows it: the page's number ("No. 0"), file system, sectors, size, identity.
QString find_line(int number, const partition_item_s& find) {
  QString line = QString("%1 %2  %3  %4 - %5  %6")
                     .arg(language_text("partition_number"))
                     .arg(number)
                     .arg(find.file_system)
                     .arg(find.start_sector)
                     .arg(find.end_sector)
                     .arg(format_size((find.end_sector - find.start_sector + 1) * 512));
  if (!find.identity.isEmpty()) line += "  " + find.identity;
  return line;
}

// The text of `key` with the reason or file name put in, and the system's detail after it.
QString outcome_text(const QByteArray& key, const QString& argument, const QString& detail = {}) {
  QString text = language_text(key);
  if (text.contains("%1")) text = text.arg(argument);
  if (!detail.isEmpty()) text += "\n(" + detail + ")";
  return text;
}

}  // namespace

partition_window_c::partition_window_c(QWidget* main_window)
    : QWidget(main_window),
      ui(std::make_unique<Ui::PartitionForm>()),
      btn_repair_boot(new QPushButton(this)),
      window(main_window) {
  ui->setupUi(this);
  ui->lv_volumes->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  ui->lv_volumes->setItemDelegate(new partition_delegate_c(ui->lv_volumes));
  show_finds();
  const QString button =
      button_style("/images/partition_search/btn_wai_1.png", "/images/partition_search/btn_wai_2.png",
                   "/images/partition_search/btn_wai_3.png");
  for (QPushButton* b : {ui->btn_back, ui->btn_stop, ui->btn_repair, btn_repair_boot})
    b->setStyleSheet(button);
  btn_repair_boot->setText(language_text("partition_repair_boot_button"));
  fit_to_text(btn_repair_boot);
  btn_repair_boot->hide();  // shown only while a find's boot sector can be repaired
  connect(btn_repair_boot, &QPushButton::clicked, this, &partition_window_c::on_repair_boot_clicked);
  ui->btn_back->setText(language_text("btn_back"));
  set_stop_text("btn_stop");
  ui->btn_repair->setText(language_text("btn_repair"));
  fit_to_text(ui->btn_back);
  fit_to_text(ui->btn_repair);
  ui->btn_repair->setEnabled(false);
  ui->chk_gpt->setText(language_text("gpt_option"));
  connect(ui->chk_gpt, &QCheckBox::toggled, this, &partition_window_c::on_gpt_toggled);
  bar.set_style(":/images/partition_search/loding_on.png", QColor(226, 240, 253));
  connect(&search, &partition_repair_c::partition_found, this, &partition_window_c::on_partition_found);
  connect(&search, &QThread::finished, this, &partition_window_c::on_thread_finished);
  connect(ui->btn_stop, &QPushButton::clicked, this, &partition_window_c::on_stop_clicked);
  connect(&search, &partition_repair_c::progressed, this, &partition_window_c::on_progress);
  // Back belongs to the page flow of the main window.
  if (main_window) connect(ui->btn_back, SIGNAL(clicked()), main_window, SLOT(on_click_partition_back()));
  connect(ui->btn_repair, &QPushButton::clicked, this, &partition_window_c::on_repair_clicked);
}

partition_window_c::~partition_window_c() { search.stop_search(); }

void partition_window_c::start_search(const drive_item_s& item) {
  search.stop_search();
  drive = item;
  search.set_drive(&*drive);
  // A disk that shows any sign of a GPT (a protective MBR, a header at either end) is repaired as one.
  const gpt_preview_s gpt = preview_gpt_repair(item, {});
  ui->chk_gpt->setChecked(gpt.error.isEmpty() && (has_protective_entry(gpt.disk.sector0) ||
                                                  gpt.disk.primary.found || gpt.disk.backup.found));
  set_stop_text("btn_stop");
  start_thread();
}

// Stop and Start share one place; the button is as wide as the longer of the two texts.
void partition_window_c::set_stop_text(const char* key) {
  ui->btn_stop->setText(language_text(key));
  fit_to_text(ui->btn_stop, {language_text("btn_stop"), language_text("btn_start")});
  place_buttons();
}

void partition_window_c::start_thread() {
  repair_failure = false;
  search.start();
  ui->btn_repair->setEnabled(false);
  btn_repair_boot->hide();
  show_finds(false);  // a new search starts with an empty list, whenever the thread clears its own
  update();
}

void partition_window_c::stop_search() {
  if (!search.isRunning()) return;
  search.stop_search();
  set_stop_text("btn_start");
}

// A new model over a copy of the finds: the view never reads a list the thread appends to.
void partition_window_c::show_finds(bool with_finds) {
  const uint64_t sectors = drive ? drive->size / 512 : 0;
  const table_limits_s limits = ui->chk_gpt->isChecked() ? gpt_limits(sectors) : table_limits_s{};
  QItemSelectionModel* old_selection = ui->lv_volumes->selectionModel();
  QAbstractItemModel* old = ui->lv_volumes->model();
  const QList<partition_item_s> finds = with_finds ? search.found_partitions() : QList<partition_item_s>{};
  ui->lv_volumes->setModel(new partition_model_c(finds, sectors, limits, ui->lv_volumes));
  delete old_selection;
  delete old;
}

void partition_window_c::on_partition_found() { show_finds(); }

// The finds are judged again against what the chosen table can hold.
void partition_window_c::on_gpt_toggled() {
  show_finds();
  if (!search.isRunning()) on_thread_finished();
}

// Both ended states read the language text of Start, as the page's user expects.
void partition_window_c::on_thread_finished() {
  show_finds();
  set_stop_text("btn_start");
  // A GPT copy can be rebuilt from the other one without any find.
  ui->btn_repair->setEnabled(drive && (!search.found_partitions().isEmpty() || ui->chk_gpt->isChecked()));
  btn_repair_boot->setVisible(drive && boot_repair_find());
  bar.value = search.progress();
  update();
}

void partition_window_c::on_progress() {
  bar.value = search.progress();
  update();
}

void partition_window_c::on_stop_clicked() {
  if (search.isRunning()) {
    stop_search();
    return;
  }
  if (!drive) return;
  set_stop_text("btn_stop");
  start_thread();
}

// Finds keep the numbers of their rows; the written ones also say which table entry they become.
QString partition_window_c::left_out_text(const QList<planned_find_s>& plan) const {
  QStringList left_out;
  for (qsizetype k = 0; k < plan.size(); ++k)
    if (plan[k].skip != skip_reason_e::none)
      left_out << find_line(int(k), plan[k].find) + ": " + language_text(skip_reason_key(plan[k].skip));
  return left_out.isEmpty() ? QString()
                            : "\n\n" + language_text("partition_left_out") + "\n" + left_out.join('\n');
}

QString partition_window_c::table_text(const QList<planned_find_s>& plan) const {
  QStringList written;
  for (qsizetype k = 0; k < plan.size(); ++k)
    if (plan[k].skip == skip_reason_e::none)
      written << language_text("partition_table_entry").arg(written.size() + 1) + "  " +
                     find_line(int(k), plan[k].find) + (written.isEmpty() ? "  *" : "");
  return language_text("partition_new_table") + "\n" + written.join('\n') + left_out_text(plan);
}

void partition_window_c::on_repair_clicked() {
  if (search.isRunning() || !drive) return;
  const QList<partition_item_s> finds = search.found_partitions();
  if (ui->chk_gpt->isChecked())
    repair_gpt(finds);
  else
    repair_mbr(finds);
}

void partition_window_c::repair_mbr(const QList<partition_item_s>& finds) {
  if (finds.isEmpty()) return;
  const table_preview_s preview = preview_partition_table(*drive, finds);
  if (!preview.error.isEmpty()) {
    repair_failure = true;
    update();
    show_message(this, app_title, outcome_text("partition_open_failed_warning", {}, preview.error));
    return;
  }
  if (preview.refusal) {
    show_message(this, app_title,
                 outcome_text(rewrite_status_key(preview.refusal->status), {}, preview.refusal->detail));
    return;
  }
  // The question names the disk and says whether a valid table stands there now; a valid one is
  // replaced only when the user has seen what changes in it, entry by entry.
  const QString now = preview.table_valid
                          ? outcome_text("partition_table_valid", describe_changes(preview.changes))
                          : language_text("partition_table_invalid");
  const QString question = disk_line() + "\n" + now + "\n\n" + language_text("partition_query") + "\n\n" +
                           table_text(preview.plan);
  if (show_message(this, app_title, question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) !=
      QMessageBox::Yes)
    return;
  report(search.rewrite_partition_table({}, preview.table_valid), rewrite_status_key);
}

QString partition_window_c::disk_line() const {
  return outcome_text("partition_disk", drive->path + " (" + format_size(drive->size) + ")");
}

// Says how a rewrite ended; a table that was written is listed on the other pages at once.
void partition_window_c::report(const rewrite_result_s& outcome, QByteArray (*status_key)(rewrite_status_e)) {
  repair_failure = !outcome.written() && outcome.status != rewrite_status_e::unchanged;
  update();
  show_message(this, app_title,
               outcome_text(status_key(outcome.status), outcome.backup_path,
                            outcome.written() ? QString() : outcome.detail));
  if (outcome.written()) emit table_written();
}

void partition_window_c::repair_gpt(const QList<partition_item_s>& finds) {
  const gpt_preview_s preview = preview_gpt_repair(*drive, finds);
  if (!preview.error.isEmpty()) {
    repair_failure = true;
    update();
    show_message(this, app_title, outcome_text("partition_open_failed_warning", {}, preview.error));
    return;
  }
  if (preview.plan.refusal) {
    show_message(
        this, app_title,
        outcome_text(gpt_status_key(preview.plan.refusal->status), {}, preview.plan.refusal->detail));
    return;
  }
  const QString question = disk_line() + "\n" + language_text("gpt_query") + "\n\n" +
                           describe_gpt_plan(preview) + left_out_text(preview.plan.plan);
  if (show_message(this, app_title, question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) !=
      QMessageBox::Yes)
    return;
  report(search.repair_gpt(), gpt_status_key);
}

// The drive with a green tick only once a search has run to its end and nothing failed since.
const char* partition_window_c::search_icon() const {
  if (search.isRunning() || !drive) return ":/images/partition_search/icon_searching.png";
  if (search.failure().failed() || repair_failure) return ":/images/partition_search/icon_failed.png";
  return ":/images/partition_search/icon_found1.png";
}

std::optional<partition_item_s> partition_window_c::boot_repair_find() const {
  const QList<partition_item_s> finds = search.found_partitions();
  const QModelIndex selected = ui->lv_volumes->currentIndex();
  if (selected.isValid() && selected.row() < finds.size())
    return finds[selected.row()].from_backup ? std::optional(finds[selected.row()]) : std::nullopt;
  for (const partition_item_s& find : finds)
    if (find.from_backup) return find;
  return std::nullopt;
}

void partition_window_c::on_repair_boot_clicked() {
  const std::optional<partition_item_s> find = boot_repair_find();
  if (search.isRunning() || !drive || !find) return;
  const QString question =
      language_text("partition_repair_boot_question").arg(find->file_system).arg(find->start_sector);
  if (show_message(this, app_title, question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) !=
      QMessageBox::Yes)
    return;
  const rewrite_result_s outcome =
      repair_boot_sector_at(*drive, find->start_sector, find->end_sector - find->start_sector + 1, {});
  show_message(this, app_title,
               outcome_text(boot_repair_status_key(outcome.status), outcome.backup_path,
                            outcome.written() ? QString() : outcome.detail));
}

void partition_window_c::paintEvent(QPaintEvent*) {
  const int w = width();
  QPainter painter(this);
  const QPixmap band(":/images/background/bai.png");
  painter.fillRect(QRect(0, 0, w, band.height()), QBrush(band));
  painter.drawPixmap(45, 30, QPixmap(search_icon()));
  painter.setPen(QColor(139, 184, 241));
  painter.drawRect(25, 12, w - 50, 92);
  bar.paint(painter, QRect(120, 50, 450, 12));
  paint_column_titles(painter);
  painter.setFont(QFont("Verdana", 10));
  if (search.isRunning()) {
    painter.setPen(Qt::black);
    painter.drawText(120, 40, language_text("partition_text1"));
  } else if (search.failure().failed()) {
    painter.setPen(QColor(200, 30, 30));
    painter.drawText(QRect(120, 68, w - 170, 34), Qt::TextWordWrap,
                     outcome_text(search.failure().key, search.failure().reason));
  } else if (drive && search.found_partitions().isEmpty()) {
    painter.setPen(Qt::black);
    painter.drawText(120, 40, language_text("partition_none_found"));
  }
}

// The titles of the row columns in a header band joined to the top of the list, as the volume and
// drive lists have theirs, at the places the delegate draws the columns.
void partition_window_c::paint_column_titles(QPainter& painter) const {
  const QRect list = ui->lv_volumes->geometry();
  const QRect band(list.left(), list.top() - header_height, list.width() - 1, header_height);
  painter.fillRect(band, device_rows::header_fill);
  painter.setPen(list_border);
  painter.drawRect(band);
  painter.setFont(partition_title_font());
  const auto lefts = partition_column_lefts(list.width());
  for (int k = 0; k < partition_title_count; ++k) {
    const int left = list.left() + lefts[size_t(k)];
    const int right =
        k + 1 < partition_title_count ? list.left() + lefts[size_t(k) + 1] - 5 : list.right() - 5;
    painter.setPen(Qt::black);
    painter.drawText(QRect(left, band.top(), right - left, band.height()), Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(language_text(partition_column_titles[k]),
                                                      Qt::ElideRight, right - left));
  }
}

void partition_window_c::resizeEvent(QResizeEvent*) { place_buttons(); }

// Buttons as wide as their texts: those on the right keep their right edge where a 100-pixel
// button has it.
void partition_window_c::place_buttons() {
  const int w = width(), h = height();
  ui->btn_back->move(200, h - 54);
  ui->btn_repair->move(w - 200 - ui->btn_repair->width(), h - 54);
  ui->chk_gpt->adjustSize();
  ui->chk_gpt->move(ui->btn_repair->x() - 40 - ui->chk_gpt->width(), h - 51);
  btn_repair_boot->move(ui->btn_back->geometry().right() + 20, h - 54);
  ui->btn_stop->move(w - 68 - ui->btn_stop->width(), 42);
  ui->lv_volumes->setGeometry(25, 120 + header_height, w - 50, h - 180 - header_height);
}
