/*
 * Splits a multipart/form-data body into named parts, all in memory. parseMultipart() takes the
 * boundary from the content type with headerParameter(), then walks from delimiter to delimiter
 * and uses the same helper for each part's names. A format error it detects drops the whole
 * result, including parts already read.
 */
#include "devserver/multipart.h"

namespace devserver {

namespace {

// The value of `key` among the "; "-separated parameters of a header value, unquoted.
std::optional<QByteArray> headerParameter(const QByteArray& value, const QByteArray& key) {
  qsizetype i = value.indexOf(';');
  while (i >= 0 && i < value.size()) {
    ++i;
    while (i < value.size() && (value[i] == ' ' || value[i] == '\t')) ++i;
    const qsizetype equals = value.indexOf('=', i);
    if (equals < 0) return std::nullopt;
    // Names are compared in lower case, so `key` must be given in lower case.
    const QByteArray name = value.mid(i, equals - i).trimmed().toLower();
    qsizetype j = equals + 1;
    QByteArray parameter;
    if (j < value.size() && value[j] == '"') {
      ++j;
      while (j < value.size() && value[j] != '"') {
        // A backslash makes the next character literal, so an escaped quote does not end the
        // value.
        if (value[j] == '\\' && j + 1 < value.size()) ++j;
        parameter += value[j];
        ++j;
      }
      if (j >= value.size()) return std::nullopt;  // an unterminated quote
      ++j;
    } else {
      const qsizetype end = value.indexOf(';', j);
      parameter = value.mid(j, end < 0 ? -1 : end - j).trimmed();
      j = end < 0 ? value.size() : end;
    }
    if (name == key) return parameter;
    i = value.indexOf(';', j);
  }
  return std::nullopt;
}

}  // namespace

// The pointer leads into `parts`, so it must not outlive the body or a change to that list.
const MultipartPart* MultipartBody::part(const QString& name) const {
  for (const MultipartPart& candidate : parts) {
    if (candidate.name == name) return &candidate;
  }
  return nullptr;
}

std::optional<QString> MultipartBody::field(const QString& name) const {
  for (const MultipartPart& candidate : parts) {
    // A file part of the same name is passed over, even if it comes first.
    if (candidate.name == name && !candidate.fileName) return QString::fromUtf8(candidate.body);
  }
  return std::nullopt;
}

std::optional<MultipartBody> parseMultipart(const QByteArray& contentType, const QByteArray& body) {
  if (!contentType.trimmed().toLower().startsWith("multipart/form-data")) return std::nullopt;
  // Read from the header as sent, not from the lower-case copy, because boundaries are
  // case-sensitive.
  const std::optional<QByteArray> boundary = headerParameter(contentType, "boundary");
  if (!boundary || boundary->isEmpty() || boundary->size() > 200) return std::nullopt;

  const QByteArray delimiter = "--" + *boundary;
  qsizetype position = body.indexOf(delimiter);
  if (position < 0) return std::nullopt;
  MultipartBody result;
  // At the top of each round `position` stands on the first dash of a delimiter.
  for (;;) {
    position += delimiter.size();
    if (body.mid(position, 2) == "--") return result;  // the closing delimiter
    if (body.mid(position, 2) != "\r\n") return std::nullopt;
    position += 2;
    const qsizetype headersEnd = body.indexOf("\r\n\r\n", position);
    if (headersEnd < 0) return std::nullopt;
    MultipartPart part;
    bool named = false;
    // Splitting at the line feed leaves a carriage return on the lines, which trimmed() takes off.
    for (const QByteArray& line : body.mid(position, headersEnd - position).split('\n')) {
      const qsizetype colon = line.indexOf(':');
      if (colon <= 0) continue;
      const QByteArray name = line.left(colon).trimmed().toLower();
      const QByteArray value = line.mid(colon + 1).trimmed();
      if (name == "content-disposition") {
        if (!value.toLower().startsWith("form-data")) return std::nullopt;
        if (const auto partName = headerParameter(value, "name")) {
          part.name = QString::fromUtf8(*partName);
          named = true;
        }
        if (const auto fileName = headerParameter(value, "filename")) {
          // An empty file name still sets this, so the part counts as a file part.
          part.fileName = QString::fromUtf8(*fileName);
        }
      } else if (name == "content-type") {
        part.contentType = value;
      }
    }
    if (!named) return std::nullopt;
    const qsizetype bodyStart = headersEnd + 4;
    // The line break before a delimiter belongs to the delimiter, so it is left out of the part's
    // bytes.
    const qsizetype next = body.indexOf("\r\n" + delimiter, bodyStart);
    if (next < 0) return std::nullopt;
    part.body = body.mid(bodyStart, next - bodyStart);
    result.parts << std::move(part);
    // Skips only the line break, to stand on the delimiter again.
    position = next + 2;
  }
}

}  // namespace devserver
