/*
 * Runs a timed typing race from drawing its words to reporting its result. requestStart() starts a
 * coroutine that collects words into _pendingWords and then signals the page; create() takes those
 * words, so they must be stored before it runs. From there the one-second timer and the typing
 * field drive the race through tick() and submitTyped(), and both end it through _finish().
 * _playing gates these two, and _refresh() copies the state into the widgets.
 */
#include "screens/games/words/typing_race_plugin.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "registry/app_provider_registry.h"
#include "screens/games/result_metadata.h"
#include "screens/games/words/word_game_view.h"
#include "services/word_pool_service.h"
#include "utils/error_kind.h"
#include "utils/spawn.h"
#include "widgets/arcade/arcade_views.h"
#include "widgets/common/icons.h"
#include "widgets/common/progress_ring.h"
#include "widgets/common/theme.h"

namespace {

const QString kTypingRaceGame = QStringLiteral("typing-race");
const QColor kTypingRaceTeal(0x00, 0x96, 0x88);

QString typingRaceErrorText() {
  return AppLocalizations::pair(
      QStringLiteral("Nelze načíst slova — zkus to znovu po připojení k internetu"),
      QStringLiteral("Cannot load words — try again when online"));
}

// A missing value reads as 0, so result rows without the key still get a text.
qint64 typingRaceMetaInt(const Json& metadata, const char* key) {
  return stored_result::integer(metadata, key).value_or(0);
}

}  // namespace

// The share of the race's time left: red in its last fifth, teal before, on a light grey track.
class TypingRaceProgressBar : public QWidget {
 public:
  TypingRaceProgressBar() {
    setObjectName(QStringLiteral("typingRaceProgress"));
    setFixedHeight(6);
  }
  void setFraction(double fraction) {
    _fraction = std::clamp(fraction, 0.0, 1.0);
    update();
  }
  double fraction() const { return _fraction; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const bool dark = Theme::instance().colors().dark;
    painter.setBrush(dark ? QColor(0x42, 0x42, 0x42) : QColor(0xE0, 0xE0, 0xE0));
    painter.drawRoundedRect(rect(), 3, 3);
    QRectF filled = rect();
    filled.setWidth(rect().width() * _fraction);
    // The comparison is strict: in a race of 60 seconds the bar is still teal at 12 left and turns
    // red at 11.
    painter.setBrush(_fraction < 0.2 ? QColor(0xF4, 0x43, 0x36) : kTypingRaceTeal);
    if (filled.width() > 0) painter.drawRoundedRect(filled, 3, 3);
  }

 private:
  double _fraction = 1.0;
};

TypingRacePlugin::TypingRacePlugin(WordPoolService* pools)
    : SetUpGamePlugin({{"typing-race", "keyboard", 0xFF009688, "Rychlé psaní", "Typing Race"},
                       "typing-race",
                       "easy",
                       arcadeSaveNone}),
      _pools(pools) {
  // Only the interval is set here; the clock starts in create(), once there are words to type.
  _timer.setInterval(1000);
  connect(&_timer, &QTimer::timeout, this, [this] { tick(); });
}

TypingRacePlugin::~TypingRacePlugin() = default;

QString TypingRacePlugin::variantLabel(const QString& id) {
  const std::optional<TypingRaceVariant> variant = TypingRaceVariant::byId(id);
  if (!variant) return id;
  return AppLocalizations::pair(variant->labelCs, variant->labelEn);
}

// Labels are taken in the current language at each call, which is why the panel calls this again
// to relabel its selector.
QList<ArcadeVariantChoice> TypingRacePlugin::variants() const {
  QList<ArcadeVariantChoice> choices;
  for (const TypingRaceVariant& variant : TypingRaceVariant::all()) {
    ArcadeVariantChoice choice{variant.id, variantLabel(variant.id)};
    choice.description = QStringLiteral("%1 s").arg(variant.seconds);
    choice.icon = icon();
    choice.color = kTypingRaceTeal;
    choices << choice;
  }
  return choices;
}

