/*
 * Keeps the progress of an alchemy game: which elements are found, and in what order, over a fixed
 * catalogue and recipe table. The two constant tables become QString lists on first use, and from
 * those come the id index and the recipe hash used for lookups. A combination goes through makeKey
 * into the hash, and a hit goes on to _add. The constructors use _add too, and with them loading
 * and merging, so duplicates and unknown ids are dropped in one place. Progress is stored as a
 * JSON list of ids.
 */
#include "game_logic/arcade/alchemy/alchemy_logic.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <algorithm>

#include "game_logic/arcade/arcade_state_json.h"

namespace {

// A catalogue row made of pointers to literals, so the table itself builds no strings; elements()
// converts it once. The pointers must stay null-terminated, because fromUtf16 is called without a
// length.
struct AlchemyCatalogueEntry {
  // The identity of an element, used by the recipes and written into stored progress. Renaming one
  // makes _add drop it from older copies. The emoji cannot serve for this: clay and pottery share
  // one.
  const char16_t* id;
  const char16_t* emoji;
  const char16_t* name;
};

// The two ingredients may stand in either order, since makeKey sorts them. All three ids must
// exist in the catalogue: a misspelt result would still be returned by combine, but _add would
// ignore it and it would stay a new discovery forever.
struct AlchemyRecipeEntry {
  const char16_t* first;
  const char16_t* second;
  const char16_t* result;
};

// The element catalogue in display order: the four start elements, then every recipe's result in
// the order of the recipe table. Emoji are written by code point: several carry the invisible
// variation selector U+FE0F and four are sequences joined by U+200D.
const AlchemyCatalogueEntry kAlchemyElements[] = {
    {u"fire", u"\U0001F525", u"Oheň"},
    {u"water", u"\U0001F4A7", u"Voda"},
    {u"earth", u"\U0001F30D", u"Země"},
    {u"air", u"\U0001F32C\U0000FE0F", u"Vzduch"},
    {u"dust", u"\U0001F32A\U0000FE0F", u"Prach"},
    {u"smoke", u"\U0001F32B\U0000FE0F", u"Kouř"},
    {u"mist", u"\U0001F301", u"Mlha"},
    {u"lava", u"\U0001F30B", u"Láva"},
    {u"mud", u"\U0001F7EB", u"Bláto"},
    {u"steam", u"\U0001F4A8", u"Pára"},
    {u"fog", u"\U0001F32B\U0000FE0F", u"Smog"},
    {u"geyser", u"\U00002668\U0000FE0F", u"Gejzír"},
    {u"energy", u"\U000026A1", u"Energie"},
    {u"brick", u"\U0001F9F1", u"Cihla"},
    {u"swamp", u"\U0001F33F", u"Bažina"},
    {u"clay", u"\U0001F3FA", u"Hlína"},
    {u"rainbow", u"\U0001F308", u"Duha"},
    {u"stone", u"\U0001FAA8", u"Kámen"},
    {u"ash", u"\U0001F311", u"Popel"},
    {u"fertilizer", u"\U0001F331", u"Hnojivo"},
    {u"sun", u"\U00002600\U0000FE0F", u"Slunce"},
    {u"house", u"\U0001F3E0", u"Dům"},
    {u"poison_gas", u"\U00002620\U0000FE0F", u"Jedovatý plyn"},
    {u"pottery", u"\U0001F3FA", u"Keramika"},
    {u"flower", u"\U0001F338", u"Květ"},
    {u"metal", u"\U00002699\U0000FE0F", u"Kov"},
    {u"sand", u"\U0001F3D6\U0000FE0F", u"Písek"},
    {u"electricity", u"\U000026A1", u"Elektřina"},
    {u"magnet", u"\U0001F9F2", u"Magnet"},
    {u"glass", u"\U0001FA9F", u"Sklo"},
    {u"volcano", u"\U0001F30B", u"Sopka"},
    {u"garden", u"\U0001F33B", u"Zahrada"},
    {u"tree", u"\U0001F332", u"Strom"},
    {u"city", u"\U0001F3D9\U0000FE0F", u"Město"},
    {u"storm", u"\U000026C8\U0000FE0F", u"Bouřka"},
    {u"mountain", u"\U000026F0\U0000FE0F", u"Hora"},
    {u"tool", u"\U0001F527", u"Nástroj"},
    {u"light", u"\U0001F4A1", u"Světlo"},
    {u"life", u"\U0001F9A0", u"Život"},
    {u"fish", u"\U0001F41F", u"Ryba"},
    {u"bird", u"\U0001F426", u"Pták"},
    {u"ice", u"\U0001F9CA", u"Led"},
    {u"ocean", u"\U0001F30A", u"Oceán"},
    {u"diamond", u"\U0001F48E", u"Diamant"},
    {u"robot", u"\U0001F916", u"Robot"},
    {u"plant", u"\U0001F33F", u"Rostlina"},
    {u"forest", u"\U0001F332", u"Les"},
    {u"factory", u"\U0001F3ED", u"Továrna"},
    {u"bulb", u"\U0001F4A1", u"Žárovka"},
    {u"skyscraper", u"\U0001F3E2", u"Mrakodrap"},
    {u"sword", u"\U00002694\U0000FE0F", u"Meč"},
    {u"pipe", u"\U0001F529", u"Potrubí"},
    {u"human", u"\U0001F464", u"Člověk"},
    {u"civilization", u"\U0001F3DB\U0000FE0F", u"Civilizace"},
    {u"rocket", u"\U0001F680", u"Raketa"},
    {u"cyborg", u"\U0001F9BE", u"Kyborg"},
    {u"whale", u"\U0001F40B", u"Velryba"},
    {u"airplane", u"\U00002708\U0000FE0F", u"Letadlo"},
    {u"jewelry", u"\U0001F48D", u"Šperky"},
    {u"cabin", u"\U0001F3D5\U0000FE0F", u"Chata"},
    {u"tsunami", u"\U0001F30A", u"Tsunami"},
    {u"farmer", u"\U0001F468\U0000200D\U0001F33E", u"Zemědělec"},
    {u"cook", u"\U0001F468\U0000200D\U0001F373", u"Kuchař"},
    {u"ai", u"\U0001F916", u"Umělá inteligence"},
    {u"compass", u"\U0001F9ED", u"Kompas"},
    {u"cloud", u"\U00002601\U0000FE0F", u"Mrak"},
    {u"rain", u"\U0001F327\U0000FE0F", u"Déšť"},
    {u"perfume", u"\U0001F33A", u"Parfém"},
    {u"beach", u"\U0001F3D6\U0000FE0F", u"Pláž"},
    {u"charcoal", u"\U0001FAB5", u"Dřevěné uhlí"},
    {u"mirror", u"\U0001FA9E", u"Zrcadlo"},
    {u"sailor", u"\U000026F5", u"Námořník"},
    {u"politician", u"\U0001F3DB\U0000FE0F", u"Politik"},
    {u"astronaut", u"\U0001F468\U0000200D\U0001F680", u"Kosmonaut"},
    {u"snake", u"\U0001F40D", u"Had"},
    {u"bear", u"\U0001F43B", u"Medvěd"},
    {u"dragon", u"\U0001F409", u"Drak"},
    {u"mushroom", u"\U0001F344", u"Houby"},
    {u"fruit", u"\U0001F34E", u"Ovoce"},
    {u"river", u"\U0001F3DE\U0000FE0F", u"Řeka"},
    {u"island", u"\U0001F3DD\U0000FE0F", u"Ostrov"},
    {u"glacier", u"\U0001F3D4\U0000FE0F", u"Ledovec"},
    {u"snow", u"\U00002744\U0000FE0F", u"Sníh"},
    {u"wheat", u"\U0001F33E", u"Pšenice"},
    {u"bread", u"\U0001F35E", u"Chléb"},
    {u"beer", u"\U0001F37A", u"Pivo"},
    {u"candle", u"\U0001F56F\U0000FE0F", u"Svíčka"},
    {u"angel", u"\U0001F47C", u"Anděl"},
    {u"ghost", u"\U0001F47B", u"Duch"},
    {u"zombie", u"\U0001F9DF", u"Zombie"},
    {u"pirate", u"\U0001F3F4\U0000200D\U00002620\U0000FE0F", u"Pirát"},
    {u"knight", u"\U0001F93A", u"Rytíř"},
    {u"castle", u"\U0001F3F0", u"Hrad"},
    {u"king", u"\U0001F451", u"Král"},
    {u"phone", u"\U0001F4F1", u"Telefon"},
    {u"car", u"\U0001F697", u"Auto"},
    {u"submarine", u"\U0001F6A2", u"Ponorka"},
    {u"book", u"\U0001F4DA", u"Kniha"},
    {u"school", u"\U0001F3EB", u"Škola"},
    {u"hospital", u"\U0001F3E5", u"Nemocnice"},
    {u"music", u"\U0001F3B5", u"Hudba"},
    {u"art", u"\U0001F3A8", u"Umění"},
    {u"money", u"\U0001F4B0", u"Peníze"},
    {u"war", u"\U0001F3F9", u"Válka"},
    {u"museum", u"\U0001F3DB\U0000FE0F", u"Muzeum"},
    {u"soldier", u"\U0001FA96", u"Voják"},
    {u"merchant", u"\U0001F4BC", u"Obchodník"},
};

// The recipes: two ingredients and the result, one recipe per element that is not a start element.
const AlchemyRecipeEntry kAlchemyRecipes[] = {
    {u"air", u"earth", u"dust"},
    {u"air", u"fire", u"smoke"},
    {u"air", u"water", u"mist"},
    {u"earth", u"fire", u"lava"},
    {u"earth", u"water", u"mud"},
    {u"fire", u"water", u"steam"},
    {u"air", u"steam", u"fog"},
    {u"earth", u"steam", u"geyser"},
    {u"fire", u"steam", u"energy"},
    {u"fire", u"mud", u"brick"},
    {u"air", u"mud", u"swamp"},
    {u"dust", u"water", u"clay"},
    {u"fire", u"mist", u"rainbow"},
    {u"lava", u"water", u"stone"},
    {u"air", u"lava", u"ash"},
    {u"ash", u"water", u"fertilizer"},
    {u"fire", u"fog", u"sun"},
    {u"brick", u"water", u"house"},
    {u"air", u"swamp", u"poison_gas"},
    {u"clay", u"fire", u"pottery"},
    {u"earth", u"rainbow", u"flower"},
    {u"fire", u"stone", u"metal"},
    {u"stone", u"water", u"sand"},
    {u"energy", u"water", u"electricity"},
    {u"earth", u"energy", u"magnet"},
    {u"fire", u"sand", u"glass"},
    {u"lava", u"stone", u"volcano"},
    {u"fertilizer", u"flower", u"garden"},
    {u"earth", u"flower", u"tree"},
    {u"house", u"house", u"city"},
    {u"air", u"electricity", u"storm"},
    {u"air", u"stone", u"mountain"},
    {u"earth", u"metal", u"tool"},
    {u"air", u"sun", u"light"},
    {u"earth", u"sun", u"life"},
    {u"life", u"water", u"fish"},
    {u"air", u"life", u"bird"},
    {u"mist", u"stone", u"ice"},
    {u"ice", u"water", u"ocean"},
    {u"sand", u"stone", u"diamond"},
    {u"energy", u"metal", u"robot"},
    {u"life", u"mud", u"plant"},
    {u"plant", u"sun", u"forest"},
    {u"city", u"metal", u"factory"},
    {u"electricity", u"glass", u"bulb"},
    {u"house", u"metal", u"skyscraper"},
    {u"fire", u"metal", u"sword"},
    {u"metal", u"water", u"pipe"},
    {u"earth", u"life", u"human"},
    {u"human", u"tool", u"civilization"},
    {u"metal", u"volcano", u"rocket"},
    {u"electricity", u"human", u"cyborg"},
    {u"life", u"ocean", u"whale"},
    {u"air", u"bird", u"airplane"},
    {u"diamond", u"tool", u"jewelry"},
    {u"forest", u"human", u"cabin"},
    {u"ocean", u"storm", u"tsunami"},
    {u"human", u"plant", u"farmer"},
    {u"fire", u"human", u"cook"},
    {u"electricity", u"robot", u"ai"},
    {u"magnet", u"metal", u"compass"},
    {u"air", u"mountain", u"cloud"},
    {u"cloud", u"water", u"rain"},
    {u"flower", u"rain", u"perfume"},
    {u"ocean", u"sand", u"beach"},
    {u"fire", u"tree", u"charcoal"},
    {u"glass", u"sand", u"mirror"},
    {u"human", u"ocean", u"sailor"},
    {u"city", u"human", u"politician"},
    {u"human", u"rocket", u"astronaut"},
    {u"life", u"swamp", u"snake"},
    {u"forest", u"life", u"bear"},
    {u"bird", u"fire", u"dragon"},
    {u"forest", u"rain", u"mushroom"},
    {u"rain", u"tree", u"fruit"},
    {u"mountain", u"water", u"river"},
    {u"ocean", u"volcano", u"island"},
    {u"ice", u"mountain", u"glacier"},
    {u"air", u"ice", u"snow"},
    {u"earth", u"rain", u"wheat"},
    {u"fire", u"wheat", u"bread"},
    {u"water", u"wheat", u"beer"},
    {u"fire", u"pottery", u"candle"},
    {u"cloud", u"human", u"angel"},
    {u"human", u"smoke", u"ghost"},
    {u"human", u"poison_gas", u"zombie"},
    {u"sailor", u"sword", u"pirate"},
    {u"human", u"sword", u"knight"},
    {u"brick", u"mountain", u"castle"},
    {u"castle", u"human", u"king"},
    {u"glass", u"metal", u"phone"},
    {u"factory", u"metal", u"car"},
    {u"metal", u"ocean", u"submarine"},
    {u"human", u"tree", u"book"},
    {u"book", u"city", u"school"},
    {u"city", u"life", u"hospital"},
    {u"air", u"human", u"music"},
    {u"human", u"rainbow", u"art"},
    {u"civilization", u"metal", u"money"},
    {u"civilization", u"sword", u"war"},
    {u"art", u"city", u"museum"},
    {u"human", u"war", u"soldier"},
    {u"human", u"money", u"merchant"},
};

// Hash from a sorted ingredient pair to the result id, built once from recipes(). Insert replaces,
// so if a pair were listed twice the later recipe would win without notice and the earlier result
// could no longer be made from it.
const QHash<QString, QString>& recipeTable() {
  static const QHash<QString, QString> table = [] {
    QHash<QString, QString> made;
    for (const AlchemyRecipe& recipe : AlchemyLogic::recipes())
      made.insert(AlchemyLogic::makeKey(recipe.first, recipe.second), recipe.result);
    return made;
  }();
  return table;
}

}  // namespace

