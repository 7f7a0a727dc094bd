/*
 * Reads the list of tolerated layout faults and tests a found fault against one of its lines,
 * where entry and rule must be equal and the widget path must fit the pattern.
 */
#include "tools/screens/known_faults.h"

#include <QFile>
#include <QRegularExpression>
#include <QTextStream>

bool KnownFault::matches(const QString& entryName, const LayoutFault& fault) const {
  if (entryName != entry || fault.rule != rule) return false;
  // '*' stands for any run of characters, '/' included; everything else is itself.
  QString expression;
  // Splitting "a*b" gives "a" and "b", which become a.*b; escaping keeps dots and brackets in
  // object names literal.
  for (const QString& part : widgetPattern.split(u'*')) {
    if (!expression.isEmpty() || widgetPattern.startsWith(u'*')) expression += QStringLiteral(".*");
    expression += QRegularExpression::escape(part);
  }
  const QRegularExpression pattern(QRegularExpression::anchoredPattern(expression));
  return pattern.match(fault.widget).hasMatch();
}

QList<KnownFault> loadKnownFaults(const QString& path, QString* error) {
  QList<KnownFault> known;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return known;
  QTextStream in(&file);
  int number = 0;
  while (!in.atEnd()) {
    const QString line = in.readLine().trimmed();
    ++number;
    if (line.isEmpty() || line.startsWith(u'#')) continue;
    // A widget name with a space in it would make a fourth part, so the list has to write '*'
    // there.
    const QStringList parts = line.split(QRegularExpression(QStringLiteral("\\s+")));
    if (parts.size() != 3) {
      if (error)
        *error = QStringLiteral("%1:%2: expected <entry> <rule> <widget>").arg(path).arg(number);
      continue;
    }
    known << KnownFault{parts[0], parts[1], parts[2], number};
  }
  return known;
}