// Builds the panel once and hands out the same one while it lives. _panel is a QPointer, so after
// the panel is deleted the next call builds a new one. The callbacks hold the plugin by QPointer
// too, since the widgets may outlive it.
QWidget* TypingRacePlugin::preGameView() {
  if (_panel) return _panel;
  auto* panel = new QStackedWidget;
  panel->setObjectName(QStringLiteral("typingRacePanel"));
  QPointer<TypingRacePlugin> self(this);
  _selector = wordGameSelector(this, title(), _selected);
  panel->addWidget(_selector);
  _loadingView = new QWidget;
  _loadingView->setObjectName(QStringLiteral("typingRaceLoading"));
  auto* loading = new QVBoxLayout(_loadingView);
  loading->addWidget(new ProgressRing(40), 0, Qt::AlignCenter);
  panel->addWidget(_loadingView);
  // The label is created further down, so the callback has to cope with _errorText still being
  // null.
  _errorView = new WordGameView([self] {
    if (!self || !self->_errorText) return;
    self->_errorText->setText(typingRaceErrorText());
  });
  _errorView->setObjectName(QStringLiteral("typingRaceError"));
  auto* error = new QVBoxLayout(_errorView);
  error->addStretch(1);
  auto* icon = new QLabel;
  icon->setPixmap(materialIconPixmap(u"wifi_off", 48, QColor(0xBD, 0xBD, 0xBD)));
  icon->setAlignment(Qt::AlignCenter);
  error->addWidget(icon);
  _errorText = new QLabel(typingRaceErrorText());
  _errorText->setObjectName(QStringLiteral("typingRaceErrorText"));
  _errorText->setAlignment(Qt::AlignCenter);
  _errorText->setWordWrap(true);
  error->addWidget(_errorText);
  error->addStretch(1);
  panel->addWidget(_errorView);
  _panel = panel;
  // The variants' labels follow the language.
  auto* watcher = new WordGameView([self] {
    if (self && self->_selector) self->_selector->setChoices(self->variants());
  });
  // The watcher is a plain child of the panel, not a page of the stack: it is never shown and is
  // deleted with the panel.
  watcher->hide();
  watcher->setParent(panel);
  return panel;
}

void TypingRacePlugin::selectVariant(const QString& id) {
  _selected = id;
  if (_selector) _selector->setSelectedId(id);
  emit variantRequested(id);
}

// A second press while words are being drawn is ignored, so two draws never run at once.
void TypingRacePlugin::requestStart() {
  if (_loading) return;
  spawn(_drawAndStart(_selected), QStringLiteral("typing race words"), ErrorKind::caught);
}

// Draws the words one by one, then asks the page to start. The id is taken by value because the
// coroutine outlives the call and _selected may change meanwhile. The plugin can be deleted during
// an await, so self is checked before members are touched again.
QCoro::Task<void> TypingRacePlugin::_drawAndStart(QString variantId) {
  QPointer<TypingRacePlugin> self(this);
  _timer.stop();
  const std::optional<TypingRaceVariant> variant = TypingRaceVariant::byId(variantId);
  if (!variant) co_return;
  // Set only after the id is known to be valid; an early return after this line would leave
  // _loading true and block requestStart().
  _loading = true;
  _error.reset();
  if (_panel) _panel->setCurrentWidget(_loadingView);
  QStringList words;
  if (_pools) {
    // A service of the race's own over the same client and preference entries.
    WordPoolService race(*_pools);
    const QString game = kTypingRaceGame;
    // Sets the number of draws, not of words: a repeated word is dropped and not replaced, so 40
    // draws with 3 repeats give a race of 37 words.
    for (int i = 0; i < kWordsPerRace; ++i) {
      QCoro::Task<std::optional<QString>> draw =
          race.getPoolWord(game, variant->minLength, variant->maxLength);
      const std::optional<QString> word = co_await std::move(draw);
      if (!self) co_return;
      // A call that gives none waited for the server in vain: the next ones would wait as long.
      if (!word) break;
      if (!words.contains(*word)) words << *word;
    }
  }
  if (!self) co_return;
  _loading = false;
  // Four distinct words show the error page, five start the race. Without a word service the list
  // is empty and ends here too.
  if (words.size() < kFewestWords) {
    _error = typingRaceErrorText();
    if (_panel) _panel->setCurrentWidget(_errorView);
    co_return;
  }
  // The words must be in place before the signals, as create() consumes them. The variant is
  // announced again because the selection may have moved while loading, and the words fit the
  // variant they were drawn for.
  _pendingWords = words;
  emit variantRequested(variantId);
  emit startRequested();
}

// Leaving the playing phase stops the clock and blocks input, but keeps _game so that its result
// can still be read. Only the choosing phase drops it. Entering the playing phase does nothing
// here, since create() starts the clock.
void TypingRacePlugin::phaseChanged(ArcadePhase phase) {
  if (phase == ArcadePhase::playing) return;
  _timer.stop();
  _playing = false;
  if (phase != ArcadePhase::choosing) return;
  // "Nová hra" of the result dialog: the race is forgotten and the variants show again.
  _game.reset();
  _elapsed = 0;
  // An error or a running draw keeps its own page on show instead of the selector.
  if (_panel && !_error && !_loading) _panel->setCurrentWidget(_selector);
}

