#pragma once
// Small pieces the camp-data route files share: who is asking, query parameters, ids in paths,
// member checks of JSON bodies and stored file names.

#include <QUrlQuery>
#include <cmath>
#include <optional>

#include "devserver/dev_server.h"

namespace devserver::routes {

inline QHttpServerResponse unauthorized() {
  return errorResponse(401, QStringLiteral("Unauthorized"));
}

inline bool isManager(const DevUser& user) { return user.groupId >= 3; }

inline QUrlQuery queryOf(const DevRequest& request) { return QUrlQuery(request.http.url()); }

// A positive id from a path segment, or none.
inline std::optional<qint64> idArg(const DevRequest& request, int index = 0) {
  bool ok = false;
  const qint64 id = request.args.value(index).toLongLong(&ok);
  if (!ok || id <= 0) return std::nullopt;
  return id;
}

// The query's "nYear": none when absent; `bad` is set when it is present but not a year.
inline std::optional<int> yearParam(const DevRequest& request, bool* bad) {
  const QUrlQuery query = queryOf(request);
  *bad = false;
  if (!query.hasQueryItem(QStringLiteral("nYear"))) return std::nullopt;
  bool ok = false;
  const int year = query.queryItemValue(QStringLiteral("nYear")).toInt(&ok);
  if (!ok || year < 1900 || year > 3000) {
    *bad = true;
    return std::nullopt;
  }
  return year;
}

inline QHttpServerResponse badYear() {
  return errorResponse(400, QStringLiteral("nYear must be a year"));
}

// Member checks: whether `key` is absent (or null) or of the kind asked for.
inline bool absent(const Json& body, const char* key) {
  const auto it = body.find(key);
  return it == body.end() || it->is_null();
}
inline std::optional<QString> textMember(const Json& body, const char* key) {
  const auto it = body.find(key);
  if (it == body.end() || !it->is_string()) return std::nullopt;
  return QString::fromStdString(it->get<std::string>());
}
inline std::optional<qint64> intMember(const Json& body, const char* key) {
  const auto it = body.find(key);
  if (it == body.end() || !it->is_number_integer()) return std::nullopt;
  return it->get<qint64>();
}
inline std::optional<double> numberMember(const Json& body, const char* key) {
  const auto it = body.find(key);
  if (it == body.end() || !it->is_number()) return std::nullopt;
  const double value = it->get<double>();
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

// An uploaded file's name made safe to store and to put into a media path: letters, digits, ".",
// "-" and "_" only, no leading dot, at most 100 characters; "file" when nothing is left.
inline QString safeFileName(const QString& name) {
  const QString base = name.section(u'/', -1).section(u'\\', -1);
  QString safe;
  for (const QChar c : base) {
    const bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                       (c >= u'0' && c <= u'9') || c == u'.' || c == u'-' || c == u'_';
    safe += plain ? c : u'_';
  }
  while (safe.startsWith(u'.')) safe.remove(0, 1);
  if (safe.size() > 100) safe = safe.right(100);
  return safe.isEmpty() ? QStringLiteral("file") : safe;
}

// The lower-cased extension of a file name, without the dot; empty without one.
inline QString extensionOf(const QString& name) {
  const QString base = name.section(u'/', -1);
  const qsizetype dot = base.lastIndexOf(u'.');
  return dot < 0 ? QString() : base.mid(dot + 1).toLower();
}

}  // namespace devserver::routes
