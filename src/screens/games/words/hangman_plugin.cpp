/*
 * Runs a hangman round from choosing a variant to the texts of its result. requestStart() fetches
 * a word in a coroutine, which parks it in _pendingWord and emits variantRequested and
 * startRequested; create() then turns the parked word into _game. A tapped key goes through
 * tapLetter(), which changes _game, redraws through _refresh() and emits changed or ended. The
 * play time is not counted here: showElapsed() delivers it and _elapsed keeps it for the next
 * redraw. Going back to the choice drops the game and shows the selector again.
 */
#include "screens/games/words/hangman_plugin.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

#include "data/word_lists.h"
#include "l10n/app_localizations.h"
#include "registry/app_provider_registry.h"
#include "screens/games/result_metadata.h"
#include "screens/games/words/hangman_views.h"
#include "screens/games/words/word_game_view.h"
#include "screens/games/words/word_keyboard.h"
#include "services/api/api_service.h"
#include "services/arcade/arcade_score_service.h"
#include "services/word_pool_service.h"
#include "utils/clock.h"
#include "utils/error_kind.h"
#include "utils/spawn.h"
#include "widgets/arcade/arcade_views.h"
#include "widgets/arcade/report_word_dialog.h"
#include "widgets/common/dialogs.h"
#include "widgets/common/icons.h"
#include "widgets/common/progress_ring.h"
#include "widgets/common/theme.h"

namespace {

// The same id goes to the history, the word pools and the report dialog. The constructor spells it
// as a literal, so the two must stay equal or isDailyDone() would look in another history.
const QString kHangmanGame = QStringLiteral("hangman");
const QColor kHangmanGreen(0x43, 0xA0, 0x47);

QString hangmanMetaText(const Json& metadata, const char* key, const QString& missing) {
  return stored_result::text(metadata, key).value_or(missing);
}

// The red of a missed letter, light enough to read on the dark surface.
QColor hangmanRed(const ColorScheme& colors) { return colors.dark ? colors.error : colors.red700; }

// The game view: its captions follow the language.
class HangmanView : public QWidget {
 public:
  explicit HangmanView(std::function<void()> retranslate) : _retranslate(std::move(retranslate)) {}

 protected:
  void changeEvent(QEvent* event) override {
    QWidget::changeEvent(event);
    // An empty std::function throws when called, hence the test before the call.
    if (event->type() == QEvent::LanguageChange && _retranslate) _retranslate();
  }

 private:
  std::function<void()> _retranslate;
};

// The first text of each pair is the name view() gives to a stat chip, so a renamed chip needs its
// key changed here too. The list is built at every call, which lets HangmanView ask for it again
// after a language change.
QList<QPair<QString, QString>> hangmanCaptions() {
  return {{QStringLiteral("hangmanWrong"),
           AppLocalizations::pair(QStringLiteral("Špatně"), QStringLiteral("Wrong"))},
          {QStringLiteral("hangmanTime"),
           AppLocalizations::pair(QStringLiteral("Čas"), QStringLiteral("Time"))},
          {QStringLiteral("hangmanScore"),
           AppLocalizations::pair(QStringLiteral("Skóre"), QStringLiteral("Score"))}};
}

}  // namespace

// The numbers are the shortest and longest word length, used both for fetching and for the
// description. The order of the rows matters: byId() takes the third one as its fallback. The list
// is static, so references into it stay valid.
const QList<HangmanVariant>& HangmanVariant::all() {
  static const QList<HangmanVariant> variants = {
      {QStringLiteral("daily"), QStringLiteral("Slovo dne"), 4, 10, true},
      {QStringLiteral("easy"), QStringLiteral("Snadné"), 4, 6, false},
      {QStringLiteral("medium"), QStringLiteral("Střední"), 6, 9, false},
      {QStringLiteral("hard"), QStringLiteral("Těžké"), 9, 12, false},
  };
  return variants;
}

