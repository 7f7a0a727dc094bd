/*
 * Turns the lines of an emoji-test.txt file into a flat list of entries and filters such a list by
 * name. The reader carries the category of the last group header down to the entries below it. The
 * system list is built at the first request and then shared by reference, while a search copies
 * its matches into a new list.
 */
#include "widgets/image_editor/emoji_catalog.h"

#include <QFile>
#include <QHash>
#include <QTextStream>
#include <optional>

namespace image_editor {

namespace {

// Two groups of the file fold into smileysPeople; a group not in the table gives nullopt, so the
// reader skips its entries until the next header.
std::optional<EmojiCategory> categoryOfGroup(const QString& group) {
  static const QHash<QString, EmojiCategory> groups{
      {QStringLiteral("Smileys & Emotion"), EmojiCategory::smileysPeople},
      {QStringLiteral("People & Body"), EmojiCategory::smileysPeople},
      {QStringLiteral("Animals & Nature"), EmojiCategory::animalsNature},
      {QStringLiteral("Food & Drink"), EmojiCategory::foodDrink},
      {QStringLiteral("Activities"), EmojiCategory::activities},
      {QStringLiteral("Travel & Places"), EmojiCategory::travelPlaces},
      {QStringLiteral("Objects"), EmojiCategory::objects},
      {QStringLiteral("Symbols"), EmojiCategory::symbols},
      {QStringLiteral("Flags"), EmojiCategory::flags},
  };
  const auto found = groups.constFind(group);
  if (found == groups.cend()) return std::nullopt;  // "Component": skin tones, hair
  return *found;
}

}  // namespace

std::vector<EmojiEntry> readEmojiTestFile(const QString& path) {
  std::vector<EmojiEntry> entries;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return entries;
  QTextStream in(&file);
  in.setEncoding(QStringConverter::Utf8);
  std::optional<EmojiCategory> category;
  const QString groupPrefix = QStringLiteral("# group:");
  while (!in.atEnd()) {
    const QString line = in.readLine();
    if (line.startsWith(groupPrefix)) {
      category = categoryOfGroup(line.mid(groupPrefix.size()).trimmed());
      continue;
    }
    if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || !category) continue;
    // "1F600 ; fully-qualified # 😀 E1.0 grinning face"
    const qsizetype semi = line.indexOf(QLatin1Char(';'));
    const qsizetype hash = line.indexOf(QLatin1Char('#'));
    // Without a '#', hash is -1 and so below semi: this test drops those lines too.
    if (semi < 0 || hash < semi) continue;
    if (line.mid(semi + 1, hash - semi - 1).trimmed() != QLatin1String("fully-qualified")) continue;
    // The example above splits into the emoji, "E1.0", "grinning" and "face"; joining from the
    // third part on gives "grinning face".
    const QStringList rest = line.mid(hash + 1).trimmed().split(QLatin1Char(' '));
    if (rest.size() < 3) continue;
    entries.push_back({rest[0], rest.mid(2).join(QLatin1Char(' ')), *category});
  }
  return entries;
}

const std::vector<EmojiEntry>& emojiCatalog() {
  static const std::vector<EmojiEntry> catalog =
      readEmojiTestFile(QStringLiteral("/usr/share/unicode/emoji/emoji-test.txt"));
  return catalog;
}

std::vector<EmojiEntry> searchEmoji(const std::vector<EmojiEntry>& entries, const QString& query) {
  const QStringList words = query.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
  std::vector<EmojiEntry> found;
  for (const EmojiEntry& entry : entries) {
    bool all = true;
    // A word may match anywhere in the name: "gri fa" finds "grinning face".
    for (const QString& word : words) all = all && entry.name.contains(word, Qt::CaseInsensitive);
    if (all) found.push_back(entry);
  }
  return found;
}

}  // namespace image_editor
