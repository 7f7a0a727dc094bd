/*
 * Runs a timed game in which words are made from drawn letters, then has the server judge them.
 * `create` or `restore` sets `_game` and `_playing`, `phaseChanged` starts and stops the
 * one-second timer, and `tick` counts down until it emits `ended`. `settleEnd` then hands copies
 * of the round to a coroutine, which asks the server, falls back on the client's own count, and
 * returns the result after passing the verdict to `_showVerdict`. `_refresh` redraws the view from
 * `_game`, `_validating` and `_verdict`, so these must be set before it is called.
 */
#include "screens/games/words/word_lottery_plugin.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "registry/app_provider_registry.h"
#include "screens/games/words/letter_tile.h"
#include "screens/games/words/word_game_view.h"
#include "services/api/api_service.h"
#include "utils/error_kind.h"
#include "widgets/arcade/arcade_views.h"
#include "widgets/arcade/celebration.h"
#include "widgets/common/button_kind.h"
#include "widgets/common/flow_layout.h"
#include "widgets/common/icons.h"
#include "widgets/common/progress_ring.h"
#include "widgets/common/theme.h"

namespace {

const QColor kLotteryPurple(0x9C, 0x27, 0xB0);

// Starts from an explicit array, so that no words give an empty JSON list and not null, which
// `lotteryMetaCount` would take for a missing list.
Json lotteryTexts(const QStringList& texts) {
  Json list = Json::array();
  for (const QString& text : texts) list.push_back(text.toStdString());
  return list;
}

// Gives -1 for a key that is missing or no array, which keeps "not recorded" apart from an empty
// list of 0.
qsizetype lotteryMetaCount(const Json& metadata, const char* key) {
  const auto it = metadata.find(key);
  return it != metadata.end() && it->is_array() ? qsizetype(it->size()) : -1;
}

QColor lotteryGreen(const ColorScheme& colors) {
  // Dark enough to read on its own tint.
  return colors.dark ? QColor(0x81, 0xC7, 0x84) : QColor(0x1B, 0x5E, 0x20);
}
QColor lotteryRed(const ColorScheme& colors) {
  return colors.dark ? colors.error : QColor(0xB7, 0x1C, 0x1C);
}

// A word as a chip: its text over a tint of `colour`, with a border of it.
QLabel* lotteryChip(const QString& text, const QColor& colour, double fill) {
  auto* chip = new QLabel(text);
  chip->setObjectName(QStringLiteral("wordLotteryChip"));
  // Plain text, since a QLabel would otherwise guess the format and could render a word holding
  // markup as rich text.
  chip->setTextFormat(Qt::PlainText);
  chip->setProperty("keepsLanguage", true);
  QColor tint = colour;
  tint.setAlphaF(fill);
  // The first `arg` fills both places of %1, the text and the border; the next four fill the
  // tint's channels and its alpha.
  chip->setStyleSheet(
      QStringLiteral("QLabel { color: %1; background: rgba(%2,%3,%4,%5); border: 1px "
                     "solid %1; border-radius: 8px; padding: 4px 8px; }")
          .arg(colour.name())
          .arg(tint.red())
          .arg(tint.green())
          .arg(tint.blue())
          .arg(tint.alphaF()));
  return chip;
}

// Empties a layout and the layouts nested in it. A layout item does not own its widget, so
// deleting the item alone would leave the widget on screen; the widget is hidden at once and
// deleted later, while the item itself goes immediately.
void lotteryClear(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* widget = item->widget()) {
      // The sender of the tap that rebuilds the list goes after the event.
      widget->hide();
      widget->deleteLater();
    } else if (QLayout* inner = item->layout()) {
      lotteryClear(inner);
    }
    delete item;
  }
}

}  // namespace

QCoro::Task<ArcadeGameEnd> wordLotterySettle(QPointer<WordLotteryPlugin> self, ApiService* api,
                                             QStringList letters, QStringList words,
                                             QString variant, QString label, int clientScore);

WordLotteryPlugin::WordLotteryPlugin(ApiService* api)
    : HeldGamePlugin(
          {{"word_lottery", "text_fields", 0xFF9C27B0, "Slovní losování", "Word Lottery"},
           "word_lottery",
           "9_3min",
           arcadeSaveAfterChange | arcadeSaveOnPause | arcadeSaveOnDetach}),
      _api(api) {
  // Only the interval is set here; the countdown starts when `phaseChanged` reports the playing
  // phase.
  _timer.setInterval(1000);
  connect(&_timer, &QTimer::timeout, this, [this] { tick(); });
}