const HangmanVariant& HangmanVariant::byId(const QString& id) {
  for (const HangmanVariant& variant : all()) {
    if (variant.id == id) return variant;
  }
  // An unknown id, such as one from an old save, plays as medium with 6 to 9 letters. A row
  // inserted above medium would silently change this.
  return all()[2];
}

HangmanPlugin::HangmanPlugin(WordPoolService* pools, ApiService* api)
    : HeldGamePlugin({{"hangman", "no_backpack", 0xFF795548, "Šibenice"},
                      "hangman",
                      "medium",
                      arcadeSaveOnPop}),
      _pools(pools),
      _api(api) {}

HangmanPlugin::~HangmanPlugin() = default;

// Day and month have no leading zero: 5 March 2026 gives "5. 3. 2026". It reads the same clock as
// isDailyDone(), so the label and the check agree on the day.
QString HangmanPlugin::todayLabel() {
  const QDate today = Clock::instance().now().date();
  return QStringLiteral("%1. %2. %3").arg(today.day()).arg(today.month()).arg(today.year());
}

bool HangmanPlugin::isDailyDone() const {
  // Until checkResume() has brought the score service there is no history to read, and the daily
  // word counts as open.
  if (!_scores) return false;
  const QDate today = Clock::instance().now().date();
  for (const auto& result : _scores->getHistory(kHangmanGame, QStringLiteral("daily"))) {
    // Only the calendar day counts, not 24 hours: a game finished at 23:59 no longer blocks the
    // daily word two minutes later. A lost game blocks it as much as a won one.
    if (result->playedAt.date() == today) return true;
  }
  return false;
}

// The result is a snapshot: the date and the disabled state of the daily word do not update
// themselves, which is why checkResume() and phaseChanged() hand a new list to the selector.
QList<ArcadeVariantChoice> HangmanPlugin::variants() const {
  QList<ArcadeVariantChoice> choices;
  const bool done = isDailyDone();
  for (const HangmanVariant& variant : HangmanVariant::all()) {
    ArcadeVariantChoice choice{variant.id, variant.label};
    choice.color = kHangmanGreen;
    if (variant.daily) {
      choice.description = todayLabel() + (done ? QStringLiteral(" • již odehráno")
                                                : QStringLiteral(" • Pouze online"));
      choice.icon = QStringLiteral("calendar_today");
      choice.disabled = done;
    } else {
      choice.description =
          QStringLiteral("%1–%2 písmen").arg(variant.minLength).arg(variant.maxLength);
    }
    choices << choice;
  }
  return choices;
}

QCoro::Task<std::optional<ArcadeResumeChoice>> HangmanPlugin::checkResume(
    QWidget* context, ArcadeScoreService* service) {
  Q_UNUSED(context)
  // The page asks its own question; the service tells whether today's daily word was played.
  _scores = service;
  // An ApiService given to the constructor is kept; the one of the score service only fills a gap.
  if (!_api && service) _api = service->api();
  // The history can be read from here on, so the daily choice may now turn out disabled.
  if (_selector) _selector->setChoices(variants());
  co_return std::nullopt;
}

QWidget* HangmanPlugin::preGameView() {
  // Later calls return the same panel, which keeps the selection and a running loading page.
  if (_panel) return _panel;
  auto* panel = new QStackedWidget;
  panel->setObjectName(QStringLiteral("hangmanPanel"));
  _selector = wordGameSelector(this, QStringLiteral("Vyber obtížnost"), _selected);
  // The first widget added to a QStackedWidget becomes the current one, so the panel opens on the
  // selector and not on the loading page.
  panel->addWidget(_selector);
  _loadingView = new QWidget;
  _loadingView->setObjectName(QStringLiteral("hangmanLoading"));
  auto* loading = new QVBoxLayout(_loadingView);
  loading->addStretch();
  loading->addWidget(new ProgressRing(40), 0, Qt::AlignCenter);
  loading->addSpacing(12);
  auto* text = new QLabel(
      AppLocalizations::pair(QStringLiteral("Načítám slovo…"), QStringLiteral("Loading word…")));
  text->setObjectName(QStringLiteral("hangmanLoadingText"));
  text->setAlignment(Qt::AlignCenter);
  loading->addWidget(text);
  loading->addStretch();
  panel->addWidget(_loadingView);
  _panel = panel;
  return panel;
}

