/*
 * Deals a hand of letter tiles, checks typed words against it and keeps the accepted ones, with
 * the time, as a state that can be saved as JSON. A new game takes its hand from the front of a
 * shuffled bag. Each word is normalised, then tested for length, repetition and available tiles
 * before it joins the list. The score is worked out from that list on demand, so removing a word
 * needs no correction elsewhere. The clock is only stored here: the caller counts it down through
 * the setter.
 */
#include "game_logic/arcade/word_lottery/word_lottery_logic.h"

#include <QHash>

#include "game_logic/arcade/arcade_state_json.h"
#include "game_logic/arcade/game_random.h"

namespace {

// One text per code point.
QStringList lotteryCharacters(const QString& text) {
  QStringList out;
  // Going through UCS-4 keeps a surrogate pair together as one character, which iterating over the
  // QString would split.
  for (const char32_t point : text.toUcs4()) out << QString::fromUcs4(&point, 1);
  return out;
}

QString lotteryTextList(const QStringList& texts) {
  QString out = QStringLiteral("[");
  for (qsizetype i = 0; i < texts.size(); ++i) {
    if (i > 0) out += u',';
    out += arcade_json::quoted(texts[i]);
  }
  return out + u']';
}

QStringList lotteryReadTexts(const QJsonObject& object, const QString& key) {
  QStringList texts;
  for (const QJsonValue& value : arcade_json::readArray(object, key)) {
    if (!value.isString()) arcade_json::fail(QStringLiteral("\"%1\" holds a non-text").arg(key));
    texts << value.toString();
  }
  return texts;
}

}  // namespace

const QList<WordLotteryVariant>& WordLotteryVariant::all() {
  // Built once and kept for the life of the program, so the references byId returns stay valid.
  static const QList<WordLotteryVariant> variants = {
      {QStringLiteral("7_2min"), QStringLiteral("7 písmen / 2 min"), 7, 120},
      {QStringLiteral("9_3min"), QStringLiteral("9 písmen / 3 min"), 9, 180},
      {QStringLiteral("12_5min"), QStringLiteral("12 písmen / 5 min"), 12, 300},
  };
  return variants;
}

const WordLotteryVariant& WordLotteryVariant::byId(const QString& id) {
  for (const WordLotteryVariant& variant : all()) {
    if (variant.id == id) return variant;
  }
  // The fallback is found by position, so reordering or shortening the list changes which variant
  // an unknown id gets.
  return all()[1];
}

QString WordLotteryVariant::shortLabel() const {
  return label.section(QStringLiteral(" / "), 0, 0);
}

const QList<QPair<QString, int>>& WordLotteryGame::bag() {
  static const QList<QPair<QString, int>> tiles = [] {
    const struct {
      const char16_t* letter;
      int count;
    } raw[] = {{u"A", 9}, {u"E", 8}, {u"I", 6}, {u"O", 6}, {u"U", 4}, {u"Á", 3}, {u"É", 2},
               {u"Í", 3}, {u"Ě", 4}, {u"N", 7}, {u"S", 5}, {u"T", 6}, {u"R", 5}, {u"L", 4},
               {u"K", 4}, {u"D", 4}, {u"M", 4}, {u"P", 4}, {u"V", 4}, {u"B", 2}, {u"C", 3},
               {u"Č", 2}, {u"H", 3}, {u"J", 3}, {u"Ř", 3}, {u"Š", 3}, {u"Z", 3}, {u"Ž", 2},
               {u"Ý", 3}, {u"F", 1}, {u"G", 1}, {u"Ó", 1}, {u"Ú", 1}, {u"Ů", 1}, {u"Ň", 1},
               {u"Ď", 1}, {u"Ť", 1}};
    QList<QPair<QString, int>> list;
    for (const auto& tile : raw) list.append({QString::fromUtf16(tile.letter), tile.count});
    return list;
  }();
  return tiles;
}

