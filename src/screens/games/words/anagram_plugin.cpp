/*
 * Runs a word game in which the player rebuilds a word from its scattered letters. requestStart
 * spawns _fetchAndStart, which parks the fetched word in _pendingWord and emits the signals for a
 * start; create consumes that word. Taps and submit change _game and then call _refresh, which
 * redraws the board from it, while a one-second timer, run by phaseChanged, advances the game's
 * clock. A right answer emits ended, and the finished phase fills the results page. The panel and
 * the board are built on first request, so code that touches them first checks that they exist.
 */
#include "screens/games/words/anagram_plugin.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "data/word_lists.h"
#include "l10n/app_localizations.h"
#include "registry/app_provider_registry.h"
#include "screens/games/words/letter_tile.h"
#include "screens/games/words/word_game_view.h"
#include "services/arcade/arcade_score_service.h"
#include "services/word_pool_service.h"
#include "utils/clock.h"
#include "utils/error_kind.h"
#include "utils/spawn.h"
#include "widgets/arcade/arcade_views.h"
#include "widgets/arcade/celebration.h"
#include "widgets/common/button_kind.h"
#include "widgets/common/flow_layout.h"
#include "widgets/common/icons.h"
#include "widgets/common/progress_ring.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/theme.h"

namespace {

const QString kAnagramGame = QStringLiteral("anagram");
const QColor kAnagramPurple(0x67, 0x3A, 0xB7);
const QColor kAnagramGreen(0x43, 0xA0, 0x47);

// A missing key or a value that is not a string gives an empty string, which historySubtitle takes
// as its cue to fall back to the variant id.
QString anagramMetaText(const Json& metadata, const char* key) {
  const auto it = metadata.find(key);
  return it != metadata.end() && it->is_string() ? QString::fromStdString(it->get<std::string>())
                                                 : QString();
}

// A missing or non-boolean flag counts as not won, so such a row gets the "Nedokončeno" title and
// the grey cross badge.
bool anagramWon(const Json& metadata) {
  const auto it = metadata.find("won");
  return it != metadata.end() && it->is_boolean() && it->get<bool>();
}

// The ids repeat the names that view() gives to wordGameStatChip, so the two places have to be
// changed together.
QList<QPair<QString, QString>> anagramCaptions() {
  return {{QStringLiteral("anagramTime"),
           AppLocalizations::pair(QStringLiteral("Čas"), QStringLiteral("Time"))},
          {QStringLiteral("anagramPoolCount"),
           AppLocalizations::pair(QStringLiteral("Zbývá v zásobníku"),
                                  QStringLiteral("Remaining in pool"))},
          {QStringLiteral("anagramLength"),
           AppLocalizations::pair(QStringLiteral("Délka slova"), QStringLiteral("Word length"))}};
}

// The answer box: rounded 12, red-bordered with a faint red fill after a wrong answer, else a
// thin outline with a faint fill.
class AnagramAnswerBox : public QFrame {
 public:
  AnagramAnswerBox() {
    setObjectName(QStringLiteral("anagramAnswerBox"));
    setMinimumHeight(60);
  }
  void setWrong(bool wrong) {
    _wrong = wrong;
    // paintEvent reads only the field; the dynamic property shows the same state on the widget to
    // code outside this class.
    setProperty("wrong", wrong);
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const ColorScheme& colors = Theme::instance().colors();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal width = _wrong ? 2.0 : 1.0;
    // A pen is centred on its path, so the box shrinks by half the pen width on each side: 1 px
    // for the 2 px wrong-answer border, 0.5 px for the normal one. Without this the widget's edge
    // would cut off the outer half of the line.
    const QRectF box = QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2);
    QColor fill = _wrong ? colors.error : colors.onSurface;
    fill.setAlphaF(_wrong ? 0.08 : 0.04);
    painter.setBrush(fill);
    painter.setPen(QPen(_wrong ? colors.error : colors.outline, width));
    painter.drawRoundedRect(box, 12, 12);
  }

 private:
  bool _wrong = false;
};

