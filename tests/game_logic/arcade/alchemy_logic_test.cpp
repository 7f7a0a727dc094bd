// Emoji alchemy: the catalogue and recipes (each emoji one emoji for emoji-regex, tests/peers;
// every element but the start ones made by exactly one recipe), keys and name order by UTF-16
// code units as Node's default sort has them, combining, and the text form with damaged texts
// refused.

#include "game_logic/arcade/alchemy/alchemy_logic.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <functional>

#include "game_logic/arcade/arcade_restore_error.h"

namespace {

// Starts from this source file's own path, so tests/game_logic/arcade leads two levels up and into
// tests/peers. The source tree must be there when the test runs, and a relative __FILE__ would be
// resolved against the current directory.
QString alchemyPeersDir() {
  return QFileInfo(QStringLiteral(__FILE__)).dir().absoluteFilePath(QStringLiteral("../../peers"));
}

// Sends the input as JSON to the Node script and returns its JSON answer. A missing tool counts as
// a failure, not a skip. ADD_FAILURE with an empty return is used because the ASSERT macros do not
// compile in a function that returns a value; the caller has to stop on nullopt.
std::optional<QJsonObject> alchemyNodeCheck(const QJsonObject& input) {
  const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
  if (node.isEmpty()) {
    ADD_FAILURE() << "node is not installed (scripts/install-deps installs it)";
    return std::nullopt;
  }
  if (!QFileInfo::exists(alchemyPeersDir() +
                         QStringLiteral("/node_modules/emoji-regex/package.json"))) {
    ADD_FAILURE() << "emoji-regex is missing in tests/peers: run scripts/install-deps";
    return std::nullopt;
  }
  QProcess process;
  // The script is named without a path below, so the process has to start in its directory.
  process.setWorkingDirectory(alchemyPeersDir());
  process.start(node, {QStringLiteral("alchemy_check.mjs")});
  process.write(QJsonDocument(input).toJson(QJsonDocument::Compact));
  // Signals the end of the input; a reader that waits for it would otherwise sit there until the
  // time limit.
  process.closeWriteChannel();
  // The wait also returns false when the process never started or is still running after 60
  // seconds.
  if (!process.waitForFinished(60000) || process.exitCode() != 0) {
    ADD_FAILURE() << "the peer failed: " << process.readAllStandardError().toStdString();
    return std::nullopt;
  }
  // Output that is not a JSON object turns into an empty object here, which the caller notices by
  // its count of the emoji.
  return QJsonDocument::fromJson(process.readAllStandardOutput()).object();
}

QStringList alchemyIdsOf(const QList<AlchemyElement>& elements) {
  QStringList ids;
  for (const AlchemyElement& e : elements) ids << e.id;
  return ids;
}

}  // namespace

