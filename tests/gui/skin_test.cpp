/*
 * Tests the skinned frameless window through a subclass whose actions only append their names to
 * `calls`, so each test checks exactly which actions ran and how often. Mouse events go in through
 * send_mouse and are delivered at once, so every check sees the state right after that event.
 * Buttons are addressed by their index in skin_buttons(): seven in all, the three top buttons at 0
 * to 2, then close, maximise, minimise and menu. Besides hit-testing, drawing and mouse handling,
 * the tests cover the resize handler's moving flag and edges, maximising from the band,
 * minimising, composition of named children, closing, the menu and the progress bar.
 */
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QtTest>

#include "skin/progress_bar.h"
#include "skin/skin_resize_handler.h"
#include "skin/skin_widget.h"

namespace {

// A skinned window whose actions only record that they ran.
class recording_skin : public QSkinWidget {
 public:
  // Action names in the order they ran; a repeated action shows up as a duplicate entry.
  QStringList calls;
  void show_page(int) override {}
  void reset_recovery_page() override {}
  void on_click_close() override { calls << "close"; }
  void on_click_help() override { calls << "help"; }
  void on_click_language() override { calls << "language"; }
  void on_click_open_image() override { calls << "open image"; }
  void on_click_create_image() override { calls << "create image"; }

 protected:
  void on_click_top_undelete() override { calls << "undelete"; }
  void on_click_top_partition() override { calls << "partition"; }
  void on_click_top_raw() override { calls << "raw"; }
};

// Indices into skin_buttons(); the hit-test data shows 0 to 2 are the top buttons.
enum { close_button = 3, max_button = 4, min_button = 5, menu_button = 6 };

// Moves carry no button of their own, while press, release and double click report the left
// button; `held` is the buttons still down, so a release passes none.
void send_mouse(QWidget& window, QEvent::Type type, QPoint point, Qt::MouseButtons held = Qt::NoButton) {
  const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent event(type, point, window.mapToGlobal(point), button, held, Qt::NoModifier);
  QApplication::sendEvent(&window, &event);
}

// One entry per button in list order; the tests read 0 as plain, 1 as hovered and 2 as pressed.
QList<int> states(const QSkinWidget& window) {
  QList<int> result;
  for (auto* button : window.skin_buttons()) result << button->state;
  return result;
}

// Pictures are compared as QImage so equality is pixel by pixel.
QImage image_of(const QString& path) { return QPixmap(path).toImage(); }

}  // namespace

class skin_test : public QObject {
  Q_OBJECT

 private slots:
  void margins_come_from_the_frame_pictures() {
    recording_skin window;
    QCOMPARE(window.contentsMargins(), QMargins(3, 100, 3, 4));
  }

  // The rows pin edge pixels: top 1 spans x 10 to 104 and y 25 to 94, so x 105 and y 24 miss.
  // System buttons are 30 by 21 starting at y 1, close at x 769 to 798 on an 800-wide window, so x
  // 799 and y 22 miss.
  void buttons_are_hit_where_they_are_drawn_data() {
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<int>("button");  // index in the window's list, -1 for none
    QTest::newRow("top 1 first pixel") << QPoint(10, 25) << 0;
    QTest::newRow("top 1 last pixel") << QPoint(104, 94) << 0;
    QTest::newRow("between top 1 and 2") << QPoint(105, 50) << -1;
    QTest::newRow("top 2") << QPoint(113, 25) << 1;
    QTest::newRow("right of top 3") << QPoint(311, 94) << -1;
    QTest::newRow("above the top buttons") << QPoint(50, 24) << -1;
    QTest::newRow("close, rightmost") << QPoint(798, 10) << int(close_button);
    QTest::newRow("close, leftmost") << QPoint(769, 1) << int(close_button);
    QTest::newRow("last window column") << QPoint(799, 10) << -1;
    // x 768 is one left of close, inside maximise's 739 to 768.
    QTest::newRow("maximise") << QPoint(768, 21) << int(max_button);
    QTest::newRow("minimise") << QPoint(738, 10) << int(min_button);
    // Menu is three 30-pixel steps left of close: 679 to 708.
    QTest::newRow("menu, leftmost") << QPoint(679, 10) << int(menu_button);
    QTest::newRow("left of the menu") << QPoint(678, 10) << -1;
    QTest::newRow("below the system buttons") << QPoint(784, 22) << -1;
  }
  void buttons_are_hit_where_they_are_drawn() {
    QFETCH(QPoint, point);
    QFETCH(int, button);
    recording_skin window;
    window.resize(800, 600);
    auto* found = window.button_at(point);
    // button_at returns null off every button, mapped here to -1.
    QCOMPARE(found ? int(window.skin_buttons().indexOf(found)) : -1, button);
  }

