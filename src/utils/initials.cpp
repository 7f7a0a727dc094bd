/*
 * Cuts a name down to one or two upper-cased grapheme clusters for an avatar.
 */
#include "utils/initials.h"

#include <QStringList>
#include <QTextBoundaryFinder>

namespace {

QString firstGrapheme(const QString& word) {
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, word);
  const qsizetype end = finder.toNextBoundary();
  // toNextBoundary gives -1 when no boundary follows, as in an empty word, which then comes back
  // unchanged.
  return end > 0 ? word.left(end) : word;
}

}  // namespace

QString avatarInitials(const QString& name) {
  const QStringList words = name.trimmed().split(u' ', Qt::SkipEmptyParts);
  if (words.isEmpty()) return QStringLiteral("?");
  QString initials = firstGrapheme(words.first());
  // Middle words are skipped: "a b c" gives "AC".
  if (words.size() > 1) initials += firstGrapheme(words.last());
  return initials.toUpper();
}

QString avatarLetter(const QString& name) {
  const QString trimmed = name.trimmed();
  if (trimmed.isEmpty()) return QStringLiteral("?");
  return firstGrapheme(trimmed).toUpper();
}