void anagramClearTiles(QWidget* holder) {
  for (auto* tile : holder->findChildren<LetterTile*>(QString(), Qt::FindDirectChildrenOnly)) {
    // A tile may be the sender of the tap that rebuilds the row: it goes after the event.
    holder->layout()->removeWidget(tile);
    // Until the deferred delete runs, the old tile is still a child of the holder, so it is hidden
    // now to keep it from showing together with the new row. Another rebuild before then finds it
    // again, and deleteLater accepts the repeat.
    tile->hide();
    tile->deleteLater();
  }
}

}  // namespace

AnagramPlugin::AnagramPlugin(WordPoolService* pools)
    : HeldGamePlugin({{"anagram", "shuffle", 0xFF673AB7, "Anagram", nullptr, true},
                      nullptr,
                      "easy",
                      arcadeSaveAfterChange | arcadeSaveOnPause | arcadeSaveOnDetach}),
      _pools(pools) {
  // Only the period is set here. phaseChanged starts the timer, so no time is counted while a
  // variant is chosen or a word is loading.
  _timer.setInterval(1000);
  connect(&_timer, &QTimer::timeout, this, [this] { tick(); });
}

AnagramPlugin::~AnagramPlugin() = default;

// Day and month come without leading zeros: day 5 of month 3 gives "5. 3. " and then the year.
QString AnagramPlugin::todayLabel() {
  const QDate today = Clock::instance().now().date();
  return QStringLiteral("%1. %2. %3").arg(today.day()).arg(today.month()).arg(today.year());
}

// Tells whether the history holds a daily result from today, won or not. Before checkResume has
// handed over the score service the answer is false, which leaves the daily choice enabled.
bool AnagramPlugin::isDailyDone() const {
  if (!_scores) return false;
  const QDate today = Clock::instance().now().date();
  for (const auto& result : _scores->getHistory(kAnagramGame, QStringLiteral("daily"))) {
    // The day is compared in local time. A result saved at 23:30 UTC already belongs to the next
    // day one hour further east, so comparing UTC dates would free or block the daily word on the
    // wrong day.
    if (result->playedAt.toLocalTime().date() == today) return true;
  }
  return false;
}

// The list is computed anew on each call, because the daily entry's text and disabled state depend
// on today's history. checkResume and phaseChanged push a fresh list into the selector for that
// reason.
QList<ArcadeVariantChoice> AnagramPlugin::variants() const {
  QList<ArcadeVariantChoice> choices;
  const bool done = isDailyDone();
  for (const AnagramVariant& variant : AnagramVariant::all()) {
    ArcadeVariantChoice choice{variant.id, variant.label};
    choice.color = kAnagramGreen;
    if (variant.daily) {
      choice.icon = QStringLiteral("calendar_today");
      choice.description =
          done ? todayLabel() + QStringLiteral(" • již odehráno") : QStringLiteral("Pouze online");
      choice.disabled = done;
    }
    choices << choice;
  }
  return choices;
}

QString AnagramPlugin::leaderboardVariantFor(const QString& variant) const {
  // The daily word has no board of its own here: the tab shows the easy one.
  return AnagramVariant::byId(variant).daily ? QStringLiteral("easy") : variant;
}

void AnagramPlugin::leaderboardVariantChosen(const QString& id) {
  // The one selected variant follows the board, but a game shown keeps its own.
  if (!_game && !_loadingWord) selectVariant(id);
}

QList<ArcadeVariantChoice> AnagramPlugin::leaderboardSwitcherChoices() const {
  QList<ArcadeVariantChoice> choices;
  for (const AnagramVariant& variant : AnagramVariant::all()) {
    if (variant.daily) continue;
    // Only the part of the label before its first space is used: a label "abc def" would give
    // "abc", and one without a space stays whole.
    choices << ArcadeVariantChoice{variant.id, variant.label.section(u' ', 0, 0)};
  }
  return choices;
}

QString AnagramPlugin::leaderboardScoreText(const ArcadeLeaderboardEntry& entry) const {
  return QString::number(entry.score) + QStringLiteral(" b.");
}

QString AnagramPlugin::leaderboardSubtitle(const ArcadeLeaderboardEntry&, const QString&) const {
  return {};
}

QString AnagramPlugin::choiceStatusLine(bool) const {
  return QStringLiteral("Složte slovo z přeházených písmen");
}

