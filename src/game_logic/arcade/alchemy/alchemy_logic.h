#pragma once
// Emoji alchemy: two known elements combine into a new one by a fixed recipe table until all 107
// elements are found. The progress is the list of discovered ids in the order they were found; its
// text (a JSON array of the ids) is the same locally and on the server. The game has no clock,
// no randomness and no end. Names are Czech in both languages and sort by UTF-16 code units.
//
// A copy may come from the server, which can send anything: only the catalogue's ids are kept
// (each once, looked up in a set), and a text or list far longer than the catalogue's does not
// read at all.

#include <QList>
#include <QSet>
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
  // The longest text and list a copy may be.
  static constexpr qsizetype kMaxStateChars = 64 * 1024;
  static constexpr qsizetype kMaxStoredIds = 1024;

  // A game of these ids, in this order (a repeated id keeps its first place, an id the catalogue
  // does not know is dropped).
  explicit AlchemyLogic(const QStringList& discovered);
  // The text form; anything but a JSON array of texts, or one longer than the caps, fails with
  // ArcadeRestoreError.
  static AlchemyLogic fromJson(const QString& text);
  QString toJson() const;

  // The result of combining the two, added when new; none without a recipe.
  std::optional<QString> combine(const QString& a, const QString& b);
  bool isNewDiscovery(const QString& a, const QString& b) const;
  // The known discovered elements: the start elements first, then by name.
  QList<AlchemyElement> discoveredElements() const;
  const QStringList& discoveredIds() const { return _discovered; }
  bool contains(const QString& id) const { return _known.contains(id); }
  int score() const { return int(_discovered.size()); }

 private:
  void _add(const QString& id);
  QStringList _discovered;
  QSet<QString> _known;
};

// How two copies of the progress (this device's and the server's) differ, compared as sets.
enum class AlchemyCopies { same, serverHasMore, localHasMore, eachHasItsOwn };
AlchemyCopies compareAlchemyCopies(const AlchemyLogic& local, const AlchemyLogic& server);
// The local ids in their order, then the server's ids the local copy lacks, in the server's order.
AlchemyLogic mergeAlchemyCopies(const AlchemyLogic& local, const AlchemyLogic& server);
