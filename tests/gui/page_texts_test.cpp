// Every button, check box and choice of the pages shows its whole text in each of the ten
// languages of the shipped language file: widgets are sized from their texts, not for English.
#include <QAbstractButton>
#include <QComboBox>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QtTest>

#include "../text/temp_cwd.h"
#include "devices/pages/drive_window.h"
#include "devices/pages/volume_window.h"
#include "partition/pages/partition_window_c.h"
#include "shell/home_window.h"
#include "shell/main_window.h"
#include "shell/qt_translations.h"
#include "text/language.h"

namespace {

// The room a button's pictures and a combo box's arrow take from the text.
constexpr int button_margin = 8;
constexpr int combo_margin = 24;
constexpr int edit_margin = 28;  // a line edit's frame and its clear button

// The widgets of `page` whose text does not fit, each as "object name: text".
QStringList cut_texts(QWidget* page) {
  QStringList cut;
  for (auto* button : page->findChildren<QAbstractButton*>()) {
    if (button->text().isEmpty() || !button->isVisibleTo(page)) continue;
    // A check box needs the room of its box too, which its size hint knows.
    const bool cut_off =
        button->inherits("QCheckBox")
            ? button->width() < button->sizeHint().width()
            : button->fontMetrics().horizontalAdvance(button->text()) > button->width() - button_margin;
    if (cut_off) cut << button->objectName() + ": " + button->text();
  }
  // A drop-down shows the entry chosen: each in turn must fit (its open list is as wide as the
  // longest entry).
  for (auto* combo : page->findChildren<QComboBox*>()) {
    if (!combo->isVisibleTo(page)) continue;
    for (int i = 0; i < combo->count(); ++i) {
      combo->setCurrentIndex(i);
      if (combo->fontMetrics().horizontalAdvance(combo->itemText(i)) > combo->width() - combo_margin)
        cut << combo->objectName() + ": " + combo->itemText(i);
    }
    combo->setCurrentIndex(0);
  }
  for (auto* edit : page->findChildren<QLineEdit*>()) {
    if (!edit->isVisibleTo(page) || edit->placeholderText().isEmpty()) continue;
    if (edit->fontMetrics().horizontalAdvance(edit->placeholderText()) > edit->width() - edit_margin)
      cut << edit->objectName() + ": " + edit->placeholderText();
  }
  return cut;
}

}  // namespace

class page_texts_test : public QObject {
  Q_OBJECT

  temp_cwd* cwd = nullptr;

 private slots:
  void initTestCase() { cwd = new temp_cwd; }
  void cleanupTestCase() { delete cwd; }

  void no_text_is_cut_data() {
    QTest::addColumn<QString>("language");
    QVERIFY(load_language_file(TOVADRIN_SOURCE_DIR "/lang/language.ini", "English", false) == 0);
    const std::vector<QString> names = language_names;
    QCOMPARE(names.size(), size_t(10));
    for (const QString& name : names) QTest::newRow(name.toUtf8().constData()) << name;
  }
  void no_text_is_cut() {
    QFETCH(QString, language);
    language_table.clear();
    load_language_file(TOVADRIN_SOURCE_DIR "/lang/language.ini", "English", false);
    load_language_file(TOVADRIN_SOURCE_DIR "/lang/language.ini", language, true);
    main_window_c window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QStringList cut;
    // The home, volume, drive, partition and scan pages.
    for (int page = 0; page < 5; ++page) {
      window.show_page(page);
      if (page == 3) window.partitions()->on_thread_finished();  // Stop then reads Start
      cut += cut_texts(window.current());
    }
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join("; ")));
  }

  // Qt's own buttons and dialogs (Yes, No, Cancel, the file dialog) speak the chosen language.
  void qt_dialogs_speak_the_language() {
    QVERIFY(!load_qt_translations("en"));
    if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_de.qm"))
      QSKIP("Qt's translations are not installed (qt6-translations-l10n)");
    QVERIFY(load_qt_translations("de"));
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString("Abbrechen"));
  }
};

QTEST_MAIN(page_texts_test)
#include "page_texts_test.moc"