QString AnagramPlugin::statusLine(qint64, bool) const {
  return QStringLiteral("Složte slovo z přeházených písmen");
}

QCoro::Task<std::optional<ArcadeResumeChoice>> AnagramPlugin::checkResume(
    QWidget* context, ArcadeScoreService* service) {
  Q_UNUSED(context)
  // The page asks its own question; the service tells whether today's daily word was played.
  _scores = service;
  // variants() reads _scores through isDailyDone, so the choices are refreshed only after the
  // service is stored. In the opposite order the daily entry would ignore today's history.
  if (_selector) _selector->setChoices(variants());
  co_return std::nullopt;
}

// Builds a stack of two pages, the variant selector and the loading page, and returns the same one
// on later calls. _fetchAndStart turns to the loading page and, when no word comes, back to the
// selector; phaseChanged also returns to the selector when a new choice begins.
QWidget* AnagramPlugin::preGameView() {
  if (_panel) return _panel;
  auto* panel = new QStackedWidget;
  panel->setObjectName(QStringLiteral("anagramPanel"));
  _selector = wordGameSelector(this, variantChoiceTitle(), _variantId);
  // Still selected after today's daily word, the daily choice plays that word again.
  _selector->setStartsDisabledChoice(true);
  panel->addWidget(_selector);
  auto* text = new QLabel;
  _loadingView = new WordGameView([text] {
    text->setText(
        AppLocalizations::pair(QStringLiteral("Načítám slovo…"), QStringLiteral("Loading word…")));
  });
  _loadingView->setObjectName(QStringLiteral("anagramLoading"));
  auto* loading = new QVBoxLayout(_loadingView);
  loading->addStretch();
  loading->addWidget(new ProgressRing(40), 0, Qt::AlignCenter);
  loading->addSpacing(16);
  text->setObjectName(QStringLiteral("anagramLoadingText"));
  text->setAlignment(Qt::AlignCenter);
  text->setText(
      AppLocalizations::pair(QStringLiteral("Načítám slovo…"), QStringLiteral("Loading word…")));
  loading->addWidget(text);
  loading->addStretch();
  panel->addWidget(_loadingView);
  _panel = panel;
  return panel;
}

// Stores the id of the variant that byId finds rather than the argument, so the selector, the
// emitted request and the next fetch all work with the same id.
void AnagramPlugin::selectVariant(const QString& id) {
  _variantId = AnagramVariant::byId(id).id;
  if (_selector) _selector->setSelectedId(_variantId);
  emit variantRequested(_variantId);
}

void AnagramPlugin::requestStart() {
  // A fetch may still be suspended when start is requested again. Without this guard two
  // coroutines would both write _pendingWord and both emit startRequested.
  if (_loadingWord) return;
  spawn(_fetchAndStart(_variantId), QStringLiteral("anagram word"), ErrorKind::caught);
}

// The id is taken by value and lives in the coroutine's frame. _variantId can change while the
// word is awaited, and the fetch has to finish with the variant it began with.
QCoro::Task<void> AnagramPlugin::_fetchAndStart(QString variantId) {
  QPointer<AnagramPlugin> self(this);
  const AnagramVariant variant = AnagramVariant::byId(variantId);
  _timer.stop();
  _loadingWord = true;
  _wrongAnswer = false;
  if (_panel) _panel->setCurrentWidget(_loadingView);
  std::optional<QString> word;
  if (_pools) {
    const QString game = kAnagramGame;
    if (variant.daily) {
      word = co_await _pools->getDailyWord(game, variant.minLength, variant.maxLength);
    } else {
      // Only this branch hands over local fallback words. The daily word has no such list, which
      // is why its failure message below speaks of the internet connection.
      const QStringList fallback = anagramFallbackWords(variant.minLength, variant.maxLength);
      word = co_await _pools->getPoolWord(game, variant.minLength, variant.maxLength, fallback);
    }
    // The plugin can be destroyed while the request is suspended, and the QPointer is null then.
    // No member may be touched between a co_await and this check.
    if (!self) co_return;
  }
  // Cleared before the word is examined, so requestStart works again after a failed fetch as well
  // as after a good one.
  _loadingWord = false;
  // A word that is empty once trimmed has no letter to place: it counts as none.
  if (!word || AnagramGame::normalizeWord(*word).isEmpty()) {
    if (_panel) _panel->setCurrentWidget(_selector);
    // The message needs a widget to appear on. If the panel is gone, the failed fetch ends without
    // one.
    QWidget* context = _panel ? _panel.data() : nullptr;
    if (!context) co_return;
    if (variant.daily) {
      showSnackBar(context,
                   AppLocalizations::pair(
                       QStringLiteral("Denní výzva vyžaduje připojení k internetu."),
                       QStringLiteral("Daily challenge requires an internet connection.")),
                   SnackBarVariant::Error);
    } else {
      showSnackBar(
          context,
          AppLocalizations::pair(QStringLiteral("Nepodařilo se načíst slovo. Zkus to znovu."),
                                 QStringLiteral("Could not load word. Try again.")),
          SnackBarVariant::Warning);
    }
    co_return;
  }
  // The word is stored before the signals go out, because a directly connected slot runs inside
  // emit and create takes the word from here. variantRequested comes before startRequested so that
  // the start applies to the variant the word was fetched for, even if the selection moved in the
  // meantime.
  _pendingWord = *word;
  emit variantRequested(variant.id);
  emit startRequested();
}