// Built on the first call and constant from then on, which is what lets element() hand out
// pointers into it.
const QList<AlchemyElement>& AlchemyLogic::elements() {
  static const QList<AlchemyElement> list = [] {
    QList<AlchemyElement> out;
    for (const AlchemyCatalogueEntry& e : kAlchemyElements)
      out << AlchemyElement{QString::fromUtf16(e.id), QString::fromUtf16(e.emoji),
                            QString::fromUtf16(e.name)};
    return out;
  }();
  return list;
}

// Looks the id up in a hash of list positions instead of walking the catalogue. The pointer refers
// into the static list, so it stays valid and the caller must not delete it; an unknown id gives
// null.
const AlchemyElement* AlchemyLogic::element(const QString& id) {
  static const QHash<QString, int> index = [] {
    QHash<QString, int> out;
    for (int i = 0; i < elements().size(); ++i) out.insert(elements()[i].id, i);
    return out;
  }();
  const auto it = index.constFind(id);
  return it == index.constEnd() ? nullptr : &elements()[*it];
}

const QList<AlchemyRecipe>& AlchemyLogic::recipes() {
  static const QList<AlchemyRecipe> list = [] {
    QList<AlchemyRecipe> out;
    for (const AlchemyRecipeEntry& r : kAlchemyRecipes)
      out << AlchemyRecipe{QString::fromUtf16(r.first), QString::fromUtf16(r.second),
                           QString::fromUtf16(r.result)};
    return out;
  }();
  return list;
}

