#pragma once
// What a single-player game brings to the one game page (ArcadeGamePage), which writes the common
// life of every game once: the resume question, the variant picker, the clock, saving, the tabs,
// the end with its stored result and dialog.
//
// A plug-in gives its identity (its result id, title, icon and colour) and its other texts, its
// variants, when it wants to be saved, its view and key handling, and its game: create for a
// variant, restore from a saved game, its state and score, its status line and its end. It says
// `changed` after a move that changes the game and `ended` when the game is over.
//
// Every setting past these has a default that keeps a game without it as it was: picture games
// say `pictures()` and the page loads the server's list before the first game (a spinner, the
// error view with "Znovu", the offline chip), or, for `ArcadePictures::sections`, on entry, and
// offers the picture picker above the variant choice; `offersClearImageCache`, `showsHelpButton`,
// `resumeTitle` and `startsNextGameAtOnce` are the smaller choices a game may make. Games that
// live differently say so below: a plain page, a landscape view, lives, a new-game button, a
// clock and play time of their own, their own resume check, a panel of their own before the game.

#include <QColor>
#include <QCoro/QCoroTask>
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
#include "widgets/arcade/arcade_dialogs.h"
#include "widgets/arcade/arcade_views.h"

class ArcadeScoreProvider;
class QImage;
class ArcadeScoreService;
class QKeyEvent;
class QWidget;

// When a game is saved while it is being played.
enum ArcadeSaveMoment : int {
  arcadeSaveNone = 0,
  arcadeSaveOnPop = 1,        // the page is left by back navigation
  arcadeSaveOnPause = 2,      // the application is paused
  arcadeSaveOnDetach = 4,     // the application is detached (closing)
  arcadeSaveAfterChange = 8,  // after every move that changes the game
  // Another tab is chosen: the game pauses there and is saved. It stays still (the game tab shows
  // it paused) until the page is opened again and the saved game is offered.
  arcadeSaveOnGameTabLeft = 16,
};

struct ArcadeGameEnd {
  GameOutcome outcome = GameOutcome::neutral;
  qint64 score = 0;
  Json metadata = Json::object();
  QStringList details;      // the dialog's lines
  QStringList detailIcons;  // a material icon before each line (none: plain lines)
  QString title;            // the dialog's title
};

// Where the page's own "Nová hra" button stands in the action rows (it drops the shown game
// unsaved and shows the variant choice again).
enum class ArcadeNewGameButton {
  none,
  beforeHelp,  // after the game's extra actions
  afterHelp,
};

// What the page shows: the variant choice (or the game's own panel), a game being played, a game
// that is over; `paused`: a game left on another tab (arcadeSaveOnGameTabLeft), shown still.
enum class ArcadePhase { choosing, playing, finished, paused };

// Lives for the heart row of the portrait actions.
struct ArcadeLives {
  int left = 0;
  int total = 0;
};

// A game's own answer on entry: a saved game to resume, or else a variant to select (neither:
// the variant choice as it is).
struct ArcadeResumeChoice {
  std::optional<ArcadeSavedGame> resume;
  std::optional<QString> variant;
};

// Pictures a game deals from.
enum class ArcadePictures {
  none,
  listOnce,  // the server's list, loaded before the first game and kept for the page's later ones
  // The server's list with its two sections, loaded on entry; the player picks one picture above
  // the variant choice and each game is played over that picture, decoded before it starts.
  sections,
};

// Who a game is on its page, said once by each game: the id of its stored and sent results, its
// icon and colour (the app bar, the variant choice, the history rows), and its title.
struct ArcadeGameIdentity {
  const char* resultId;
  const char* icon;
  QRgb color;
  const char* title;              // Czech, or the one text of every language
  const char* titleEn = nullptr;  // none: `title` in English too
  // A title that is the same text in every language ("Hledání min") and is marked as such, so that
  // it is not taken for a text left untranslated.
  bool titleKeepsLanguage = false;
};

