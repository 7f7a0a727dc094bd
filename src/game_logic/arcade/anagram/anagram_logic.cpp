/*
 * Keeps one word puzzle as a lower-case target and two lists of upper-case letters, the pool and
 * the answer. After setup, a move only shifts letters between the two lists, so together they keep
 * holding the word's letters. Confirming joins the answer and normalizes it the same way as the
 * target, which bridges the difference in case. A saved state must pass a comparison of its
 * letters with the target's before it becomes a game. A finished game ignores taps, clearing and
 * further answers.
 */
#include "game_logic/arcade/anagram/anagram_logic.h"

#include <QHash>
#include <algorithm>

#include "game_logic/arcade/arcade_state_json.h"
#include "game_logic/arcade/game_random.h"

namespace {

struct CzechMark {
  char32_t base;
  char32_t mark;
  char32_t composed;
};

// The letters of Czech that a word may carry as a base letter followed by its mark.
constexpr CzechMark kCzechMarks[] = {
    {U'a', 0x0301, U'á'}, {U'c', 0x030C, U'č'}, {U'd', 0x030C, U'ď'}, {U'e', 0x0301, U'é'},
    {U'e', 0x030C, U'ě'}, {U'i', 0x0301, U'í'}, {U'n', 0x030C, U'ň'}, {U'o', 0x0301, U'ó'},
    {U'r', 0x030C, U'ř'}, {U's', 0x030C, U'š'}, {U't', 0x030C, U'ť'}, {U'u', 0x0301, U'ú'},
    {U'u', 0x030A, U'ů'}, {U'y', 0x0301, U'ý'}, {U'z', 0x030C, U'ž'},
};

// Base and mark must match as a pair: "c" with 0x030C gives "č", while "c" with 0x0301 gives
// nothing and the caller keeps both code points.
std::optional<char32_t> anagramComposed(char32_t base, char32_t mark) {
  for (const CzechMark& pair : kCzechMarks) {
    if (pair.base == base && pair.mark == mark) return pair.composed;
  }
  return std::nullopt;
}

QString anagramJoined(const QStringList& letters) { return letters.join(QString()); }

QStringList anagramReadLetters(const QJsonObject& object, const QString& key) {
  QStringList letters;
  for (const QJsonValue& value : arcade_json::readArray(object, key)) {
    // The size counts code points: "" gives 0 and "AB" gives 2, so both fail, while one letter
    // stored as a surrogate pair gives 1 and passes.
    if (!value.isString() || AnagramGame::splitLetters(value.toString()).size() != 1)
      arcade_json::fail(QStringLiteral("\"%1\" holds something that is not one letter").arg(key));
    letters << value.toString();
  }
  return letters;
}

QString anagramLetterList(const QStringList& letters) {
  QString out = QStringLiteral("[");
  for (qsizetype i = 0; i < letters.size(); ++i) {
    if (i > 0) out += u',';
    out += arcade_json::quoted(letters[i]);
  }
  return out + u']';
}

}  // namespace

const QList<AnagramVariant>& AnagramVariant::all() {
  static const QList<AnagramVariant> variants = {
      {QStringLiteral("daily"), QStringLiteral("Denní výzva (4–8 písmen)"), 4, 8, true},
      {QStringLiteral("easy"), QStringLiteral("Lehká (4–5 písmen)"), 4, 5, false},
      {QStringLiteral("medium"), QStringLiteral("Střední (6–7 písmen)"), 6, 7, false},
      {QStringLiteral("hard"), QStringLiteral("Těžká (8–10 písmen)"), 8, 10, false},
  };
  return variants;
}

const AnagramVariant& AnagramVariant::byId(const QString& id) {
  for (const AnagramVariant& variant : all()) {
    if (variant.id == id) return variant;
  }
  // Index 1 is the easy row, so this fallback depends on the order of the list in all().
  return all()[1];
}

QString AnagramGame::normalizeWord(const QString& word) {
  // Lower case has to come first, because the mark table lists only lower-case bases and "C" with
  // a caron would stay two points.
  const QString lower = word.trimmed().toLower();
  QList<char32_t> out;
  for (const char32_t point : lower.toUcs4()) {
    if (!out.isEmpty()) {
      // A mark is tried against the last point kept: "c", 0x030C, "a" ends as "č", "a".
      if (const auto composed = anagramComposed(out.last(), point)) {
        out.last() = *composed;
        continue;
      }
    }
    out << point;
  }
  return QString::fromUcs4(out.constData(), out.size());
}

QStringList AnagramGame::splitLetters(const QString& text) {
  QStringList letters;
  for (const char32_t point : text.toUcs4()) letters << QString::fromUcs4(&point, 1);
  return letters;
}

