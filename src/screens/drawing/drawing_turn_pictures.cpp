/*
 * Finds the picture in a turn's payload, either as decoded bytes or as an absolute link. Both
 * searches walk their keys in order and call themselves on nested objects, and the first usable
 * text decides. The bytes search is strict about Base64, so ordinary text is not mistaken for an
 * image.
 */
#include "screens/drawing/drawing_turn_pictures.h"

#include "config/api_config.h"
#include "config/outside_address.h"

namespace drawing_turn_pictures_detail {

const QString kDataImage = QStringLiteral("data:image/");

// A value's text form: a text as it is, a number or a boolean as JSON writes it; empty for
// none, null, lists and objects.
QString textForm(const Json& payload, const char* key) {
  const auto it = payload.find(key);
  if (it == payload.end() || it->is_null() || it->is_object() || it->is_array()) return {};
  if (it->is_string()) return QString::fromStdString(it->get<std::string>());
  return QString::fromStdString(it->dump());
}

// The pointer leads into the payload itself and is valid only as long as the payload lives
// unchanged.
const Json* objectAt(const Json& payload, const char* key) {
  const auto it = payload.find(key);
  return it != payload.end() && it->is_object() ? &*it : nullptr;
}

bool isDataAddress(const QString& text) {
  return text.startsWith(kDataImage) && text.contains(u',');
}

bool isBase64Char(QChar c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
         c == u'+' || c == u'/';
}

}  // namespace drawing_turn_pictures_detail

using namespace drawing_turn_pictures_detail;

std::optional<QByteArray> _base64Bytes(const QString& text) {
  // Empty text passes every check and gives an empty array, not none.
  if (text.size() % 4 != 0) return std::nullopt;
  qsizetype padding = 0;
  while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == u'=') ++padding;
  // Only what stands before the padding is checked. "TQ==" has a padding of 2, so "TQ" is tested;
  // in "T=Q=" the inner sign is refused.
  for (qsizetype i = 0; i < text.size() - padding; ++i) {
    if (!isBase64Char(text[i])) return std::nullopt;
  }
  auto decoded =
      QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) return std::nullopt;
  return *decoded;
}

std::optional<QByteArray> _drawingBytesFrom(const Json& payload) {
  if (!payload.is_object()) return std::nullopt;
  const QString dataUrl = textForm(payload, "imageDataUrl");
  // A data address under this key settles the search: if its content does not decode, the other
  // keys are not tried.
  if (isDataAddress(dataUrl)) return _base64Bytes(dataUrl.mid(dataUrl.indexOf(u',') + 1));
  for (const char* key : {"imageBase64", "image", "data"}) {
    if (const Json* inner = objectAt(payload, key)) {
      if (auto bytes = _drawingBytesFrom(*inner)) return bytes;
      // An object without a picture does not end the search; the next key is tried.
      continue;
    }
    QString text = textForm(payload, key);
    if (text.isEmpty()) continue;
    if (isDataAddress(text)) text = text.mid(text.indexOf(u',') + 1);
    return _base64Bytes(text);
  }
  for (const char* key : {"payload", "drawing"}) {
    if (const Json* inner = objectAt(payload, key)) {
      if (auto bytes = _drawingBytesFrom(*inner)) return bytes;
    }
  }
  return std::nullopt;
}

std::optional<QString> _drawingImageUrlFrom(const Json& payload) {
  if (!payload.is_object()) return std::nullopt;
  for (const char* key :
       {"imageUrl", "imageURL", "url", "fileUrl", "fileURL", "mediaUrl", "mediaURL", "src"}) {
    const QString text = textForm(payload, key).trimmed();
    // Embedded pictures are passed over here, as they are no links.
    if (text.isEmpty() || text.startsWith(kDataImage)) continue;
    return _absoluteImageUrl(text);
  }
  for (const char* key : {"image", "payload", "drawing"}) {
    if (const Json* inner = objectAt(payload, key)) {
      if (auto url = _drawingImageUrlFrom(*inner)) return url;
    }
  }
  return std::nullopt;
}

QString _absoluteImageUrl(const QString& address) {
  if (address.startsWith(QLatin1String("http://")) || address.startsWith(QLatin1String("https://")))
    return address;
  // Exactly one slash is added if the address has none: "files/a.jpg" and "/files/a.jpg" give the
  // same result.
  const QString base = ApiConfig::currentBaseUrl();
  if (address.startsWith(u'/')) return base + address;
  return base + u'/' + address;
}

MediaRequest drawingPictureRequest(const QString& address, const std::optional<QString>& token) {
  return outside_address::drawingPicture.read(address, token);
}
