#pragma once
// The taps on the mill board that build a move text: "P5" one tap, "9-10" two, and either with
// "x<n>" one more on the stone taken. Tests that play whole games through the board's own move
// logic turn the server's legal moves into taps with it.

#include <QList>
#include <QRegularExpression>
#include <QString>

namespace testing_support {

inline QList<int> millTapsOf(const QString& move) {
  static const QRegularExpression form(QStringLiteral(R"(^(?:P(\d+)|(\d+)-(\d+))(?:x(\d+))?$)"));
  const QRegularExpressionMatch m = form.match(move);
  if (!m.hasMatch()) return {};
  QList<int> taps;
  if (!m.captured(1).isEmpty()) {
    taps << m.captured(1).toInt();
  } else {
    taps << m.captured(2).toInt() << m.captured(3).toInt();
  }
  if (!m.captured(4).isEmpty()) taps << m.captured(4).toInt();
  return taps;
}

}  // namespace testing_support
