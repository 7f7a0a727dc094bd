/*
 * Keeps a hangman game as a word, the base letters guessed so far and a limit of wrong ones. Wins,
 * losses and wrong guesses are not stored but worked out from these three on each call, so a game
 * read from JSON needs nothing else. Two tables link accented forms and bases: baseLetters goes
 * from a base to its forms, and its inverse serves baseOf.
 */
#include "game_logic/arcade/hangman/hangman_logic.h"

#include <QHash>
#include <algorithm>

#include "game_logic/arcade/arcade_state_json.h"

namespace {

// Built once from baseLetters, so a form added to that table is found here too. No form may stand
// under two bases, since the later insert would replace the earlier.
const QHash<QChar, QChar>& hangmanVariantToBase() {
  static const QHash<QChar, QChar> map = [] {
    QHash<QChar, QChar> inverse;
    const QMap<QChar, QString>& table = HangmanGame::baseLetters();
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
      for (const QChar form : it.value()) inverse.insert(form, it.key());
    }
    return inverse;
  }();
  return map;
}

// Whether some character of the word, as it stands, has a base letter.
bool hangmanHasBaseLetter(const QString& word);

}  // namespace

const QMap<QChar, QString>& HangmanGame::baseLetters() {
  static const QMap<QChar, QString> table = [] {
    QMap<QChar, QString> letters;
    for (char16_t c = u'A'; c <= u'Z'; ++c) letters.insert(QChar(c), QString(QChar(c)));
    const std::pair<char16_t, const char16_t*> accented[] = {
        {u'A', u"AÁ"},  {u'C', u"CČ"}, {u'D', u"DĎ"}, {u'E', u"EÉĚ"}, {u'I', u"IÍ"},
        {u'N', u"NŇ"},  {u'O', u"OÓ"}, {u'R', u"RŘ"}, {u'S', u"SŠ"},  {u'T', u"TŤ"},
        {u'U', u"UÚŮ"}, {u'Y', u"YÝ"}, {u'Z', u"ZŽ"},
    };
    // Inserting replaces the plain entry made above, which is why each string of forms must begin
    // with the base letter itself.
    for (const auto& [base, forms] : accented)
      letters.insert(QChar(base), QString::fromUtf16(forms));
    return letters;
  }();
  return table;
}

// The lookup is exact and the table holds upper-case forms only, so a lower-case letter has no
// base.
std::optional<QChar> HangmanGame::baseOf(QChar character) {
  const auto it = hangmanVariantToBase().constFind(character);
  if (it == hangmanVariantToBase().constEnd()) return std::nullopt;
  return *it;
}

namespace {

bool hangmanHasBaseLetter(const QString& word) {
  return std::any_of(word.cbegin(), word.cend(),
                     [](QChar character) { return HangmanGame::baseOf(character).has_value(); });
}

}  // namespace

bool HangmanGame::isPlayableWord(const QString& word) {
  // Upper-cases as newGame does, so the answer holds for the word the game will really use.
  return hangmanHasBaseLetter(word.toUpper());
}

HangmanGame HangmanGame::newGame(const QString& word) {
  HangmanGame game;
  game._word = word.toUpper();
  return game;
}

bool HangmanGame::isBaseInWord(QChar base) const {
  // A character outside the table has no forms and is looked for as itself.
  const QString forms = baseLetters().value(base, QString(base));
  return std::any_of(_word.cbegin(), _word.cend(),
                     [&](QChar character) { return forms.contains(character); });
}

int HangmanGame::wrongGuesses() const {
  return int(std::count_if(_guessed.cbegin(), _guessed.cend(),
                           [this](QChar base) { return !isBaseInWord(base); }));
}

bool HangmanGame::isWon() const {
  // A word with no letter to guess is no game to win.
  if (!hangmanHasBaseLetter(_word)) return false;
  // Each character with a base needs that base among the guesses; others are passed over. ČAJ-2 is
  // won with C, A and J.
  for (const QChar character : _word) {
    const std::optional<QChar> base = baseOf(character);
    if (base && !_guessed.contains(*base)) return false;
  }
  return true;
}

bool HangmanGame::isLetterRevealed(QChar character) const {
  // A character without a base is looked up as itself.
  return _guessed.contains(baseOf(character).value_or(character));
}

QList<QChar> HangmanGame::wrongLetters() const {
  QList<QChar> wrong;
  for (const QChar base : _guessed) {
    if (!isBaseInWord(base)) wrong << base;
  }
  std::sort(wrong.begin(), wrong.end());
  return wrong;
}

bool HangmanGame::canGuess(QChar base) const {
  // Both the win and the wrong count are worked out from the guesses, so guess needs no separate
  // check for a finished game.
  return !isWon() && wrongGuesses() < _limit && !_guessed.contains(base);
}

bool HangmanGame::guess(QChar base) {
  if (!canGuess(base)) return false;
  _guessed << base;
  return isBaseInWord(base);
}

int HangmanGame::computeScore(qint64 seconds) const {
  if (!isWon()) return 0;
  // The whole length counts, including characters that need no guess, and half seconds are
  // dropped: 5 characters, 2 wrong and 61 seconds give 750 - 200 - 30 = 520.
  const qint64 score = 150 * qint64(_word.size()) - 100 * wrongGuesses() - seconds / 2;
  return int(std::max<qint64>(0, score));
}

QString HangmanGame::toJson() const {
  QString guessed = QStringLiteral("[");
  for (qsizetype i = 0; i < _guessed.size(); ++i) {
    if (i > 0) guessed += u',';
    guessed += arcade_json::quoted(QString(_guessed[i]));
  }
  guessed += u']';
  // Joined, not filled in: a word from the server may itself hold "%1".
  return QStringLiteral("{\"word\":") + arcade_json::quoted(_word) +
         QStringLiteral(",\"guessedBases\":") + guessed + QStringLiteral(",\"maxWrongGuesses\":") +
         QString::number(_limit) + u'}';
}

HangmanGame HangmanGame::fromJson(const QString& text) {
  const QJsonObject object = arcade_json::parseObject(text);
  HangmanGame game;
  // The word is taken as saved, without upper-casing; lower-case letters in it would have no base
  // and never be asked for.
  game._word = arcade_json::readString(object, QStringLiteral("word"));
  if (!hangmanHasBaseLetter(game._word))
    arcade_json::fail(QStringLiteral("\"word\" holds no letter to guess"));
  for (const QJsonValue& value : arcade_json::readArray(object, QStringLiteral("guessedBases"))) {
    const QString base = value.toString();
    // The order matters: the length is tested before base[0] is read, as a value that is no string
    // gives an empty one. The last test refuses repeats, which would otherwise count twice as
    // wrong guesses.
    if (!value.isString() || base.size() != 1 || !baseLetters().contains(base[0]) ||
        game._guessed.contains(base[0])) {
      arcade_json::fail(
          QStringLiteral("\"guessedBases\" holds something that is no new base letter"));
    }
    game._guessed << base[0];
  }
  game._limit = int(arcade_json::readInt(object, QStringLiteral("maxWrongGuesses"), 1, 26));
  return game;
}
