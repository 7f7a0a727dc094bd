/*
 * Runs one Wordle round at a time and decides which word it is about. checkResume has to come
 * first: it takes the score service, fetches the daily word and offers an unfinished save; until
 * then no save can be found and the daily mode stays disabled. Then create picks a saved or new
 * game, pressKey feeds it and emits changed or ended, and end builds the result whose metadata the
 * history and leaderboard texts read. The board points into the held game, so a change to it must
 * be followed by _refresh.
 */
#include "screens/games/words/wordle_plugin.h"

#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "data/word_lists.h"
#include "game_logic/arcade/game_random.h"
#include "l10n/app_localizations.h"
#include "registry/app_provider_registry.h"
#include "screens/games/result_metadata.h"
#include "screens/games/words/word_keyboard.h"
#include "screens/games/words/wordle_board_view.h"
#include "services/api/api_service.h"
#include "services/arcade/arcade_score_service.h"
#include "services/word_pool_service.h"
#include "utils/clock.h"
#include "utils/error_kind.h"
#include "utils/spawn.h"
#include "widgets/arcade/report_word_dialog.h"
#include "widgets/common/icons.h"
#include "widgets/common/theme.h"

namespace {

const QString kWordleGame = QStringLiteral("wordle");
const QString kDaily = QStringLiteral("daily");
const QString kFree = QStringLiteral("free");

// The mode as the resume question and the history name it (Czech in both languages).
QString wordleModeLabel(const QString& mode) {
  return mode == u"daily" ? QStringLiteral("Denní výzva") : QStringLiteral("Volná hra");
}

QString wordleMetaText(const Json& metadata, const char* key) {
  return stored_result::text(metadata, key).value_or(QStringLiteral("—"));
}

}  // namespace

WordlePlugin::WordlePlugin(WordPoolService* pools, ApiService* api)
    : HeldGamePlugin(
          {{"wordle", "grid_on", 0xFF43A047, "Wordle"}, "wordle", "daily", arcadeSaveAfterChange}),
      _pools(pools),
      _api(api) {}

WordlePlugin::~WordlePlugin() = default;

QString WordlePlugin::todayLabel() {
  const QDate today = Clock::instance().now().date();
  return QStringLiteral("%1. %2. %3").arg(today.day()).arg(today.month()).arg(today.year());
}

QString WordlePlugin::todayWord() const {
  if (_serverWord) return *_serverWord;
  return wordleDailyWord(Clock::instance().now());
}

// The saved game of a mode, or nothing when there is no service yet, no save, a state that cannot
// be restored, or a daily save whose target differs from todayWord. A daily save of yesterday's
// word is dropped here, for example, while a free save is kept whatever its word. Finished games
// are returned too; the callers decide what to do with them.
std::optional<WordleGame> WordlePlugin::_savedPlayable(const QString& mode) const {
  if (!_scores) return std::nullopt;
  const std::shared_ptr<ArcadeSavedGame> saved = _scores->getSavedGame(kWordleGame, mode);
  if (!saved) return std::nullopt;
  try {
    WordleGame game = WordleGame::fromJson(saved->stateJson);
    // A daily game of another day's word is no longer today's challenge.
    if (mode == kDaily && game.targetWord() != todayWord()) return std::nullopt;
    return game;
  } catch (const ArcadeRestoreError&) {
    return std::nullopt;
  }
}

bool WordlePlugin::isDailyDone() const {
  const std::optional<WordleGame> daily = _savedPlayable(kDaily);
  return daily && daily->isFinished();
}

QList<ArcadeVariantChoice> WordlePlugin::variants() const {
  // While the word is loading, todayWord may still change, so asking whether the day is done would
  // be premature. The daily entry is disabled meanwhile, since a game started on the built-in word
  // would no longer count as today's once a different server word arrived.
  const bool done = !_loadingDaily && isDailyDone();
  QString description = todayLabel();
  if (_loadingDaily) {
    description = QStringLiteral("Načítám slovo dne...");
  } else if (done) {
    description += QStringLiteral(" • již odehráno");
  }
  return {{kDaily, QStringLiteral("Denní výzva"), description, QStringLiteral("calendar_today"),
           QColor(0x43, 0xA0, 0x47), _loadingDaily || done},
          {kFree, QStringLiteral("Volná hra"), QStringLiteral("Náhodné slovo"),
           QStringLiteral("shuffle"), QColor(0x1E, 0x88, 0xE5), false}};
}

