#pragma once
// What every record reader and writer shares: the type error they throw, the JSON field rules and
// the box field layout.
//
// Box layout of every record: one byte with the number of fields, then per field one byte with its
// index and the value in the engine's tagged encoding. A reader collects index -> value (a later
// pair with the same index replaces an earlier one; unknown indices are ignored) and then takes
// each field by its index, failing with RecordTypeError when a required one is missing or of
// another kind. Numbers are stored as 8-byte doubles, so integer fields take the stored number's
// integer part.
//
// Doubles are finite everywhere: a NaN or an infinity is not a number to this system, so readers
// refuse it as a mistyped value and writers refuse to encode it.

#include <QDateTime>
#include <QList>
#include <QString>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "models/compact_optional.h"
#include "qorm/binary/binary_reader.h"
#include "qorm/binary/binary_writer.h"
#include "qorm/binary/value.h"
#include "utils/json.h"

// A JSON member or box field that is missing, null where a value is required, or of another kind;
// also a value a writer refuses (a NaN or infinite double, an invalid date-time).
class RecordTypeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

namespace record_json {

// The member, or nullptr when it is missing or null.
const Json* member(const Json& object, const char* key);
// Fails unless `value` is a JSON object; `what` names it in the message.
void requireObject(const Json& value, const std::string& what);

// A JSON string; missing, null or another kind fails.
QString requiredString(const Json& object, const char* key, const char* record);
// A JSON string, or none for missing or null; another kind fails.
std::optional<QString> optionalString(const Json& object, const char* key, const char* record);
// Any JSON number cut towards zero; missing, null, a text or another kind fails.
qint64 requiredNumberAsInt(const Json& object, const char* key, const char* record);
std::optional<qint64> optionalNumberAsInt(const Json& object, const char* key, const char* record);
// Any finite JSON number as a double.
double requiredNumberAsDouble(const Json& object, const char* key, const char* record);
std::optional<double> optionalNumberAsDouble(const Json& object, const char* key,
                                             const char* record);

// A text parsed as a decimal integer, white space around it allowed; none otherwise.
std::optional<qint64> parseIntText(const QString& text);
// A finite JSON number cut towards zero; none for anything else or out of range.
std::optional<qint64> truncateNumber(const Json& value);
// The value's text: a string as it is, numbers and booleans as JSON writes them (2, 2.5, 2.0,
// true), null as "null", lists and objects as their JSON text.
QString textForm(const Json& value);

// A person's name (or a part of one) as another user typed it, refused past a name's length
// (outside_bounds::kNameLength) so an answer cannot hand the screens a document as a name.
QString boundedName(const QString& name, const char* key, const char* record);
std::optional<QString> boundedName(const std::optional<QString>& name, const char* key,
                                   const char* record);

// Reads every row through `read`; a row that does not read (RecordTypeError) is left out alone and
// its error text handed to `skip`, so that one bad row does not lose the others.
template <class Rows, class Read, class Skip>
void readEachRow(const Rows& rows, Read&& read, Skip&& skip) {
  for (const Json& row : rows) {
    try {
      read(row);
    } catch (const RecordTypeError& error) {
      skip(QString::fromUtf8(error.what()));
    }
  }
}

// Writer helpers: none becomes null.
Json text(const std::optional<QString>& value);
Json integer(const std::optional<qint64>& value);
// A finite double, written as a JSON double; NaN and infinities are refused (RecordTypeError).
Json finiteDouble(double value, const char* field);
Json finiteDouble(const std::optional<double>& value, const char* field);

}  // namespace record_json

namespace box_fields {

using Fields = std::map<int, qorm::Value>;

// Reads the field count and the index/value pairs.
Fields read(qorm::BinaryReader& reader);

// Writes the field count, then each field in the order the caller gives them.
class Writer {
 public:
  Writer(qorm::BinaryWriter& writer, int fieldCount);
  Writer& field(int index, const qorm::Value& value);