void HangmanPlugin::selectVariant(const QString& id) {
  _selected = id;
  if (_selector) _selector->setSelectedId(id);
  emit variantRequested(id);
}

void HangmanPlugin::requestStart() {
  // A second press during a fetch is dropped; otherwise two coroutines would each set _pendingWord
  // and ask for a start.
  if (_loadingWord) return;
  const HangmanVariant& variant = HangmanVariant::byId(_selected);
  if (variant.daily && isDailyDone()) return;
  spawn(_fetchAndStart(_selected), QStringLiteral("hangman word"), ErrorKind::caught);
}

// The id is taken by value because the coroutine outlives the call: _selected, which is passed in,
// can change while the word is being fetched.
QCoro::Task<void> HangmanPlugin::_fetchAndStart(QString variantId) {
  QPointer<HangmanPlugin> self(this);
  const HangmanVariant variant = HangmanVariant::byId(variantId);
  _loadingWord = true;
  if (_panel) _panel->setCurrentWidget(_loadingView);
  std::optional<QString> word;
  if (_pools) {
    const QString game = kHangmanGame;
    if (variant.daily) {
      // The daily word gets no fallback list, so without an answer it ends in the dialog. The
      // other variants pass built-in words of the same length range.
      word = co_await _pools->getDailyWord(game, variant.minLength, variant.maxLength);
    } else {
      const QStringList fallback = hangmanFallbackWords(variant.minLength, variant.maxLength);
      word = co_await _pools->getPoolWord(game, variant.minLength, variant.maxLength, fallback);
    }
    // The plugin may have been destroyed during the wait. Until this check only locals may be
    // touched.
    if (!self) co_return;
  }
  // Cleared before the outcome is known, so that requestStart() works again after a failed fetch
  // too.
  _loadingWord = false;
  // A word with no letter to guess would be won at once: it counts as no word.
  if (!word || !HangmanGame::isPlayableWord(*word)) {
    // The selector comes back before the dialog opens, so closing the dialog leaves the player at
    // the choice.
    if (_panel) _panel->setCurrentWidget(_selector);
    co_await _showOffline(variant.daily);
    co_return;
  }
  // Stored before the signals, since create() takes the word from here. The panel stays on its
  // loading page; phaseChanged() turns it back at the next choice.
  _pendingWord = *word;
  emit variantRequested(variantId);
  emit startRequested();
}

QCoro::Task<void> HangmanPlugin::_showOffline(bool daily) {
  QWidget* context = _panel ? _panel->window() : nullptr;
  if (!context) co_return;
  auto* dialog = new DialogOverlay(context);
  dialog->setObjectName(QStringLiteral("hangmanOfflineDialog"));
  dialog->setTitle(
      AppLocalizations::pair(QStringLiteral("Bez připojení"), QStringLiteral("No connection")));
  auto* message = new QLabel(
      daily ? QStringLiteral("Slovo dne vyžaduje připojení k internetu. Zkus jinou obtížnost.")
            : QStringLiteral("Nepodařilo se načíst slova. Zkontroluj připojení a zkus znovu."));
  message->setObjectName(QStringLiteral("hangmanOfflineText"));
  message->setWordWrap(true);
  dialog->body()->addWidget(message);
  // The button's callback may run when the dialog is already gone, hence the guard. After the wait
  // below no member is used, so the plugin itself needs none.
  QPointer<DialogOverlay> guard(dialog);
  dialog->addButton(AppLocalizations::pair(QStringLiteral("Zpět"), QStringLiteral("Back")),
                    QStringLiteral("text"), [guard] {
                      if (guard) guard->finish(QVariant(true));
                    });
  dialog->open();
  co_await dialog->result();
}

