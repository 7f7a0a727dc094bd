#pragma once
// Swipe sort: the server's pictures carry a category as the first part of their names ("nature_",
// "food_", …); a game takes two categories of at least five pictures, deals up to fifteen of each
// into one deck and shows one card at a time, to be sent left (the first category) or right (the
// second). A right sort scores 10, a wrong one costs 5 (the score may go below zero), and the
// game lasts the variant's countdown whatever is left of the deck.

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "game_logic/arcade/variant_table.h"

class GameRandom;

enum class SwipeSortVariant { easy, medium, hard };

struct SwipeSortVariantInfo {
  const char* id;
  int seconds;  // the countdown
};

template <>
struct arcade_variants::Table<SwipeSortVariant> {
  static constexpr SwipeSortVariantInfo kRows[] = {
      {"easy", 30},
      {"medium", 25},
      {"hard", 20},
  };
};

struct SwipeSortItem {
  QString file;
  QString category;
};

class GameSwipeSortLogic {
 public:
  static constexpr int kMinimumPerCategory = 5;
  static constexpr int kCardsPerCategory = 15;
  static constexpr int kPointsRight = 10;
  static constexpr int kPointsWrong = -5;

  // The category keys in their order.
  static QStringList categoryKeys();
  // The key of a file name: the part before the first "_" (the whole name without one),
  // lower-cased; none when it is not a category of the table.
  static std::optional<QString> categoryOf(const QString& file);
  // The label of a key (lower-cased first; Czech in every language); another key unchanged.
  static QString categoryLabel(const QString& key);

  // The categories of at least five pictures among `files`, in the table's order: a game needs
  // two of them.
  static QStringList eligibleCategories(const QStringList& files);
  // A game over `files`, or none when they hold fewer than two categories of at least five
  // pictures (from the class's generator unless one is given; `random` is used only here).
  static std::optional<GameSwipeSortLogic> create(const QStringList& files,
                                                  SwipeSortVariant variant);
  static std::optional<GameSwipeSortLogic> create(const QStringList& files,
                                                  SwipeSortVariant variant, GameRandom& random);

  SwipeSortVariant variant() const { return _variant; }
  const QString& categoryA() const { return _categoryA; }
  const QString& categoryB() const { return _categoryB; }
  const QList<SwipeSortItem>& items() const { return _items; }
  int index() const { return _index; }
  int correct() const { return _correct; }
  int wrong() const { return _wrong; }
  qint64 score() const { return qint64(kPointsRight) * _correct + qint64(kPointsWrong) * _wrong; }
  bool hasCard() const { return _index < _items.size(); }
  // The card shown; none once the deck is used up.
  std::optional<SwipeSortItem> currentCard() const;

  // Sorts the current card to the left (true) or right: whether that was its side. Nothing
  // without a card left or once the time is up.
  bool swipe(bool left);

  // The countdown, in whole seconds.
  int secondsLeft() const { return _secondsLeft; }
  bool isOver() const { return _secondsLeft <= 0; }
  // One second; true when it ended the game.
  bool tick();

 private:
  GameSwipeSortLogic() = default;
  SwipeSortVariant _variant = SwipeSortVariant::easy;
  QString _categoryA;
  QString _categoryB;
  QList<SwipeSortItem> _items;
  int _index = 0;
  int _correct = 0;
  int _wrong = 0;
  int _secondsLeft = 0;
};
