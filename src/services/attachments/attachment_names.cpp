/*
 * Builds attachment names by string work alone. One function splits a name into directory, base
 * and extension and puts a suffix in front of the extension; the two builders of edited names
 * differ only in the suffix they hand it. The upload name needs the stored user name first, so it
 * is a coroutine.
 */
#include "services/attachments/attachment_names.h"

#include <QRegularExpression>

#include "services/auth/auth_service.h"
#include "utils/safe_file_name.h"

QString appendAttachmentFileNameSuffix(const QString& name, const QString& suffix) {
  // Without a separator both searches give -1, so the directory is empty and the base is the whole
  // name. The later of the two wins when a name mixes both slashes.
  const qsizetype separator =
      std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
  const QString directory = name.left(separator + 1);
  const QString base = name.mid(separator + 1);
  const qsizetype dot = base.lastIndexOf(QLatin1Char('.'));
  if (dot <= 0 || dot == base.size() - 1) return directory + base + suffix;
  return directory + base.left(dot) + suffix + base.mid(dot);
}

QString buildEditedAttachmentFileName(const QString& name) {
  return appendAttachmentFileNameSuffix(name, QStringLiteral("_upraveno"));
}

std::optional<QString> safeAttachmentFileNamePart(const std::optional<QString>& userName) {
  if (!userName) return std::nullopt;
  QString text = userName->trimmed();
  if (text.isEmpty()) return std::nullopt;
  static const QRegularExpression forbidden(QStringLiteral("[<>:\"/\\\\|?*\\x00-\\x1F]+"));
  static const QRegularExpression spaces(QStringLiteral("\\s+"));
  static const QRegularExpression underscores(QStringLiteral("_+"));
  text.replace(forbidden, QStringLiteral("_"));
  text.replace(spaces, QStringLiteral("_"));
  // Has to follow the two replacements, which can leave neighbours: "a: b" becomes "a_ b", then
  // "a__b", and only here "a_b".
  text.replace(underscores, QStringLiteral("_"));
  while (text.startsWith(QLatin1Char('_'))) text.remove(0, 1);
  while (text.endsWith(QLatin1Char('_'))) text.chop(1);
  if (text.isEmpty()) return std::nullopt;
  return text;
}

QString buildUserEditedAttachmentFileName(const QString& name,
                                          const std::optional<QString>& userName) {
  const std::optional<QString> safe = safeAttachmentFileNamePart(userName);
  return appendAttachmentFileNameSuffix(
      name, safe ? QStringLiteral("_upravil_") + *safe : QStringLiteral("_upraveno"));
}

QCoro::Task<QString> buildAttachmentUploadFileName(AuthService* auth, QString path,
                                                   AttachmentSource source, QString prefix) {
  // The path and prefix are taken by value, so they outlive this wait; auth is a bare pointer and
  // must stay valid.
  const std::optional<QString> user = co_await auth->getUserName();
  co_return buildEventAttachmentFileName(path, user.value_or(QStringLiteral("user")), source,
                                         prefix);
}

QString editableAttachmentExtension(const QString& name) {
  const QString extension = lastSegmentExtension(name);
  if (extension.isEmpty()) return QStringLiteral(".jpg");
  // safeFileName keeps a short extension as it is and reduces anything odd in it.
  const QString safe = safeFileName(QStringLiteral("x.") + extension);
  // The "x." stem only gave safeFileName a whole name to work on; it is cut off again here.
  const qsizetype dot = safe.lastIndexOf(QLatin1Char('.'));
  return dot < 0 ? QStringLiteral(".jpg") : safe.mid(dot);
}
