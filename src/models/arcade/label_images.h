#pragma once
// The entries of the server's two picture lists: a label image of GET /api/v2/label-images and a
// sign of the manifest "znacky-manifest.json". Only the file names travel further; pictures are
// always addressed by a URL built from the file name.

#include <QString>
#include <optional>

#include "models/record_fields.h"

struct LabelImage {
  QString sFile;
  QString sUrl;  // the server's URL; never used
  std::optional<qint64> nWidth;
  std::optional<qint64> nHeight;

  // "sFile" and "sUrl" required texts, "nWidth" and "nHeight" whole numbers or null; anything else
  // fails (RecordTypeError).
  static LabelImage fromJson(const Json& row) {
    constexpr const char* kRecord = "LabelImage";
    record_json::requireObject(row, kRecord);
    LabelImage image;
    image.sFile = record_json::requiredString(row, "sFile", kRecord);
    image.sUrl = record_json::requiredString(row, "sUrl", kRecord);
    image.nWidth = wholeNumber(row, "nWidth");
    image.nHeight = wholeNumber(row, "nHeight");
    return image;
  }

 private:
  static std::optional<qint64> wholeNumber(const Json& row, const char* key) {
    const Json* value = record_json::member(row, key);
    if (value == nullptr) return std::nullopt;
    if (!value->is_number_integer() && !value->is_number_unsigned())
      throw RecordTypeError(std::string("LabelImage: \"") + key + "\" must be an integer.");
    return record_json::truncateNumber(*value);
  }
};

struct ZnackaItem {
  QString file;
  QString code;
  QString name;
  QString category;

  // Every member a required text.
  static ZnackaItem fromJson(const Json& row) {
    constexpr const char* kRecord = "ZnackaItem";
    record_json::requireObject(row, kRecord);
    return ZnackaItem{record_json::requiredString(row, "file", kRecord),
                      record_json::requiredString(row, "code", kRecord),
                      record_json::requiredString(row, "name", kRecord),
                      record_json::requiredString(row, "category", kRecord)};
  }
};
