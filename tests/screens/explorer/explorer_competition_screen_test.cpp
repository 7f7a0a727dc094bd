// The competition map over the real holder and the stand-in server (with scripted replies where a
// test needs particular units): what is drawn and how, what a tap opens, when the camera is
// fitted and to what, and the pickers, error and legend around the map.

#include "screens/explorer/explorer_competition_screen.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include "devserver/dev_server.h"
#include "game_logic/world_explorer_logic.h"
#include "platform/secure_store/fake_secure_store.h"
#include "providers/explorer/explorer_competition_provider.h"
#include "screens/screen_window_env.h"
#include "support/served_client.h"
#include "widgets/common/bottom_sheet.h"
#include "widgets/common/progress_ring.h"
#include "widgets/map/map_view.h"

namespace explorer_competition_screen_test {

using devserver::Method;
using devserver::ScriptedAnswer;
using screen_test::waitFor;

const QString kPath = QStringLiteral("/api/v2/explorer/competition");
const QString kCell = WorldExplorerLogic::geoToH3(49.6, 15.58);

Json ranking(qint64 total, Json top) { return {{"total", total}, {"top", std::move(top)}}; }
Json competitor(qint64 pid, const char* name, qint64 n) {
  Json c = {{"pid", pid}, {"n", n}};
  if (name) c["name"] = name;
  return c;
}
Json ledBy(qint64 pid, const char* name) {
  return ranking(5, Json::array({competitor(pid, name, 5)}));
}

// Units of every kind, led under "steps" by Jana (1), Petr (2) or nobody.
Json mixedUnits() {
  return Json::array({
      // Two rings: two polygons; a large one whose centre lies far from its south-east corner.
      {{"shape", "polygon"},
       {"sName", "Velký kraj"},
       {"rings", Json::array({Json::array({Json::array({48.0, 13.0}), Json::array({48.0, 17.0}),
                                           Json::array({51.0, 17.0}), Json::array({51.0, 13.0})}),
                              Json::array({Json::array({52.0, 18.0}), Json::array({52.1, 18.0}),
                                           Json::array({52.1, 18.1})})})},
       {"center", Json::array({50.9, 13.1})},
       {"steps", ranking(12, Json::array({competitor(1, "Jana", 5), competitor(2, "Petr", 4),
                                          competitor(3, nullptr, 3)}))}},
      {{"shape", "circle"}, {"center", Json::array({49.0, 12.0})}, {"steps", ledBy(2, "Petr")}},
      {{"shape", "hex"},
       {"h3", kCell.toStdString()},
       {"center", Json::array({49.6, 15.58})},
       {"steps", ledBy(1, "Jana")}},
      // Not drawn: a bad index, no index, nobody leading by steps, no steps block at all.
      {{"shape", "hex"},
       {"h3", "zzz"},
       {"center", Json::array({49.7, 15.6})},
       {"steps", ledBy(1, "Jana")}},
      {{"shape", "hex"}, {"center", Json::array({49.8, 15.6})}, {"steps", ledBy(1, "Jana")}},
      {{"sName", "Prázdno"},
       {"rings", Json::array({Json::array({Json::array({47.0, 10.0}), Json::array({47.1, 10.0}),
                                           Json::array({47.1, 10.1})})})},
       {"center", Json::array({47.05, 10.05})},
       {"steps", ranking(0, Json::array())},
       {"cells", ledBy(3, "Eva")}},
      {{"center", Json::array({46.0, 9.0})}, {"cells", ledBy(3, "Eva")}},
  });
}

ScriptedAnswer answer(const Json& units, const char* level = "okres") {
  return ScriptedAnswer{.status = 200,
                        .body = json::dump(Json{{"data", {{"level", level}, {"units", units}}}})};
}

class CompetitionScreenTest : public screen_test::ScreenWindowEnv<::testing::Test> {
 protected:
  void SetUp() override {
    openWindow();
    holder = std::make_unique<ExplorerCompetitionProvider>(client.api.get());
  }
  void TearDown() override {
    closeWindow();
    holder.reset();
  }

  ExplorerCompetitionScreen* open() {
    navigator->push(new QWidget, QStringLiteral("/home"));
    auto* screen = new ExplorerCompetitionScreen({holder.get(), nullptr});
    navigator->push(screen, QStringLiteral("/home/games/explorer/competition"));
    showWindow();
    return screen;
  }
  bool settled() { return holder->data() && !holder->isLoading(); }

