/*
 * Checks the home page on its own, without the main window around it. For three page heights, the
 * two buttons and the lbl_wenzi label must land at fixed places, and the label must stay hidden.
 * Under a language that has no picture folder, the start button's style sheet must still name that
 * language's picture path, and each button must emit clicked once when pressed.
 */
#include "shell/home_window.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include "shell/main_window.h"
#include "text/language.h"

class home_window_test : public QObject {
  Q_OBJECT

 private slots:
  void buttons_keep_their_share_of_the_height_data() {
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("button_y");
    QTest::addColumn<int>("panel_y");
    // Each row gives a page height and the expected y of both buttons and of lbl_wenzi. The button
    // sizes, 330 by 106 and 323 by 106, stay the same at every height.
    QTest::newRow("in the 800 x 600 window") << 496 << 117 << 248;
    QTest::newRow("taller (0.55 x 700 lies just above 385)") << 700 << 208 << 452;
    // Going from 496 to 501 moves lbl_wenzi by the same 5 pixels but the buttons by only 2, from
    // 117 to 119.
    QTest::newRow("cut towards zero") << 501 << 119 << 253;
  }
  void buttons_keep_their_share_of_the_height() {
    QFETCH(int, height);
    QFETCH(int, button_y);
    QFETCH(int, panel_y);
    home_window_c page(nullptr);
    page.resize(794, height);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QCOMPARE(page.findChild<QPushButton*>("btn_start")->geometry(), QRect(40, button_y, 330, 106));
    QCOMPARE(page.findChild<QPushButton*>("btn_resume")->geometry(), QRect(425, button_y, 323, 106));
    QCOMPARE(page.findChild<QLabel*>("lbl_wenzi")->y(), panel_y);
    QVERIFY(page.findChild<QLabel*>("lbl_wenzi")->isHidden());
  }

  // A language without a picture folder still gets both buttons, and they still click.
  void buttons_work_without_pictures() {
    // The language globals are set directly, so language_code() answers "ar" with no language file
    // loaded. language_names is cleared at the end so no later test inherits this one-entry list.
    language_names = {QString::fromUtf8("العربية")};
    language_index = 0;
    QCOMPARE(language_code(), QString("ar"));
    home_window_c page(nullptr);
    page.resize(794, 496);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QVERIFY(page.findChild<QPushButton*>("btn_start")
                ->styleSheet()
                .contains("/images/multilang/ar/btn_start_scan1.png"));
    // The spies are attached before the clicks so that each button's one clicked signal is
    // counted.
    QSignalSpy start(page.findChild<QPushButton*>("btn_start"), &QPushButton::clicked);
    QSignalSpy resume(page.findChild<QPushButton*>("btn_resume"), &QPushButton::clicked);
    QTest::mouseClick(page.findChild<QPushButton*>("btn_start"), Qt::LeftButton);
    QTest::mouseClick(page.findChild<QPushButton*>("btn_resume"), Qt::LeftButton);
    QCOMPARE(start.count(), 1);
    QCOMPARE(resume.count(), 1);
    language_names.clear();
  }
};

QTEST_MAIN(home_window_test)
#include "home_window_test.moc"
