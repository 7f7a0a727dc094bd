#include "widgets/qr/qr_team_colors.h"

const QStringList& qrTeamPalette() {
  static const QStringList palette{QStringLiteral("#E53935"), QStringLiteral("#FB8C00"),
                                   QStringLiteral("#FDD835"), QStringLiteral("#43A047"),
                                   QStringLiteral("#00ACC1"), QStringLiteral("#1E88E5"),
                                   QStringLiteral("#8E24AA"), QStringLiteral("#F06292"),
                                   QStringLiteral("#6D4C41"), QStringLiteral("#546E7A")};
  return palette;
}

QColor qrTeamColor(const QString& text, const QColor& fallback) {
  QString digits = text;
  digits.remove(u'#');
  if (digits.size() == 3) {
    QString doubled;
    for (const QChar c : digits) doubled += QString(2, c);
    digits = doubled;
  }
  bool ok = false;
  const quint64 value = digits.toULongLong(&ok, 16);
  if (!ok || digits.isEmpty()) return fallback;
  return QColor(int((value >> 16) & 0xFF), int((value >> 8) & 0xFF), int(value & 0xFF));
}