// Only the playing phase runs the clock; every other phase stops it. Finished then shows the
// results and choosing drops the game, while a phase that is neither leaves the game and the board
// as they are.
void AnagramPlugin::phaseChanged(ArcadePhase phase) {
  if (phase == ArcadePhase::playing) {
    // Starting an active QTimer restarts its interval, so a repeated playing notice 900 ms into a
    // second would lose those 900 ms.
    if (!_timer.isActive()) _timer.start();
    return;
  }
  _timer.stop();
  if (phase == ArcadePhase::finished) {
    _showResults();
    return;
  }
  if (phase != ArcadePhase::choosing) return;
  // "Hrát znovu": back to the choice with the selection kept.
  _game.reset();
  _wrongAnswer = false;
  _loadingWord = false;
  if (_panel) _panel->setCurrentWidget(_selector);
  // The choices are recomputed here so that a daily result saved since the last time disables its
  // entry.
  if (_selector) _selector->setChoices(variants());
  _refresh();
}

// Builds the board once and hands out the same widget afterwards. _stage holds two pages: the
// active board, whose changing parts _refresh fills, and the results page, which stays an empty
// layout until _showResults fills it.
QWidget* AnagramPlugin::view() {
  if (_view) return _view;
  // The callback holds a QPointer instead of this, so a call that comes after the plugin is gone
  // does nothing.
  QPointer<AnagramPlugin> self(this);
  auto* view = new WordGameView([self] {
    if (self) self->_refresh();
  });
  view->setObjectName(QStringLiteral("anagramView"));
  auto* outer = new QVBoxLayout(view);
  outer->setContentsMargins(0, 0, 0, 0);
  _stage = new QStackedWidget;
  outer->addWidget(_stage);

  _active = new QWidget;
  _active->setObjectName(QStringLiteral("anagramActive"));
  auto* layout = new QVBoxLayout(_active);
  layout->setContentsMargins(16, 12, 16, 16);
  layout->setSpacing(10);
  auto* chips = new QHBoxLayout;
  // The time stands out, larger than the other two.
  _timeValue = wordGameStatChip(chips, QStringLiteral("anagramTime"), 22, 11);
  _poolValue = wordGameStatChip(chips, QStringLiteral("anagramPoolCount"), 18, 11);
  _lengthValue = wordGameStatChip(chips, QStringLiteral("anagramLength"), 18, 11);
  layout->addLayout(chips);

  auto* answerHead = new QHBoxLayout;
  QLabel* answerTitle = wordGameLabel(QStringLiteral("anagramAnswerTitle"), 14);
  answerTitle->setText(QStringLiteral("Tvoje odpověď:"));
  QFont semi = answerTitle->font();
  semi.setWeight(QFont::DemiBold);
  answerTitle->setFont(semi);
  // keepsLanguage marks widgets whose text is a fixed Czech string set once here. The captions and
  // the shuffle tip exist in two languages and are set in _refresh instead.
  answerTitle->setProperty("keepsLanguage", true);
  answerHead->addWidget(answerTitle, 1);
  _clearAll = new QToolButton;
  _clearAll->setObjectName(QStringLiteral("anagramClearAll"));
  _clearAll->setText(QStringLiteral("Smazat vše"));
  _clearAll->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  _clearAll->setProperty("keepsLanguage", true);
  connect(_clearAll, &QToolButton::clicked, this, [this] { clearAnswer(); });
  answerHead->addWidget(_clearAll);
  layout->addLayout(answerHead);

  auto* box = new AnagramAnswerBox;
  _answerBox = box;
  auto* boxLayout = new QVBoxLayout(box);
  boxLayout->setContentsMargins(10, 8, 10, 8);
  _answerTiles = new QWidget;
  _answerTiles->setObjectName(QStringLiteral("anagramAnswerTiles"));
  // Giving the layout its widget as parent installs it there, so no variable is kept;
  // _rebuildTiles reaches it through layout().
  new FlowLayout(_answerTiles, 6);
  boxLayout->addWidget(_answerTiles);
  _answerHint = wordGameLabel(QStringLiteral("anagramAnswerHint"), 14);
  _answerHint->setText(QStringLiteral("Klepej na písmena níže…"));
  _answerHint->setAlignment(Qt::AlignCenter);
  _answerHint->setProperty("role", "secondary");
  _answerHint->setProperty("keepsLanguage", true);
  boxLayout->addWidget(_answerHint);
  layout->addWidget(box);
  _wrongLine = wordGameLabel(QStringLiteral("anagramWrong"), 12);
  _wrongLine->setText(QStringLiteral("✕ Špatně, zkus to znovu!"));
  _wrongLine->setProperty("keepsLanguage", true);
  layout->addWidget(_wrongLine);

  auto* poolHead = new QHBoxLayout;
  QLabel* poolTitle = wordGameLabel(QStringLiteral("anagramPoolTitle"), 14);
  poolTitle->setText(QStringLiteral("Zásobník:"));
  poolTitle->setFont(semi);
  poolTitle->setProperty("keepsLanguage", true);
  poolHead->addWidget(poolTitle, 1);
  _shuffle = new QToolButton;
  _shuffle->setObjectName(QStringLiteral("anagramShuffle"));
  setButtonKind(_shuffle, ButtonKind::outlined);
  connect(_shuffle, &QToolButton::clicked, this, [this] { reshuffle(); });
  poolHead->addWidget(_shuffle);
  layout->addLayout(poolHead);
  _poolTiles = new QWidget;
  _poolTiles->setObjectName(QStringLiteral("anagramPoolTiles"));
  new FlowLayout(_poolTiles, 8);
  layout->addWidget(_poolTiles);
  _poolEmpty = wordGameLabel(QStringLiteral("anagramPoolEmpty"), 14);
  _poolEmpty->setText(QStringLiteral("Zásobník je prázdný"));
  _poolEmpty->setAlignment(Qt::AlignCenter);
  _poolEmpty->setProperty("role", "secondary");
  _poolEmpty->setProperty("keepsLanguage", true);
  layout->addWidget(_poolEmpty);
  layout->addStretch(1);
  _confirm = new QPushButton(QStringLiteral("Potvrdit"));
  _confirm->setObjectName(QStringLiteral("anagramConfirm"));
  _confirm->setProperty("keepsLanguage", true);
  connect(_confirm, &QPushButton::clicked, this, [this] { submit(); });
  layout->addWidget(_confirm);
  _stage->addWidget(_active);

  _results = new QWidget;
  _results->setObjectName(QStringLiteral("anagramResults"));
  auto* results = new QVBoxLayout(_results);
  results->setContentsMargins(0, 0, 0, 0);
  _stage->addWidget(_results);
  // _refresh returns at once while _view is null and otherwise uses the member widgets without
  // checking them. So _view is set after all of them are built and before the first refresh.
  _view = view;
  _refresh();
  return view;
}