class ArcadeGamePlugin : public QObject {
  Q_OBJECT
 public:
  virtual ArcadeGameIdentity identity() const = 0;
  // Ids: of the stored and sent results, of the leaderboard, of the saved game; the help table's
  // (none: no help).
  QString resultGameId() const { return QString::fromUtf8(identity().resultId); }
  virtual QString leaderboardGameId() const { return resultGameId(); }
  virtual QString savedGameId() const { return resultGameId(); }
  virtual std::optional<QString> helpId() const = 0;
  // The title in the current language.
  QString title() const;
  bool titleKeepsLanguage() const { return identity().titleKeepsLanguage; }
  QString icon() const { return QString::fromUtf8(identity().icon); }
  QColor color() const { return QColor::fromRgba(identity().color); }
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
  // Key-ups, for a game with controls that act while held (a throttle); like key-downs they come
  // only while the game runs, and never a key's auto-repeat (which some systems send as pairs of
  // releases and presses), so a held key stays held.
  virtual bool keyUp(QKeyEvent* event) {
    Q_UNUSED(event)
    return false;
  }
  // A key-down while no game runs (the choice, a paused or finished game): true claims it (the
  // game's arrows then move no focus and scroll nothing behind a still board); it changes nothing.
  virtual bool keyDownWhileStill(QKeyEvent* event) const {
    Q_UNUSED(event)
    return false;
  }
  // A game whose board is laid out differently across a wide window gives a second view for the
  // landscape form (owned by the page once asked for); none: `view` in both.
  virtual QWidget* landscapeView() { return nullptr; }
  // Shown instead of the variant choice while no game runs (owned by the page once asked for); it
  // starts a game by `startRequested` and picks a variant by `variantRequested`. It may be `view`
  // itself, for a board that waits for its first move.
  virtual QWidget* preGameView() { return nullptr; }
  // The result is shown inside the game view: no result dialog.
  virtual bool showsInlineResult() const { return false; }
  // The plain page: an app bar with the title, the status line, the actions and the three tabs in
  // every orientation, for a game that is not laid out for the landscape form (no side panel).
  virtual bool usesPlainPage() const { return false; }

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
  // Whether the offline chip shows above the game while the list came from the cache (default:
  // in portrait only).
  virtual bool showsOfflineChip(bool landscape) const { return !landscape; }
  // A game that cannot be dealt from the pictures just given (`setPictureFiles`) answers with a
  // view saying why (owned by the page once given): no game starts, and the view stands in the
  // game tab instead of the variant choice for the rest of the page's life. None: it is dealt.
  virtual QWidget* refusalView() { return nullptr; }
  // The clear-image-cache action, first in both action rows.
  virtual bool offersClearImageCache() const { return false; }
  // Whether the portrait actions hold the help button (the rules stay in the landscape panel).
  virtual bool showsHelpButton() const { return true; }
  // The game as the resume question names it; none: "hru".
  virtual std::optional<QString> resumeTitle() const { return std::nullopt; }
  // The saved game's variant as the resume question names it (default: the variant's label).
  virtual QString resumeVariantLabel(const QString& id) const {
    return arcadeVariantLabel(variants(), id);
  }
  // The result dialog's "Nová hra" starts the next game of the variant at once (pictures
  // permitting) instead of showing the variant choice.
  virtual bool startsNextGameAtOnce() const { return false; }
  // The leaderboard: with its variant switcher (default), or without one, following the played
  // variant; `leaderboardFollowsPlayedVariant` makes the variant choice, a start and a resume set
  // it also while the switcher shows. The two halves may be chosen apart: a start and a resume
  // (and the variant of a saved game the player discarded) set it by `leaderboardFollowsStart`, a
  // pick in the variant choice (the page's or the game's own) by `leaderboardFollowsPick`.
  virtual bool leaderboardHasSwitcher() const { return true; }
  virtual bool leaderboardFollowsPlayedVariant() const { return !leaderboardHasSwitcher(); }
  virtual bool leaderboardFollowsStart() const { return leaderboardFollowsPlayedVariant(); }
  virtual bool leaderboardFollowsPick() const { return leaderboardFollowsPlayedVariant(); }
  // The board a played or chosen variant shows when the leaderboard follows it (a daily variant
  // without a board of its own shows another).
  virtual QString leaderboardVariantFor(const QString& variant) const { return variant; }
  // The switcher chose the board of `id` (already the leaderboard's variant); a game whose one
  // selected variant the switcher also sets asks for it here by `variantRequested`.
  virtual void leaderboardVariantChosen(const QString& id) { Q_UNUSED(id) }
  // Buttons of the game's own, placed before the help button in the portrait row (landscape:
  // before the upload button in the panel); the page owns them once asked for. A button may carry
  // a menu (a choice of the game's own in the app bar) and may hide itself while it means nothing.
  virtual QList<QWidget*> extraActions(bool landscape) {
    Q_UNUSED(landscape)
    return {};
  }
  // The page's "Nová hra" button, for games that may be left for another at any time.
  virtual ArcadeNewGameButton newGameButton() const { return ArcadeNewGameButton::none; }
  // Lives for the heart row (portrait, between the help and the upload buttons, while a game is
  // shown); none: no row. Asked again after every change.
  virtual std::optional<ArcadeLives> lives() const { return std::nullopt; }
  // Buttons of the result dialog before its "Nová hra" (the dialog stays open when one is pressed).
  virtual QList<ArcadeDialogAction> resultDialogActions() const { return {}; }
  // The status line while no game is shown (none by default).
  virtual QString choiceStatusLine(bool landscape) const {
    Q_UNUSED(landscape)
    return {};
  }
  // A game whose result waits for something after its last move (a server's verdict): the page
  // stores the end the task yields instead of `end`, and stores it also when the page was closed
  // meanwhile (only the view is skipped then). The task may outlive the plug-in, so it holds
  // copies of what it needs and touches the plug-in only through a guard. None: `end` at once.
  virtual std::optional<QCoro::Task<ArcadeGameEnd>> settleEnd(qint64 elapsedSeconds) {
    Q_UNUSED(elapsedSeconds)
    return std::nullopt;
  }
  // Told whenever the page moves between the choice, play and the end (actions that show only
  // with a game, a clock of the game's own).
  virtual void phaseChanged(ArcadePhase phase) { Q_UNUSED(phase) }
  // A wait after the finishing move before the result is stored and shown (milliseconds).
  virtual int endDelayMs() const { return 0; }
  // Games that keep time themselves (tenths of a second, waits of their own, a fixed test time):
  // false stops the page's one-second clock for good; the game says `statusChanged` when its own
  // clock moves.
  virtual bool usesPageClock() const { return true; }
  // The play time the game measures itself, in seconds: stored in the result and the saved game
  // and handed to `statusLine` and `end`; none: the page's clock.
  virtual std::optional<qint64> playTimeSeconds() const { return std::nullopt; }
  // A game that decides itself on entry whether and what to resume (asking in its own words, or
  // not at all) answers here; none: the page asks its own question over the saved games of every
  // variant. Runs once after the first frame; `context` is the page for dialogs.
  virtual QCoro::Task<std::optional<ArcadeResumeChoice>> checkResume(QWidget* context,
                                                                     ArcadeScoreService* service);
  // What a game must find out on entry before any resume question (whether the device has a
  // motion sensor): runs once after the first frame, and the question, the page's or the game's
  // own, waits for its end. The task may outlive the plug-in (the page may close meanwhile), so it
  // touches the plug-in only through a guard. Default: nothing to wait for.
  virtual QCoro::Task<void> beforeResumeQuestion();
  // A finished game whose saved game means something later (a daily game that marks the day as
  // played): at its end the final state is saved instead of deleted, and a finished game resumed
  // keeps it.
  virtual bool keepsFinishedSavedGame(const QString& variant) const {
    Q_UNUSED(variant)
    return false;
  }
  // Whether a new game deletes the saved game of its variant (false: the game takes it over or
  // replaces it itself).
  virtual bool clearsSavedGameOnStart() const { return true; }
  // The variant choice's heading (default: the title), its icon (default: the game's) and the text
  // of an empty "My results" tab (none: the common one).
  virtual QString variantChoiceTitle() const { return title(); }
  virtual QString variantChoiceIcon() const { return icon(); }
  virtual std::optional<QString> historyEmptyText() const { return std::nullopt; }
  // How a leaderboard row's score reads (default: the plain number).
  // The round badge a history row starts with (none: the game's icon and colour).
  virtual std::optional<ArcadeRowBadge> historyBadge(const ArcadeGameResult& result) const {
    Q_UNUSED(result)
    return std::nullopt;
  }
  // The leaderboard switcher's choices (default: the variants with their labels).
  virtual QList<ArcadeVariantChoice> leaderboardSwitcherChoices() const { return variants(); }
  virtual QString leaderboardScoreText(const ArcadeLeaderboardEntry& entry) const {
    return QString::number(entry.score);
  }
  // The play time, after every tick and change, for a game that shows it in its view.
  virtual void showElapsed(qint64 elapsedSeconds, bool landscape) {
    Q_UNUSED(elapsedSeconds)
    Q_UNUSED(landscape)
  }