QList<QWidget*> HangmanPlugin::extraActions(bool landscape) {
  if (landscape) return {};
  QToolButton* report = makeReportWordButton(QStringLiteral("hangmanReport"), isFinished(), this,
                                             [this] { _openReport(); });
  // Each portrait call makes a new button, and phaseChanged() shows or hides only the latest one.
  _report = report;
  return {report};
}

void HangmanPlugin::_openReport() {
  if (!_game || !_view) return;
  spawn(showReportWordDialog(_view->window(), _api, kHangmanGame, _game->word()),
        QStringLiteral("report word"), ErrorKind::caught);
}

QList<ArcadeDialogAction> HangmanPlugin::resultDialogActions() const {
  // The method is const but the action has to call the non-const _openReport(). The QPointer turns
  // the action into a no-op once the plugin is gone.
  QPointer<HangmanPlugin> self(const_cast<HangmanPlugin*>(this));
  return {reportWordDialogAction([self] {
    if (self) self->_openReport();
  })};
}

void HangmanPlugin::phaseChanged(ArcadePhase phase) {
  if (_report) _report->setVisible(phase == ArcadePhase::finished);
  if (phase != ArcadePhase::choosing) return;
  // Back to the choice: a daily word played today moves the selection to medium.
  _game.reset();
  _elapsed = 0;
  _loadingWord = false;
  // A successful fetch left the loading page in front.
  if (_panel) _panel->setCurrentWidget(_selector);
  // This comes after the game is dropped and before the choices are rebuilt, so the selector gets
  // the new selection and the disabled daily entry together.
  if (isDailyDone() && _selected == u"daily") selectVariant(QStringLiteral("medium"));
  if (_selector) _selector->setChoices(variants());
  _refresh();
}

QWidget* HangmanPlugin::view() {
  if (_view) return _view;
  QPointer<HangmanPlugin> guard(this);
  auto* view = new HangmanView([guard] {
    // _view is set only at the end of view(), so a language event during the building is passed
    // over.
    if (guard && guard->_view) wordGameSetCaptions(guard->_view, hangmanCaptions());
  });
  view->setObjectName(QStringLiteral("hangmanView"));
  // Colours of the scheme are written into the texts: a scheme switch writes them again.
  connect(&Theme::instance(), &Theme::changed, view, [guard] {
    if (guard) guard->_refresh();
  });
  auto* layout = new QVBoxLayout(view);
  layout->setContentsMargins(8, 8, 8, 0);
  layout->setSpacing(8);
  auto* stats = new QHBoxLayout;
  _wrongValue = wordGameStatChip(stats, QStringLiteral("hangmanWrong"), 16, 11);
  _timeValue = wordGameStatChip(stats, QStringLiteral("hangmanTime"), 16, 11);
  _scoreValue = wordGameStatChip(stats, QStringLiteral("hangmanScore"), 16, 11);
  layout->addLayout(stats);
  wordGameSetCaptions(view, hangmanCaptions());
  _gallows = new HangmanGallowsView;
  layout->addWidget(_gallows, 1);
  _word = new HangmanWordView;
  layout->addWidget(_word);
  _wrongLetters = new QLabel;
  _wrongLetters->setObjectName(QStringLiteral("hangmanWrongLetters"));
  _wrongLetters->setAlignment(Qt::AlignCenter);
  _wrongLetters->setTextFormat(Qt::RichText);
  _wrongLetters->setMinimumHeight(24);
  layout->addWidget(_wrongLetters);
  QPointer<HangmanPlugin> self(this);
  _keyboard = new WordKeyboard(
      WordKeyboard::hangmanRows(), WordKeyboard::Sizing::byWidth,
      [self](const QString& label) {
        const ColorScheme& colors = Theme::instance().colors();
        WordKeyLook look{colors.surfaceContainerHighest, colors.onSurface, true};
        if (!self || !self->_game) return look;
        const QChar letter = label[0];
        const HangmanGame& game = *self->_game;
        // Guessed letters are tested before the end of the game, so hits stay green and misses
        // grey on the final board; only the untouched keys take the dimmed look.
        if (game.guessedBases().contains(letter)) {
          look.fill =
              game.isBaseInWord(letter) ? QColor(0x43, 0xA0, 0x47) : QColor(0x75, 0x75, 0x75);
          look.text = Qt::white;
          look.enabled = false;
        } else if (game.isFinished()) {
          look.fill = colors.dark ? QColor(0x42, 0x42, 0x42) : QColor(0xE0, 0xE0, 0xE0);
          look.text = colors.dark ? QColor(0x9E, 0x9E, 0x9E) : QColor(0x75, 0x75, 0x75);
          look.enabled = false;
        }
        return look;
      },
      [self](const QString& label) {
        if (self) self->tapLetter(label[0]);
      });
  layout->addWidget(_keyboard);
  layout->addSpacing(8);
  // Has to come before _refresh(), which returns at once without a view, and after all child
  // widgets exist, since _refresh() uses them unchecked.
  _view = view;
  _refresh();
  return view;
}