// This order is also the discovery order of a new game, and so the order in which toJson writes
// these four.
const QStringList& AlchemyLogic::startElements() {
  static const QStringList start = {QStringLiteral("fire"), QStringLiteral("water"),
                                    QStringLiteral("earth"), QStringLiteral("air")};
  return start;
}

// Puts the smaller id first so that a pair has one key whichever way it is given: water with fire
// and fire with water both become fire+water. Two equal ids work as well, as in house+house, which
// makes a city.
QString AlchemyLogic::makeKey(const QString& a, const QString& b) {
  // QString orders by UTF-16 code units.
  return a < b ? a + u'+' + b : b + u'+' + a;
}

// Empty when the pair has no recipe, which is also the answer for ids the catalogue does not know.
std::optional<QString> AlchemyLogic::recipeResult(const QString& a, const QString& b) {
  const auto it = recipeTable().constFind(makeKey(a, b));
  if (it == recipeTable().constEnd()) return std::nullopt;
  return *it;
}

AlchemyLogic::AlchemyLogic() : AlchemyLogic(startElements()) {}

// Takes the list as it is given: the start elements are not added when it lacks them, so an empty
// list makes a game with nothing discovered. Order is kept, and a repeated id counts at its first
// place.
AlchemyLogic::AlchemyLogic(const QStringList& discovered) {
  for (const QString& id : discovered) _add(id);
}

