#pragma once
// The picture quizzes that give their answer away bit by bit (mosaic, pixel reveal): five rounds
// of the round's picture above four options (beside them across a wide window); a timer shows a
// little more of the picture at each interval until the pick or until all of it shows, the pick
// stops it, and "Znovu" after a pick leads to the next round. Nothing is saved; the score is the
// game's own.
//
// A game gives what differs: its picture view, the line above the options, how the picture shows
// a round, how a game is dealt for a variant, and what one interval shows more.

#include <QPointer>
#include <QTimer>
#include <optional>
#include <utility>

#include "screens/games/pictures/picture_game_plugin.h"
#include "screens/games/pictures/picture_quiz_view.h"

template <typename Logic>
class RevealQuizPlugin : public PictureGamePlugin {
 public:
  bool allowLandscapeZoom() const override { return true; }
  bool showsHelpButton() const override { return false; }
  void phaseChanged(ArcadePhase phase) override {
    if (phase != ArcadePhase::playing) _reveal.stop();
  }

  QWidget* view() override {
    if (_quiz) return _quiz;
    QWidget* picture = _makePicture();
    _quiz = new PictureQuizView(
        picture, color(), [this](const QString& file) { pick(file); }, [this] { nextRound(); },
        [this] { _refresh(); });
    _quiz->setObjectName(_viewName);
    _refresh();
    return _quiz;
  }

  void create(const QString& variant) override {
    _game.emplace(_deal(variant));
    _variantId = _variantIdOf(*_game);
    _chosen.reset();
    _startReveal();
    _refresh();
  }
  bool isFinished() const override { return _game && _game->isOver(); }
  qint64 currentScore() const override { return _game ? _scoreOf(*_game) : 0; }
  ArcadeGameEnd end(qint64 elapsedSeconds) const override {
    return gameEnd(GameOutcome::neutral, currentScore(), Json::object(),
                   {timeDetail(elapsedSeconds)}, title());
  }
  QString historyTitle(const ArcadeGameResult& result) const override {
    return QStringLiteral("%1 bodů").arg(result.score);
  }
  QString leaderboardSubtitle(const ArcadeLeaderboardEntry& entry,
                              const QString& variantLabel) const override {
    Q_UNUSED(entry)
    return variantLabel;
  }

  // A tap on an option card, the "Znovu" button, and one interval of the reveal (its timer's
  // end; tests call it for a fake clock).
  void pick(const QString& file) {
    if (!_game || _game->answered() || _game->isOver()) return;
    _reveal.stop();
    _chosen = file;
    _game->guess(file);
    _refresh();
    emit changed();
  }
  void nextRound() {
    if (!_game || !_game->answered() || _game->isOver()) return;
    if (_game->advance()) {
      _reveal.stop();
      _refresh();
      emit ended();
      return;
    }
    _chosen.reset();
    _refresh();
    _startReveal();
    emit statusChanged();
  }
  void revealTick() {
    if (!_game || _game->answered() || _game->isOver()) return;
    _revealMore(*_game);
    // All of it shows: the round waits for the pick however long it takes.
    if (_revealedAll(*_game)) _reveal.stop();
    _refresh();
  }
  QTimer* revealTimer() { return &_reveal; }
  const std::optional<Logic>& game() const { return _game; }
  const std::optional<QString>& chosen() const { return _chosen; }
  // Seeds the game of a render entry.
  void setGame(const Logic& game, const std::optional<QString>& chosen) {
    _game = game;
    _variantId = _variantIdOf(game);
    _chosen = chosen;
    if (game.answered() || _revealedAll(game))
      _reveal.stop();
    else
      _startReveal();
    _refresh();
    emit statusChanged();
  }
  PictureQuizView* quizView() const { return _quiz; }

 protected:
  RevealQuizPlugin(ArcadeGameIdentity identity, QString viewName)
      : PictureGamePlugin({.identity = identity,
                           .minimumPictures = Logic::kMinimumPictures,
                           .offlineChip = PictureOfflineChip::never}),
        _viewName(std::move(viewName)) {
    connect(&_reveal, &QTimer::timeout, this, [this] { revealTick(); });
  }

  QStringList statusParts(qint64 elapsedSeconds) const override {
    if (!_game) return {};
    return {QStringLiteral("%1/%2").arg(_game->round() + 1).arg(Logic::kRounds),
            formatArcadeDuration(elapsedSeconds)};
  }

  // The picture view, made once with the game's view (the quiz view owns it).
  virtual QWidget* _makePicture() = 0;
  // The line above the options (the points now follow it) and the round shown in the picture.
  virtual QString _infoText(const Logic& game) const = 0;
  virtual void _showPicture(const Logic& game) = 0;
  // A game of `variant` (the first variant for an id it does not know), and the id of a game's.
  virtual Logic _deal(const QString& variant) const = 0;
  virtual QString _variantIdOf(const Logic& game) const = 0;
  // One interval of the reveal, its length, and whether all of the picture shows.
  virtual void _revealMore(Logic& game) const = 0;
  virtual int _intervalMs(const Logic& game) const = 0;
  virtual bool _revealedAll(const Logic& game) const = 0;
  virtual qint64 _scoreOf(const Logic& game) const = 0;

 private:
  void _startReveal() {
    _reveal.stop();
    if (!_game) return;
    _reveal.setInterval(_intervalMs(*_game));
    _reveal.start();
  }
  void _refresh() {
    if (!_quiz || !_game) return;
    const Logic& game = *_game;
    _quiz->setInfo(_infoText(game), QStringLiteral("%1 bodů").arg(game.pointsNow()));
    _showPicture(game);
    _quiz->options()->setOptions(
        game.options(), game.answered() ? std::optional<QString>(game.correctFile()) : std::nullopt,
        _chosen);
    _quiz->setAnswered(game.answered());
  }

  QString _viewName;
  std::optional<Logic> _game;
  std::optional<QString> _chosen;
  QTimer _reveal;
  QPointer<PictureQuizView> _quiz;
};