bool HangmanPlugin::keyDown(QKeyEvent* event) {
  // Letters come from the on-screen keyboard only.
  Q_UNUSED(event)
  return false;
}

// Redraws the whole board from _game and _elapsed. Without a game it shows no misses against
// kWrongLimit, an empty word and no wrong letters, so it can be called in any phase.
void HangmanPlugin::_refresh() {
  if (!_view) return;
  const ColorScheme& colors = Theme::instance().colors();
  const int wrong = _game ? _game->wrongGuesses() : 0;
  const int limit = _game ? _game->maxWrongGuesses() : HangmanGame::kWrongLimit;
  _wrongValue->setText(QStringLiteral("%1/%2").arg(wrong).arg(limit));
  // The empty style takes the red away again when a new game starts after one with misses.
  _wrongValue->setStyleSheet(wrong > 0 ? QStringLiteral("color: %1;").arg(hangmanRed(colors).name())
                                       : QString());
  _timeValue->setText(formatArcadeDuration(_elapsed));
  _scoreValue->setText(QString::number(currentScore()));
  _gallows->setState(wrong, _game && _game->isLost());
  // Passes the address of the held game, or null. create() and phaseChanged() replace or drop that
  // game and call _refresh() right after, so the word view gets the current address.
  _word->setGame(_game ? &*_game : nullptr);
  QStringList letters;
  if (_game) {
    for (const QChar letter : _game->wrongLetters()) letters << QString(letter);
  }
  _wrongLetters->setText(
      letters.isEmpty()
          ? QString()
          : QStringLiteral("<span style=\"color:%1; font-size:13px\">Špatné: </span>"
                           "<span style=\"color:%2; font-size:13px; font-weight:600\">%3</span>")
                .arg(colors.grey600.name(), colors.red700.name(),
                     letters.join(QStringLiteral(", "))));
  // No game state is passed: the look callback from view() reads _game itself, so a repaint is
  // enough.
  _keyboard->update();
}

void HangmanPlugin::showElapsed(qint64 elapsedSeconds, bool) {
  // Kept even without a view, so that a view built later starts with the right time.
  _elapsed = elapsedSeconds;
  if (!_view) return;
  _timeValue->setText(formatArcadeDuration(_elapsed));
  // The score is rewritten with the time because it can depend on it: end() computes it from the
  // elapsed seconds.
  _scoreValue->setText(QString::number(currentScore()));
}

void HangmanPlugin::create(const QString& variant) {
  _variantId = variant;
  _selected = variant;
  _game = HangmanGame::newGame(_pendingWord.value_or(QString()));
  // A fetched word serves one game only; left here, it would come back in the next create().
  _pendingWord.reset();
  _elapsed = 0;
  _refresh();
}

void HangmanPlugin::_restored(const ArcadeSavedGame& saved) {
  // Only the selection and the time are taken from the save here; _game is left as it is and
  // merely redrawn.
  _selected = saved.variant;
  if (_selector) _selector->setSelectedId(saved.variant);
  _elapsed = saved.elapsedSeconds;
  _refresh();
}