// Keeps _known and _discovered in step: the first answers whether an id is present, the second
// remembers the order. Adding to one without the other would make contains and the stored text
// disagree.
void AlchemyLogic::_add(const QString& id) {
  // A stored copy comes from the server too: only what the catalogue knows is progress.
  if (!element(id)) return;
  if (_known.contains(id)) return;
  _known.insert(id);
  _discovered << id;
}

// Reads what toJson wrote. The length is checked before parsing and the number of items before the
// loop, so an oversized text costs little. A value of the wrong type counts against the whole
// text, while a text that is merely an unknown id is dropped later by _add.
AlchemyLogic AlchemyLogic::fromJson(const QString& text) {
  // The catalogue's ids written out take a few kilobytes: far more is no copy of this game.
  if (text.size() > kMaxStateChars)
    arcade_json::fail(QStringLiteral("the discovered elements are too long a text"));
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
  if (error.error != QJsonParseError::NoError || !document.isArray())
    arcade_json::fail(QStringLiteral("the discovered elements are not a JSON list"));
  const QJsonArray items = document.array();
  // Counts the raw items, so repeated and unknown ids use up the limit too, although they are
  // dropped afterwards.
  if (items.size() > kMaxStoredIds)
    arcade_json::fail(QStringLiteral("the discovered elements are too many"));
  QStringList ids;
  for (const QJsonValue& value : items) {
    if (!value.isString())
      arcade_json::fail(QStringLiteral("the discovered elements hold a value that is no text"));
    ids << value.toString();
  }
  return AlchemyLogic(ids);
}