WordLotteryPlugin::~WordLotteryPlugin() = default;

QList<ArcadeVariantChoice> WordLotteryPlugin::variants() const {
  QList<ArcadeVariantChoice> choices;
  for (const WordLotteryVariant& variant : WordLotteryVariant::all())
    choices << ArcadeVariantChoice{variant.id, variant.label};
  return choices;
}

// The same variants in the same order as `variants`, but with their short labels.
QList<ArcadeVariantChoice> WordLotteryPlugin::leaderboardSwitcherChoices() const {
  QList<ArcadeVariantChoice> choices;
  for (const WordLotteryVariant& variant : WordLotteryVariant::all())
    choices << ArcadeVariantChoice{variant.id, variant.shortLabel()};
  return choices;
}

QString WordLotteryPlugin::leaderboardScoreText(const ArcadeLeaderboardEntry& entry) const {
  return QString::number(entry.score) + QStringLiteral(" b");
}

QString WordLotteryPlugin::leaderboardSubtitle(const ArcadeLeaderboardEntry&,
                                               const QString&) const {
  return {};
}

std::optional<QString> WordLotteryPlugin::historyEmptyText() const { return arcadeNoResultsText(); }

QString WordLotteryPlugin::choiceStatusLine(bool) const {
  return AppLocalizations::pair(QStringLiteral("Vymysli co nejvíce slov"),
                                QStringLiteral("Come up with as many words as possible"));
}

QString WordLotteryPlugin::statusLine(qint64, bool landscape) const {
  return choiceStatusLine(landscape);
}

std::optional<qint64> WordLotteryPlugin::playTimeSeconds() const {
  // The game's own length: a board chosen elsewhere never changes it.
  if (!_game) return 0;
  // For example, a round of 180 seconds with 50 left has been played for 130. Time spent in other
  // phases does not count, because the timer stands still then.
  return _game->totalSeconds() - _game->remainingSeconds();
}

// Reads the server's answer strictly: a field of the wrong type, or a single word that is no
// string, rejects the whole answer, and the caller falls back on the client's count. A missing
// field is accepted and leaves the verdict's initial value, so an object without "valid_words"
// means that no word was valid.
std::optional<WordLotteryVerdict> WordLotteryPlugin::readVerdict(
    const std::optional<Json>& answer) {
  if (!answer || !answer->is_object()) return std::nullopt;
  WordLotteryVerdict verdict;
  verdict.serverValidated = true;
  if (const auto valid = answer->find("valid_words"); valid != answer->end()) {
    if (!valid->is_array()) return std::nullopt;
    for (const Json& word : *valid) {
      if (!word.is_string()) return std::nullopt;
      verdict.validWords << QString::fromStdString(word.get<std::string>());
    }
  }
  if (const auto score = answer->find("score"); score != answer->end()) {
    if (!score->is_number_integer()) return std::nullopt;
    const qint64 value = score->get<qint64>();
    // Checked while still 64 bits wide: a score of 3000000000 is refused here, where the cast
    // below would turn it into another number.
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
      return std::nullopt;
    verdict.score = int(value);
  }
  return verdict;
}

// A free coroutine that owns copies of all it needs from the round, because the plugin may be
// destroyed while the server is answering. After the wait it reaches the plugin only through the
// guarded `self`; if that is gone, no verdict is shown but the result is still returned. With a
// null `api` it never waits and goes straight to the client's count.
QCoro::Task<ArcadeGameEnd> wordLotterySettle(QPointer<WordLotteryPlugin> self, ApiService* api,
                                             QStringList letters, QStringList words,
                                             QString variant, QString label, int clientScore) {
  std::optional<Json> answer;
  if (api) {
    QCoro::Task<std::optional<Json>> call = api->validateWords(letters, variant, words);
    answer = co_await std::move(call);
  }
  // Without a verdict every word counts, scored here.
  const WordLotteryVerdict verdict = WordLotteryPlugin::readVerdict(answer).value_or(
      WordLotteryVerdict{words, clientScore, false});
  if (self) self->_showVerdict(verdict);
  ArcadeGameEnd end;
  end.outcome = GameOutcome::neutral;
  end.score = verdict.score;
  // `historyTitle`, `historySubtitle` and `historyBadge` read these keys back from stored results,
  // so a key renamed here must be renamed there and in `end` as well.
  end.metadata = Json{{"letters", lotteryTexts(letters)},
                      {"words", lotteryTexts(words)},
                      {"valid_words", lotteryTexts(verdict.validWords)},
                      {"server_validated", verdict.serverValidated},
                      {"variant_label", label.toStdString()}};
  co_return end;
}

