#pragma once
// International Morse code of the letters A to Z and the figures 0 to 9, the codes written with
// "." and "-", and the decision tree of the letters that the receive panel draws.

#include <QChar>
#include <QList>
#include <QString>

namespace morse {

struct CodeEntry {
  QChar key;
  QString code;
};

// A to Z, then 0 to 9: also the order in which the table is shown.
const QList<CodeEntry>& codeTable();

// The code of an upper-case letter or figure; empty for any other character.
QString codeOf(QChar key);

// The letter or figure of a code, "?" for a code that is none.
QString decode(const QString& code);

// "." shown as "·" and "-" as "—".
QString displayed(const QString& code);

inline constexpr QChar kDotSymbol = QChar(0x00B7);
inline constexpr QChar kDashSymbol = QChar(0x2014);

struct TreeNode {
  QString code;
  QChar letter;  // null for the root and the codes that are no letter
  double x = 0;  // fraction of the width
  int depth = 0;
};

// The root, then depth 1 to 4 from the left (dots) to the right (dashes): 31 nodes.
const QList<TreeNode>& treeNodes();

}  // namespace morse