void HangmanPlugin::tapLetter(QChar letter) {
  // A refused letter ends here without a signal, so it neither redraws nor reports a change.
  if (!_game || !_game->canGuess(letter)) return;
  _game->guess(letter);
  // The redraw precedes the signals, so the last letter is on the board before anything reacts to
  // the end. Each accepted letter emits exactly one of the two.
  _refresh();
  if (_game->isFinished()) {
    emit ended();
  } else {
    emit changed();
  }
}

QString HangmanPlugin::statusLine(qint64 elapsedSeconds, bool) const {
  if (!_game) return {};
  const auto& all = HangmanVariant::all();
  // byId() would label an unknown id as medium, so such an id is shown as it stands. A known one
  // such as "easy" gives "Snadné  |  " and the time.
  const bool known = std::any_of(all.begin(), all.end(),
                                 [this](const HangmanVariant& v) { return v.id == _variantId; });
  return (known ? HangmanVariant::byId(_variantId).label : _variantId) + QStringLiteral("  |  ") +
         formatArcadeDuration(elapsedSeconds);
}

ArcadeGameEnd HangmanPlugin::end(qint64 elapsedSeconds) const {
  ArcadeGameEnd e;
  if (!_game) return e;
  const bool won = _game->isWon();
  e.outcome = won ? GameOutcome::win : GameOutcome::lose;
  e.score = _game->computeScore(elapsedSeconds);
  // historyTitle() reads "wrong" and "word" back, and leaderboardSubtitle() reads "wrong". A
  // renamed key would make results stored earlier fall back to their placeholder.
  e.metadata = Json{{"won", won},
                    {"wrong", _game->wrongGuesses()},
                    {"word", _game->word().toStdString()},
                    {"variant", _variantId.toStdString()}};
  if (won) {
    e.title =
        AppLocalizations::pair(QStringLiteral("Uhodl jsi! 🎉"), QStringLiteral("You guessed it! 🎉"));
    e.details = {QStringLiteral("Čas: ") + formatArcadeDuration(elapsedSeconds),
                 QStringLiteral("Špatné tipy: %1/%2")
                     .arg(_game->wrongGuesses())
                     .arg(_game->maxWrongGuesses())};
  } else {
    e.title = AppLocalizations::pair(QStringLiteral("Prohra 💀"), QStringLiteral("Defeat 💀"));
    e.details = {QStringLiteral("Slovo bylo: ") + _game->word()};
  }
  return e;
}

// A win with 2 misses reads "2/6 chyb" beside its score, and "—/6 chyb" when the count is missing.
// The 6 is fixed text, as the metadata holds no limit. A loss without a stored word ends after
// "Slovo: ".
QString HangmanPlugin::historyTitle(const ArcadeGameResult& result) const {
  if (arcadeResultWon(result)) {
    return arcadeScoredTitle(
        result.score,
        hangmanMetaText(result.metadata, "wrong", QStringLiteral("—")) + QStringLiteral("/6 chyb"));
  }
  return QStringLiteral("Prohra  •  Slovo: ") + hangmanMetaText(result.metadata, "word", QString());
}

QString HangmanPlugin::historySubtitle(const ArcadeGameResult& result,
                                       const QString& variantLabel) const {
  return variantLabel + QStringLiteral("  •  ") + formatArcadeDuration(result.playTimeSeconds);
}

QString HangmanPlugin::leaderboardSubtitle(const ArcadeLeaderboardEntry& entry,
                                           const QString& variantLabel) const {
  // An easy game with 2 misses gives "Snadné  •  2 chyb  •  " and the play time; a missing count
  // shows as a dash.
  return variantLabel + QStringLiteral("  •  ") +
         hangmanMetaText(entry.metadata, "wrong", QStringLiteral("—")) +
         QStringLiteral(" chyb  •  ") + formatArcadeDuration(entry.playTimeSeconds);
}

std::unique_ptr<ArcadeGamePlugin> makeHangmanPlugin() {
  return std::make_unique<HangmanPlugin>(AppProviderRegistry::lookup<WordPoolService>(),
                                         AppProviderRegistry::lookup<ApiService>());
}
