// The scoreboard tab over the holder's standings: the server's order and places, trophies for the
// first three, the list of the scoreboard's own mode, team colours, and the offline text.

#include <gtest/gtest.h>

#include <QListView>
#include <QPaintEngine>
#include <QPainter>

#include "l10n/app_localizations.h"
#include "providers/qr_games_provider.h"
#include "screens/qr/qr_game_scoreboard_tab.h"
#include "screens/screen_window_env.h"
#include "widgets/qr/qr_team_colors.h"

namespace qr_scoreboard_paint {

// A paint device that keeps the texts drawn on it with where they went, and draws nothing else.
class TextTrace : public QPaintDevice {
 public:
  struct Text {
    QString text;
    QPointF at;
  };
  explicit TextTrace(QSize size) : _size(size) {}
  QPaintEngine* paintEngine() const override { return &_engine; }
  const QList<Text>& texts() const { return _engine.texts; }
  QStringList words() const {
    QStringList out;
    for (const Text& t : _engine.texts) out << t.text;
    return out;
  }

 protected:
  int metric(PaintDeviceMetric metric) const override {
    switch (metric) {
      case PdmWidth:
        return _size.width();
      case PdmHeight:
        return _size.height();
      case PdmDpiX:
      case PdmDpiY:
      case PdmPhysicalDpiX:
      case PdmPhysicalDpiY:
        return 96;
      case PdmDevicePixelRatio:
        return 1;
      case PdmDevicePixelRatioScaled:
        return int(devicePixelRatioFScale());
      case PdmNumColors:
        return 0x7fffffff;
      case PdmDepth:
        return 32;
      default:
        return 0;
    }
  }

 private:
  class Engine : public QPaintEngine {
   public:
    Engine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawPath(const QPainterPath&) override {}
    void drawTextItem(const QPointF& at, const QTextItem& item) override {
      texts << Text{item.text(), at};
    }
    Type type() const override { return QPaintEngine::User; }
    QList<Text> texts;
  };
  QSize _size;
  mutable Engine _engine;
};

// How many pixels of `rect` in `shot` are `color` (within a few steps).
int pixelsOf(const QImage& shot, const QRect& rect, const QColor& color, int tolerance = 10) {
  int count = 0;
  for (int y = rect.top(); y <= rect.bottom(); ++y) {
    for (int x = rect.left(); x <= rect.right(); ++x) {
      const QColor p = shot.pixelColor(x, y);
      if (std::abs(p.red() - color.red()) <= tolerance &&
          std::abs(p.green() - color.green()) <= tolerance &&
          std::abs(p.blue() - color.blue()) <= tolerance) {
        ++count;
      }
    }
  }
  return count;
}

}  // namespace qr_scoreboard_paint