// Prepares the mode choice and asks about at most one unfinished game, daily before free. With
// both saved, declining the daily one clears it and preselects daily, while the free save stays
// untouched and unasked. Accepting returns the saved game to be resumed. An empty result means the
// plugin or the page went away during a wait.
QCoro::Task<std::optional<ArcadeResumeChoice>> WordlePlugin::checkResume(
    QWidget* context, ArcadeScoreService* service) {
  QPointer<WordlePlugin> self(this);
  QPointer<QWidget> page(context);
  _scores = service;
  if (!_api && service) _api = service->api();
  _loadingDaily = true;
  emit variantsChanged();
  std::optional<QString> word;
  if (_pools) {
    const QString game = kWordleGame;
    word = co_await _pools->getDailyWord(game, 5, 5);
    // Either may be destroyed during an await, and no member may be touched after that, so this
    // check follows every wait.
    if (!self || !page) co_return std::nullopt;
  }
  // Only a word the board can play: five letters A–Z once folded.
  if (word && WordleGame::isPlayableTarget(*word)) _serverWord = *word;
  _loadingDaily = false;
  emit variantsChanged();
  ArcadeResumeChoice choice;
  // A game shown meanwhile (resumed from elsewhere) stays as it is.
  if (_game) co_return choice;
  // Asked only after the server word is in, since that word decides whether the daily save counts
  // as today's.
  choice.variant = isDailyDone() ? kFree : kDaily;
  if (!service) co_return choice;
  const QStringList modes = {kDaily, kFree};
  for (const QString& mode : modes) {
    const std::shared_ptr<ArcadeSavedGame> stored = service->getSavedGame(kWordleGame, mode);
    const std::optional<WordleGame> logic = _savedPlayable(mode);
    if (!stored || !logic || logic->isFinished()) continue;
    const ArcadeSavedGame saved = *stored;
    const std::optional<QString> label = wordleModeLabel(mode);
    const std::optional<QString> gameTitle = QStringLiteral("Wordle");
    const std::optional<bool> answer =
        co_await showArcadeSavedGameResumeDialog(context, saved, label, gameTitle, false);
    if (!self || !page) co_return std::nullopt;
    if (answer && *answer) {
      choice.resume = saved;
      co_return choice;
    }
    // Anything but a yes, an empty answer included, discards the save, so that create starts a new
    // game instead of picking this one up.
    const QString game = kWordleGame;
    const QString variant = mode;
    co_await service->clearSavedGame(game, variant);
    if (!self || !page) co_return std::nullopt;
    choice.variant = variant;
    co_return choice;
  }
  co_return choice;
}

QList<QWidget*> WordlePlugin::extraActions(bool landscape) {
  if (landscape) return {};
  QToolButton* report = makeReportWordButton(QStringLiteral("wordleReport"), isFinished(), this,
                                             [this] { _openReport(); });
  // Kept so that phaseChanged can show the button in the finished phase and hide it in the others;
  // the guarded pointer turns null if the button is deleted.
  _report = report;
  return {report};
}

void WordlePlugin::_openReport() {
  if (!_game || !_view) return;
  spawn(showReportWordDialog(_view->window(), _api, kWordleGame, _game->targetWord()),
        QStringLiteral("report word"), ErrorKind::caught);
}

QList<ArcadeDialogAction> WordlePlugin::resultDialogActions() const {
  // The action may be pressed after the plugin is gone, so its callback holds a guarded pointer;
  // the const_cast is needed because _openReport is not const.
  QPointer<WordlePlugin> self(const_cast<WordlePlugin*>(this));
  return {reportWordDialogAction([self] {
    if (self) self->_openReport();
  })};
}