// Checks the tables against each other. The catalogue is 4 start elements followed by 103 results,
// 107 in all, and the recipes stand in the same order as their results.
TEST(AlchemyLogicTest, CatalogueAndRecipesHoldTogether) {
  const QList<AlchemyElement>& elements = AlchemyLogic::elements();
  // Fatal, because the loops below index both lists by these sizes, up to elements[4 + 102].
  ASSERT_EQ(elements.size(), 107);
  ASSERT_EQ(AlchemyLogic::recipes().size(), 103);
  EXPECT_EQ(AlchemyLogic::totalCombinations(), 103);
  QSet<QString> ids;
  QSet<QString> names;
  for (const AlchemyElement& e : elements) {
    ids.insert(e.id);
    names.insert(e.name);
  }
  // A set as large as the list means that no id and no name occurs twice.
  EXPECT_EQ(ids.size(), 107);
  EXPECT_EQ(names.size(), 107);
  EXPECT_EQ(alchemyIdsOf(elements.mid(0, 4)), AlchemyLogic::startElements());

  // Every element but the start ones is made by exactly one recipe, in catalogue order.
  QHash<QString, int> made;
  QSet<QString> keys;
  for (int i = 0; i < 103; ++i) {
    const AlchemyRecipe& r = AlchemyLogic::recipes()[i];
    EXPECT_TRUE(ids.contains(r.first) && ids.contains(r.second)) << r.result.toStdString();
    EXPECT_EQ(r.result, elements[4 + i].id);
    ++made[r.result];
    keys.insert(AlchemyLogic::makeKey(r.first, r.second));
  }
  // As many keys as recipes means that no two recipes share a pair of ingredients. makeKey()
  // ignores the order of the two, so a pair listed again the other way round would show up too.
  EXPECT_EQ(keys.size(), 103);
  QSet<QString> ingredients;
  for (const AlchemyRecipe& r : AlchemyLogic::recipes()) ingredients << r.first << r.second;
  // The ingredients were found in the catalogue above, so the difference is a true count: 57
  // elements are used in some recipe and 50 are only results or never combined further.
  EXPECT_EQ(107 - ingredients.size(), 50) << "elements no recipe uses";
  for (const AlchemyElement& e : elements)
    EXPECT_EQ(made.value(e.id), AlchemyLogic::startElements().contains(e.id) ? 0 : 1)
        << e.id.toStdString();

  // The joined sequences keep their joiner.
  for (const auto& [id, codes] :
       QList<std::pair<const char*, QList<char32_t>>>{{"farmer", {0x1F468, 0x200D, 0x1F33E}},
                                                      {"cook", {0x1F468, 0x200D, 0x1F373}},
                                                      {"astronaut", {0x1F468, 0x200D, 0x1F680}},
                                                      {"pirate", {0x1F3F4, 0x200D, 0x2620, 0xFE0F}},
                                                      {"air", {0x1F32C, 0xFE0F}}}) {
    const AlchemyElement* e = AlchemyLogic::element(QString::fromLatin1(id));
    ASSERT_NE(e, nullptr);
    // Compared as code points, since one such emoji takes two UTF-16 units. The joiner 0x200D and
    // the selector 0xFE0F are invisible in an editor, so losing one in the catalogue would hardly
    // be noticed otherwise.
    EXPECT_EQ(e->emoji.toUcs4(), QList<uint>(codes.begin(), codes.end())) << id;
  }

  // Each element is reachable from the start ones; the deepest need eight recipes in a row.
  QHash<QString, int> depth;
  for (const QString& s : AlchemyLogic::startElements()) depth[s] = 0;
  // Passes over the recipes until one adds nothing, because a recipe may stand before the one that
  // makes its ingredient. Elements that only make each other would never get a depth, so the loop
  // still ends and the size check below fails.
  for (bool grew = true; grew;) {
    grew = false;
    for (const AlchemyRecipe& r : AlchemyLogic::recipes()) {
      if (depth.contains(r.result) || !depth.contains(r.first) || !depth.contains(r.second))
        continue;
      // One more than the deeper ingredient: steam, from water and fire, gets 1. With a single
      // recipe per element the value does not depend on the order of the passes.
      depth[r.result] = std::max(depth[r.first], depth[r.second]) + 1;
      grew = true;
    }
  }
  EXPECT_EQ(depth.size(), 107);
  EXPECT_EQ(depth.value(QStringLiteral("soldier")), 8);
  EXPECT_EQ(depth.value(QStringLiteral("merchant")), 8);
  EXPECT_EQ(*std::max_element(depth.begin(), depth.end()), 8);
}

TEST(AlchemyLogicTest, TextsAgreeWithNode) {
  QJsonArray emoji;
  QJsonArray names;
  QJsonArray pairs;
  for (const AlchemyElement& e : AlchemyLogic::elements()) {
    emoji << e.emoji;
    // Start elements are left out because discoveredElements() lists them ahead of the sorted
    // rest, so they take no part in the order compared below.
    if (!AlchemyLogic::startElements().contains(e.id)) names << e.name;
  }
  // The ingredients go out swapped, so the peer's key agrees with makeKey() only if neither side
  // depends on their order.
  for (const AlchemyRecipe& r : AlchemyLogic::recipes()) pairs << QJsonArray{r.second, r.first};
  const std::optional<QJsonObject> out =
      alchemyNodeCheck({{"emoji", emoji}, {"names", names}, {"pairs", pairs}});
  ASSERT_TRUE(out);
  const QJsonArray found = out->value(QStringLiteral("emoji")).toArray();
  ASSERT_EQ(found.size(), 107);
  for (int i = 0; i < 107; ++i) {
    // A field missing from the answer reads as 0 here and as false below, so an incomplete answer
    // fails as well.
    EXPECT_EQ(found[i].toObject().value(QStringLiteral("count")).toInt(), 1)
        << AlchemyLogic::elements()[i].id.toStdString();
    EXPECT_TRUE(found[i].toObject().value(QStringLiteral("whole")).toBool())
        << AlchemyLogic::elements()[i].id.toStdString();
  }
  const QJsonArray keys = out->value(QStringLiteral("keys")).toArray();
  for (int i = 0; i < 103; ++i) {
    const AlchemyRecipe& r = AlchemyLogic::recipes()[i];
    EXPECT_EQ(AlchemyLogic::makeKey(r.first, r.second), keys[i].toString());
    EXPECT_EQ(AlchemyLogic::makeKey(r.second, r.first), keys[i].toString());
  }

  // Everything discovered: the start elements, then Node's order of the names.
  QStringList all;
  for (const AlchemyElement& e : AlchemyLogic::elements()) all << e.id;
  // Discovered in reverse catalogue order, so the expected order has to come from sorting and not
  // from the order of the ids given.
  std::reverse(all.begin(), all.end());
  const QList<AlchemyElement> shown = AlchemyLogic(all).discoveredElements();
  ASSERT_EQ(shown.size(), 107);
  QStringList shownNames;
  for (const AlchemyElement& e : shown.mid(4)) shownNames << e.name;
  QStringList nodeNames;
  for (const QJsonValue& v : out->value(QStringLiteral("sortedNames")).toArray())
    nodeNames << v.toString();
  EXPECT_EQ(shownNames, nodeNames);
  // Two places where code units and Czech alphabetical order part: Czech sorts "ch" after "h" and
  // so puts Cihla before Chata, while by code units "h" comes before "i".
  EXPECT_LT(shownNames.indexOf(QStringLiteral("Chata")),
            shownNames.indexOf(QStringLiteral("Cihla")));
  // Č is U+010C, above every plain Latin letter, so it lands after Z instead of following C.
  EXPECT_GT(shownNames.indexOf(QStringLiteral("Člověk")),
            shownNames.indexOf(QStringLiteral("Zahrada")));
}