namespace {

class QrScoreboardTabTest : public screen_test::ScreenWindowEnv<::testing::Test> {
 protected:
  void SetUp() override {
    openWindow();
    showWindow();
  }
  void TearDown() override { closeWindow(); }
  void load(QrScoreboardResponse scoreboard, bool fromCache = false) {
    QrCheckpoint one;
    one.nId = 1;
    holder.setLoadedGameForTests({one}, {}, std::move(scoreboard), fromCache);
  }
  QrGamesProvider holder{nullptr, nullptr};
};

QrScoreEntry playerOf(const char* name, qint64 points) {
  QrScoreEntry e;
  e.sName = QString::fromUtf8(name);
  e.sSurname = QStringLiteral("Nová");
  e.nTotalPoints = points;
  e.nScans = 2;
  return e;
}

TEST_F(QrScoreboardTabTest, TheScoreboardKeepsTheServersOrderAndItsOwnMode) {
  struct Color {
    const char* text;
    QColor color;
  };
  // Six digits opaque, eight keep their alpha; the short form is doubled; anything else blue.
  const Color colors[] = {{"#E53935", QColor(0xE5, 0x39, 0x35)},
                          {"E53935", QColor(0xE5, 0x39, 0x35)},
                          {"#80E53935", QColor(0xE5, 0x39, 0x35, 0x80)},
                          {"#00E53935", QColor(0xE5, 0x39, 0x35, 0x00)},
                          {"#888", QColor(0x88, 0x88, 0x88)},
                          {"red", QColor(0x21, 0x96, 0xF3)},
                          {"##E53935", QColor(0x21, 0x96, 0xF3)},
                          {"#FFFFFFFFFFFFFFF", QColor(0x21, 0x96, 0xF3)},
                          // Other lengths are no colour; read anyway, they came out see-through.
                          {"#1234", QColor(0x21, 0x96, 0xF3)},
                          {"#12345", QColor(0x21, 0x96, 0xF3)},
                          {"#1234567", QColor(0x21, 0x96, 0xF3)},
                          {"#E5393G", QColor(0x21, 0x96, 0xF3)},
                          {"", QColor(0x21, 0x96, 0xF3)}};
  for (const Color& c : colors) {
    const QColor got = QrScoreboardTab::teamColor(QString::fromLatin1(c.text));
    EXPECT_EQ(got.rgba(), c.color.rgba()) << c.text;
  }
  // The management's teams keep their own fallback.
  EXPECT_EQ(qrTeamColor(QStringLiteral("red")), QColor(0x9E, 0x9E, 0x9E));

  QrScoreboardResponse board;
  board.mode = QStringLiteral("free");
  board.isLive = true;
  board.scoreboard = {playerOf("Eva", 30), playerOf("Jan", 20), playerOf("Ota", 20),
                      playerOf("Petr", 10)};
  QrTeamScoreEntry team;
  team.sName = QStringLiteral("Lišky");
  board.teamScoreboard = {team};
  load(board);
  auto* tab = new QrScoreboardTab(&holder);
  navigator->push(tab);
  const auto& rows = tab->model()->rows();
  ASSERT_EQ(rows.size(), 4);
  EXPECT_EQ(rows[1].place, 2);
  EXPECT_EQ(rows[2].place, 3);
  EXPECT_EQ(rows[2].title, QStringLiteral("Ota Nová"));
  EXPECT_TRUE(tab->showsLiveBadge());
  // A team scoreboard without team rows is empty, whatever individual rows came with it.
  board.mode = QStringLiteral("team");
  board.teamScoreboard.clear();
  load(board);
  EXPECT_EQ(tab->message(), QStringLiteral("Scoreboard je prázdný"));
  EXPECT_FALSE(tab->showsLiveBadge());
  board.teamScoreboard = {team};
  load(board);
  ASSERT_EQ(tab->model()->rows().size(), 1);
  EXPECT_EQ(tab->model()->rows()[0].subtitle, QStringLiteral("0 členů"));
  // From the cache only the offline text.
  load(board, true);
  EXPECT_EQ(tab->message(), QStringLiteral("Scoreboard není offline dostupný"));
  EXPECT_TRUE(tab->model()->rows().isEmpty());
}

// The rows as painted: a trophy in the medal's colour for the first three places only, the place
// number after them, each row's name, points and checkpoints; a team row in its colour, its alpha
// kept for the trophy.
TEST_F(QrScoreboardTabTest, ThePaintedRowsCarryTheMedalsTextsAndTeamColours) {
  namespace paint = qr_scoreboard_paint;
  AppLocalizations::setLocale(QStringLiteral("en"));
  QrScoreboardResponse board;
  board.mode = QStringLiteral("free");
  board.scoreboard = {playerOf("Eva", 30), playerOf("Jan", 20), playerOf("Ota", 20),
                      playerOf("Petr", 10)};
  board.scoreboard[1].sGroupName = QStringLiteral("Oddíl 2");
  load(board);
  auto* tab = new QrScoreboardTab(&holder);
  navigator->push(tab);
  QListView* view = tab->view();
  ASSERT_TRUE(screen_test::waitFor([&] { return view->isVisible() && view->width() > 300; }));
  const QImage shot = view->viewport()->grab().toImage();
  const QColor amber(0xFF, 0xC1, 0x07);
  const QColor grey(0xBD, 0xBD, 0xBD);
  const QColor brown(0xA1, 0x88, 0x7F);
  const QColor medals[] = {amber, grey, brown};
  for (int row = 0; row < 4; ++row) {
    SCOPED_TRACE(row + 1);
    const QRect rect = view->visualRect(tab->model()->index(row));
    // The leading circle: 40 wide, 12 in from the card that is inset 16.
    const QRect circle(rect.left() + 28, rect.center().y() - 20, 40, 40);
    for (int medal = 0; medal < 3; ++medal) {
      const int count = paint::pixelsOf(shot, circle, medals[medal], 6);
      if (medal == row) {
        EXPECT_GT(count, 40) << "the trophy in its colour";
      } else {
        EXPECT_LT(count, 12) << "no trophy of place " << medal + 1;
      }
    }
  }
  // The texts of each row, in the order the server sent them.
  QStringList painted;
  for (int row = 0; row < 4; ++row) {
    const QModelIndex index = tab->model()->index(row);
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, view->viewport()->width(), view->visualRect(index).height());
    option.font = view->font();
    paint::TextTrace trace(option.rect.size());
    QPainter painter(&trace);
    view->itemDelegate()->paint(&painter, option, index);
    painter.end();
    painted << trace.words().join(u'|');
    // The points end at the right, the name starts after the circle.
    for (const paint::TextTrace::Text& text : trace.texts()) {
      if (text.text.endsWith(QStringLiteral(" b."))) {
        EXPECT_GT(text.at.x(), option.rect.width() / 2);
      }
      if (text.text.contains(QStringLiteral("Nová"))) {
        EXPECT_LT(text.at.x(), 100);
      }
    }
  }
  EXPECT_EQ(painted,
            (QStringList{"30 b.|2 checkpoints|Eva Nová", "20 b.|2 checkpoints|Jan Nová|Oddíl 2",
                         "20 b.|2 checkpoints|Ota Nová", "4|10 b.|2 checkpoints|Petr Nová"}));

  // A team row: the trophy in the team's colour, at its alpha; the circle at 20 % of it.
  board.mode = QStringLiteral("team");
  QrTeamScoreEntry foxes;
  foxes.sName = QStringLiteral("Lišky");
  foxes.sColor = QStringLiteral("#0000C8");
  QrTeamScoreEntry owls = foxes;
  owls.sName = QStringLiteral("Sovy");
  owls.sColor = QStringLiteral("#400000C8");
  board.teamScoreboard = {foxes, owls};
  load(board);
  const auto circleOf = [&](int row) {
    const QRect rect = view->visualRect(tab->model()->index(row));
    return QRect(rect.left() + 28, rect.center().y() - 20, 40, 40);
  };
  const QColor opaque(0x00, 0x00, 0xC8);
  QImage teams;
  // The list lays its new rows out on its next turn.
  EXPECT_TRUE(screen_test::waitFor([&] {
    teams = view->viewport()->grab().toImage();
    return paint::pixelsOf(teams, circleOf(0), opaque, 8) > 40;
  }));
  // A quarter alpha: no pixel of the second row's trophy reaches the full colour.
  EXPECT_EQ(paint::pixelsOf(teams, circleOf(1), opaque, 8), 0);
  EXPECT_EQ(tab->model()->rows()[1].teamColor->alpha(), 0x40);
}

}  // namespace
