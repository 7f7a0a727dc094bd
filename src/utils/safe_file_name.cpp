/*
 * Reduces outside text to a short ASCII file name. safeFileName takes the last path segment,
 * splits off its extension, runs both halves through reduce under different rules and then fits
 * them into the byte limit. The split has to come before the reduction, because reduce keeps no
 * dots.
 */
#include "utils/safe_file_name.h"

#include <algorithm>

namespace {

constexpr int kMinBytes = 8;
constexpr int kMaxExtension = 16;

bool isSafeAscii(QChar c) {
  const char16_t u = c.unicode();
  return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9');
}

// Safe characters only; `allowPunctuation` keeps "-" and "_" and turns every other character into
// one "_" (runs collapse), otherwise other characters are dropped. Diacritics are removed by
// decomposing first and leaving out the combining marks.
QString reduce(const QString& text, bool allowPunctuation) {
  const QString decomposed = text.normalized(QString::NormalizationForm_KD);
  QString out;
  out.reserve(decomposed.size());
  for (QChar c : decomposed) {
    if (c.category() == QChar::Mark_NonSpacing) continue;
    if (isSafeAscii(c)) {
      out.append(c);
    } else if (allowPunctuation) {
      const QChar replacement = c == u'-' ? u'-' : u'_';
      if (replacement == u'_' && out.endsWith(u'_')) continue;
      out.append(replacement);
    }
  }
  return out;
}

}  // namespace

QString lastPathSegment(const QString& path) {
  const qsizetype cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
  return cut < 0 ? path : path.mid(cut + 1);
}

QString lastSegmentExtension(const QString& path) {
  const QString segment = lastPathSegment(path);
  const qsizetype dot = segment.lastIndexOf(u'.');
  // lastIndexOf gives -1 when there is no dot, so the first test covers that case and a leading
  // dot; "notes." has no extension either.
  if (dot <= 0 || dot == segment.size() - 1) return {};
  return segment.mid(dot + 1);
}

QString safeFileName(const QString& name, int maxBytes) {
  maxBytes = std::max(maxBytes, kMinBytes);
  const QString segment = lastPathSegment(name);
  QString extension = lastSegmentExtension(name);
  // Cut by the length of the raw extension, so this must run before the extension is reduced and
  // perhaps shortened.
  QString stem =
      extension.isEmpty() ? segment : segment.left(segment.size() - extension.size() - 1);

  extension = reduce(extension, false).left(kMaxExtension);
  stem = reduce(stem, true);
  while (stem.startsWith(u'_') || stem.startsWith(u'-')) stem.remove(0, 1);
  while (stem.endsWith(u'_')) stem.chop(1);
  if (stem.isEmpty()) stem = QStringLiteral("file");

  // Every character is ASCII now, so characters and UTF-8 bytes count the same.
  QString suffix = extension.isEmpty() ? QString() : QStringLiteral(".") + extension;
  // With maxBytes 8, a 16-character extension makes a suffix of 17, which is cut to 7 so that one
  // character is left for the stem.
  if (suffix.size() > maxBytes - 1) suffix = suffix.left(maxBytes - 1);
  stem = stem.left(maxBytes - suffix.size());
  return stem + suffix;
}

bool endsWithAnyIgnoringCase(const QString& name, std::initializer_list<const char*> endings) {
  for (const char* ending : endings) {
    if (name.endsWith(QLatin1String(ending), Qt::CaseInsensitive)) return true;
  }
  return false;
}