// Redraws the whole board from _game and _wrongAnswer, so code that changes either calls it
// afterwards. Without a game it shows zeros and empty rows and keeps the confirm button disabled.
void AnagramPlugin::_refresh() {
  if (!_view) return;
  const ColorScheme& colors = Theme::instance().colors();
  wordGameSetCaptions(_view, anagramCaptions());
  _timeValue->setText(formatArcadeDuration(_game ? _game->elapsedSeconds() : 0));
  _poolValue->setText(QString::number(_game ? _game->pool().size() : 0));
  _lengthValue->setText(QString::number(_game ? _game->wordLength() : 0));
  _clearAll->setIcon(makeMaterialIcon(u"clear", colors.primary));
  _clearAll->setVisible(_game && !_game->answer().isEmpty());
  const QString shuffleTip =
      AppLocalizations::pair(QStringLiteral("Zamíchat zásobník"), QStringLiteral("Shuffle pool"));
  _shuffle->setToolTip(shuffleTip);
  _shuffle->setAccessibleName(shuffleTip);
  _shuffle->setIcon(makeMaterialIcon(u"shuffle", colors.primary));
  // The box's class is local to this file, so the member holds it under a base type. view()
  // assigns nothing else to it, which is what makes the static cast hold.
  static_cast<AnagramAnswerBox*>(_answerBox)->setWrong(_wrongAnswer);
  wordGameTint(_wrongLine, colors.dark ? colors.error : colors.red700);
  _wrongLine->setVisible(_wrongAnswer);
  _confirm->setIcon(makeMaterialIcon(u"check", colors.onPrimary));
  // submit repeats these tests, so a call that does not come through the button is held to the
  // same rule.
  _confirm->setEnabled(_game && !_game->isFinished() && _game->answerIsFull());
  _rebuildTiles();
  // This only turns the page. The content comes from _showResults, which runs when the finished
  // phase arrives.
  if (_game && _game->isFinished()) {
    _stage->setCurrentWidget(_results);
  } else {
    _stage->setCurrentWidget(_active);
  }
}