// Builds the board once, with two stacked pages: the race at index 0 and the closing label at
// index 1. _refresh() picks between them by these indexes, so the order of the addWidget() calls
// matters.
QWidget* TypingRacePlugin::view() {
  if (_view) return _view;
  QPointer<TypingRacePlugin> self(this);
  auto* view = new WordGameView([self] {
    if (self) self->_refresh();
  });
  view->setObjectName(QStringLiteral("typingRaceView"));
  auto* layout = new QVBoxLayout(view);
  layout->setContentsMargins(16, 12, 16, 16);
  layout->setSpacing(12);
  _bar = new TypingRaceProgressBar;
  layout->addWidget(_bar);
  _stage = new QStackedWidget;
  auto* racing = new QWidget;
  auto* column = new QVBoxLayout(racing);
  column->setSpacing(16);
  column->addStretch(1);
  _word = wordGameLabel(QStringLiteral("typingRaceWord"), 36, true);
  QFont wordFont = _word->font();
  wordFont.setLetterSpacing(QFont::AbsoluteSpacing, 2);
  _word->setFont(wordFont);
  _word->setAlignment(Qt::AlignCenter);
  // Words come from the server; plain text keeps one from being interpreted as markup.
  _word->setTextFormat(Qt::PlainText);
  _word->setWordWrap(true);
  column->addWidget(_word);
  _field = new QLineEdit;
  _field->setObjectName(QStringLiteral("typingRaceField"));
  _field->setPlaceholderText(QStringLiteral("..."));
  _field->setAlignment(Qt::AlignCenter);
  _field->setMaximumWidth(520);
  _field->setMinimumHeight(52);
  QFont fieldFont = _field->font();
  fieldFont.setPixelSize(24);
  _field->setFont(fieldFont);
  // textChanged also fires when the code clears the field; that is harmless, as an empty text has
  // no trailing space.
  connect(_field, &QLineEdit::textChanged, this,
          [this](const QString& text) { onTextChanged(text); });
  connect(_field, &QLineEdit::returnPressed, this,
          [this] { submitTyped(_field->text().trimmed()); });
  column->addWidget(_field, 0, Qt::AlignHCenter);
  _counters = wordGameLabel(QStringLiteral("typingRaceCounters"), 16);
  _counters->setAlignment(Qt::AlignCenter);
  _counters->setProperty("role", "secondary");
  column->addWidget(_counters);
  column->addStretch(2);
  _stage->addWidget(racing);
  _done = wordGameLabel(QStringLiteral("typingRaceDone"), 18);
  _done->setAlignment(Qt::AlignCenter);
  _stage->addWidget(_done);
  layout->addWidget(_stage, 1);
  // Must come before _refresh(), which returns at once while _view is null.
  _view = view;
  _refresh();
  return view;
}

// Rewrites the widgets from the game state and the current colours. The child pointers are used
// only behind the _view check, so tick() and submitTyped() may call this before the board exists.
void TypingRacePlugin::_refresh() {
  if (!_view) return;
  const ColorScheme& colors = Theme::instance().colors();
  _field->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid %1; border-radius: 12px; "
                                       "padding: 4px 12px; }"
                                       "QLineEdit:focus { border: 2px solid %2; }")
                            .arg(colors.outline.name(), kTypingRaceTeal.name()));
  // With 45 of 60 seconds left the bar is at 0.75. The test avoids dividing by a zero total.
  _bar->setFraction(_total > 0 ? double(_remaining) / double(_total) : 0.0);
  const std::optional<QString> current = _game ? _game->currentWord() : std::nullopt;
  _stage->setCurrentIndex(current ? 0 : 1);
  _word->setText(current.value_or(QString()));
  _counters->setText(_game ? QStringLiteral("%1 ✓  %2 ✗").arg(_game->correct()).arg(_game->wrong())
                           : QString());
  _done->setText(AppLocalizations::pair(QStringLiteral("Nová hra"), QStringLiteral("New game")));
}

bool TypingRacePlugin::keyDown(QKeyEvent* event) {
  // The typing field takes the keys itself.
  Q_UNUSED(event)
  return false;
}

