/*
 * Runs one round of a five-letter guessing game: typed letters gather in an input line, submitting
 * scores them against the target, and the marked guess joins the history. Winning, losing, the
 * score and the keyboard colours are derived from that history and not stored, so they cannot
 * drift from it. Comparisons go through a folding table, while the guesses and the target keep
 * their accents. Restoring from JSON checks shapes and ranges, so that later code can rely on
 * five-letter words with five marks.
 */
#include "game_logic/arcade/wordle/wordle_logic.h"

#include <QHash>

#include "game_logic/arcade/arcade_state_json.h"

namespace {

const QHash<QChar, QChar>& wordleFolding() {
  // The table is turned round once, on first use, from base letter with its forms to form with its
  // base. It holds capitals only, so a letter must be upper-cased before the lookup.
  static const QHash<QChar, QChar> folding = [] {
    const std::pair<char16_t, const char16_t*> rows[] = {
        {u'A', u"ÁÀÂÄÃÅĀĂĄ"}, {u'C', u"ČĆĈĊ"}, {u'D', u"Ď\u00D0"}, {u'E', u"ÉÈÊËĚĒĔĖĘ"},
        {u'I', u"ÍÌÎÏĪĬĮ"},   {u'L', u"ĹĽĻŁ"}, {u'N', u"ŃŇÑŅ"},    {u'O', u"ÓÒÔÖÕŌŎŐ"},
        {u'R', u"ŘŔŖ"},       {u'S', u"ŠŚŜŞ"}, {u'T', u"ŤŢ"},      {u'U', u"ÚŮÙÛÜŨŪŬŰŲ"},
        {u'Y', u"ÝỲŶŸ"},      {u'Z', u"ŽŹŻ"},
    };
    QHash<QChar, QChar> map;
    for (const auto& [base, forms] : rows) {
      for (const char16_t* form = forms; *form; ++form) map.insert(QChar(*form), QChar(base));
    }
    return map;
  }();
  return folding;
}

}  // namespace

QChar WordleGame::baseLetter(QChar letter) {
  const QChar upper = letter.toUpper();
  // The second argument is the default for letters not in the table: "ř" becomes "Ř" and then "R",
  // while "x" becomes "X" and stays so.
  return wordleFolding().value(upper, upper);
}

QString WordleGame::baseWord(const QString& word) {
  QString folded;
  folded.reserve(word.size());
  // One unit in gives one unit out, so positions in the folded word match those in the original.
  for (const QChar letter : word) folded += baseLetter(letter);
  return folded;
}

bool WordleGame::isPlayableTarget(const QString& word) {
  const QString folded = baseWord(word);
  if (folded.size() != kLetters) return false;
  for (const QChar letter : folded) {
    if (letter < u'A' || letter > u'Z') return false;
  }
  return true;
}

QList<WordleLetterState> WordleGame::evaluate(const QString& guess, const QString& target) {
  QList<WordleLetterState> result(kLetters, WordleLetterState::absent);
  const QString g = baseWord(guess);
  QString t = baseWord(target);
  // A word of the wrong length leaves all five marks absent; the indexing below needs exactly five
  // letters in both.
  if (g.size() != kLetters || t.size() != kLetters) return result;
  constexpr QChar kUsed = QChar(0);
  // Exact matches must all be claimed before the second pass, or an earlier misplaced letter could
  // take the one they need. For LOLLY against HELLO the two middle Ls are correct here; then the
  // first L finds none left and is absent, O is present and Y is absent.
  for (int i = 0; i < kLetters; ++i) {
    if (g[i] == t[i]) {
      result[i] = WordleLetterState::correct;
      t[i] = kUsed;
    }
  }
  for (int i = 0; i < kLetters; ++i) {
    if (result[i] == WordleLetterState::correct) continue;
    const qsizetype j = t.indexOf(g[i]);
    if (j >= 0) {
      result[i] = WordleLetterState::present;
      // Blanking the letter lets it answer for one guess letter only.
      t[j] = kUsed;
    }
  }
  return result;
}

bool WordleGame::isWon() const {
  // Without this an empty history would reach last(), which needs a non-empty list. Looking at the
  // last guess is enough, as submitGuess takes none after a win.
  if (_guesses.isEmpty()) return false;
  for (const WordleLetterState state : _guesses.last().states) {
    if (state != WordleLetterState::correct) return false;
  }
  return true;
}

