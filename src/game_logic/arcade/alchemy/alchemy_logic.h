#pragma once
// Emoji alchemy: two known elements combine into a new one by a fixed recipe table until all 107
// elements are found. The progress is the list of discovered ids in the order they were found; its
// text (a JSON array of the ids) is the same locally and on the server. The game has no clock,
// no randomness and no end. Names are Czech in both languages and sort by UTF-16 code units.

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

struct AlchemyElement {
  QString id;
  QString emoji;
  QString name;
};

struct AlchemyRecipe {
  QString first;
  QString second;
  QString result;
};

class AlchemyLogic {
 public:
  // The catalogue in its order, the recipes, and the four elements every game starts with.
  static const QList<AlchemyElement>& elements();
  static const AlchemyElement* element(const QString& id);
  static const QList<AlchemyRecipe>& recipes();
  static const QStringList& startElements();
  static int totalCombinations() { return int(recipes().size()); }
  // The two ids sorted by UTF-16 code units, joined by "+".
  static QString makeKey(const QString& a, const QString& b);
  static std::optional<QString> recipeResult(const QString& a, const QString& b);

  // A fresh game: the start elements.
  AlchemyLogic();
  // A game of these ids, in this order (a repeated id keeps its first place).
  explicit AlchemyLogic(const QStringList& discovered);
  // The text form; anything but a JSON array of texts fails with ArcadeRestoreError.
  static AlchemyLogic fromJson(const QString& text);
  QString toJson() const;

  // The result of combining the two, added when new; none without a recipe.
  std::optional<QString> combine(const QString& a, const QString& b);
  bool isNewDiscovery(const QString& a, const QString& b) const;
  // The known discovered elements: the start elements first, then by name.
  QList<AlchemyElement> discoveredElements() const;
  const QStringList& discoveredIds() const { return _discovered; }
  bool contains(const QString& id) const { return _discovered.contains(id); }
  // Every discovered id counts, also one the catalogue does not know.
  int score() const { return int(_discovered.size()); }

 private:
  void _add(const QString& id);
  QStringList _discovered;
};

// How two copies of the progress (this device's and the server's) differ, compared as sets.
enum class AlchemyCopies { same, serverHasMore, localHasMore, eachHasItsOwn };
AlchemyCopies compareAlchemyCopies(const AlchemyLogic& local, const AlchemyLogic& server);
// The local ids in their order, then the server's ids the local copy lacks, in the server's order.
AlchemyLogic mergeAlchemyCopies(const AlchemyLogic& local, const AlchemyLogic& server);
