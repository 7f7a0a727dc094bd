/*
 * Builds a deck from picture file names and scores how it is sorted against a countdown. create
 * groups the files by name prefix, draws two eligible categories and mixes their cards, and swipe
 * then walks _index through that deck one card at a time. tick moves the clock separately, so the
 * caller has to call it once per second. An empty deck does not end the game; when the time runs
 * out, swipe and tick both stop changing anything.
 */
#include "game_logic/arcade/swipe_sort/swipe_sort_logic.h"

#include <QHash>

#include "game_logic/arcade/game_random.h"
#include "game_logic/arcade/variant_table.h"

namespace {

struct SwipeSortCategory {
  const char* key;
  const char* label;
};

// Keys must stay lower case, because lookups lower-case their input before comparing. The row
// order feeds the shuffle in create, so moving a row changes the game a fixed seed deals.
const SwipeSortCategory kSwipeSortCategories[] = {
    {"nature", "Příroda"}, {"camp", "Tábor"}, {"activity", "Aktivita"}, {"animal", "Zvíře"},
    {"craft", "Tvorba"},   {"food", "Jídlo"}, {"sport", "Sport"},       {"people", "Lidé"},
};

}  // namespace

QStringList GameSwipeSortLogic::categoryKeys() {
  QStringList keys;
  for (const SwipeSortCategory& category : kSwipeSortCategories)
    keys << QString::fromUtf8(category.key);
  return keys;
}

std::optional<QString> GameSwipeSortLogic::categoryOf(const QString& file) {
  const qsizetype underscore = file.indexOf(u'_');
  // "Food_12.png" gives "food". A name that starts with "_" gives an empty key, which matches no
  // category.
  const QString key = (underscore < 0 ? file : file.left(underscore)).toLower();
  if (!categoryKeys().contains(key)) return std::nullopt;
  return key;
}

QString GameSwipeSortLogic::categoryLabel(const QString& key) {
  const QString lower = key.toLower();
  for (const SwipeSortCategory& category : kSwipeSortCategories)
    if (lower == QLatin1String(category.key)) return QString::fromUtf8(category.label);
  return key;
}

namespace {

// Files without a known category are dropped, and each group keeps the order of `files`. QHash has
// no dependable iteration order, so callers look groups up by key and do not loop over them.
QHash<QString, QStringList> swipeSortGroups(const QStringList& files) {
  QHash<QString, QStringList> groups;
  for (const QString& file : files)
    if (const std::optional<QString> key = GameSwipeSortLogic::categoryOf(file))
      groups[*key] << file;
  return groups;
}

QStringList swipeSortEligible(const QHash<QString, QStringList>& groups) {
  // In the table's order, so that a fixed seed deals the same game.
  QStringList eligible;
  for (const QString& key : GameSwipeSortLogic::categoryKeys())
    if (groups.value(key).size() >= GameSwipeSortLogic::kMinimumPerCategory) eligible << key;
  return eligible;
}

}  // namespace

QStringList GameSwipeSortLogic::eligibleCategories(const QStringList& files) {
  return swipeSortEligible(swipeSortGroups(files));
}

std::optional<GameSwipeSortLogic> GameSwipeSortLogic::create(const QStringList& files,
                                                             SwipeSortVariant variant) {
  return create(files, variant, GameRandom::forClass(u"swipe-sort"));
}

std::optional<GameSwipeSortLogic> GameSwipeSortLogic::create(const QStringList& files,
                                                             SwipeSortVariant variant,
                                                             GameRandom& random) {
  const QHash<QString, QStringList> groups = swipeSortGroups(files);
  QStringList eligible = swipeSortEligible(groups);
  random.shuffle(eligible);
  if (eligible.size() < 2) return std::nullopt;
  GameSwipeSortLogic game;
  game._variant = variant;
  game._categoryA = eligible[0];
  game._categoryB = eligible[1];
  for (const QString& key : {game._categoryA, game._categoryB}) {
    QStringList group = groups.value(key);
    random.shuffle(group);
    // mid stops at the end of a shorter list, so a group of 7 gives 7 cards and one of 40 gives
    // 15; the two halves of the deck may differ in size.
    for (const QString& file : group.mid(0, kCardsPerCategory))
      game._items << SwipeSortItem{file, key};
  }
  random.shuffle(game._items);
  game._secondsLeft = arcade_variants::infoOf(variant).seconds;
  return game;
}

std::optional<SwipeSortItem> GameSwipeSortLogic::currentCard() const {
  if (!hasCard()) return std::nullopt;
  return _items[_index];
}

bool GameSwipeSortLogic::swipe(bool left) {
  if (!hasCard() || isOver()) return false;
  // Comparing the two booleans covers both sides: left with a card of _categoryA is right, and so
  // is not left with a card of _categoryB.
  const bool right = left == (_items[_index].category == _categoryA);
  if (right)
    ++_correct;
  else
    ++_wrong;
  ++_index;
  return right;
}

bool GameSwipeSortLogic::tick() {
  // Returning false once the time is up means the end is reported just once, by the tick that
  // takes the clock from 1 to 0.
  if (isOver()) return false;
  --_secondsLeft;
  return isOver();
}