// Going back to the mode choice drops the held game but leaves its save alone, which is what
// isDailyDone reads. The reset comes before _refresh, which then hands the board null instead of
// leaving it a pointer into the destroyed game.
void WordlePlugin::phaseChanged(ArcadePhase phase) {
  if (_report) _report->setVisible(phase == ArcadePhase::finished);
  if (phase != ArcadePhase::choosing) return;
  // The mode choice again: a day played to its end moves the choice to free play.
  _game.reset();
  _message.reset();
  _refresh();
  emit variantsChanged();
  if (isDailyDone()) emit variantRequested(kFree);
}

QWidget* WordlePlugin::view() {
  if (_view) return _view;
  auto* view = new QWidget;
  view->setObjectName(QStringLiteral("wordleView"));
  auto* layout = new QVBoxLayout(view);
  layout->setContentsMargins(6, 4, 6, 4);
  layout->setSpacing(0);
  _board = new WordleBoardView;
  layout->addWidget(_board, 55);
  _messageLabel = new QLabel;
  _messageLabel->setObjectName(QStringLiteral("wordleMessage"));
  _messageLabel->setFixedHeight(20);
  _messageLabel->setAlignment(Qt::AlignCenter);
  QFont font = _messageLabel->font();
  font.setBold(true);
  font.setPixelSize(12);
  _messageLabel->setFont(font);
  _messageLabel->setStyleSheet(QStringLiteral("color: #D32F2F;"));
  layout->addWidget(_messageLabel);
  QPointer<WordlePlugin> self(this);
  // The keyboard belongs to the view, which may outlive the plugin, so both callbacks check a
  // guarded pointer. Only single-letter labels are looked up in the game; ⌫, ⏎ and every key
  // without a game keep the unknown colour.
  _keyboard = new WordKeyboard(
      WordKeyboard::wordleRows(), WordKeyboard::Sizing::byHeight,
      [self](const QString& label) {
        WordKeyLook look{wordleStateColor(WordleLetterState::unknown)};
        if (self && self->_game && label.size() == 1 && label[0].isLetter())
          look.fill = wordleStateColor(self->_game->letterState(label[0]));
        return look;
      },
      [self](const QString& label) {
        if (self) self->pressKey(label);
      });
  layout->addWidget(_keyboard, 40);
  _view = view;
  _refresh();
  return view;
}

bool WordlePlugin::keyDown(QKeyEvent* event) {
  // Only the on-screen keyboard types.
  Q_UNUSED(event)
  return false;
}

void WordlePlugin::_refresh() {
  // _board, _messageLabel and _keyboard are plain pointers to children of the view, so they are
  // valid only while the guarded _view is set.
  if (!_view) return;
  _board->setGame(_game ? &*_game : nullptr);
  _messageLabel->setText(_message.value_or(QString()));
  _keyboard->update();
}

void WordlePlugin::create(const QString& variant) {
  _variantId = variant == kDaily ? kDaily : kFree;
  _message.reset();
  // The mode is fixed first because it selects the save to look up. A finished free save is passed
  // over and a new word is drawn.
  std::optional<WordleGame> taken = _savedPlayable(_variantId);
  // Today's daily game is taken over even when it is over (it is shown, not played again); a
  // free one only while it runs.
  if (taken && (_variantId == kDaily || !taken->isFinished())) {
    _game = std::move(taken);
  } else if (_variantId == kDaily) {
    _game = WordleGame(true, todayWord());
  } else {
    const QStringList& words = wordleWords();
    _game = WordleGame(false, words.at(GameRandom::forClass(u"wordle").nextInt(int(words.size()))));
  }
  _refresh();
}

void WordlePlugin::_restored(const ArcadeSavedGame& saved) {
  _variantId = saved.variant == kDaily ? kDaily : kFree;
  _message.reset();
  _refresh();
}

