/*
 * Holds the fixed team palette and turns a team's colour text into a QColor, giving the fallback
 * for text it cannot read.
 */
#include "widgets/qr/qr_team_colors.h"

#include <cctype>

const QStringList& qrTeamPalette() {
  static const QStringList palette{QStringLiteral("#E53935"), QStringLiteral("#FB8C00"),
                                   QStringLiteral("#FDD835"), QStringLiteral("#43A047"),
                                   QStringLiteral("#00ACC1"), QStringLiteral("#1E88E5"),
                                   QStringLiteral("#8E24AA"), QStringLiteral("#F06292"),
                                   QStringLiteral("#6D4C41"), QStringLiteral("#546E7A")};
  return palette;
}

QColor qrTeamColor(const QString& text, const QColor& fallback) {
  QString digits = text.startsWith(u'#') ? text.mid(1) : text;
  if (digits.size() == 3) {
    QString doubled;
    for (const QChar c : digits) doubled += QString(2, c);
    digits = doubled;
  }
  if (digits.size() != 6 && digits.size() != 8) return fallback;
  for (const QChar c : digits) {
    // The range test comes first because isxdigit is defined only for unsigned char values and
    // EOF.
    if (c.unicode() > 0x7F || !std::isxdigit(c.unicode())) return fallback;
  }
  const quint32 value = digits.toUInt(nullptr, 16);
  // "80E53935" gives alpha 0x80 = 128 and red 0xE5 = 229; six digits leave the top byte zero, so
  // alpha is set to 255.
  const int alpha = digits.size() == 8 ? int(value >> 24) : 0xFF;
  return QColor(int((value >> 16) & 0xFF), int((value >> 8) & 0xFF), int(value & 0xFF), alpha);
}
