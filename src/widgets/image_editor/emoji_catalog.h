#pragma once
// The emoji the editor's emoji tool offers, read from Unicode's emoji-test.txt (Debian's
// unicode-data package): fully qualified emoji only, in the file's order, grouped into the eight
// categories the tool shows. Read once, at the first use.

#include <QString>
#include <QStringList>
#include <vector>

namespace image_editor {

// The tool's categories, in the order shown.
enum class EmojiCategory {
  smileysPeople,
  animalsNature,
  foodDrink,
  activities,
  travelPlaces,
  objects,
  symbols,
  flags,
};
inline constexpr int kEmojiCategoryCount = 8;

struct EmojiEntry {
  QString text;
  QString name;  // Unicode's English name, for the search
  EmojiCategory category = EmojiCategory::smileysPeople;
};

// The entries of an emoji-test.txt file; empty when it cannot be read.
std::vector<EmojiEntry> readEmojiTestFile(const QString& path);
// The system's catalogue (read once).
const std::vector<EmojiEntry>& emojiCatalog();
// Entries whose name contains every word of `query` (letter case ignored); all for an empty query.
std::vector<EmojiEntry> searchEmoji(const std::vector<EmojiEntry>& entries, const QString& query);

}  // namespace image_editor