TEST(AlchemyLogicTest, CombiningFindsEachResultOnce) {
  AlchemyLogic logic;
  EXPECT_EQ(logic.score(), 4);
  QStringList fresh;
  for (const AlchemyElement& e : logic.discoveredElements()) fresh << e.name;
  // Shown by name, which differs from the order in which they are kept: the JSON at the end of
  // this test has earth before air, but Vzduch sorts before Země.
  EXPECT_EQ(fresh, (QStringList{"Oheň", "Voda", "Vzduch", "Země"}));

  // Asked before combine(), as it only looks and adds nothing; once combine() has recorded steam,
  // the same question gives false.
  EXPECT_TRUE(logic.isNewDiscovery(QStringLiteral("water"), QStringLiteral("fire")));
  EXPECT_EQ(logic.combine(QStringLiteral("water"), QStringLiteral("fire")),
            QStringLiteral("steam"));
  EXPECT_EQ(logic.score(), 5);
  EXPECT_FALSE(logic.isNewDiscovery(QStringLiteral("fire"), QStringLiteral("water")));
  // A known result is still returned, but the score stays at 5.
  EXPECT_EQ(logic.combine(QStringLiteral("fire"), QStringLiteral("water")),
            QStringLiteral("steam"));
  EXPECT_EQ(logic.score(), 5);
  EXPECT_EQ(logic.combine(QStringLiteral("fire"), QStringLiteral("fire")), std::nullopt);
  EXPECT_FALSE(logic.isNewDiscovery(QStringLiteral("fire"), QStringLiteral("fire")));
  // An element may be paired with itself, and combine() does not ask whether the ingredients were
  // discovered: house is not among the ids here, yet city is found and recorded.
  EXPECT_EQ(logic.combine(QStringLiteral("house"), QStringLiteral("house")),
            QStringLiteral("city"));
  EXPECT_EQ(logic.combine(QStringLiteral("nothing"), QStringLiteral("fire")), std::nullopt);
  // Ids are written in the order of discovery, with the start elements first and steam once
  // despite two combinations.
  EXPECT_EQ(logic.toJson(),
            QStringLiteral("[\"fire\",\"water\",\"earth\",\"air\",\"steam\",\"city\"]"));
}

TEST(AlchemyLogicTest, TextFormReadsBackAndDamagedTextsAreRefused) {
  // Five entries with one repeat and one stranger, which leaves three.
  const QString text = QStringLiteral("[\"air\",\"mud\",\"unknown\",\"fire\",\"mud\"]");
  const AlchemyLogic logic = AlchemyLogic::fromJson(text);
  // An id the catalogue does not know is no progress: it neither counts nor goes back out.
  EXPECT_EQ(logic.discoveredIds(), (QStringList{"air", "mud", "fire"}));
  EXPECT_EQ(logic.score(), 3);
  // For display the start elements come first, by name (Oheň, Vzduch), and mud follows, whatever
  // the stored order.
  EXPECT_EQ(alchemyIdsOf(logic.discoveredElements()), (QStringList{"fire", "air", "mud"}));
  EXPECT_EQ(AlchemyLogic::fromJson(logic.toJson()).toJson(), logic.toJson());
  EXPECT_EQ(logic.toJson(), QStringLiteral("[\"air\",\"mud\",\"fire\"]"));

  // An empty list is valid and means no elements at all; the four start ones are present only in a
  // default-constructed game.
  const AlchemyLogic empty = AlchemyLogic::fromJson(QStringLiteral("[]"));
  EXPECT_EQ(empty.score(), 0);
  EXPECT_TRUE(empty.discoveredElements().isEmpty());
  EXPECT_EQ(AlchemyLogic(QStringList()).score(), 0);

  // Covers no text, bare words, an object, items that are not strings and an unclosed array. One
  // item of the wrong type refuses the whole text, whereas an unknown string id is merely dropped.
  for (const char* damaged :
       {"", "fire", "{\"ids\":[]}", "[\"fire\",1]", "[null]", "[[\"fire\"]]", "[\"fire\""})
    EXPECT_THROW(AlchemyLogic::fromJson(QString::fromLatin1(damaged)), ArcadeRestoreError)
        << damaged;
}