void WordlePlugin::pressKey(const QString& label) {
  // Keys after the end are ignored, so ended is emitted by the guess that finishes the game and
  // not again for a finished daily game taken over by create.
  if (!_game || _game->isFinished() || label.isEmpty()) return;
  if (label == u"⌫") {
    _game->deleteLetter();
    _message.reset();
  } else if (label == u"⏎") {
    _message = _game->submitGuess();
  } else {
    _game->addLetter(label[0]);
    _message.reset();
  }
  _refresh();
  if (_game->isFinished()) {
    emit ended();
  } else {
    emit changed();
  }
}

QString WordlePlugin::statusLine(qint64, bool) const {
  if (!_game) return {};
  if (_variantId == kDaily)
    return AppLocalizations::pair(QStringLiteral("Denní výzva"),
                                  QStringLiteral("Daily challenge")) +
           QStringLiteral(" – ") + todayLabel();
  return AppLocalizations::pair(QStringLiteral("Volná hra"), QStringLiteral("Free play"));
}

ArcadeGameEnd WordlePlugin::end(qint64) const {
  ArcadeGameEnd e;
  if (!_game) return e;
  const bool won = _game->isWon();
  const int attempts = int(_game->guesses().size());
  e.outcome = won ? GameOutcome::win : GameOutcome::lose;
  e.score = _game->computeScore();
  // historyTitle, historySubtitle and leaderboardSubtitle look these keys up by name, so a renamed
  // key would leave them with a dash or a fallback. The attempts are the submitted guesses: a win
  // on the third gives 3.
  e.metadata = Json{{"won", won},
                    {"attempts", attempts},
                    {"word", _game->targetWord().toStdString()},
                    {"date", Clock::instance().now().date().toString(Qt::ISODate).toStdString()},
                    {"variant", _variantId.toStdString()}};
  e.details = {won ? AppLocalizations::pair(QStringLiteral("Uhodl/a jsi za %1 pokusů!"),
                                            QStringLiteral("You guessed it in %1 attempts!"))
                         .arg(attempts)
                   : AppLocalizations::pair(QStringLiteral("Správné slovo bylo: %1"),
                                            QStringLiteral("The correct word was: %1"))
                         .arg(_game->targetWord())};
  e.title =
      won ? AppLocalizations::pair(QStringLiteral("Výborně! 🎉"), QStringLiteral("Well done! 🎉"))
          : AppLocalizations::pair(QStringLiteral("Škoda 😔"), QStringLiteral("Too bad 😔"));
  return e;
}

QString WordlePlugin::historyTitle(const ArcadeGameResult& result) const {
  if (arcadeResultWon(result)) {
    return wordleMetaText(result.metadata, "word") + QStringLiteral(" — ") +
           wordleMetaText(result.metadata, "attempts") + QStringLiteral(" pokusů");
  }
  return QStringLiteral("Nevyřešeno (") + wordleMetaText(result.metadata, "word") + u')';
}

std::optional<ArcadeRowBadge> WordlePlugin::historyBadge(const ArcadeGameResult& result) const {
  return ArcadeRowBadge::outcome(arcadeResultWon(result));
}

QString WordlePlugin::historySubtitle(const ArcadeGameResult& result, const QString&) const {
  // The metadata comes first; a missing or non-text variant falls back to the result's own field,
  // and wordleModeLabel names anything but daily as free play.
  const auto it = result.metadata.find("variant");
  const QString mode = it != result.metadata.end() && it->is_string()
                           ? QString::fromStdString(it->get<std::string>())
                           : result.variant;
  return wordleModeLabel(mode) + QStringLiteral(" • ") + QString::number(result.score) +
         QStringLiteral(" bodů");
}

QString WordlePlugin::leaderboardSubtitle(const ArcadeLeaderboardEntry& entry,
                                          const QString&) const {
  return wordleMetaText(entry.metadata, "attempts") + QStringLiteral(" pokusů");
}

// Either lookup may yield null, which the plugin accepts: without pools the built-in daily word is
// used, and a missing api is taken from the score service in checkResume when there is one.
std::unique_ptr<ArcadeGamePlugin> makeWordlePlugin() {
  return std::make_unique<WordlePlugin>(AppProviderRegistry::lookup<WordPoolService>(),
                                        AppProviderRegistry::lookup<ApiService>());
}