// Letters, words and score are taken from `_game` at the moment of the call, so the words sent to
// the server and the fallback score belong to the same state of the round.
std::optional<QCoro::Task<ArcadeGameEnd>> WordLotteryPlugin::settleEnd(qint64) {
  if (!_game) return std::nullopt;
  return wordLotterySettle(QPointer<WordLotteryPlugin>(this), _api, _game->letters(),
                           _game->foundWords(), _variantId,
                           WordLotteryVariant::byId(_variantId).label, _game->clientScore());
}

// The result without asking the server: the found words stand as the valid ones too, and the flag
// is false. It carries the same keys as the settled result, so the history reads both alike.
ArcadeGameEnd WordLotteryPlugin::end(qint64) const {
  ArcadeGameEnd e;
  if (!_game) return e;
  e.outcome = GameOutcome::neutral;
  e.score = _game->clientScore();
  e.metadata = Json{{"letters", lotteryTexts(_game->letters())},
                    {"words", lotteryTexts(_game->foundWords())},
                    {"valid_words", lotteryTexts(_game->foundWords())},
                    {"server_validated", false},
                    {"variant_label", WordLotteryVariant::byId(_variantId).label.toStdString()}};
  return e;
}

std::optional<ArcadeRowBadge> WordLotteryPlugin::historyBadge(
    const ArcadeGameResult& result) const {
  // Whether the server judged the words: a green seal, or an orange question mark for a result
  // counted by this client alone.
  const auto it = result.metadata.find("server_validated");
  // A result whose flag is missing or is no boolean counts as not validated and gets the question
  // mark.
  const bool validated = it != result.metadata.end() && it->is_boolean() && it->get<bool>();
  if (validated) return ArcadeRowBadge{QStringLiteral("verified"), {}, QColor(0x2E, 0x7D, 0x32)};
  return ArcadeRowBadge{QStringLiteral("help"), {}, QColor(0xE6, 0x51, 0x00)};
}

QString WordLotteryPlugin::historyTitle(const ArcadeGameResult& result) const {
  qsizetype count = lotteryMetaCount(result.metadata, "valid_words");
  // Falls back on the submitted words only when no list of valid ones was recorded. An empty list
  // counts as 0 and stays 0: a score of 0 with no valid word reads "0 bodů • 0 slov". With neither
  // list the -1 is raised to 0 below.
  if (count < 0) count = lotteryMetaCount(result.metadata, "words");
  return QStringLiteral("%1 bodů • %2 slov").arg(result.score).arg(std::max<qsizetype>(count, 0));
}

QString WordLotteryPlugin::historySubtitle(const ArcadeGameResult& result, const QString&) const {
  const auto it = result.metadata.find("variant_label");
  if (it != result.metadata.end() && it->is_string())
    return QString::fromStdString(it->get<std::string>());
  // Results without a stored label show the variant's id instead.
  return result.variant;
}

// The countdown runs only in the playing phase; any other phase stops it, and only the choosing
// phase also drops the round. Restarting the timer begins a full second, so the part of a second
// that had passed before a pause is not counted.
void WordLotteryPlugin::phaseChanged(ArcadePhase phase) {
  if (phase == ArcadePhase::playing) {
    // The check for a running timer matters: starting an active QTimer restarts its interval and
    // would delay the next tick.
    if (_playing && !_timer.isActive()) _timer.start();
    return;
  }
  _timer.stop();
  if (phase != ArcadePhase::choosing) return;
  // "Hrát znovu": the variant choice shows again, the variant kept.
  _game.reset();
  // Cleared together with `_game` before `_clearRound`, whose refresh reads both and would
  // otherwise draw the old round.
  _playing = false;
  _clearRound();
}