void WordleGame::addLetter(QChar letter) {
  if (isFinished() || _input.size() >= kLetters) return;
  // The accent is kept, so the player sees what was typed; folding waits until evaluate.
  _input += letter.toUpper();
}

void WordleGame::deleteLetter() {
  if (!_input.isEmpty()) _input.chop(1);
}

std::optional<QString> WordleGame::submitGuess() {
  // The length is tested before the finished state, so a finished game with a short input line
  // still returns the message.
  if (_input.size() < kLetters) return QStringLiteral("Slovo musí mít 5 písmen");
  if (isFinished()) return std::nullopt;
  // The marks are worked out before the input line is cleared, as both fields of the guess come
  // from it.
  _guesses << WordleGuess{_input, evaluate(_input, _target)};
  _input.clear();
  return std::nullopt;
}

WordleLetterState WordleGame::letterState(QChar letter) const {
  const QChar base = baseLetter(letter);
  WordleLetterState best = WordleLetterState::unknown;
  for (const WordleGuess& guess : _guesses) {
    for (int i = 0; i < guess.word.size() && i < guess.states.size(); ++i) {
      // The comparison relies on the enum's numeric order, so correct beats present and present
      // beats absent. A letter not yet guessed stays unknown.
      if (baseLetter(guess.word[i]) == base && int(guess.states[i]) > int(best))
        best = guess.states[i];
    }
  }
  return best;
}

// A win on the first guess gives 600, on the sixth 100.
int WordleGame::computeScore() const { return isWon() ? (7 - int(_guesses.size())) * 100 : 0; }

QString WordleGame::toJson() const {
  QString guesses = QStringLiteral("[");
  for (qsizetype i = 0; i < _guesses.size(); ++i) {
    QList<int> states;
    // Marks are saved as enum numbers, so renumbering the enum would change the meaning of stored
    // games.
    for (const WordleLetterState state : _guesses[i].states) states << int(state);
    if (i > 0) guesses += u',';
    guesses += QStringLiteral("{\"word\":%1,\"states\":%2}")
                   .arg(arcade_json::quoted(_guesses[i].word), arcade_json::list(states));
  }
  guesses += u']';
  return QStringLiteral("{\"targetWord\":%1,\"isDaily\":%2,\"guesses\":%3,\"currentInput\":%4}")
      .arg(arcade_json::quoted(_target),
           _isDaily ? QStringLiteral("true") : QStringLiteral("false"), guesses,
           arcade_json::quoted(_input));
}

WordleGame WordleGame::fromJson(const QString& text) {
  const QJsonObject object = arcade_json::parseObject(text);
  WordleGame game;
  game._target = arcade_json::readString(object, QStringLiteral("targetWord"));
  // Refused here because evaluate would mark each guess absent against a target of another length,
  // leaving the game impossible to win.
  if (!isPlayableTarget(game._target))
    arcade_json::fail(QStringLiteral("\"targetWord\" is not five letters"));
  const QJsonValue daily = arcade_json::required(object, QStringLiteral("isDaily"));
  if (!daily.isBool()) arcade_json::fail(QStringLiteral("\"isDaily\" is not true or false"));
  game._isDaily = daily.toBool();
  const QJsonArray guesses = arcade_json::readArray(object, QStringLiteral("guesses"));
  if (guesses.size() > kGuesses) arcade_json::fail(QStringLiteral("more than six guesses"));
  for (const QJsonValue& value : guesses) {
    if (!value.isObject()) arcade_json::fail(QStringLiteral("a guess is not an object"));
    const QJsonObject guess = value.toObject();
    WordleGuess read;
    read.word = arcade_json::readString(guess, QStringLiteral("word"));
    if (read.word.size() != kLetters)
      arcade_json::fail(QStringLiteral("a guess is not five letters"));
    const QList<int> states = arcade_json::readIntList(guess, QStringLiteral("states"), 0, 3);
    if (states.size() != kLetters) arcade_json::fail(QStringLiteral("a guess has not five states"));
    // The cast is valid because readIntList was given the range 0–3, which matches the enum's
    // values.
    for (const int state : states) read.states << WordleLetterState(state);
    game._guesses << read;
  }
  game._input = arcade_json::readString(object, QStringLiteral("currentInput"));
  // Fewer than five letters is fine: it is a guess still being typed.
  if (game._input.size() > kLetters)
    arcade_json::fail(QStringLiteral("\"currentInput\" is longer than five letters"));
  return game;
}