// Replaces all tiles of both rows. Each tile captures its index when it is built, so the indices
// hold only until the answer or the pool changes: once the second of three letters is gone, the
// third sits at index 1, but its old tile would still send 2. A change to either list must
// therefore be followed by a rebuild.
void AnagramPlugin::_rebuildTiles() {
  anagramClearTiles(_answerTiles);
  anagramClearTiles(_poolTiles);
  const QStringList answer = _game ? _game->answer() : QStringList();
  const QStringList pool = _game ? _game->pool() : QStringList();
  for (int i = 0; i < answer.size(); ++i) {
    auto* tile = new LetterTile(answer[i], true, _answerTiles);
    tile->setObjectName(QStringLiteral("anagramAnswerTile_%1").arg(i));
    connect(tile, &QAbstractButton::clicked, this, [this, i] { tapFromAnswer(i); });
    _answerTiles->layout()->addWidget(tile);
  }
  for (int i = 0; i < pool.size(); ++i) {
    auto* tile = new LetterTile(pool[i], false, _poolTiles);
    tile->setObjectName(QStringLiteral("anagramPoolTile_%1").arg(i));
    connect(tile, &QAbstractButton::clicked, this, [this, i] { tapFromPool(i); });
    _poolTiles->layout()->addWidget(tile);
  }
  _answerTiles->setVisible(!answer.isEmpty());
  _answerHint->setVisible(answer.isEmpty());
  _poolTiles->setVisible(!pool.isEmpty());
  _poolEmpty->setVisible(pool.isEmpty());
}

