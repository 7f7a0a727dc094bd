/*
 * Turns a challenge and its numbers into one line of text and back; for a non-empty challenge,
 * parsing gives back what was built.
 */
#include "services/auth/login_request_payload.h"

#include <QStringList>

namespace {
const QString kPrefix = QStringLiteral("login:");
}  // namespace

QString buildLoginRequestPayload(const QString& challenge, const QList<int>& numbers) {
  QStringList parts;
  for (const int number : numbers) parts << QString::number(number);
  return kPrefix + challenge + u'|' + parts.join(u',');
}

std::optional<LoginRequestPayload> parseLoginRequestPayload(const QString& payload) {
  if (!payload.startsWith(kPrefix)) return std::nullopt;
  const qsizetype bar = payload.lastIndexOf(u'|');
  // The prefix holds no bar, so this catches a text without one, where lastIndexOf gives -1.
  if (bar < kPrefix.size()) return std::nullopt;
  LoginRequestPayload parsed;
  parsed.challenge = payload.mid(kPrefix.size(), bar - kPrefix.size());
  if (parsed.challenge.isEmpty()) return std::nullopt;
  const QString numbers = payload.mid(bar + 1);
  // Skipping empty parts lets "login:abc|" parse with an empty list; a part that is no integer
  // rejects the whole text.
  for (const QString& part : numbers.split(u',', Qt::SkipEmptyParts)) {
    bool ok = false;
    const int number = part.trimmed().toInt(&ok, 10);
    if (!ok) return std::nullopt;
    parsed.numbers << number;
  }
  return parsed;
}