// A server may send any copy: one of 200,000 ids once took minutes at every opening.
TEST(AlchemyLogicTest, AHostileCopyIsCappedOrRefusedAtOnce) {
  // `count` ids; numbered ones differ, the others repeat.
  const auto list = [](qsizetype count, const QString& id, bool numbered = false) {
    // Builds the JSON text by hand: a count of 2 with "x" numbered gives ["x0","x1"].
    QStringList items;
    for (qsizetype i = 0; i < count; ++i)
      items << u'"' + id + (numbered ? QString::number(i) : QString()) + u'"';
    return u'[' + items.join(u',') + u']';
  };
  // Many repeats of known ids within the caps read as the ids, once each.
  const AlchemyLogic repeated = AlchemyLogic::fromJson(list(1000, QStringLiteral("fire")));
  EXPECT_EQ(repeated.discoveredIds(), (QStringList{"fire"}));
  const AlchemyLogic strangers = AlchemyLogic::fromJson(list(1000, QStringLiteral("x"), true));
  EXPECT_EQ(strangers.score(), 0);
  // Past the caps the copy does not read (it counts as no copy).
  EXPECT_THROW(AlchemyLogic::fromJson(list(200000, QStringLiteral("x"), true)), ArcadeRestoreError);
  // Every entry is the same id, so the limit has to count entries as written, not the distinct ids
  // left after repeats are dropped.
  EXPECT_THROW(AlchemyLogic::fromJson(list(AlchemyLogic::kMaxStoredIds + 1, QStringLiteral("a"))),
               ArcadeRestoreError);
  // A single entry, so the limit on entries cannot be what refuses it; brackets and quotes bring
  // the text to four characters over the length limit.
  EXPECT_THROW(
      AlchemyLogic::fromJson(QStringLiteral("[\"") + QString(AlchemyLogic::kMaxStateChars, u'a') +
                             QStringLiteral("\"]")),
      ArcadeRestoreError);
  // Every element of the catalogue fits.
  QStringList all;
  for (const AlchemyElement& e : AlchemyLogic::elements()) all << e.id;
  // Guards the limits from the other side: if the catalogue outgrew them, a finished game would no
  // longer read back.
  EXPECT_EQ(AlchemyLogic::fromJson(AlchemyLogic(all).toJson()).score(), all.size());
}

TEST(AlchemyLogicTest, CopiesCompareAsSetsAndMergeKeepsTheLocalOrder) {
  // Uses the constructor, which adds no start elements, so each copy holds just the ids named.
  const auto copy = [](std::initializer_list<const char*> ids) {
    QStringList list;
    for (const char* id : ids) list << QString::fromLatin1(id);
    return AlchemyLogic(list);
  };
  struct Case {
    const char* name;
    AlchemyLogic local;
    AlchemyLogic server;
    AlchemyCopies expected;
  };
  const QList<Case> cases = {
      {"the same ids in another order", copy({"fire", "steam"}), copy({"steam", "fire"}),
       AlchemyCopies::same},
      {"the server has more", copy({"fire"}), copy({"fire", "mud"}), AlchemyCopies::serverHasMore},
      {"this device has more", copy({"fire", "steam"}), copy({"fire"}),
       AlchemyCopies::localHasMore},
      {"each has its own", copy({"fire", "steam"}), copy({"fire", "mud"}),
       AlchemyCopies::eachHasItsOwn},
      {"both empty", copy({}), copy({}), AlchemyCopies::same},
  };
  // The arguments are not interchangeable: swapping them would turn serverHasMore into
  // localHasMore.
  for (const Case& c : cases)
    EXPECT_EQ(compareAlchemyCopies(c.local, c.server), c.expected) << c.name;
  // Local ids keep their places, then the server's extra ones follow in the server's order; fire,
  // held by both, is not repeated.
  EXPECT_EQ(
      mergeAlchemyCopies(copy({"steam", "fire"}), copy({"mud", "fire", "dust"})).discoveredIds(),
      (QStringList{"steam", "fire", "mud", "dust"}));
}
