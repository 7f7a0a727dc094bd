#pragma once
// The puzzles over one picture (jigsaw, sliding puzzle): the picture is chosen above the variant
// choice from the server's list with its two sections, decoded before the game starts, and cut
// for the variant; a game is saved when the page is left or the application pauses, and names
// its picture so that a resumed game shows it again; the score counts the time. The page waits
// 900 ms after the finishing move, so the whole picture shows before the result; the dialog says
// the game's count and the time, the rows the score, the count and the time.
//
// Both are played on the three square boards (3 × 3 to 5 × 5), dealt by the game's logic. A game
// gives what differs: its ids, texts, view and moves, how many pieces a board holds, when it is
// solved, and its count (the result's key, its words).

#include <QImage>
#include <QPointer>
#include <optional>
#include <utility>

#include "game_logic/arcade/picture_board/picture_board.h"
#include "l10n/app_localizations.h"
#include "screens/games/arcade_game_plugin.h"
#include "screens/games/result_metadata.h"

template <typename Logic>
class PicturePuzzlePlugin : public ArcadeGamePlugin {
 public:
  static constexpr int kEndDelayMs = 900;

  QList<ArcadeVariantChoice> variants() const override {
    static const char* const kCzech[] = {"Lehce", "Středně", "Těžce"};
    static const char* const kEnglish[] = {"Easy", "Medium", "Hard"};
    QList<ArcadeVariantChoice> choices;
    for (PictureBoardVariant variant :
         {PictureBoardVariant::easy, PictureBoardVariant::medium, PictureBoardVariant::hard}) {
      const int n = pictureBoardGridSize(variant);
      const QString size = QStringLiteral(" %1×%1").arg(n);
      choices << ArcadeVariantChoice{
          pictureBoardVariantId(variant),
          AppLocalizations::pair(QString::fromUtf8(kCzech[int(variant)]) + size,
                                 QString::fromUtf8(kEnglish[int(variant)]) + size),
          QStringLiteral("%1 dílků").arg(_pieceCount(n))};
    }
    return choices;
  }
  QString defaultVariant() const override { return QStringLiteral("easy"); }
  int saveMoments() const override { return arcadeSaveOnPause | arcadeSaveOnPop; }
  ArcadePictures pictures() const override { return ArcadePictures::sections; }
  void setPicture(const QString& file, const QImage& image) override {
    _pictureFile = file;
    _picture = image;
    _showPicture();
  }
  QStringList restoredPictureFiles() const override {
    return _game ? QStringList{_game->imageFile()} : QStringList();
  }
  int endDelayMs() const override { return kEndDelayMs; }
  bool keyDown(QKeyEvent* event) override {
    Q_UNUSED(event)
    return false;
  }

  void create(const QString& variant) override {
    _variantId = variant;
    _game = _deal(variant, _pictureFile);
    _elapsed = 0;
    _refresh();
  }
  void restore(const ArcadeSavedGame& saved) override {
    // Read first: a text that does not read leaves the shown game as it was.
    Logic game = Logic::fromJson(saved.stateJson);
    _variantId = saved.variant;
    _game = std::move(game);
    _elapsed = saved.elapsedSeconds;
    _refresh();
  }
  bool isFinished() const override { return _game && _solved(*_game); }
  QString stateJson() const override { return _game ? _game->toJson() : QString(); }
  qint64 currentScore() const override { return _game ? _game->computeScore(_elapsed) : 0; }
  void showElapsed(qint64 elapsedSeconds, bool landscape) override {
    _elapsed = elapsedSeconds;
    _showTime(elapsedSeconds, landscape);
  }
  ArcadeGameEnd end(qint64 elapsedSeconds) const override {
    ArcadeGameEnd e;
    e.outcome = GameOutcome::win;
    if (!_game) return e;
    e.score = _game->computeScore(elapsedSeconds);
    e.metadata = _resultCounts(*_game);
    e.metadata["imageFile"] = _game->imageFile().toStdString();
    e.metadata["variant"] = _variantId.toStdString();
    e.details = {_countDetail(*_game),
                 AppLocalizations::pair(QStringLiteral("Čas: "), QStringLiteral("Time: ")) +
                     formatArcadeDuration(elapsedSeconds)};
    e.title = title();
    return e;
  }
  QString historyTitle(const ArcadeGameResult& result) const override {
    return QStringLiteral("%1 bodů  •  %2 %3")
        .arg(result.score)
        .arg(_storedCount(result.metadata), _countWord());
  }
  QString leaderboardSubtitle(const ArcadeLeaderboardEntry& entry,
                              const QString& variantLabel) const override {
    return variantLabel + QStringLiteral(" • ") + _storedCount(entry.metadata) +
           QStringLiteral(" ") + _countWord() + QStringLiteral(" • ") +
           formatArcadeDuration(entry.playTimeSeconds);
  }

  const std::optional<Logic>& game() const { return _game; }
  const QImage& picture() const { return _picture; }

 protected:
  PicturePuzzlePlugin() = default;

  // A new game of `variant` (the first variant for an id it does not know) over `imageFile`.
  Logic _deal(const QString& variant, const QString& imageFile) const {
    return Logic::create(pictureBoardVariantOf(variant).value_or(PictureBoardVariant::easy),
                         imageFile);
  }
  // The pieces the player moves on a board `gridSize` cells a side.
  virtual int _pieceCount(int gridSize) const = 0;
  virtual bool _solved(const Logic& game) const = 0;
  // The view shows the game again, the chosen picture, the play time.
  virtual void _refresh() = 0;
  virtual void _showPicture() = 0;
  virtual void _showTime(qint64 elapsedSeconds, bool landscape) {
    Q_UNUSED(elapsedSeconds)
    Q_UNUSED(landscape)
  }
  // The result's own numbers (before the picture and the variant), the dialog's line of them,
  // the key the rows read back and its word after the number ("chyb", "tahů").
  virtual Json _resultCounts(const Logic& game) const = 0;
  virtual QString _countDetail(const Logic& game) const = 0;
  virtual const char* _countKey() const = 0;
  virtual QString _countWord() const = 0;

  QString _storedCount(const Json& metadata) const {
    return stored_result::integerOrDash(metadata, _countKey());
  }

  std::optional<Logic> _game;
  QString _variantId = QStringLiteral("easy");
  QString _pictureFile;
  QImage _picture;
  qint64 _elapsed = 0;
  QPointer<QWidget> _view;
};