// Drops what the last round left in the view. With neither `_validating` nor `_verdict` set, the
// refresh at the end brings the game page back to the front.
void WordLotteryPlugin::_clearRound() {
  _validating = false;
  _verdict.reset();
  _inputError.reset();
  if (_entry) _entry->clear();
  _refresh();
}

// Sets up the round but does not start the clock; that waits for `phaseChanged`, which in turn
// needs `_playing` set here. The variant's id is taken from the one found, not from the argument.
void WordLotteryPlugin::create(const QString& variantId) {
  const WordLotteryVariant& variant = WordLotteryVariant::byId(variantId);
  _variantId = variant.id;
  _game = WordLotteryGame::newGame(variant);
  _playing = true;
  _clearRound();
  QPointer<WordLotteryPlugin> self(this);
  // The focus is set 300 ms later, and the state is tested again then, because the round may have
  // ended or been dropped in the meantime.
  QTimer::singleShot(300, this, [self] {
    if (self && self->_entry && self->_playing) self->_entry->setFocus();
  });
}

// The saved state is read into a local game and its time checked before any member is touched, so
// a refused save leaves the present round as it was.
void WordLotteryPlugin::restore(const ArcadeSavedGame& saved) {
  WordLotteryGame game = WordLotteryGame::fromJson(saved.stateJson);
  // Saved only while it runs: a game with no time left was never saved so and cannot be judged.
  if (game.remainingSeconds() <= 0)
    throw ArcadeRestoreError("\"remainingSeconds\" is 0 in a game still running");
  _game = std::move(game);
  _variantId = WordLotteryVariant::byId(saved.variant).id;
  _playing = true;
  _clearRound();
}

// One second of play. From 2 the time goes to 1 and `changed` is emitted; from 1 it goes to 0 and
// the round ends, so a running game never holds 0, which is the rule `restore` relies on.
void WordLotteryPlugin::tick() {
  if (!_game || !_playing) return;
  if (_game->remainingSeconds() > 1) {
    _game->setRemainingSeconds(_game->remainingSeconds() - 1);
    _refresh();
    emit changed();
    return;
  }
  _game->setRemainingSeconds(0);
  _timer.stop();
  _playing = false;
  // The waiting state is complete before `ended` goes out. A handler may settle the round during
  // the emit, and `_showVerdict` clears `_validating`; setting it afterwards would cover the
  // results with the waiting page again.
  _validating = true;
  _refresh();
  emit ended();
}

// Keeps the message and shows it under the entry, while nullopt hides the line. Before the view is
// built only the value is stored.
void WordLotteryPlugin::_setInputError(std::optional<QString> error) {
  _inputError = std::move(error);
  if (!_errorLine) return;
  _errorLine->setText(_inputError.value_or(QString()));
  _errorLine->setVisible(_inputError.has_value());
}

// Appends at the end of the text wherever the cursor stands. `setText` does not emit `textEdited`,
// so the handler that clears the error while typing does not run and the error is cleared here.
void WordLotteryPlugin::appendLetter(const QString& letter) {
  if (!_entry) return;
  _entry->setText(_entry->text() + letter);
  _entry->setCursorPosition(int(_entry->text().size()));
  _setInputError(std::nullopt);
}

void WordLotteryPlugin::backspaceLetter() {
  if (!_entry || _entry->text().isEmpty()) return;
  // One letter, which beyond the basic plane is two code units.
  QString text = _entry->text();
  const qsizetype size = text.size();
  // Both halves are checked, so a character stored as a high and a low surrogate loses two units,
  // while a plain letter or a lone surrogate loses one.
  const bool pair =
      size >= 2 && text.at(size - 1).isLowSurrogate() && text.at(size - 2).isHighSurrogate();
  text.chop(pair ? 2 : 1);
  _entry->setText(text);
  _entry->setCursorPosition(int(_entry->text().size()));
  _setInputError(std::nullopt);
}

// Serves both the Return key and the OK button. Blank input is ignored without a message; a
// refused word stays in the entry for correction next to the reason given by `addWord`. Only an
// accepted word clears the entry, and the focus goes back there because a click on OK may have
// taken it.
void WordLotteryPlugin::submitWord() {
  if (!_game || !_playing || !_entry) return;
  const QString text = _entry->text().trimmed();
  if (text.isEmpty()) return;
  const std::optional<QString> refusal = _game->addWord(text);
  if (refusal) {
    _setInputError(refusal);
    return;
  }
  _entry->clear();
  _setInputError(std::nullopt);
  _entry->setFocus();
  _refresh();
  emit statusChanged();
}