// Starts a race with the words waiting in _pendingWords; an unknown id falls back to the first
// variant. The words are used up here, so calling this again without a new draw gives a game with
// an empty list.
void TypingRacePlugin::create(const QString& variantId) {
  const TypingRaceVariant variant =
      TypingRaceVariant::byId(variantId).value_or(TypingRaceVariant::all().first());
  _variant = variant.id;
  _selected = variant.id;
  _game = TypingRaceGame(_pendingWords.value_or(QStringList()));
  _pendingWords.reset();
  _total = variant.seconds;
  _remaining = variant.seconds;
  _elapsed = 0;
  // A game with nothing to type never starts its clock.
  _playing = !_game->isExhausted();
  _refresh();
  // The field exists only once view() has been called.
  if (_field) {
    _field->clear();
    _field->setFocus();
  }
  if (_playing) _timer.start();
}

void TypingRacePlugin::restore(const ArcadeSavedGame& saved) {
  Q_UNUSED(saved)
  throw ArcadeRestoreError("a typing race is never saved");
}

// Moves one second from _remaining to _elapsed, so the two add up to _total during the race. In a
// race of 60 seconds the 60th tick reaches 0 and ends it, emitting ended() in place of
// statusChanged().
void TypingRacePlugin::tick() {
  if (!_playing || !_game) return;
  --_remaining;
  ++_elapsed;
  _refresh();
  if (_remaining < 1) {
    // The word on screen counts neither way.
    _finish();
    return;
  }
  emit statusChanged();
}

// A space submits the word before it. A lone space trims to an empty text, which submitTyped()
// ignores, so it doesn't count as a wrong word.
void TypingRacePlugin::onTextChanged(const QString& text) {
  if (text.endsWith(u' ')) submitTyped(text.trimmed());
}

// Hands the word to the game, then empties the field for the next one. Using up the last word ends
// the race before the time runs out.
void TypingRacePlugin::submitTyped(const QString& text) {
  if (!_game || !_playing || text.isEmpty()) return;
  _game->submitWord(text);
  if (_field) {
    _field->clear();
    _field->setFocus();
  }
  _refresh();
  if (_game->isExhausted()) {
    _finish();
    return;
  }
  emit statusChanged();
}

// _playing is cleared before the signal, so a late tick or submitted word can't change the
// finished race or end it twice.
void TypingRacePlugin::_finish() {
  _timer.stop();
  _playing = false;
  emit ended();
}

// Shows the race's own remaining seconds; the page's elapsed time is ignored because this game
// keeps its own clock.
QString TypingRacePlugin::statusLine(qint64 elapsedSeconds, bool landscape) const {
  Q_UNUSED(elapsedSeconds)
  Q_UNUSED(landscape)
  if (!_game) return {};
  return QStringLiteral("%1  |  %2 slov  |  %3s")
      .arg(variantLabel(_variant))
      .arg(_game->correct())
      .arg(_remaining);
}

// Reports a neutral outcome, since a race has a score but no win or loss. Speed is computed from
// the seconds passed in. The "wpm" key is read back by historyTitle() and leaderboardSubtitle();
// if it is renamed only here, they show 0.
ArcadeGameEnd TypingRacePlugin::end(qint64 elapsedSeconds) const {
  ArcadeGameEnd e;
  if (!_game) return e;
  const int wpm = _game->wpm(elapsedSeconds);
  const int accuracy = _game->accuracyPercent();
  e.outcome = GameOutcome::neutral;
  e.score = _game->score();
  e.metadata = Json{{"wpm", wpm},
                    {"accuracy", accuracy},
                    {"correct", _game->correct()},
                    {"variant", _variant.toStdString()}};
  e.title = title();
  const QString time = formatArcadeDuration(elapsedSeconds);
  e.details = {
      AppLocalizations::pair(QStringLiteral("%1 slov/min"), QStringLiteral("%1 wpm")).arg(wpm),
      AppLocalizations::pair(QStringLiteral("Přesnost %1 %"), QStringLiteral("Accuracy %1%"))
          .arg(accuracy),
      AppLocalizations::pair(QStringLiteral("Čas: "), QStringLiteral("Time: ")) + time};
  return e;
}

QString TypingRacePlugin::historyTitle(const ArcadeGameResult& result) const {
  return arcadeScoredTitle(
      result.score, QStringLiteral("%1 slov/min").arg(typingRaceMetaInt(result.metadata, "wpm")));
}

QString TypingRacePlugin::leaderboardSubtitle(const ArcadeLeaderboardEntry& entry,
                                              const QString& variantLabel) const {
  return QStringLiteral("%1 • %2 slov/min")
      .arg(variantLabel)
      .arg(typingRaceMetaInt(entry.metadata, "wpm"));
}

// Should the lookup give null, the plugin still works up to the start button, which then leads to
// the error page.
std::unique_ptr<ArcadeGamePlugin> makeTypingRacePlugin() {
  return std::make_unique<TypingRacePlugin>(AppProviderRegistry::lookup<WordPoolService>());
}