  FakeSecureStore tokens;
  testing_support::ServedClient client{tokens};
  std::unique_ptr<ExplorerCompetitionProvider> holder;
};

TEST_F(CompetitionScreenTest, UnitsWithALeaderAreDrawnInTheirColourAndOthersNot) {
  client.server.scriptNext(Method::Get, kPath, answer(mixedUnits()));
  ExplorerCompetitionScreen* screen = open();
  ASSERT_TRUE(waitFor([&] { return settled(); }));

  const CompetitionShapes& shapes = screen->shapes();
  // Two rings of the first unit and the hex; the circle.
  ASSERT_EQ(shapes.polygons.size(), 3);
  ASSERT_EQ(shapes.circles.size(), 1);
  ASSERT_EQ(shapes.targets.size(), 3);
  EXPECT_EQ(shapes.targets[0].unit, 0);
  EXPECT_EQ(shapes.targets[1].unit, 1);
  EXPECT_EQ(shapes.targets[2].unit, 2);
  EXPECT_EQ(shapes.polygons[0].points.size(), 4);
  EXPECT_EQ(shapes.polygons[1].points.size(), 3);
  EXPECT_TRUE(shapes.polygons[1].holes.isEmpty());
  EXPECT_EQ(shapes.polygons[2].points.size(), WorldExplorerLogic::h3Boundary(kCell).size());

  // Jana leads four units (two of them hexes that cannot be drawn), Petr one: Jana the first
  // colour, Petr the second.
  const QColor jana = shapes.polygons[0].fill;
  EXPECT_EQ(jana.rgb(), QColor(0xE6194B).rgb());
  EXPECT_NEAR(jana.alphaF(), 0.5, 0.01);
  EXPECT_EQ(shapes.polygons[2].fill, jana);
  EXPECT_EQ(shapes.circles[0].fill.rgb(), QColor(0x3CB44B).rgb());
  EXPECT_DOUBLE_EQ(shapes.circles[0].radiusMetres, 50);
  for (const MapPolygon& polygon : shapes.polygons) {
    EXPECT_EQ(polygon.border, QColor(0, 0, 0, 0x8A));
    EXPECT_EQ(polygon.borderWidth, 1);
  }
  EXPECT_EQ(screen->legendTexts(),
            (QStringList{QStringLiteral("Jana (4)"), QStringLiteral("Petr (1)")}));

  // Painted: the circle's middle is its colour at half strength over the background.
  screen->map()->moveTo({49.0, 12.0}, 17);
  const QImage picture = screen->map()->grab().toImage();
  const QColor middle = picture.pixelColor(picture.rect().center());
  EXPECT_NEAR(middle.red(), (0x3C + 0xDD) / 2, 8);
  EXPECT_NEAR(middle.green(), (0xB4 + 0xDD) / 2, 8);
  EXPECT_NEAR(middle.blue(), (0x4B + 0xDD) / 2, 8);
  // 50 m on the ground: inside at 0.8 of that, the background at 1.2.
  const double radius = 50 / geo::metresPerPixel(49.0, 17);
  const QColor inside = picture.pixelColor(picture.rect().center() + QPoint(int(0.8 * radius), 0));
  EXPECT_EQ(inside.rgb(), middle.rgb());
  const QColor outside = picture.pixelColor(picture.rect().center() + QPoint(int(1.2 * radius), 0));
  EXPECT_EQ(outside.rgb(), QColor(0xDD, 0xDD, 0xDD).rgb());

  // Under "cells" only Eva leads, in two units (the one without a steps leader among them).
  screen->cellsToggle()->click();
  EXPECT_EQ(holder->metric(), QStringLiteral("cells"));
  EXPECT_EQ(screen->shapes().targets.size(), 2);
  EXPECT_EQ(screen->legendTexts(), QStringList{QStringLiteral("Eva (2)")});
}

TEST_F(CompetitionScreenTest, ATapOpensTheNearestUnitsRankingOnlyWithinOneDegree) {
  client.server.scriptNext(Method::Get, kPath, answer(mixedUnits()));
  ExplorerCompetitionScreen* screen = open();
  ASSERT_TRUE(waitFor([&] { return settled(); }));

  // Inside the large polygon but 2.5° from its centre; 1.2° from the circle's centre.
  screen->tapAt({48.5, 16.5});
  screen->tapAt({47.8, 12.0});
  EXPECT_EQ(screen->unitSheet(), nullptr);

  screen->tapAt({50.5, 13.5});
  ASSERT_TRUE(waitFor([&] { return screen->unitSheet() != nullptr; }));
  QStringList texts;
  for (const QLabel* label : screen->unitSheet()->content()->findChildren<QLabel*>())
    texts << label->text();
  EXPECT_EQ(texts, (QStringList{QStringLiteral("Velký kraj"), QStringLiteral("Celkem: 12"),
                                QStringLiteral("1. Jana — 5"), QStringLiteral("2. Petr — 4"),
                                QStringLiteral("3.  — 3")}));

  const CompetitionResponse& data = *holder->data();
  EXPECT_EQ(competitionUnitTitle(data.units[1]), QStringLiteral("Buňka"));
  EXPECT_EQ(competitionUnitLines(data.units[1], QStringLiteral("cells")),
            QStringList{QStringLiteral("Žádná data")});
}

TEST_F(CompetitionScreenTest, TheCameraIsFittedOncePerOpeningLevelAndRefreshToAllTheUnitsCover) {
  // One circle of 5 km alone: the box is its extent, not a point.
  const Json circle = Json::array({{{"shape", "circle"},
                                    {"radiusM", 5000},
                                    {"center", Json::array({49.0, 14.0})},
                                    {"steps", ledBy(1, "Jana")}}});
  client.server.scriptNext(Method::Get, kPath, answer(circle));
  ExplorerCompetitionScreen* screen = open();
  ASSERT_TRUE(waitFor([&] { return screen->fitCount() == 1; }));
  const geo::Camera fitted = screen->map()->camera();
  EXPECT_LT(fitted.zoom, 13);
  EXPECT_GT(fitted.zoom, 9);
  EXPECT_NEAR(fitted.center.lat, 49.0, 0.01);

  // A metric change and a new notification fit nothing.
  screen->cellsToggle()->click();
  screen->stepsToggle()->click();
  QTest::qWait(50);
  EXPECT_EQ(screen->fitCount(), 1);

  // Another level: fitted to its units (the stand-in's own, around the demo camp).
  screen->levelPicker()->setCurrentIndex(2);
  emit screen->levelPicker()->activated(2);
  ASSERT_TRUE(waitFor([&] { return screen->fitCount() == 2; }));
  EXPECT_EQ(holder->level(), QStringLiteral("kraj"));

  client.server.scriptNext(Method::Get, kPath, answer(circle, "kraj"));
  screen->refreshButton()->click();
  ASSERT_TRUE(waitFor([&] { return screen->fitCount() == 3; }));
  EXPECT_NEAR(screen->map()->camera().zoom, fitted.zoom, 0.01);

  // A lone hex covers its outline.
  const std::optional<geo::GeoBox> hex = competitionFitBox({CompUnit::fromJson(
      {{"shape", "hex"}, {"h3", kCell.toStdString()}, {"center", {49.6, 15.58}}})});
  ASSERT_TRUE(hex.has_value());
  for (const GeoPoint& p : WorldExplorerLogic::h3Boundary(kCell)) {
    EXPECT_LE(p.lat, hex->north);
    EXPECT_GE(p.lat, hex->south);
    EXPECT_LE(p.lng, hex->east);
    EXPECT_GE(p.lng, hex->west);
  }
  EXPECT_GT(hex->north - hex->south, 0.0005);
}

TEST_F(CompetitionScreenTest, PickersWaitForTheServerAndAFailureIsShownOverTheMap) {
  client.server.holdAnswers(kPath);
  ExplorerCompetitionScreen* screen = open();
  ASSERT_TRUE(waitFor([&] { return client.server.heldCount() == 1; }));
  EXPECT_TRUE(screen->progress()->isVisible());
  EXPECT_FALSE(screen->levelPicker()->isEnabled());
  EXPECT_FALSE(screen->cellsToggle()->isEnabled());
  EXPECT_FALSE(screen->legend()->isVisible());
  client.server.releaseHeld();
  ASSERT_TRUE(waitFor([&] { return settled(); }));
  EXPECT_FALSE(screen->progress()->isVisible());
  EXPECT_TRUE(screen->levelPicker()->isEnabled());
  EXPECT_TRUE(screen->stepsToggle()->isChecked());
  EXPECT_FALSE(screen->errorLabel()->isVisible());

  client.server.scriptNext(Method::Get, kPath,
                           ScriptedAnswer{.status = 500, .body = R"({"error":"Databáze spí"})"});
  screen->levelPicker()->setCurrentIndex(3);
  emit screen->levelPicker()->activated(3);
  ASSERT_TRUE(waitFor([&] { return screen->errorLabel()->isVisible(); }));
  EXPECT_TRUE(screen->errorLabel()->text().startsWith(QStringLiteral("Chyba: ")));
  EXPECT_TRUE(screen->levelPicker()->isEnabled());

  // The cells: ranked by steps only, the toggles gone.
  screen->levelPicker()->setCurrentIndex(4);
  emit screen->levelPicker()->activated(4);
  ASSERT_TRUE(waitFor([&] { return settled() && holder->level() == QStringLiteral("cell"); }));
  EXPECT_FALSE(screen->cellsToggle()->isVisible());
  EXPECT_FALSE(screen->stepsToggle()->isVisible());
  EXPECT_FALSE(screen->errorLabel()->isVisible());
}

}  // namespace explorer_competition_screen_test
