/*
 * Builds the scan page's filter row, lays it out by hand and turns what is typed or picked into a
 * scan_filter_s. Every edit runs on_edited: search text, a drop-down choice or a range bound.
 * on_edited rebuilds the filter through filter() and emits changed(). The drop-downs also rerun
 * place(), because their width follows the current entry. The range edits live in a panel shown by
 * the ranges button's menu rather than as children of the bar, which clear() has to allow for.
 */
#include "results/pages/filter_bar.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QStyleOptionComboBox>
#include <QToolButton>
#include <QWidgetAction>

#include "results/filter_values.h"
#include "text/language.h"

namespace {
// One row of the bar is this high. The bar is one or two rows, and the thumbnails button is this
// plus 4 wide.
constexpr int row_height = 24;

// Parses a bound's text; empty text is no bound, unreadable text is marked and no bound.
template <class T, class Parse>
std::optional<T> bound_value(QLineEdit* edit, Parse parse) {
  T value{};
  const bool empty = edit->text().trimmed().isEmpty();
  // parse is never called on blank text, so "  " gives no bound and no red. "abc" in a size bound
  // fails parse, turns red and also gives no bound.
  const bool ok = !empty && parse(edit->text(), &value);
  edit->setStyleSheet(empty || ok ? QString() : QStringLiteral("QLineEdit{color:#c00000;}"));
  return ok ? std::optional<T>(value) : std::nullopt;
}
}  // namespace

filter_bar_c::filter_bar_c(QWidget* parent)
    : QWidget(parent),
      search_(new QLineEdit(this)),
      type_(new QComboBox(this)),
      condition_(new QComboBox(this)),
      more_(new QToolButton(this)),
      save_(new QPushButton(language_text("btn_save_list"), this)),
      thumbnails_(new QToolButton(this)) {
  setFont(QFont("Arial", 9));
  setFixedHeight(row_height);
  search_->setObjectName("le_search");
  search_->setPlaceholderText(language_text("filter_search"));
  search_->setToolTip(language_text("filter_search_tip")
                          .arg(QKeySequence(QKeySequence::Find).toString(QKeySequence::NativeText)));
  search_->setClearButtonEnabled(true);
  type_->setObjectName("cb_type");
  // Data -1 marks the "all" entry. filter() treats any negative data as no restriction; every
  // other entry carries its group number.
  type_->addItem(language_text("filter_all_types"), -1);
  for (int g = 0; g < type_group_count; ++g)
    type_->addItem(language_text(type_group_key(type_group_e(g))), g);
  condition_->setObjectName("cb_condition");
  condition_->addItem(language_text("filter_any_condition"), -1);
  for (auto c : {scan_condition_e::good, scan_condition_e::partly, scan_condition_e::overwritten,
                 scan_condition_e::unknown})
    condition_->addItem(language_text("filter_condition_" + condition_name(c).toLatin1()), int(c));
  more_->setObjectName("tb_ranges");
  more_->setText(language_text("filter_ranges"));
  more_->setPopupMode(QToolButton::InstantPopup);
  more_->setCheckable(true);  // shown pressed while a range is set
  auto* menu = new QMenu(more_);
  auto* action = new QWidgetAction(menu);
  // make_ranges creates bounds_, so it must run before the loop below connects them.
  action->setDefaultWidget(make_ranges());
  menu->addAction(action);
  more_->setMenu(menu);
  save_->setObjectName("btn_save_list");
  thumbnails_->setObjectName("tb_thumbnails");
  thumbnails_->setCheckable(true);
  thumbnails_->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
  thumbnails_->setToolTip(language_text("filter_thumbnails"));

  // Ctrl+F (the desktop's find key) goes to the name search while the scan page shows.
  auto* find_key = new QShortcut(QKeySequence::Find, this);
  connect(find_key, &QShortcut::activated, this, [this] {
    search_->setFocus(Qt::ShortcutFocusReason);
    search_->selectAll();
  });
  connect(search_, &QLineEdit::textChanged, this, &filter_bar_c::on_edited);
  for (QComboBox* box : {type_, condition_}) {
    box->view()->setMinimumWidth(box->view()->sizeHintForColumn(0) + 16);  // every entry whole
    // Connected before on_edited, so the bar is laid out for the new entry's width before the
    // filter is rebuilt.
    connect(box, &QComboBox::currentIndexChanged, this, &filter_bar_c::place);
    connect(box, &QComboBox::currentIndexChanged, this, &filter_bar_c::on_edited);
  }
  for (QLineEdit* edit : bounds_) connect(edit, &QLineEdit::textChanged, this, &filter_bar_c::on_edited);
  connect(save_, &QPushButton::clicked, this, &filter_bar_c::save_list_clicked);
  connect(thumbnails_, &QToolButton::toggled, this, &filter_bar_c::thumbnails_toggled);
}