// Builds the results page from the game just finished. It needs both the board and the game, and
// does nothing if either is absent.
void AnagramPlugin::_showResults() {
  if (!_view || !_game) return;
  // The previous game's result is removed only now. Hiding it at once frees its place in the
  // layout, since the widget itself lives on until the event loop handles the deletion.
  for (QWidget* old : _results->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    old->hide();
    old->deleteLater();
  }
  const bool won = _game->isWon();
  const ColorScheme& colors = Theme::instance().colors();
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("anagramResultsContent"));
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(12);
  column->addStretch(1);
  auto* icon = new QLabel;
  icon->setAlignment(Qt::AlignCenter);
  icon->setPixmap(
      won ? materialIconPixmap(u"emoji_events", 72, QColor(0xFF, 0xC1, 0x07))
          : materialIconPixmap(u"sentiment_dissatisfied", 72, QColor(0x9E, 0x9E, 0x9E)));
  column->addWidget(icon);
  QLabel* headline = wordGameLabel(QStringLiteral("anagramResultTitle"), 24, true);
  headline->setText(won ? QStringLiteral("Správně! 🎉") : QStringLiteral("Čas vypršel"));
  column->addWidget(headline);
  QLabel* word = wordGameLabel(QStringLiteral("anagramResultWord"), 20);
  QFont spaced = word->font();
  spaced.setLetterSpacing(QFont::AbsoluteSpacing, 4);
  word->setFont(spaced);
  // By default QLabel decides for itself whether a text is rich text. The word was fetched, so
  // plain text is forced and its characters appear as they are.
  word->setTextFormat(Qt::PlainText);
  word->setText(QStringLiteral("Slovo: ") + _game->target().toUpper());
  column->addWidget(word);
  QLabel* time = wordGameLabel(QStringLiteral("anagramResultTime"), 14);
  time->setProperty("role", "secondary");
  time->setText(QStringLiteral("Čas: ") + formatArcadeDuration(_game->elapsedSeconds()));
  column->addWidget(time);
  if (won) {
    QLabel* score = wordGameLabel(QStringLiteral("anagramResultScore"), 32, true);
    score->setText(QString::number(_game->computeScore()) + QStringLiteral(" bodů"));
    wordGameTintPerScheme(score, kAnagramPurple, QColor(0xB3, 0x9D, 0xDB));
    column->addWidget(score);
  }
  // One pass centres and marks the labels added to the column so far, so a label added after this
  // loop would miss both. The button below is not a QLabel and gets its property separately.
  for (QLabel* label : content->findChildren<QLabel*>()) {
    label->setAlignment(Qt::AlignCenter);
    label->setProperty("keepsLanguage", true);
  }
  auto* again = new QPushButton(QStringLiteral("Hrát znovu"));
  again->setObjectName(QStringLiteral("anagramPlayAgain"));
  again->setProperty("keepsLanguage", true);
  again->setIcon(makeMaterialIcon(u"refresh", colors.onPrimary));
  // This only asks for the choice; the game is dropped in phaseChanged once the choosing phase
  // comes.
  connect(again, &QPushButton::clicked, this, [this] { emit choiceRequested(); });
  column->addSpacing(8);
  column->addWidget(again);
  column->addStretch(1);
  // QScrollArea needs the content to have its layout before setWidget, otherwise the content would
  // not become visible.
  scroll->setWidget(content);
  auto* overlay =
      new GameResultCelebrationOverlay(won ? GameOutcome::win : GameOutcome::neutral, scroll);
  overlay->setObjectName(QStringLiteral("anagramCelebration"));
  _results->layout()->addWidget(overlay);
  _stage->setCurrentWidget(_results);
}

bool AnagramPlugin::keyDown(QKeyEvent* event) {
  // Letters are tapped, never typed.
  Q_UNUSED(event)
  return false;
}

// Starts a game with the word _fetchAndStart left behind and then clears it, so one fetched word
// serves one game. With no word pending the game is given an empty one.
void AnagramPlugin::create(const QString& variantId) {
  const AnagramVariant& variant = AnagramVariant::byId(variantId);
  _variantId = variant.id;
  _game = AnagramGame::newGame(_pendingWord.value_or(QString()), variant);
  _pendingWord.reset();
  _wrongAnswer = false;
  _refresh();
}

// Sets only the plugin's own state around a restored game; _game is not assigned here and has to
// be in place already for _refresh to draw it. The selector is set directly rather than through
// selectVariant, so no variantRequested goes out.
void AnagramPlugin::_restored(const ArcadeSavedGame& saved) {
  _variantId = AnagramVariant::byId(saved.variant).id;
  if (_selector) _selector->setSelectedId(_variantId);
  _wrongAnswer = false;
  _loadingWord = false;
  _refresh();
}

void AnagramPlugin::tick() {
  // The timer test also covers a direct call: while the clock is stopped, a tick changes nothing.
  if (!_game || _game->isFinished() || !_timer.isActive()) return;
  _game->tick();
  // Only the time label is updated. A full _refresh would replace all the tiles every second, even
  // one the player is just pressing.
  if (_view) _timeValue->setText(formatArcadeDuration(_game->elapsedSeconds()));
  emit changed();
}