// Writes the ids in discovery order without blanks, so that fromJson restores the same order. With
// nothing discovered the text is an empty pair of brackets.
QString AlchemyLogic::toJson() const {
  QString out = QStringLiteral("[");
  for (qsizetype i = 0; i < _discovered.size(); ++i) {
    if (i > 0) out += u',';
    out += arcade_json::quoted(_discovered[i]);
  }
  return out + u']';
}

// Returns the result whether or not it was known before; empty means no recipe. To learn if it is
// new, ask isNewDiscovery first: in a new game fire and water give true, but once combine has
// added steam the same question gives false. The ingredients are not checked against the
// discovered elements, so offering only those is up to the caller.
std::optional<QString> AlchemyLogic::combine(const QString& a, const QString& b) {
  std::optional<QString> result = recipeResult(a, b);
  if (result) _add(*result);
  return result;
}

// Changes nothing. A pair without a recipe gives false, just as a known result does.
bool AlchemyLogic::isNewDiscovery(const QString& a, const QString& b) const {
  const std::optional<QString> result = recipeResult(a, b);
  return result && !_known.contains(*result);
}

// Builds a sorted copy for display; _discovered itself keeps its order, which the stored text
// relies on.
QList<AlchemyElement> AlchemyLogic::discoveredElements() const {
  QList<AlchemyElement> out;
  for (const QString& id : _discovered)
    if (const AlchemyElement* e = element(id)) out << *e;
  const QStringList& start = startElements();
  // The start elements come first, then the rest, each group by name. Names compare by UTF-16 code
  // unit and not by Czech rules, so Člověk comes after Zrcadlo. The four start elements therefore
  // appear as Oheň, Voda, Vzduch, Země. Equal names would keep their discovery order, as the sort
  // is stable.
  std::stable_sort(out.begin(), out.end(),
                   [&start](const AlchemyElement& a, const AlchemyElement& b) {
                     const bool aStart = start.contains(a.id);
                     const bool bStart = start.contains(b.id);
                     if (aStart != bStart) return aStart;
                     return a.name < b.name;
                   });
  return out;
}

// Compares the two copies as sets, so a different discovery order still counts as same. If local
// has fire and steam and server has fire and mist, both flags are set and each has its own;
// without mist on the server, local has more.
AlchemyCopies compareAlchemyCopies(const AlchemyLogic& local, const AlchemyLogic& server) {
  bool localOnly = false;
  bool serverOnly = false;
  for (const QString& id : local.discoveredIds()) localOnly |= !server.contains(id);
  for (const QString& id : server.discoveredIds()) serverOnly |= !local.contains(id);
  // The case with both flags has to be tested first, or it would be reported as local having more.
  if (localOnly && serverOnly) return AlchemyCopies::eachHasItsOwn;
  if (localOnly) return AlchemyCopies::localHasMore;
  if (serverOnly) return AlchemyCopies::serverHasMore;
  return AlchemyCopies::same;
}

// Joins the two lists and lets the constructor drop the repeats; neither copy is changed. Local
// ids keep their places and the server's extra ones follow: fire, steam merged with fire, mist
// gives fire, steam, mist. Swapping the arguments keeps the same elements but changes their order.
AlchemyLogic mergeAlchemyCopies(const AlchemyLogic& local, const AlchemyLogic& server) {
  return AlchemyLogic(local.discoveredIds() + server.discoveredIds());
}