AnagramGame AnagramGame::newGame(const QString& word, const AnagramVariant& variant) {
  AnagramGame game;
  game._target = normalizeWord(word);
  game._variant = variant;
  // The letters in play are upper case while the target stays lower case; fromJson expects saved
  // letters in the same form.
  const QStringList letters = splitLetters(game._target.toUpper());
  const QString upper = anagramJoined(letters);
  GameRandom random = GameRandom::fresh(u"anagram");
  // Each attempt starts again from the word's own order. A word of one repeated letter, such as
  // "AAA", spells itself in any order, so the limit is what ends the loop there.
  for (int attempt = 0; attempt < 5; ++attempt) {
    game._pool = letters;
    random.shuffle(game._pool);
    if (anagramJoined(game._pool) != upper) break;
  }
  return game;
}

void AnagramGame::tapFromPool(int index) {
  if (_finished || index < 0 || index >= _pool.size()) return;
  _answer << _pool.takeAt(index);
}

void AnagramGame::tapFromAnswer(int index) {
  if (_finished || index < 0 || index >= _answer.size()) return;
  _pool << _answer.takeAt(index);
}

void AnagramGame::clearAnswer() {
  if (_finished) return;
  _pool << _answer;
  _answer.clear();
}

void AnagramGame::reshufflePool() {
  GameRandom random = GameRandom::fresh(u"anagram");
  random.shuffle(_pool);
}

bool AnagramGame::submit() {
  if (_finished) return _won;
  // A full answer is not required here: a shorter one differs from the target and takes the
  // wrong-answer path below.
  if (normalizeWord(anagramJoined(_answer)) == _target) {
    _won = true;
    _finished = true;
    return true;
  }
  _pool << _answer;
  _answer.clear();
  reshufflePool();
  return false;
}

int AnagramGame::computeScore() const {
  if (!_won) return 0;
  const qint64 top = 200 * qint64(wordLength());
  // For 5 letters the top is 1000: 120 seconds give 760, and 600 seconds would give -200 but are
  // raised to 50. The inner min keeps the lower bound from exceeding the upper when the word is
  // empty and the top is 0, which clamp requires.
  return int(std::clamp<qint64>(top - 2 * _elapsed, std::min<qint64>(50, top), top));
}

QString AnagramGame::toJson() const {
  // All seven values go into one arg call, which replaces the markers in a single pass, so a "%2"
  // inside a saved text is not taken for a marker.
  return QStringLiteral(
             "{\"targetWord\":%1,\"pool\":%2,\"answer\":%3,\"variantId\":%4,"
             "\"elapsedSeconds\":%5,\"isFinished\":%6,\"isWon\":%7}")
      .arg(arcade_json::quoted(_target), anagramLetterList(_pool), anagramLetterList(_answer),
           arcade_json::quoted(_variant.id), QString::number(_elapsed),
           arcade_json::boolean(_finished), arcade_json::boolean(_won));
}

AnagramGame AnagramGame::fromJson(const QString& text) {
  const QJsonObject object = arcade_json::parseObject(text);
  AnagramGame game;
  game._target = normalizeWord(arcade_json::readString(object, QStringLiteral("targetWord")));
  // An empty target would equal an empty answer, and the first submit would win.
  if (game._target.isEmpty()) arcade_json::fail(QStringLiteral("\"targetWord\" is empty"));
  game._pool = anagramReadLetters(object, QStringLiteral("pool"));
  game._answer = anagramReadLetters(object, QStringLiteral("answer"));
  game._variant =
      AnagramVariant::byId(arcade_json::readString(object, QStringLiteral("variantId")));
  game._elapsed = arcade_json::readInt(object, QStringLiteral("elapsedSeconds"), 0, 100000000);
  game._finished = arcade_json::readBool(object, QStringLiteral("isFinished"));
  game._won = arcade_json::readBool(object, QStringLiteral("isWon"));
  if (game._won && !game._finished)
    arcade_json::fail(QStringLiteral("\"isWon\" is true in a game not finished"));
  // The pool and the answer together hold the word's letters: anything else could never be won.
  QStringList held = game._pool + game._answer;
  QStringList wanted = splitLetters(game._target.toUpper());
  // Sorting both lists compares them with repeats counted but order ignored: "ANNA" needs exactly
  // two "A" and two "N", however they are split between pool and answer.
  std::sort(held.begin(), held.end());
  std::sort(wanted.begin(), wanted.end());
  if (held != wanted)
    arcade_json::fail(QStringLiteral("\"pool\" and \"answer\" do not hold the word's letters"));
  return game;
}
