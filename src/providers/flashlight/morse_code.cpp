/*
 * Keeps one table of characters and codes and derives from it the lookups in both directions and
 * the nodes of the tree. codeOf(), decode() and treeNodes() each build a static container from
 * codeTable() on first use and then only read it, so a change to the table reaches all three.
 * displayed() stands apart and only swaps the characters of a code.
 */
#include "providers/flashlight/morse_code.h"

#include <QHash>

namespace morse {

const QList<CodeEntry>& codeTable() {
  static const QList<CodeEntry> table = [] {
    const char* const codes[] = {
        ".-",    "-...",  "-.-.",  "-..",   ".",     "..-.",  "--.",   "....",  "..",
        ".---",  "-.-",   ".-..",  "--",    "-.",    "---",   ".--.",  "--.-",  ".-.",
        "...",   "-",     "..-",   "...-",  ".--",   "-..-",  "-.--",  "--..",  "-----",
        ".----", "..---", "...--", "....-", ".....", "-....", "--...", "---..", "----."};
    const QString keys = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
    QList<CodeEntry> entries;
    // The pairing is by position: index 0 gives "A" and ".-", index 26 gives "0" and "-----". Both
    // lists must keep the same order and length.
    for (int i = 0; i < keys.size(); ++i)
      entries.append({keys.at(i), QString::fromLatin1(codes[i])});
    return entries;
  }();
  return table;
}

QString codeOf(QChar key) {
  static const QHash<QChar, QString> byKey = [] {
    QHash<QChar, QString> map;
    for (const CodeEntry& entry : codeTable()) map.insert(entry.key, entry.code);
    return map;
  }();
  return byKey.value(key);
}

QString decode(const QString& code) {
  static const QHash<QString, QChar> byCode = [] {
    QHash<QString, QChar> map;
    for (const CodeEntry& entry : codeTable()) map.insert(entry.code, entry.key);
    return map;
  }();
  const auto it = byCode.constFind(code);
  return it == byCode.constEnd() ? QStringLiteral("?") : QString(*it);
}

QString displayed(const QString& code) {
  QString shown = code;
  shown.replace(QLatin1Char('.'), kDotSymbol);
  shown.replace(QLatin1Char('-'), kDashSymbol);
  return shown;
}

const QList<TreeNode>& treeNodes() {
  static const QList<TreeNode> nodes = [] {
    QHash<QString, QChar> letters;
    for (const CodeEntry& entry : codeTable())
      if (entry.key.isLetter()) letters.insert(entry.code, entry.key);
    QList<TreeNode> list{{QString(), QChar(), 0.5, 0}};
    for (int depth = 1; depth <= 4; ++depth) {
      const int width = 1 << depth;
      for (int slot = 0; slot < width; ++slot) {
        QString code;
        // The bits of slot, highest first, spell the code: depth 3, slot 5 is 101, so "-.-" (K) at
        // x = 5.5 / 8 = 0.6875.
        for (int bit = depth - 1; bit >= 0; --bit)
          code += (slot >> bit) & 1 ? QLatin1Char('-') : QLatin1Char('.');
        list.append({code, letters.value(code), (slot + 0.5) / width, depth});
      }
    }
    return list;
  }();
  return nodes;
}

}  // namespace morse
