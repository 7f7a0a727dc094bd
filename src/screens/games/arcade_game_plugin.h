#pragma once
// What a single-player game brings to the one game page (ArcadeGamePage), which writes the common
// life of every game once: the resume question, the variant picker, the clock, saving, the tabs,
// the end with its stored result and dialog.
//
// A plug-in gives its ids, texts, icon and colour, its variants, when it wants to be saved, its
// view and key handling, and its game: create for a variant, restore from a saved game, its state
// and score, its status line and its end. It says `changed` after a move that changes the game
// and `ended` when the game is over.
//
// Every setting past these has a default that keeps a game without it as it was: picture games
// say `pictures()` and the page loads the server's list before the first game (a spinner, the
// error view with "Znovu", the offline chip), or, for `ArcadePictures::sections`, on entry, and
// offers the picture picker above the variant choice; `offersClearImageCache`, `showsHelpButton`,
// `resumeTitle` and `startsNextGameAtOnce` are the smaller choices a game may make.
//
// Room for later frames: another view before the game starts (`preGameView`) and a result shown
// inside the game view instead of the dialog (`showsInlineResult`).

#include <QColor>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

#include "game_logic/arcade/arcade_restore_error.h"
#include "models/arcade/arcade_records.h"
#include "utils/json.h"
#include "widgets/arcade/arcade_views.h"

class QImage;
class QKeyEvent;
class QWidget;

// When a game is saved while it is being played.
enum ArcadeSaveMoment : int {
  arcadeSaveNone = 0,
  arcadeSaveOnPop = 1,        // the page is left by back navigation
  arcadeSaveOnPause = 2,      // the application is paused
  arcadeSaveOnDetach = 4,     // the application is detached (closing)
  arcadeSaveAfterChange = 8,  // after every move that changes the game
};

struct ArcadeGameEnd {
  GameOutcome outcome = GameOutcome::neutral;
  qint64 score = 0;
  Json metadata = Json::object();
  QStringList details;  // the dialog's lines
  QString title;        // the dialog's title
};

// Pictures a game deals from.
enum class ArcadePictures {
  none,
  listOnce,  // the server's list, loaded before the first game and kept for the page's later ones
  // The server's list with its two sections, loaded on entry; the player picks one picture above
  // the variant choice and each game is played over that picture, decoded before it starts.
  sections,
};

class ArcadeGamePlugin : public QObject {
  Q_OBJECT
 public:
  // Ids: of the stored and sent results, of the leaderboard, of the saved game; the help table's
  // (none: no help).
  virtual QString resultGameId() const = 0;
  virtual QString leaderboardGameId() const { return resultGameId(); }
  virtual QString savedGameId() const { return resultGameId(); }
  virtual std::optional<QString> helpId() const = 0;
  // The title in the current language.
  virtual QString title() const = 0;
  virtual QString icon() const = 0;
  virtual QColor color() const = 0;
  virtual QList<ArcadeVariantChoice> variants() const = 0;
  virtual QString defaultVariant() const = 0;
  // ArcadeSaveMoment flags.
  virtual int saveMoments() const = 0;
  virtual bool allowLandscapeZoom() const { return false; }
  // Whether the resume question shows the saved score.
  virtual bool showsSavedScore() const { return false; }

  // The game view (owned by the page once asked for) and its key-downs (true: handled).
  virtual QWidget* view() = 0;
  virtual bool keyDown(QKeyEvent* event) = 0;
  // Later frames: a view before the game and a result inside the game view.
  virtual QWidget* preGameView() { return nullptr; }
  virtual bool showsInlineResult() const { return false; }