// Size from/to and modified from/to, in the drop-down of the ranges button.
QWidget* filter_bar_c::make_ranges() {
  auto* panel = new QWidget;
  auto* grid = new QGridLayout(panel);
  grid->setContentsMargins(8, 6, 8, 6);
  const char* const hints[] = {"filter_size_min", "filter_size_max", "filter_date_since",
                               "filter_date_until"};
  const char* const names[] = {"le_min_size", "le_max_size", "le_since", "le_until"};
  for (int i = 0; i < 4; ++i) {
    bounds_[i] = new QLineEdit(panel);
    bounds_[i]->setObjectName(names[i]);
    bounds_[i]->setPlaceholderText(language_text(hints[i]));
    bounds_[i]->setFixedWidth(120);
    grid->addWidget(bounds_[i], i / 2, 1 + i % 2);
  }
  grid->addWidget(new QLabel(language_text("filter_size"), panel), 0, 0);
  grid->addWidget(new QLabel(language_text("filter_date"), panel), 1, 0);
  return panel;
}

// Each part as wide as its text in the language shown: a drop-down as its current entry (at least
// its "all" entry, so picking a shorter one does not move the bar), its list as its longest entry;
// the name search takes what is left. Where that would leave the search too narrow for its hint
// the search gets a row of its own above the rest, and the bar grows to two rows.
void filter_bar_c::place() {
  const int gap = 4;
  // Uses the width of the longer of entry 0 and the current entry, plus 8, grown by the style to a
  // full combo box. An "all" entry wider than the picked one keeps the box at the "all" width.
  const auto box_width = [](QComboBox* box) {
    QStyleOptionComboBox option;
    option.initFrom(box);
    const QFontMetrics metrics = box->fontMetrics();
    const int text =
        std::max(metrics.horizontalAdvance(box->itemText(0)), metrics.horizontalAdvance(box->currentText()));
    return box->style()
        ->sizeFromContents(QStyle::CT_ComboBox, &option, QSize(text + 8, metrics.height()), box)
        .width();
  };
  const std::pair<QWidget*, int> rest[] = {{type_, box_width(type_)},
                                           {condition_, box_width(condition_)},
                                           {more_, more_->sizeHint().width()},
                                           {save_, save_->sizeHint().width()},
                                           {thumbnails_, row_height + 4}};
  int rest_w = 0;
  for (const auto& [widget, w] : rest) rest_w += w + gap;
  const int search_needs =
      std::max(130, search_->fontMetrics().horizontalAdvance(search_->placeholderText()) + 40);
  // rest_w counts one gap per widget, so in one row the search ends a gap before the type box and
  // the last widget ends exactly at the right edge. Example: width 800, rest_w 400, search_needs
  // 200 gives one row, with the search at 0..400 and the rest from x 404. At width 550 the search
  // takes the full 550 and the rest start a second row at x 0.
  const bool one_row = width() - rest_w >= search_needs;
  // Two rows are 2 × 24 + 4 = 52 pixels high, and the second row starts at y 28.
  setFixedHeight(one_row ? row_height : 2 * row_height + gap);
  search_->setGeometry(0, 0, one_row ? width() - rest_w : width(), row_height);
  int x = one_row ? width() - rest_w + gap : 0;
  const int y = one_row ? 0 : row_height + gap;
  for (const auto& [widget, w] : rest) {
    widget->setGeometry(x, y, w, row_height);
    x += w + gap;
  }
}

void filter_bar_c::resizeEvent(QResizeEvent*) { place(); }

void filter_bar_c::on_edited() {
  const scan_filter_s now = filter();
  // filter() has just restyled the bounds. The ranges button is pressed only for bounds that
  // parse, so a red, unreadable bound leaves it up.
  more_->setChecked(now.min_size || now.max_size || now.since || now.until);
  emit changed();
}

scan_filter_s filter_bar_c::filter() const {
  scan_filter_s filter;
  filter.name = search_->text().trimmed();
  // A negative data value (the "all" entry) leaves types at its default; otherwise the filter
  // holds just the one group.
  if (const int group = type_->currentData().toInt(); group >= 0) filter.types = {type_group_e(group)};
  if (const int c = condition_->currentData().toInt(); c >= 0) filter.conditions = {scan_condition_e(c)};
  filter.min_size = bound_value<uint64_t>(bounds_[0], parse_size_arg);
  filter.max_size = bound_value<uint64_t>(bounds_[1], parse_size_arg);
  filter.since = bound_value<int64_t>(
      bounds_[2], [](const QString& t, int64_t* s) { return parse_date_arg(t, false, s); });
  filter.until = bound_value<int64_t>(
      bounds_[3], [](const QString& t, int64_t* s) { return parse_date_arg(t, true, s); });
  return filter;
}

void filter_bar_c::clear() {
  // Blocks the bar's own signals and those of its direct children, so resetting the widgets emits
  // neither changed() nor a relayout through currentIndexChanged.
  const QSignalBlocker block(this);
  for (QObject* child : children()) child->blockSignals(true);
  search_->clear();
  type_->setCurrentIndex(0);
  condition_->setCurrentIndex(0);
  // The bound edits are children of the ranges panel, not of the bar, so the loop above does not
  // reach them. They are blocked one by one here, and their red style is removed.
  for (QLineEdit* edit : bounds_) {
    edit->blockSignals(true);
    edit->clear();
    edit->setStyleSheet({});
    edit->blockSignals(false);
  }
  for (QObject* child : children()) child->blockSignals(false);
  // on_edited did not run, so the ranges button is released here by hand.
  more_->setChecked(false);
}
