/*
 * Deals, plays, scores and saves a memory game held as one plain value. A new state takes a random
 * choice of pictures, makes two cards of each and shuffles them; a card's place in the list is
 * then its place on the grid. Flips go through a small cycle: the first card is remembered by
 * index, the second settles the move, and a mismatch blocks further flips until the pair is turned
 * back. Saving writes the JSON by hand in a fixed key order, and loading checks each rule of the
 * state before handing it out, throwing on the first one broken.
 */
#include "game_logic/arcade/pexeso/pexeso_logic.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QSet>
#include <algorithm>
#include <array>

#include "game_logic/arcade/game_random.h"

namespace {

// Rows stand in the order of the enum, because the lookup uses the variant's number as the index.
// Twice the pairs equals columns times rows, as in medium: 2 × 12 = 4 × 6 = 24 cards.
constexpr std::array<PexesoVariantInfo, 3> kPexesoVariants{{
    {"easy", 8, 4, 4},
    {"medium", 12, 4, 6},
    {"hard", 18, 6, 6},
}};

// A JSON string literal with its escapes, from the one JSON writer of QtCore.
QString pexesoQuoted(const QString& text) {
  // QJsonDocument takes an array or object at the top, not a bare string, so the text is wrapped
  // in an array and the two brackets are cut off again: ["a.png"] becomes "a.png" with its quotes
  // kept.
  const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
  return QString::fromUtf8(array.mid(1, array.size() - 2));
}

QString pexesoBool(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

[[noreturn]] void pexesoFail(const char* what) {
  throw ArcadeRestoreError(std::string("pexeso: ") + what);
}

// Reads a non-negative whole number up to 1e9, which fits an int. JSON numbers arrive as doubles,
// so 3.0 passes as 3, while 3.5 differs from its truncated value and fails. A missing key gives an
// undefined value and fails the type test.
int pexesoInt(const QJsonObject& object, const QString& key) {
  const QJsonValue value = object.value(key);
  if (!value.isDouble()) pexesoFail("an integer is missing or of another type");
  const double number = value.toDouble();
  if (number != double(qint64(number)) || number < 0 || number > 1e9)
    pexesoFail("an integer is out of range");
  return int(number);
}

bool pexesoFlag(const QJsonObject& object, const QString& key) {
  const QJsonValue value = object.value(key);
  if (!value.isBool()) pexesoFail("a flag is missing or of another type");
  return value.toBool();
}

}  // namespace

const PexesoVariantInfo& pexesoVariantInfo(PexesoVariant variant) {
  return kPexesoVariants[std::size_t(variant)];
}

// The first row with the same id wins, and its index is cast back to the enum, so this too relies
// on the table's order.
PexesoVariant pexesoVariantFromId(const QString& id) {
  for (std::size_t i = 0; i < kPexesoVariants.size(); ++i)
    if (id == QLatin1String(kPexesoVariants[i].id)) return PexesoVariant(i);
  return PexesoVariant::easy;
}

PexesoState PexesoState::create(PexesoVariant variant, const QStringList& imageFiles) {
  GameRandom& random = GameRandom::forClass(u"pexeso");
  QStringList files = imageFiles;
  // Shuffling before the cut makes the pictures themselves a random choice when there are more
  // than the variant needs.
  random.shuffle(files);
  // With too few pictures the game is dealt smaller: 5 pictures on easy give 5 pairs, 10 cards.
  const int pairs = int(std::min<qsizetype>(pexesoVariantInfo(variant).pairs, files.size()));
  PexesoState state;
  state.variant = variant;
  for (int i = 0; i < pairs; ++i) {
    // Both cards share the pair id and picture but have ids of their own: pair 3 gets cards 6 and
    // 7. The ids stay with the cards through the shuffle below.
    state.cards << PexesoCard{2 * i, i, files[i], false, false}
                << PexesoCard{2 * i + 1, i, files[i], false, false};
  }
  random.shuffle(state.cards);
  return state;
}

// Turns one card and, if it is the second of a move, settles the pair. The first card of a move
// also returns invalid although it has been turned, so a caller who must tell that from a refused
// flip has to look at the state.
PexesoFlipResult PexesoState::flipCard(int index) {
  if (isAwaitingFlipBack) return PexesoFlipResult::invalid;
  if (index < 0 || index >= cards.size()) return PexesoFlipResult::invalid;
  PexesoCard& card = cards[index];
  // This also refuses a second flip of the first card, which would otherwise match itself.
  if (card.isMatched || card.isFaceUp) return PexesoFlipResult::invalid;
  card.isFaceUp = true;
  if (!firstFlippedIndex) {
    firstFlippedIndex = index;
    return PexesoFlipResult::invalid;
  }
  // A move is counted on its second card, matched or not.
  ++moves;
  PexesoCard& first = cards[*firstFlippedIndex];
  // Cleared before the outcome is known, so that after a match or a mismatch the next accepted
  // flip begins a new move.
  firstFlippedIndex.reset();
  if (first.pairId == card.pairId) {
    first.isMatched = true;
    card.isMatched = true;
    return PexesoFlipResult::matched;
  }
  // Both cards stay face up, and every flip is refused until resetUnmatched lifts this flag.
  isAwaitingFlipBack = true;
  return PexesoFlipResult::noMatch;
}

void PexesoState::resetUnmatched() {
  for (PexesoCard& card : cards)
    if (card.isFaceUp && !card.isMatched) card.isFaceUp = false;
  isAwaitingFlipBack = false;
}

// True for an empty list of cards as well, so a game dealt without pictures is over at once.
bool PexesoState::isGameOver() const {
  return std::all_of(cards.begin(), cards.end(), [](const PexesoCard& c) { return c.isMatched; });
}

qint64 PexesoState::computeScore(qint64 elapsedSeconds) const {
  const qint64 pairs = pexesoVariantInfo(variant).pairs;
  // One move per pair is the least a full board needs, so the moves beyond that number cost
  // points. On easy, 10 moves in 60 seconds give 500 × 8 − 20 × 2 − 60 = 3900.
  const qint64 extraMoves = std::max<qint64>(0, moves - pairs);
  return std::max<qint64>(0, 500 * pairs - 20 * extraMoves - elapsedSeconds);
}

QStringList PexesoState::imageFiles() const {
  QStringList files;
  for (const PexesoCard& card : cards)
    if (!files.contains(card.imageFile)) files << card.imageFile;
  return files;
}

QString PexesoState::toJson() const {
  QStringList cardTexts;
  for (const PexesoCard& c : cards) {
    // The strings go into one arg call together, which fills their places in a single pass.
    // Chained calls would search the inserted file name again and replace a %4 inside it.
    cardTexts << QStringLiteral(
                     "{\"id\":%1,\"pairId\":%2,\"imageFile\":%3,\"isFaceUp\":%4,\"isMatched\":%5}")
                     .arg(c.id)
                     .arg(c.pairId)
                     .arg(pexesoQuoted(c.imageFile), pexesoBool(c.isFaceUp),
                          pexesoBool(c.isMatched));
  }
  // The joined cards hold file names too, so they are filled in last and in the same pass as the
  // other strings.
  return QStringLiteral(
             "{\"variant\":\"%1\",\"moves\":%2,\"firstFlippedIndex\":%3,"
             "\"isAwaitingFlipBack\":%4,\"cards\":[%5]}")
      .arg(QLatin1String(pexesoVariantInfo(variant).id))
      .arg(moves)
      .arg(firstFlippedIndex ? QString::number(*firstFlippedIndex) : QStringLiteral("null"),
           pexesoBool(isAwaitingFlipBack), cardTexts.join(u','));
}

// Builds the state field by field and throws before returning if a rule is broken, so a caller
// gets no half-read state. The variant comes first because its pair count limits the cards.
PexesoState PexesoState::fromJson(const QString& text) {
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
  if (error.error != QJsonParseError::NoError || !document.isObject())
    pexesoFail("the state is no JSON object");
  const QJsonObject object = document.object();
  PexesoState state;
  const QJsonValue variant = object.value(u"variant");
  if (!variant.isString()) pexesoFail("the variant is missing or of another type");
  state.variant = pexesoVariantFromId(variant.toString());
  state.moves = pexesoInt(object, QStringLiteral("moves"));
  state.isAwaitingFlipBack = pexesoFlag(object, QStringLiteral("isAwaitingFlipBack"));
  const QJsonValue cards = object.value(u"cards");
  if (!cards.isArray()) pexesoFail("the cards are missing or of another type");
  const QJsonArray cardArray = cards.toArray();
  const int pairs = pexesoVariantInfo(state.variant).pairs;
  // Fewer cards than the variant's full board are accepted, since a game may be dealt from too few
  // pictures; an odd number could not form pairs.
  if (cardArray.size() % 2 != 0 || cardArray.size() > 2 * pairs)
    pexesoFail("the number of cards does not fit the variant");
  const int cardCount = int(cardArray.size());
  QSet<int> ids;
  QHash<int, int> pairCounts;
  QHash<int, QString> pairFiles;
  for (const QJsonValue& value : cardArray) {
    if (!value.isObject()) pexesoFail("a card is no object");
    const QJsonObject o = value.toObject();
    PexesoCard card;
    card.id = pexesoInt(o, QStringLiteral("id"));
    card.pairId = pexesoInt(o, QStringLiteral("pairId"));
    const QJsonValue file = o.value(u"imageFile");
    if (!file.isString()) pexesoFail("a card's picture is missing or of another type");
    card.imageFile = file.toString();
    card.isFaceUp = pexesoFlag(o, QStringLiteral("isFaceUp"));
    card.isMatched = pexesoFlag(o, QStringLiteral("isMatched"));
    // Being below the card count and unique, the ids of a full read are 0 to cardCount − 1, each
    // once.
    if (card.id >= cardCount || ids.contains(card.id)) pexesoFail("a card id is out of range");
    if (card.pairId >= cardCount / 2) pexesoFail("a pair id is out of range");
    if (card.isMatched && !card.isFaceUp) pexesoFail("a matched card lies face down");
    ids.insert(card.id);
    // With pair ids below half the card count and at most two cards to each, the total leaves
    // exactly two cards for every pair: 16 cards over 8 pair ids cannot leave one short.
    if (++pairCounts[card.pairId] > 2) pexesoFail("a pair has more than two cards");
    if (pairFiles.contains(card.pairId) && pairFiles[card.pairId] != card.imageFile)
      pexesoFail("the cards of a pair show different pictures");
    pairFiles[card.pairId] = card.imageFile;
    state.cards << card;
  }
  const QJsonValue first = object.value(u"firstFlippedIndex");
  // A missing key reads as undefined, not null, and fails in the last branch; a state without an
  // open first card must say null.
  if (first.isDouble()) {
    const int index = pexesoInt(object, QStringLiteral("firstFlippedIndex"));
    if (index >= cardCount) pexesoFail("the first flipped index is out of range");
    if (!state.cards[index].isFaceUp || state.cards[index].isMatched)
      pexesoFail("the first flipped card is not open");
    state.firstFlippedIndex = index;
  } else if (!first.isNull()) {
    pexesoFail("the first flipped index is of another type");
  }
  const auto open = std::count_if(state.cards.begin(), state.cards.end(),
                                  [](const PexesoCard& c) { return c.isFaceUp && !c.isMatched; });
  // One open card may wait for its partner, and two may be a mismatch on show, but a remembered
  // first card must be the single open one.
  if (open > 2 || (state.firstFlippedIndex && open != 1))
    pexesoFail("more cards are open than one move allows");
  // Saved during the look at a non-matching pair: turn the pair back, as the wait would have.
  if (state.isAwaitingFlipBack || (!state.firstFlippedIndex && open > 0)) state.resetUnmatched();
  return state;
}