 private:
  qorm::BinaryWriter& _writer;
};

// Field readers. `record` and the index name the field in the error message. The optional forms
// give none for a missing or null field and fail for a value of another kind.
qint64 requiredInt(const Fields& fields, int index, const char* record);
std::optional<qint64> optionalInt(const Fields& fields, int index, const char* record);
double requiredDouble(const Fields& fields, int index, const char* record);
std::optional<double> optionalDouble(const Fields& fields, int index, const char* record);
QString requiredString(const Fields& fields, int index, const char* record);
std::optional<QString> optionalString(const Fields& fields, int index, const char* record);
bool requiredBool(const Fields& fields, int index, const char* record);
// One copy of a short text that many records repeat (a person's name, the originator, the points,
// a time zone): a text equal to one read before is that earlier copy, so a box of a hundred
// thousand events keeps each name once instead of once per event. The texts are shared as
// QString shares them (a change to one record's copy leaves the others as they were). At most
// kSharedTextCount texts of at most kSharedTextLength characters are kept for the process; any
// other text is returned as it is. Safe from any thread.
inline constexpr qsizetype kSharedTextLength = 64;
inline constexpr qsizetype kSharedTextCount = 4096;
QString sharedText(QString text);
// The same for a text held in a CompactOptional: equal texts are one block, so a record holds
// 8 bytes for it. None stays none.
CompactOptional<QString> sharedTextHolder(std::optional<QString> text);
// Forgets the shared copies (the records keep theirs): a test starts from none.
void forgetSharedTexts();
std::optional<bool> optionalBool(const Fields& fields, int index, const char* record);
QDateTime requiredDateTime(const Fields& fields, int index, const char* record);
// The engine's list of integers; a generic list of whole numbers is taken as well.
QList<qint64> requiredIntList(const Fields& fields, int index, const char* record);
std::optional<QList<qint64>> optionalIntList(const Fields& fields, int index, const char* record);
// The engine's list of doubles; a generic list of finite numbers is taken as well.
QList<double> requiredDoubleList(const Fields& fields, int index, const char* record);
std::optional<QList<double>> optionalDoubleList(const Fields& fields, int index,
                                                const char* record);
std::optional<QDateTime> optionalDateTime(const Fields& fields, int index, const char* record);

// A nested record written through its own adapter.
template <class T>
std::optional<T> optionalRecord(const Fields& fields, int index, const char* record);
// A list of nested records, or none.
template <class T>
std::optional<QList<T>> optionalRecordList(const Fields& fields, int index, const char* record);
template <class T>
QList<T> requiredRecordList(const Fields& fields, int index, const char* record);
template <class T>
T requiredRecord(const Fields& fields, int index, const char* record);

// Value makers for the writers.
qorm::Value text(const QString& value);
qorm::Value text(const std::optional<QString>& value);
qorm::Value integer(const std::optional<qint64>& value);
qorm::Value finiteDouble(double value, const char* field);
qorm::Value finiteDouble(const std::optional<double>& value, const char* field);
// A valid date-time, kept as UTC or local time as it is given.
qorm::Value dateTime(const QDateTime& value, const char* field);
qorm::Value intList(const QList<qint64>& values);
qorm::Value intList(const std::optional<QList<qint64>>& values);
// Finite values only (RecordTypeError otherwise), like a single double.
qorm::Value doubleList(const QList<double>& values, const char* field);
qorm::Value doubleList(const std::optional<QList<double>>& values, const char* field);
qorm::Value dateTime(const std::optional<QDateTime>& value, const char* field);
template <class T>
qorm::Value record(const std::optional<T>& value) {
  if (!value) return qorm::Value();
  return qorm::Value(std::make_shared<T>(*value));
}
template <class T>
qorm::Value recordList(const QList<T>& values) {
  qorm::List list;
  list.reserve(static_cast<std::size_t>(values.size()));
  for (const T& value : values) list.emplace_back(std::make_shared<T>(value));
  return qorm::Value(std::move(list));
}
template <class T>
qorm::Value recordList(const std::optional<QList<T>>& values) {
  return values ? recordList(*values) : qorm::Value();
}

[[noreturn]] void fail(int index, const char* record, const char* expected,
                       const qorm::Value* found);

template <class T>
std::optional<T> optionalRecord(const Fields& fields, int index, const char* record) {
  auto it = fields.find(index);
  if (it == fields.end() || it->second.isNull()) return std::nullopt;
  if (auto held = it->second.recordAs<T>()) return *held;
  fail(index, record, "a nested record", &it->second);
}

template <class T>
T requiredRecord(const Fields& fields, int index, const char* record) {
  auto it = fields.find(index);
  if (it != fields.end()) {
    if (auto held = it->second.recordAs<T>()) return *held;
  }
  fail(index, record, "a nested record", it == fields.end() ? nullptr : &it->second);
}

template <class T>
std::optional<QList<T>> optionalRecordList(const Fields& fields, int index, const char* record) {
  auto it = fields.find(index);
  if (it == fields.end() || it->second.isNull()) return std::nullopt;
  const qorm::List* list = it->second.getIf<qorm::List>();
  if (list == nullptr) fail(index, record, "a list of records", &it->second);
  QList<T> out;
  out.reserve(static_cast<qsizetype>(list->size()));
  for (const qorm::Value& item : *list) {
    auto held = item.recordAs<T>();
    if (!held) fail(index, record, "a list of records", &item);
    out.push_back(*held);
  }
  return out;
}

template <class T>
QList<T> requiredRecordList(const Fields& fields, int index, const char* record) {
  auto list = optionalRecordList<T>(fields, index, record);
  if (!list) fail(index, record, "a list of records", nullptr);
  return *list;
}

}  // namespace box_fields