void AnagramPlugin::tapFromPool(int index) {
  if (!_game || _game->isFinished()) return;
  _game->tapFromPool(index);
  // The wrong mark belongs to the answer as it was submitted, so it goes as soon as a letter is
  // moved. tapFromAnswer and clearAnswer do the same.
  _wrongAnswer = false;
  _refresh();
  emit changed();
}

void AnagramPlugin::tapFromAnswer(int index) {
  if (!_game || _game->isFinished()) return;
  _game->tapFromAnswer(index);
  _wrongAnswer = false;
  _refresh();
  emit changed();
}

void AnagramPlugin::clearAnswer() {
  if (!_game || _game->isFinished()) return;
  _game->clearAnswer();
  _wrongAnswer = false;
  _refresh();
}

// The wrong mark stays, because shuffling concerns the pool and not the answer that was judged.
void AnagramPlugin::reshuffle() {
  if (!_game || _game->isFinished()) return;
  _game->reshufflePool();
  _refresh();
}

void AnagramPlugin::submit() {
  // An answer that is not full is ignored, not counted as wrong.
  if (!_game || _game->isFinished() || !_game->answerIsFull()) return;
  if (_game->submit()) {
    // The clock stops first, so no tick can fall between the right answer and the finished phase.
    // ended is emitted last, when the board already matches the game, because its slots may run at
    // once.
    _timer.stop();
    _refresh();
    emit ended();
    return;
  }
  // A wrong answer does not end the game and the clock runs on; only the mark is set.
  _wrongAnswer = true;
  _refresh();
}

// Without a game the default result is returned. The history methods below read these metadata
// keys back, so renaming one would make them miss the value in rows already stored. The label is
// saved as text, so a row can be shown without looking up its variant.
ArcadeGameEnd AnagramPlugin::end(qint64 elapsedSeconds) const {
  ArcadeGameEnd e;
  if (!_game) return e;
  const bool won = _game->isWon();
  e.outcome = won ? GameOutcome::win : GameOutcome::neutral;
  e.score = _game->computeScore();
  e.metadata = Json{{"won", won},
                    {"elapsed", elapsedSeconds},
                    {"word", _game->target().toStdString()},
                    {"variant_label", AnagramVariant::byId(_variantId).label.toStdString()}};
  return e;
}

// A win with 120 points on the word "slovo" reads "120 bodů • SLOVO"; otherwise it reads
// "Nedokončeno • SLOVO".
QString AnagramPlugin::historyTitle(const ArcadeGameResult& result) const {
  const QString word = anagramMetaText(result.metadata, "word").toUpper();
  if (anagramWon(result.metadata))
    return QString::number(result.score) + QStringLiteral(" bodů • ") + word;
  return QStringLiteral("Nedokončeno • ") + word;
}

// Both parts have a fallback for rows that lack the metadata: the result's variant id replaces a
// missing label, and its play time replaces an elapsed value that is absent or not an integer.
QString AnagramPlugin::historySubtitle(const ArcadeGameResult& result, const QString&) const {
  QString label = anagramMetaText(result.metadata, "variant_label");
  if (label.isEmpty()) label = result.variant;
  const auto elapsed = result.metadata.find("elapsed");
  const qint64 seconds = elapsed != result.metadata.end() && elapsed->is_number_integer()
                             ? elapsed->get<qint64>()
                             : result.playTimeSeconds;
  return label + QStringLiteral(" • ") + formatArcadeDuration(seconds);
}

std::optional<ArcadeRowBadge> AnagramPlugin::historyBadge(const ArcadeGameResult& result) const {
  if (anagramWon(result.metadata))
    return ArcadeRowBadge{QStringLiteral("shuffle"), {}, kAnagramPurple};
  return ArcadeRowBadge{QStringLiteral("close"), {}, QColor(0x9E, 0x9E, 0x9E)};
}

std::unique_ptr<ArcadeGamePlugin> makeAnagramPlugin() {
  // The plugin accepts a null service: _fetchAndStart then gets no word and returns to the
  // selector with a message.
  return std::make_unique<AnagramPlugin>(AppProviderRegistry::lookup<WordPoolService>());
}
