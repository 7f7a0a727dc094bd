#pragma once
// What the short picture games have in common on the game page (bingo, spot it, falling pairs,
// grid memory, odd one out, vanished, mosaic, pixel reveal, shadow match): they keep nothing, so
// there is nothing to resume, save or restore; they deal from the server's picture list, loaded
// once for the page; their status line is the variant label followed by the game's own parts,
// joined by "  |  "; the offline chip shows where the game says; their views read their texts
// again when the language changes; and their results keep a few numbers that the history and the
// leaderboard rows read back ("—" when a row has none).
//
// A game gives what differs: its identity (whose id also names its help), its variants, view,
// moves, status parts and results. Games that count levels (grid memory, odd one out, vanished)
// share their rows and end as well.

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <span>

#include "screens/games/arcade_game_plugin.h"

class QWidget;

// Where the offline chip shows while the picture list came from the cache.
enum class PictureOfflineChip { never, portraitOnly, always };

// A variant as the choice shows it: its id, its label in Czech and in English and, unless none,
// the line below the label (the same in every language).
struct PictureVariantRow {
  const char* id;
  const char* czech;
  const char* english;
  const char* description = nullptr;
};

struct PictureGameSetup {
  ArcadeGameIdentity identity;
  // The fewest pictures a game is dealt from; 0 for a game without pictures.
  int minimumPictures = 0;
  PictureOfflineChip offlineChip = PictureOfflineChip::portraitOnly;
  // The variants' choice; none for a game that builds its own (it overrides `variants`).
  std::span<const PictureVariantRow> variants = {};
};

class PictureGamePlugin : public ArcadeGamePlugin {
  Q_OBJECT
 public:
  explicit PictureGamePlugin(PictureGameSetup setup);

  ArcadeGameIdentity identity() const final { return _setup.identity; }
  std::optional<QString> helpId() const final { return resultGameId(); }
  QList<ArcadeVariantChoice> variants() const override;
  QString defaultVariant() const override { return QStringLiteral("easy"); }
  int saveMoments() const override { return arcadeSaveNone; }
  ArcadePictures pictures() const override;
  int minimumPictures() const override { return _setup.minimumPictures; }
  void setPictureFiles(const QStringList& files) override { _files = files; }
  bool showsOfflineChip(bool landscape) const override;
  bool clearsSavedGameOnStart() const override { return false; }
  // Nothing is ever saved: nothing to offer on entry, nothing to restore.
  QCoro::Task<std::optional<ArcadeResumeChoice>> checkResume(QWidget* context,
                                                             ArcadeScoreService* service) override;
  void restore(const ArcadeSavedGame& saved) override;
  QString stateJson() const override { return {}; }
  bool keyDown(QKeyEvent* event) override;
  QString statusLine(qint64 elapsedSeconds, bool landscape) const final;

 protected:
  // The status line's parts after the variant label; none while no game exists (no line then).
  virtual QStringList statusParts(qint64 elapsedSeconds) const = 0;

  // The game's view: `refresh` runs again whenever the language changes and, with
  // `followsPalette`, the palette or the style (views drawn in the scheme's colours).
  static QWidget* makeView(const QString& objectName, std::function<void()> refresh,
                           bool followsPalette = false);

  QString variantLabel() const { return arcadeVariantLabel(variants(), _variantId); }
  // A game's end: the metadata gets the variant after the game's own keys.
  ArcadeGameEnd gameEnd(GameOutcome outcome, qint64 score, Json metadata, QStringList details,
                        QString title) const;
  // The number a stored result holds under `key`, or "—".
  static QString storedNumber(const Json& metadata, const char* key);
  // The result dialog's lines "Chyby: n" and "Čas: mm:ss".
  static QString errorsDetail(int errors);
  static QString timeDetail(qint64 elapsedSeconds);
  // The lives row of a game with `left` of `total` lives (never below none left).
  static ArcadeLives livesOf(int left, int total);

  // ---- Games that count levels ----
  // "Level n" in the status line, "Level: n" in the dialog with the time, "level" in the result;
  // the rows read "<score> bodů  •  Level <n>" and "<variant> • Level <n>".
  static QString levelPart(int level);
  ArcadeGameEnd levelEnd(qint64 score, int level, qint64 elapsedSeconds) const;
  static QString levelHistoryTitle(const ArcadeGameResult& result);
  static QString levelLeaderboardSubtitle(const ArcadeLeaderboardEntry& entry,
                                          const QString& variantLabel);

  QStringList _files;
  QString _variantId = QStringLiteral("easy");

 private:
  PictureGameSetup _setup;
};

// A game that counts levels (grid memory, odd one out, vanished): its score and level are its
// logic's, and its end and rows are the levels' (see `levelEnd`). The game gives when it is over.
template <typename Logic>
class LevelPictureGamePlugin : public PictureGamePlugin {
 public:
  qint64 currentScore() const override { return _game ? _game->score() : 0; }
  ArcadeGameEnd end(qint64 elapsedSeconds) const override {
    if (!_game) return {};
    return levelEnd(_game->score(), _game->level(), elapsedSeconds);
  }
  QString historyTitle(const ArcadeGameResult& result) const override {
    return levelHistoryTitle(result);
  }
  QString leaderboardSubtitle(const ArcadeLeaderboardEntry& entry,
                              const QString& variantLabel) const override {
    return levelLeaderboardSubtitle(entry, variantLabel);
  }

  const std::optional<Logic>& game() const { return _game; }

 protected:
  using PictureGamePlugin::PictureGamePlugin;

  std::optional<Logic> _game;
};
