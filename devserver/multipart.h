#pragma once
// Reading multipart/form-data request bodies, the way the server takes uploads.
//
// Only what uploads need: the boundary from the Content-Type header, then each part's
// Content-Disposition name and file name, its Content-Type and its bytes. A body that does not
// follow the format (no boundary, a part without a name, no closing delimiter) gives none, so the
// route answers 400 instead of storing half an upload.

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace devserver {

struct MultipartPart {
  QString name;
  std::optional<QString> fileName;  // set for a file part
  QByteArray contentType;           // empty when the part names none
  QByteArray body;
};

struct MultipartBody {
  QList<MultipartPart> parts;

  // The first part of that name, or nullptr.
  const MultipartPart* part(const QString& name) const;
  // The text of the first non-file part of that name, or none.
  std::optional<QString> field(const QString& name) const;
};

// Parses `body` sent with the Content-Type header `contentType`.
std::optional<MultipartBody> parseMultipart(const QByteArray& contentType, const QByteArray& body);

}  // namespace devserver