void WordLotteryPlugin::removeWord(const QString& word) {
  // After the time is up the words are fixed: they have been handed over for judging, and the
  // results page compares them with the verdict.
  if (!_game || !_playing) return;
  _game->removeWord(word);
  _refresh();
  emit statusChanged();
}

// `_verdict` must be set first, since `_buildResults` does nothing without it, and `_validating`
// must be false before the refresh, which would otherwise keep the waiting page in front.
void WordLotteryPlugin::_showVerdict(const WordLotteryVerdict& verdict) {
  _verdict = verdict;
  _validating = false;
  _buildResults();
  _refresh();
}

bool WordLotteryPlugin::keyDown(QKeyEvent* event) {
  // The entry takes the keys itself.
  Q_UNUSED(event)
  return false;
}

// Builds the three pages once and returns the same widget on later calls. The texts that follow
// the language and the colours of the scheme are left to `_refresh`, which the frame calls again
// on either change.
QWidget* WordLotteryPlugin::view() {
  if (_view) return _view;
  QPointer<WordLotteryPlugin> self(this);
  auto* view = new WordGameView([self] {
    if (!self) return;
    self->_refresh();
    // The results page has its colours fixed when it is built, so a refresh alone would leave the
    // old scheme's colours on it.
    if (self->_verdict) self->_buildResults();
  });
  view->setObjectName(QStringLiteral("wordLotteryView"));
  auto* outer = new QVBoxLayout(view);
  outer->setContentsMargins(0, 0, 0, 0);
  _stage = new QStackedWidget;
  outer->addWidget(_stage);

  // The game.
  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("wordLotteryActive"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  _active = scroll;
  auto* content = new QWidget;
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(16, 12, 16, 16);
  layout->setSpacing(12);
  auto* chips = new QHBoxLayout;
  _remainingValue = wordGameStatChip(chips, QStringLiteral("wordLotteryRemaining"), 24, 12);
  _wordsValue = wordGameStatChip(chips, QStringLiteral("wordLotteryWords"), 24, 12);
  _pointsValue = wordGameStatChip(chips, QStringLiteral("wordLotteryPoints"), 24, 12);
  layout->addLayout(chips);
  auto* entryRow = new QHBoxLayout;
  entryRow->setSpacing(8);
  _entry = new QLineEdit;
  _entry->setObjectName(QStringLiteral("wordLotteryEntry"));
  _entry->setPlaceholderText(QStringLiteral("Napiš nebo klepni na písmena…"));
  _entry->setProperty("keepsLanguage", true);
  _entry->setMinimumHeight(44);
  // `textEdited` reports only the user's own typing, not changes made by `setText` or `clear`, so
  // a tapped letter does not pass through here.
  connect(_entry, &QLineEdit::textEdited, this, [this] {
    if (_inputError) _setInputError(std::nullopt);
  });
  connect(_entry, &QLineEdit::returnPressed, this, [this] { submitWord(); });
  entryRow->addWidget(_entry, 1);
  _backspace = new QToolButton;
  _backspace->setObjectName(QStringLiteral("wordLotteryBackspace"));
  setButtonKind(_backspace, ButtonKind::outlined);
  _backspace->setFixedSize(44, 44);
  connect(_backspace, &QToolButton::clicked, this, [this] { backspaceLetter(); });
  entryRow->addWidget(_backspace);
  _ok = new QPushButton(QStringLiteral("OK"));
  _ok->setObjectName(QStringLiteral("wordLotteryOk"));
  _ok->setProperty("keepsLanguage", true);
  _ok->setMinimumHeight(44);
  connect(_ok, &QPushButton::clicked, this, [this] { submitWord(); });
  entryRow->addWidget(_ok);
  layout->addLayout(entryRow);
  _errorLine = wordGameLabel(QStringLiteral("wordLotteryError"), 12);
  _errorLine->setProperty("keepsLanguage", true);
  _errorLine->setWordWrap(true);
  _errorLine->hide();
  layout->addWidget(_errorLine);
  _tiles = new QWidget;
  _tiles->setObjectName(QStringLiteral("wordLotteryTiles"));
  // Constructed with `_tiles` as its parent, the layout is reached later through
  // `_tiles->layout()` and needs no member.
  new FlowLayout(_tiles, 8);
  layout->addWidget(_tiles);
  _wordList = new QWidget;
  _wordList->setObjectName(QStringLiteral("wordLotteryFound"));
  _wordColumn = new QVBoxLayout(_wordList);
  _wordColumn->setContentsMargins(0, 0, 0, 0);
  _wordColumn->setSpacing(6);
  layout->addWidget(_wordList);
  _noWords = wordGameLabel(QStringLiteral("wordLotteryNoWords"), 14);
  _noWords->setText(QStringLiteral("Zatím žádné slovo…"));
  _noWords->setAlignment(Qt::AlignCenter);
  _noWords->setProperty("role", "secondary");
  _noWords->setProperty("keepsLanguage", true);
  layout->addWidget(_noWords);
  layout->addStretch(1);
  scroll->setWidget(content);
  _stage->addWidget(_active);

  // The wait for the server's verdict.
  _validatingView = new QWidget;
  _validatingView->setObjectName(QStringLiteral("wordLotteryValidating"));
  auto* waiting = new QVBoxLayout(_validatingView);
  waiting->addStretch(1);
  waiting->addWidget(new ProgressRing(40), 0, Qt::AlignCenter);
  waiting->addSpacing(16);
  _validatingText = wordGameLabel(QStringLiteral("wordLotteryValidatingText"), 14);
  _validatingText->setAlignment(Qt::AlignCenter);
  waiting->addWidget(_validatingText);
  waiting->addStretch(1);
  _stage->addWidget(_validatingView);

  // Stays empty until a verdict arrives; `_buildResults` fills it through this layout.
  _results = new QWidget;
  _results->setObjectName(QStringLiteral("wordLotteryResults"));
  auto* results = new QVBoxLayout(_results);
  results->setContentsMargins(0, 0, 0, 0);
  _stage->addWidget(_results);
  // Set before the refresh, which returns at once while `_view` is null, and only after all the
  // labels and pages it writes to exist.
  _view = view;
  _refresh();
  return view;
}

// Brings the whole view in line with the state and can be called at any time, also without a view
// or a game. It runs on each tick, on each accepted or removed word and on a change of language or
// scheme.
void WordLotteryPlugin::_refresh() {
  if (!_view) return;
  const ColorScheme& colors = Theme::instance().colors();
  const QList<QPair<QString, QString>> captions = {
      {QStringLiteral("wordLotteryRemaining"),
       AppLocalizations::pair(QStringLiteral("Zbývá"), QStringLiteral("Remaining"))},
      {QStringLiteral("wordLotteryWords"),
       AppLocalizations::pair(QStringLiteral("Slova"), QStringLiteral("Words"))},
      {QStringLiteral("wordLotteryPoints"),
       AppLocalizations::pair(QStringLiteral("Body"), QStringLiteral("Points"))}};
  wordGameSetCaptions(_view, captions);
  const int remaining = _game ? _game->remainingSeconds() : 0;
  _remainingValue->setText(formatArcadeDuration(remaining));
  // Above 60 seconds the value keeps the default colour, from 60 to 31 it is orange, and from 30
  // down it is red.
  wordGameTint(_remainingValue, remaining <= 30 ? lotteryRed(colors)
                                : remaining <= 60
                                    ? (colors.dark ? colors.orange700 : QColor(0xC4, 0x3E, 0x00))
                                    : QColor());
  _wordsValue->setText(QString::number(_game ? _game->foundWords().size() : 0));
  _pointsValue->setText(QString::number(_game ? _game->clientScore() : 0));
  wordGameTint(_pointsValue, lotteryGreen(colors));
  wordGameTint(_errorLine, lotteryRed(colors));
  const QString tip =
      AppLocalizations::pair(QStringLiteral("Smazat písmeno"), QStringLiteral("Delete letter"));
  _backspace->setToolTip(tip);
  _backspace->setAccessibleName(tip);
  _backspace->setIcon(makeMaterialIcon(u"backspace", colors.primary));
  _validatingText->setText(AppLocalizations::pair(QStringLiteral("Ověřuji slova na serveru…"),
                                                  QStringLiteral("Verifying words on server…")));
  // The drawn letters, rebuilt only for a new draw.
  const QStringList letters = _game ? _game->letters() : QStringList();
  // The letters shown are remembered as a property of `_tiles`, so the refresh on every tick
  // leaves the tiles alone, and a tile is not replaced between press and release.
  if (_tiles->property("letters").toStringList() != letters) {
    lotteryClear(_tiles->layout());
    for (int i = 0; i < letters.size(); ++i) {
      auto* tile = new LetterTile(letters[i], false, _tiles);
      tile->setObjectName(QStringLiteral("wordLotteryTile_%1").arg(i));
      const QString letter = letters[i];
      connect(tile, &QAbstractButton::clicked, this, [this, letter] { appendLetter(letter); });
      _tiles->layout()->addWidget(tile);
    }
    _tiles->setProperty("letters", letters);
  }
  _rebuildWords();
  // The wait goes before the verdict, and the verdict before the game; with neither set the game
  // page shows.
  if (_validating) {
    _stage->setCurrentWidget(_validatingView);
  } else if (_verdict) {
    _stage->setCurrentWidget(_results);
  } else {
    _stage->setCurrentWidget(_active);
  }
}

// Replaces all the cards on every refresh, so once a second during play; no pointer to a card may
// be kept across refreshes. The index is signed, so the backward loop, which puts the newest word
// on top, also ends properly for an empty list.
void WordLotteryPlugin::_rebuildWords() {
  lotteryClear(_wordColumn);
  const QStringList found = _game ? _game->foundWords() : QStringList();
  const ColorScheme& colors = Theme::instance().colors();
  for (qsizetype i = found.size() - 1; i >= 0; --i) {
    const QString word = found[i];
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("wordLotteryWordCard"));
    // The selector by object name limits the background to the card itself; a bare declaration
    // would pass on to the labels and the button inside.
    card->setStyleSheet(
        QStringLiteral("#wordLotteryWordCard { background: %1; border-radius: 12px; }")
            .arg(colors.surfaceContainerLow.name()));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(12, 6, 6, 6);
    auto* badge = lotteryChip(QStringLiteral("+%1").arg(WordLotteryGame::wordPoints(word)),
                              lotteryGreen(colors), 0.15);
    QFont small = badge->font();
    small.setPixelSize(11);
    small.setBold(true);
    badge->setFont(small);
    row->addWidget(badge);
    QLabel* text = wordGameLabel(QStringLiteral("wordLotteryWord"), 15);
    QFont medium = text->font();
    medium.setWeight(QFont::Medium);
    text->setFont(medium);
    text->setTextFormat(Qt::PlainText);
    text->setText(word);
    text->setProperty("keepsLanguage", true);
    row->addWidget(text, 1);
    auto* remove = new QToolButton;
    remove->setObjectName(QStringLiteral("wordLotteryRemove"));
    remove->setIcon(makeMaterialIcon(u"close", colors.onSurfaceVariant));
    remove->setIconSize(QSize(18, 18));
    remove->setAccessibleName(word);
    remove->setEnabled(_playing);
    // The word is captured by value and removed by its text, since this card, and its place in the
    // list, may be gone after the next refresh.
    connect(remove, &QToolButton::clicked, this, [this, word] { removeWord(word); });
    row->addWidget(remove);
    _wordColumn->addWidget(card);
  }
  _noWords->setVisible(found.isEmpty());
}