  // ---- Games that move on their own ----
  // A game that moves between inputs (vehicles, balls, a falling world) is advanced by the page on
  // every display frame by the time since the previous one, in seconds: the first frame after a
  // start or a resume only sets the reference, and a step is at most 0.05 s (a stalled machine
  // slows the game instead of letting it jump), unless the game's rules take the real time
  // (`unclampedFrameTime`). Its play time is counted on the frames of a second ticker in place of
  // the one-second clock: a second is counted once a whole second has passed since the last one,
  // at most one per frame, never while paused. Both tickers run only while the game is played. A
  // step after which the game `isFinished` ends it (the tickers stop before the result is stored);
  // a game may also say `ended` from inside its step.
  virtual bool advancesByFrames() const { return false; }
  virtual bool unclampedFrameTime() const { return false; }
  virtual void advance(double seconds) { Q_UNUSED(seconds) }
  // A save at a pop, an application pause or detach also pauses the game (as leaving the game tab
  // does): the clock stops and the game stays still until the page is opened again. False: the
  // game keeps running after such a save.
  virtual bool pausesWhenSaved() const { return false; }
  // The page's variant was set without the game's own panel (a discarded saved game preselects its
  // variant; a resume takes the saved one): a panel of the game's own shows it as chosen.
  virtual void variantShown(const QString& id) { Q_UNUSED(id) }