  // Pictures: the kind, the fewest the game accepts, the list to deal the next games from (given
  // before `create`) and, after `restore`, the pictures the restored game holds (empty: keep the
  // page's list).
  virtual ArcadePictures pictures() const { return ArcadePictures::none; }
  virtual int minimumPictures() const { return 1; }
  virtual void setPictureFiles(const QStringList& files) { Q_UNUSED(files) }
  virtual QStringList restoredPictureFiles() const { return {}; }
  // Picker games: the chosen picture and its decoded image, given before `create`, and after
  // `restore` once the restored game's picture (the first of `restoredPictureFiles`) is decoded.
  virtual void setPicture(const QString& file, const QImage& image) {
    Q_UNUSED(file)
    Q_UNUSED(image)
  }
  // The clear-image-cache action, first in both action rows.
  virtual bool offersClearImageCache() const { return false; }
  // Whether the portrait actions hold the help button (the rules stay in the landscape panel).
  virtual bool showsHelpButton() const { return true; }
  // The game as the resume question names it; none: "hru".
  virtual std::optional<QString> resumeTitle() const { return std::nullopt; }
  // The result dialog's "Nová hra" starts the next game of the variant at once (pictures
  // permitting) instead of showing the variant choice.
  virtual bool startsNextGameAtOnce() const { return false; }
  // The leaderboard: with its variant switcher (default), or without one, following the played
  // variant; `leaderboardFollowsPlayedVariant` makes the variant choice, a start and a resume set
  // it also while the switcher shows.
  virtual bool leaderboardHasSwitcher() const { return true; }
  virtual bool leaderboardFollowsPlayedVariant() const { return !leaderboardHasSwitcher(); }
  // Buttons of the game's own, placed before the help button in the portrait row (landscape:
  // before the upload button in the panel); the page owns them once asked for.
  virtual QList<QWidget*> extraActions(bool landscape) {
    Q_UNUSED(landscape)
    return {};
  }
  // A wait after the finishing move before the result is stored and shown (milliseconds).
  virtual int endDelayMs() const { return 0; }
  // The play time, after every tick and change, for a game that shows it in its view.
  virtual void showElapsed(qint64 elapsedSeconds, bool landscape) {
    Q_UNUSED(elapsedSeconds)
    Q_UNUSED(landscape)
  }

  virtual void create(const QString& variant) = 0;
  // Rebuilds the game from the saved one; a text it cannot read fails with ArcadeRestoreError and
  // changes nothing.
  virtual void restore(const ArcadeSavedGame& saved) = 0;
  // A restored game may already be over: it is shown, not played.
  virtual bool isFinished() const = 0;
  virtual QString stateJson() const = 0;
  virtual qint64 currentScore() const = 0;
  // The status line under the title (shorter in portrait).
  virtual QString statusLine(qint64 elapsedSeconds, bool landscape) const = 0;
  virtual ArcadeGameEnd end(qint64 elapsedSeconds) const = 0;

  // History and leaderboard rows (defaults: "Skóre: <n>", "<variant> • <time>").
  virtual QString historyTitle(const ArcadeGameResult& result) const;
  virtual QString historySubtitle(const ArcadeGameResult& result,
                                  const QString& variantLabel) const;
  virtual QString leaderboardSubtitle(const ArcadeLeaderboardEntry& entry,
                                      const QString& variantLabel) const;

 signals:
  void changed();
  void ended();
};

// The game pages by catalogue id: "/home/games/<id>" opens the page of a registered game.
using ArcadeGamePluginFactory = std::function<std::unique_ptr<ArcadeGamePlugin>()>;
// A game built into this version: each group of games lists its own (screens/games/<group>/
// <group>_games.h) and arcade_games.cpp joins the groups, one line each.
struct ArcadeGameEntry {
  QString catalogueId;
  ArcadeGamePluginFactory factory;
};
// A page registered at run time (tests) stands before a built-in game of the same id.
void registerArcadeGamePage(const QString& catalogueId, ArcadeGamePluginFactory factory);
// A new plug-in of the game registered or built in under `catalogueId`, or none.
std::unique_ptr<ArcadeGamePlugin> makeArcadeGamePlugin(const QString& catalogueId);
