/*
 * Keeps a whole game in two values, points and done, so that page tests can predict each result.
 * Key presses change them and then emit changed or ended, and the score, status line and result
 * are worked out from them on request. stateJson writes the same two values that restore reads
 * back, while create resets them.
 */
#pragma once
// A small game for driving the game page: Up adds a point, Enter ends the game (a win with three
// points or more), its state is {"points": n, "done": bool}. Every call is counted.

#include <QKeyEvent>
#include <QLabel>

#include "screens/games/arcade_game_plugin.h"

namespace arcade_test {

class CounterGamePlugin : public ArcadeGamePlugin {
 public:
  // The save moments are bit flags, and a test can pass another combination to replace the default
  // pair.
  explicit CounterGamePlugin(int saveMoments = arcadeSaveOnPop | arcadeSaveOnPause)
      : _moments(saveMoments) {}

  ArcadeGameIdentity identity() const override {
    return {"counter", "add", QColor(Qt::darkGreen).rgba(), "Počítadlo"};
  }
  std::optional<QString> helpId() const override { return help; }
  QList<ArcadeVariantChoice> variants() const override {
    return {{QStringLiteral("easy"), QStringLiteral("Lehce")},
            {QStringLiteral("hard"), QStringLiteral("Těžce"), QStringLiteral("9×9")},
            {QStringLiteral("locked"), QStringLiteral("Zamčeno"), std::nullopt, std::nullopt,
             std::nullopt, true}};
  }
  QString defaultVariant() const override { return QStringLiteral("easy"); }
  int saveMoments() const override { return _moments; }
  // The rules it shows (none: a game without rules, as some are).
  std::optional<QString> help = QStringLiteral("lights_out");
  bool allowLandscapeZoom() const override { return true; }
  // The label is made on the first call and the same one is returned afterwards. It has no parent
  // here and this class does not delete it, so the widget that takes it in must own it.
  QWidget* view() override {
    if (!_view) _view = new QLabel(QStringLiteral("board"));
    return _view;
  }
  // Returns true only for the two keys it handles. The values are updated before each signal, so a
  // directly connected slot already reads the new state.
  bool keyDown(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Up) {
      ++points;
      ++keyDowns;
      emit changed();
      return true;
    }
    if (event->key() == Qt::Key_Return) {
      done = true;
      emit ended();
      return true;
    }
    return false;
  }
  // Only the game state is reset: created and keyDowns go on growing over the plugin's life.
  void create(const QString& variant) override {
    created << variant;
    points = 0;
    done = false;
  }
  void restore(const ArcadeSavedGame& saved) override {
    const std::optional<Json> state = json::parse(saved.stateJson.toUtf8());
    if (!state || !state->is_object() || !state->contains("points"))
      throw ArcadeRestoreError("no points in the saved game");
    // Reached only after the checks above, so a text without points throws and leaves the current
    // game as it was. A missing done counts as false: {"points": 4} restores an unfinished game
    // with 4 points.
    points = (*state)["points"].get<int>();
    done = state->value("done", false);
  }
  bool isFinished() const override { return done; }
  QString stateJson() const override {
    return QString::fromStdString(Json{{"points", points}, {"done", done}}.dump());
  }
  qint64 currentScore() const override { return points * 10; }
  // With 4 points and 12 elapsed this gives "4 b • 12", and "4 b • 12 s" in landscape.
  QString statusLine(qint64 elapsed, bool landscape) const override {
    return QStringLiteral("%1 b • %2%3")
        .arg(points)
        .arg(elapsed)
        .arg(landscape ? QStringLiteral(" s") : QString());
  }
  // Two points give a loss with score 20, three a win with 30, by the same factor as currentScore.
  ArcadeGameEnd end(qint64 elapsed) const override {
    ArcadeGameEnd e;
    e.outcome = points >= 3 ? GameOutcome::win : GameOutcome::lose;
    e.score = points * 10;
    e.metadata = Json{{"points", points}};
    e.details = {QStringLiteral("Čas: ") + formatArcadeDuration(elapsed)};
    e.title = QStringLiteral("Konec hry");
    return e;
  }

  int points = 0;
  bool done = false;
  // Counts Up presses alone; Enter leaves it unchanged.
  int keyDowns = 0;
  QStringList created;

 private:
  int _moments;
  QLabel* _view = nullptr;
};

}  // namespace arcade_test