  // Each button is drawn alone with a solid red 30 by 21 picture; red at (x, 1) and (x + 29, 21)
  // with nothing at x - 1 fixes both its left edge and its full span.
  void system_buttons_are_drawn_from_the_right_edge() {
    recording_skin window;
    window.resize(800, 600);
    const QList<QPair<int, int>> expected = {{menu_button, 679}, {close_button, 769}};
    for (const auto& [index, x] : expected) {
      QImage canvas(800, 40, QImage::Format_ARGB32_Premultiplied);
      canvas.fill(Qt::transparent);
      QPixmap solid(30, 21);
      solid.fill(Qt::red);
      auto* button = window.skin_buttons()[index];
      button->images[0] = solid;
      QPainter painter(&canvas);
      button->draw(painter, window.rect());
      painter.end();
      QCOMPARE(canvas.pixelColor(x, 1), QColor(Qt::red));
      // A one-pixel shift to the left would paint this pixel and fail the check.
      QCOMPARE(canvas.pixelColor(x - 1, 1).alpha(), 0);
      QCOMPARE(canvas.pixelColor(x + 29, 21), QColor(Qt::red));
    }
  }

  // Every event is sent twice on purpose: the resize handler's filter and normal delivery
  // already run each handler twice, and a repeated event must change nothing more.
  void press_drag_off_and_release_leave_the_action_uncalled() {
    recording_skin window;
    window.resize(800, 600);
    const QPoint on_close(784, 10), away(400, 300);
    // A move with no button held only hovers close.
    send_mouse(window, QEvent::MouseMove, on_close);
    QCOMPARE(window.skin_buttons()[close_button]->state, 1);
    // A press on a button turns off window moving, so the drag that follows does not carry the
    // window.
    for (int i = 0; i < 2; ++i) send_mouse(window, QEvent::MouseButtonPress, on_close, Qt::LeftButton);
    QCOMPARE(window.skin_buttons()[close_button]->state, 2);
    QVERIFY(!window.resizer()->isMovingEnabled());
    send_mouse(window, QEvent::MouseMove, on_close, Qt::LeftButton);
    QCOMPARE(window.skin_buttons()[close_button]->state, 2);  // pressed stays while over it
    // Leaving the button drops it to plain rather than hovered, so the later release finds nothing
    // pressed to fire.
    send_mouse(window, QEvent::MouseMove, away, Qt::LeftButton);
    QCOMPARE(window.skin_buttons()[close_button]->state, 0);
    for (int i = 0; i < 2; ++i) send_mouse(window, QEvent::MouseButtonRelease, away);
    QVERIFY(window.calls.isEmpty());
    QCOMPARE(states(window), QList<int>(7, 0));
  }

  void release_on_the_pressed_button_runs_its_action_once() {
    recording_skin window;
    window.resize(800, 600);
    // x 160 lies inside top 2, which starts at x 113.
    const QPoint on_top2(160, 60);
    send_mouse(window, QEvent::MouseButtonPress, on_top2, Qt::LeftButton);
    // The first release fires and leaves the button hovered, so the second finds nothing pressed
    // and adds no call.
    for (int i = 0; i < 2; ++i) send_mouse(window, QEvent::MouseButtonRelease, on_top2);
    QCOMPARE(window.calls, QStringList{"partition"});
    QCOMPARE(window.skin_buttons()[1]->state, 1);
    // Releasing over a button that only shows its hover picture does nothing.
    send_mouse(window, QEvent::MouseButtonRelease, on_top2);
    QCOMPARE(window.calls, QStringList{"partition"});
  }