// Builds the results page anew from the verdict and the words still held by `_game`, so the game
// must be kept until the player leaves the page. Old content is hidden first and deleted later,
// which lets a button that is still handling its click finish.
void WordLotteryPlugin::_buildResults() {
  if (!_view || !_verdict || !_game) return;
  for (QWidget* old : _results->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    old->hide();
    old->deleteLater();
  }
  const ColorScheme& colors = Theme::instance().colors();
  const WordLotteryVerdict& verdict = *_verdict;
  const QStringList found = _game->foundWords();
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("wordLotteryResultsContent"));
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(10);
  auto* trophy = new QLabel;
  trophy->setAlignment(Qt::AlignCenter);
  trophy->setPixmap(materialIconPixmap(u"emoji_events", 64, QColor(0xFF, 0xC1, 0x07)));
  column->addWidget(trophy);
  QLabel* score = wordGameLabel(QStringLiteral("wordLotteryScore"), 36, true);
  score->setText(QStringLiteral("%1 bodů").arg(verdict.score));
  score->setAlignment(Qt::AlignCenter);
  column->addWidget(score);
  QLabel* summary = wordGameLabel(QStringLiteral("wordLotterySummary"), 14);
  summary->setProperty("role", "secondary");
  summary->setAlignment(Qt::AlignCenter);
  // With 7 words found and 5 accepted this reads "5 z 7 slov platných"; without the server only
  // the 7 are given, as there is no judgement to compare with.
  summary->setText(
      verdict.serverValidated
          ? QStringLiteral("%1 z %2 slov platných").arg(verdict.validWords.size()).arg(found.size())
          : QStringLiteral("%1 slov (bez ověření serverem)").arg(found.size()));
  column->addWidget(summary);
  if (!verdict.serverValidated) {
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* icon = new QLabel;
    icon->setPixmap(materialIconPixmap(u"wifi_off", 14, colors.orange700));
    row->addWidget(icon);
    QLabel* offline = wordGameLabel(QStringLiteral("wordLotteryUnverified"), 12);
    offline->setText(QStringLiteral("Výsledek nebyl ověřen serverem"));
    wordGameTintPerScheme(offline, QColor(0xC4, 0x3E, 0x00), QColor(0xFF, 0xB7, 0x4D));
    row->addWidget(offline);
    row->addStretch(1);
    column->addLayout(row);
  }
  auto* divider = new QFrame;
  divider->setFrameShape(QFrame::HLine);
  divider->setFrameShadow(QFrame::Plain);
  column->addWidget(divider);
  // Adds a heading and a flow of chips to `column`. Captures by reference are enough because it is
  // called only within this method; `name` also yields the chips' object name, as in
  // "wordLotteryValidTitleChips".
  const auto chipSection = [&](const QString& heading, const QString& name,
                               const QStringList& words, const QColor& colour, double fill,
                               bool withPoints) {
    QLabel* title = wordGameLabel(name, 14, true);
    title->setText(heading);
    column->addWidget(title);
    auto* flow = new QWidget;
    flow->setObjectName(name + QStringLiteral("Chips"));
    auto* layout = new FlowLayout(flow, 8);
    for (const QString& word : words) {
      layout->addWidget(lotteryChip(
          withPoints ? QStringLiteral("%1 (+%2)").arg(word).arg(WordLotteryGame::wordPoints(word))
                     : word,
          colour, fill));
    }
    column->addWidget(flow);
  };
  if (!verdict.validWords.isEmpty())
    chipSection(QStringLiteral("Platná slova:"), QStringLiteral("wordLotteryValidTitle"),
                verdict.validWords, lotteryGreen(colors), 0.12, true);
  // The rejected words are those found that the verdict does not list. The comparison is exact, so
  // a word returned in another spelling or letter case would count as rejected.
  QStringList invalid;
  for (const QString& word : found) {
    if (!verdict.validWords.contains(word)) invalid << word;
  }
  if (verdict.serverValidated && !invalid.isEmpty())
    chipSection(QStringLiteral("Neplatná slova:"), QStringLiteral("wordLotteryInvalidTitle"),
                invalid, lotteryRed(colors), 0.10, false);
  auto* again = new QPushButton(QStringLiteral("Hrát znovu"));
  again->setObjectName(QStringLiteral("wordLotteryPlayAgain"));
  again->setIcon(makeMaterialIcon(u"refresh", colors.onPrimary));
  // Only asks for the choice; the round is dropped when `phaseChanged` reports the choosing phase.
  connect(again, &QPushButton::clicked, this, [this] { emit choiceRequested(); });
  column->addSpacing(8);
  column->addWidget(again);
  column->addStretch(1);
  // Done after the last label is added, since the recursive search marks just those that exist by
  // now, chips included. The button is no QLabel and is marked separately.
  for (QLabel* label : content->findChildren<QLabel*>()) label->setProperty("keepsLanguage", true);
  again->setProperty("keepsLanguage", true);
  scroll->setWidget(content);
  auto* overlay = new GameResultCelebrationOverlay(GameOutcome::neutral, scroll);
  overlay->setObjectName(QStringLiteral("wordLotteryCelebration"));
  _results->layout()->addWidget(overlay);
}

// The service is passed on as the lookup gives it; a null one is allowed, as `wordLotterySettle`
// then keeps the client's count.
std::unique_ptr<ArcadeGamePlugin> makeWordLotteryPlugin() {
  return std::make_unique<WordLotteryPlugin>(AppProviderRegistry::lookup<ApiService>());
}