QStringList WordLotteryGame::drawLetters(int count, GameRandom& random) {
  QStringList tiles;
  // The counts are expanded to one entry per tile, so after the shuffle a prefix is a draw without
  // replacement, and a letter with more tiles is likelier to come up.
  for (const auto& [letter, number] : bag()) {
    for (int i = 0; i < number; ++i) tiles << letter;
  }
  random.shuffle(tiles);
  // The count is bounded by the bag: 200 yields all 127 tiles and a negative count yields none.
  return tiles.mid(0, qBound(0, count, int(tiles.size())));
}

int WordLotteryGame::wordPoints(const QString& word) {
  const int length = int(word.toUcs4().size());
  // Lengths 3, 4 and 7 give 1, 2 and 5 points. Anything shorter also gives 1, since the minimum
  // length is enforced in addWord and not here.
  return length <= 3 ? 1 : length - 2;
}

WordLotteryGame WordLotteryGame::newGame(const WordLotteryVariant& variant) {
  GameRandom random = GameRandom::fresh(u"word_lottery");
  return withLetters(drawLetters(variant.letterCount, random), variant.seconds);
}

WordLotteryGame WordLotteryGame::withLetters(QStringList letters, int seconds) {
  WordLotteryGame game;
  game._letters = std::move(letters);
  game._total = seconds;
  game._remaining = seconds;
  return game;
}

std::optional<QString> WordLotteryGame::addWord(const QString& input) {
  // Normalising comes first, so "pes " and "PES" are the same word to the duplicate check and the
  // list holds one form only.
  const QString word = input.trimmed().toUpper();
  if (word.toUcs4().size() < 3) return QStringLiteral("Slovo musí mít alespoň 3 písmena");
  if (_found.contains(word)) return QStringLiteral("Slovo už bylo zadáno");
  if (!canFormWord(word)) return QStringLiteral("Toto slovo nelze složit z dostupných písmen");
  _found << word;
  return std::nullopt;
}

bool WordLotteryGame::canFormWord(const QString& word) const {
  // The tally is rebuilt on each call, which is what makes the tiles available again for the next
  // word. With tiles A, N, A the word ANA passes, while ANNA fails at its second N because the
  // count has dropped to 0.
  QHash<QString, int> left;
  for (const QString& letter : _letters) ++left[letter];
  for (const QString& character : lotteryCharacters(word.toUpper())) {
    // find is used rather than operator[], which would insert an entry for a letter the hand
    // lacks.
    auto it = left.find(character);
    if (it == left.end() || *it <= 0) return false;
    --*it;
  }
  return true;
}

int WordLotteryGame::clientScore() const {
  int score = 0;
  for (const QString& word : _found) score += wordPoints(word);
  return score;
}

QString WordLotteryGame::toJson() const {
  // The four-argument form of arg replaces the markers in a single pass, so a "%2" inside a saved
  // text is left alone. Chained calls would substitute into it.
  return QStringLiteral(
             "{\"letters\":%1,\"foundWords\":%2,\"totalSeconds\":%3,"
             "\"remainingSeconds\":%4}")
      .arg(lotteryTextList(_letters), lotteryTextList(_found), QString::number(_total),
           QString::number(_remaining));
}

WordLotteryGame WordLotteryGame::fromJson(const QString& text) {
  const QJsonObject object = arcade_json::parseObject(text);
  WordLotteryGame game;
  game._letters = lotteryReadTexts(object, QStringLiteral("letters"));
  game._found = lotteryReadTexts(object, QStringLiteral("foundWords"));
  game._total = int(arcade_json::readInt(object, QStringLiteral("totalSeconds"), 1, 86400));
  // The total must be read first, because it is the upper limit for the time left.
  game._remaining =
      int(arcade_json::readInt(object, QStringLiteral("remainingSeconds"), 0, game._total));
  // A hand without letters is refused, while an empty list of found words is a normal early game.
  if (game._letters.isEmpty()) arcade_json::fail(QStringLiteral("\"letters\" is empty"));
  return game;
}
