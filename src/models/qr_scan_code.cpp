/*
 * Tries the trimmed text as a strict URL first, and tests it against the plain code pattern when
 * no link form applied.
 */
#include "models/qr_scan_code.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

namespace {

std::optional<QString> codeOrNone(const QString& code) {
  if (code.isEmpty()) return std::nullopt;
  return code.toUpper();
}

}  // namespace

std::optional<QString> extractQrCode(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return std::nullopt;

  const QUrl url(trimmed, QUrl::StrictMode);
  if (url.isValid()) {
    QStringList segments = url.path(QUrl::FullyDecoded).split(u'/');
    // A path starting with "/" has no segment before it.
    if (!segments.isEmpty() && segments.first().isEmpty()) segments.removeFirst();
    // A path of just "/" leaves one empty segment here, which counts as no segments at all.
    if (segments.size() == 1 && segments.first().isEmpty()) segments.clear();
    if (url.scheme().toLower() == QLatin1String("orvik") &&
        url.host().toLower() == QLatin1String("qr")) {
      // A checkpoint link of our own: its code, or none, never the text itself.
      return segments.isEmpty() ? std::nullopt : codeOrNone(segments.first());
    }
    // A bare code such as "ab-12" can also parse as a relative URL. With its single segment it
    // falls through to the pattern below.
    if (segments.size() >= 2 && segments.at(segments.size() - 2) == QLatin1String("qr")) {
      return codeOrNone(segments.last());
    }
  }

  static const QRegularExpression kCode(QStringLiteral("^[A-Z0-9_-]{1,64}$"));
  const QString upper = trimmed.toUpper();
  if (kCode.match(upper).hasMatch()) return upper;
  return std::nullopt;
}