  // Each run of the move handler changes one button; the event's second delivery finishes the
  // hand-over from one button to its neighbour.
  void hover_follows_the_pointer() {
    recording_skin window;
    window.resize(800, 600);
    // (57, 60) lies inside top 1.
    send_mouse(window, QEvent::MouseMove, QPoint(57, 60));
    QCOMPARE(states(window), (QList<int>{1, 0, 0, 0, 0, 0, 0}));
    send_mouse(window, QEvent::MouseMove, QPoint(160, 60));
    QCOMPARE(states(window), (QList<int>{0, 1, 0, 0, 0, 0, 0}));
    // x 500 is right of top 3 and left of the menu at 679, so no button stays hovered.
    send_mouse(window, QEvent::MouseMove, QPoint(500, 60));
    QCOMPARE(states(window), QList<int>(7, 0));
  }

  // A press on the band starts moving down to y 100; from y 101 on, or on any button, it does not.
  void press_switches_moving_data() {
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<bool>("moving");
    QTest::newRow("band away from buttons") << QPoint(400, 50) << true;
    QTest::newRow("band's last row") << QPoint(400, 100) << true;
    QTest::newRow("below the band") << QPoint(400, 101) << false;
    QTest::newRow("top button") << QPoint(57, 60) << false;
    QTest::newRow("close button") << QPoint(784, 10) << false;
  }
  void press_switches_moving() {
    QFETCH(QPoint, point);
    QFETCH(bool, moving);
    recording_skin window;
    window.resize(800, 600);
    // Starting from the opposite value proves the press set the flag.
    window.resizer()->setMovingEnabled(!moving);
    send_mouse(window, QEvent::MouseButtonPress, point, Qt::LeftButton);
    QCOMPARE(window.resizer()->isMovingEnabled(), moving);
    // A second press on a button that already shows its pressed picture still does not move.
    send_mouse(window, QEvent::MouseButtonPress, point, Qt::LeftButton);
    QCOMPARE(window.resizer()->isMovingEnabled(), moving);
  }

  void edges_grab_for_resizing() {
    recording_skin window;
    window.resize(800, 600);
    const auto* handler = window.resizer();
    // Only points on the window's outer rows and columns grab; the corner (799, 599) grabs two
    // edges at once.
    QCOMPARE(handler->edges_at(QPointF(400, 300)), Qt::Edges());
    QCOMPARE(handler->edges_at(QPointF(0, 300)), Qt::Edges(Qt::LeftEdge));
    QCOMPARE(handler->edges_at(QPointF(799, 599)), Qt::Edges(Qt::RightEdge | Qt::BottomEdge));
    QCOMPARE(handler->edges_at(QPointF(400, 1)), Qt::Edges(Qt::TopEdge));
  }

  void double_click_on_the_band_maximises_and_restores() {
    recording_skin window;
    window.setGeometry(40, 30, 800, 600);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QRect first = window.geometry();
    const QImage max_picture = image_of(":/images/system/maxButton1.png");
    const QImage restore_picture = image_of(":/images/system/resumeButton1.png");
    QVERIFY(!max_picture.isNull() && !restore_picture.isNull());

    // Double clicks below the band or on a button must leave the geometry alone.
    send_mouse(window, QEvent::MouseButtonDblClick, QPoint(500, 300));  // below the band
    send_mouse(window, QEvent::MouseButtonDblClick, QPoint(57, 60));    // on a button
    QVERIFY(window.is_normal_geometry());

    // On the band the window fills the screen's available area itself, without Qt's maximised
    // state, and the maximise button switches to the restore picture.
    send_mouse(window, QEvent::MouseButtonDblClick, QPoint(500, 50));
    QVERIFY(!window.is_normal_geometry());
    QVERIFY(!(window.windowState() & Qt::WindowMaximized));
    QCOMPARE(window.geometry(), QGuiApplication::primaryScreen()->availableGeometry());
    QCOMPARE(window.skin_buttons()[max_button]->images[0].toImage(), restore_picture);

    // A second double click brings back the geometry saved before, with the maximise picture.
    send_mouse(window, QEvent::MouseButtonDblClick, QPoint(500, 50));
    QVERIFY(window.is_normal_geometry());
    QVERIFY(!(window.windowState() & Qt::WindowMaximized));
    QCOMPARE(window.geometry(), first);
    QCOMPARE(window.skin_buttons()[max_button]->images[0].toImage(), max_picture);
  }

  void minimise_leaves_no_button_hovered_or_pressed() {
    recording_skin window;
    window.resize(800, 600);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // A hover set by hand checks that minimising clears every button, not only the pressed one.
    window.skin_buttons()[0]->state = 1;
    // x 724 lies inside minimise's 709 to 738.
    const QPoint on_min(799 - 75, 10);
    send_mouse(window, QEvent::MouseButtonPress, on_min, Qt::LeftButton);
    send_mouse(window, QEvent::MouseButtonRelease, on_min);
    QCOMPARE(states(window), QList<int>(7, 0));
    QVERIFY(window.windowState() & Qt::WindowMinimized);
  }