  // ---- Stored results shown in play ----
  // The page's results, handed over once when the page is built (none without a provider), for a
  // game that shows its best stored score while it is played.
  virtual void setScoreProvider(ArcadeScoreProvider* scores) { Q_UNUSED(scores) }

  virtual void create(const QString& variant) = 0;
  // Rebuilds the game from the saved one; a text it cannot read fails with ArcadeRestoreError and
  // changes nothing.
  virtual void restore(const ArcadeSavedGame& saved) = 0;
  // A restored (or taken over) game may already be over: it is shown, not played.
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
  // The game's own clock moved: the status line is drawn again, nothing is saved.
  void statusChanged();
  // A new game of the page's variant at once (a start button or a "Nová hra" of the game's own).
  void startRequested();
  // The shown game is dropped unsaved and the variant choice shows again.
  void choiceRequested();
  // The page's variant becomes `id` (a panel or menu of the game's own); a game shown is dropped
  // unsaved first.
  void variantRequested(const QString& id);
  // The variants' texts or states changed: the variant choice is built again from `variants`.
  void variantsChanged();
};

// The game pages by catalogue id: "/home/games/<id>" opens the page of a registered game.
using ArcadeGamePluginFactory = std::function<std::unique_ptr<ArcadeGamePlugin>()>;
// A game built into this version: each group of games lists its own (screens/games/<group>/
// <group>_games.h) and arcade_games.cpp joins the groups, one line each.
struct ArcadeGameEntry {
  QString catalogueId;
  ArcadeGamePluginFactory factory;
  // -- a page of the game's own --
  // A game that does not live the common life (no variant choice, no end, copies of its own to
  // reconcile) builds its whole page instead; its `factory` then gives none.
  std::function<QWidget*(ArcadeScoreProvider* scores)> ownPage = {};
  // -- end a page of the game's own --
};
// A page registered at run time (tests) stands before a built-in game of the same id.
void registerArcadeGamePage(const QString& catalogueId, ArcadeGamePluginFactory factory);
// A new plug-in of the game registered or built in under `catalogueId`, or none.
std::unique_ptr<ArcadeGamePlugin> makeArcadeGamePlugin(const QString& catalogueId);