  void only_named_children_are_composed() {
    recording_skin window;
    window.resize(800, 600);
    QWidget named(&window), unnamed(&window);
    named.setObjectName("NamedForm");
    for (QWidget* child : {&named, &unnamed}) {
      child->setAutoFillBackground(true);
      QPalette palette;
      palette.setColor(QPalette::Window, Qt::red);
      child->setPalette(palette);
    }
    named.setGeometry(10, 200, 50, 50);
    unnamed.setGeometry(100, 200, 50, 50);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.repaint();  // the first pass after a resize hands over the bare frame
    window.repaint();
    // (30, 220) is inside the named child at 10 to 59; (120, 220) is inside the unnamed one at 100
    // to 149, whose red must not reach composed().
    QCOMPARE(window.composed().toImage().pixelColor(30, 220), QColor(Qt::red));
    QVERIFY(window.composed().toImage().pixelColor(120, 220) != QColor(Qt::red));
  }

  void closing_by_the_system_asks_nothing() {
    recording_skin window;
    window.show();
    QSignalSpy about_to_close(&window, &QSkinWidget::aboutToClose);
    // A close from outside the skin emits aboutToClose once and runs no recorded action.
    QVERIFY(window.close());
    QCOMPARE(about_to_close.count(), 1);
    QVERIFY(window.calls.isEmpty());
    QVERIFY(!window.isVisible());
  }

  void menu_holds_language_images_help_and_exit() {
    recording_skin window;
    const QList<QAction*> entries = window.menu()->actions();
    // A submenu at 0, separators at 1 and 5, and four actions between them.
    QCOMPARE(entries.size(), 7);
    QVERIFY(entries[0]->menu());
    QVERIFY(entries[1]->isSeparator() && entries[5]->isSeparator());
    for (int i : {2, 3, 4, 6}) entries[i]->trigger();
    QCOMPARE(window.calls, (QStringList{"open image", "create image", "help", "close"}));
  }

  // The percent is cut, not rounded: 0.999 gives 99%; values past 1 give 100%, and negatives and
  // NaN give 0%.
  void progress_text_is_cut_and_bounded_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << 0.0 << "0%";
    QTest::newRow("full") << 1.0 << "100%";
    QTest::newRow("cut, not rounded") << 0.999 << "99%";
    QTest::newRow("overshoot") << 1.5 << "100%";
    QTest::newRow("negative") << -0.25 << "0%";
    QTest::newRow("not a number") << std::nan("") << "0%";
  }
  void progress_text_is_cut_and_bounded() {
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(progress_bar_c::percent_text(value), text);
  }

  void progress_texture_covers_the_done_part_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("first_done");
    QTest::addColumn<bool>("last_done");
    QTest::newRow("0") << 0.0 << false << false;
    QTest::newRow("half") << 0.5 << true << false;
    QTest::newRow("1") << 1.0 << true << true;
    QTest::newRow("beyond 1") << 3.0 << true << true;
  }
  void progress_texture_covers_the_done_part() {
    QFETCH(double, value);
    QFETCH(bool, first_done);
    QFETCH(bool, last_done);
    progress_bar_c bar;
    bar.set_style(":/images/partition_search/loding_on.png", QColor(226, 240, 253));
    QVERIFY(!bar.texture.isNull());
    QPixmap solid(8, 8);
    solid.fill(Qt::green);
    // A solid green brush replaces the texture so done pixels compare exactly.
    bar.texture_brush = QBrush(solid);
    bar.value = value;
    QImage canvas(250, 12, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    bar.paint(painter, QRect(0, 0, 250, 12));
    painter.end();
    const QColor done(Qt::green), background(226, 240, 253);
    // The bottom row's first and last pixels show the done part grows from the left and reaches x
    // 249 only at 1 or beyond; 0.5 covers the left end only.
    QCOMPARE(canvas.pixelColor(0, 11), first_done ? done : background);
    QCOMPARE(canvas.pixelColor(249, 11), last_done ? done : background);
  }
};

QTEST_MAIN(skin_test)
#include "skin_test.moc"
