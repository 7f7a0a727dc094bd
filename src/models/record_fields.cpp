/*
 * Reads and writes single record fields with type checks, in two forms: JSON objects with named
 * keys, and binary records whose fields carry a numeric index. For the binary form,
 * box_fields::read() first collects the values by index, and the typed getters then pick and check
 * them; Writer produces the same layout. Both sides report a bad value as RecordTypeError naming
 * the record and the field. A pool of short texts, guarded by one mutex, lets equal texts share
 * their storage.
 */
#include "models/record_fields.h"

#include <QHash>
#include <QSet>
#include <cmath>
#include <mutex>

#include "qorm/binary/builtin_types.h"
#include "utils/outside_bounds.h"

namespace {

// Names the kind and leaves the value itself out of error messages.
std::string kindOf(const Json& value) {
  if (value.is_null()) return "null";
  if (value.is_string()) return "a text";
  if (value.is_boolean()) return "a boolean";
  if (value.is_number()) return "a number";
  if (value.is_array()) return "a list";
  return "an object";
}

// Callers pass the result of member(), so a null value is reported as "nothing", just like an
// absent key: quiz set: "nId" must be a number, found nothing.
[[noreturn]] void failJson(const char* record, const char* key, const char* expected,
                           const Json* found) {
  throw RecordTypeError(std::string(record) + ": \"" + key + "\" must be " + expected + ", found " +
                        (found ? kindOf(*found) : std::string("nothing")) + ".");
}

std::optional<qint64> finiteToInt(double value) {
  // Outside this range a conversion to a 64-bit integer has no defined result.
  if (!std::isfinite(value) || value >= 9223372036854775808.0 || value < -9223372036854775808.0) {
    return std::nullopt;
  }
  return static_cast<qint64>(std::trunc(value));
}

// Unsigned is tested first because is_number_integer() is true for unsigned numbers as well, and
// one above 2^63 - 1 would turn negative in the cast. 9223372036854775808 therefore gives none.
std::optional<qint64> jsonNumberToInt(const Json& value) {
  if (value.is_number_unsigned()) {
    const auto u = value.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max())) return std::nullopt;
    return static_cast<qint64>(u);
  }
  if (value.is_number_integer()) return value.get<qint64>();
  if (value.is_number_float()) return finiteToInt(value.get<double>());
  return std::nullopt;
}

}  // namespace

namespace record_json {

// Folds three cases into a null pointer: not an object, key absent, value null. Otherwise the
// pointer refers into the object and lasts no longer than that element does.
const Json* member(const Json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return nullptr;
  return &*it;
}

// Readers call this first, since member() treats a list or a number as an object without keys; a
// record with optional fields alone would then read as empty instead of failing.
void requireObject(const Json& value, const std::string& what) {
  if (!value.is_object())
    throw RecordTypeError(what + " must be an object, found " + kindOf(value) + ".");
}

// An empty text is a text and passes; only the kind is checked.
QString requiredString(const Json& object, const char* key, const char* record) {
  const Json* value = member(object, key);
  if (value == nullptr || !value->is_string()) failJson(record, key, "a text", value);
  return QString::fromStdString(value->get<std::string>());
}

std::optional<QString> optionalString(const Json& object, const char* key, const char* record) {
  const Json* value = member(object, key);
  if (value == nullptr) return std::nullopt;
  if (!value->is_string()) failJson(record, key, "a text or null", value);
  return QString::fromStdString(value->get<std::string>());
}

// Fails in two steps with different messages: a text is not "a number", while 1e30 is one but not
// "an integer in range". 3.7 passes and gives 3.
qint64 requiredNumberAsInt(const Json& object, const char* key, const char* record) {
  const Json* value = member(object, key);
  if (value == nullptr || !value->is_number()) failJson(record, key, "a number", value);
  auto result = jsonNumberToInt(*value);
  if (!result) failJson(record, key, "an integer in range", value);
  return *result;
}

// None stands for absent or null alone. A number out of range throws, so it cannot be mistaken for
// a missing one.
std::optional<qint64> optionalNumberAsInt(const Json& object, const char* key, const char* record) {
  const Json* value = member(object, key);
  if (value == nullptr) return std::nullopt;
  if (!value->is_number()) failJson(record, key, "a number or null", value);
  auto result = jsonNumberToInt(*value);
  if (!result) failJson(record, key, "an integer in range", value);
  return result;
}

// Integers are accepted as well; beyond 2^53 they may be rounded to the nearest double.
double requiredNumberAsDouble(const Json& object, const char* key, const char* record) {
  const Json* value = member(object, key);
  if (value == nullptr || !value->is_number()) failJson(record, key, "a number", value);
  const double d = value->get<double>();
  if (!std::isfinite(d)) failJson(record, key, "a finite number", value);
  return d;
}

std::optional<double> optionalNumberAsDouble(const Json& object, const char* key,
                                             const char* record) {
  const Json* value = member(object, key);
  if (value == nullptr) return std::nullopt;
  if (!value->is_number()) failJson(record, key, "a number or null", value);
  const double d = value->get<double>();
  if (!std::isfinite(d)) failJson(record, key, "a finite number", value);
  return d;
}

// The whole trimmed text must be a decimal integer: " 12 " gives 12, while "12.5", an empty text
// and a number beyond 64 bits give none.
std::optional<qint64> parseIntText(const QString& text) {
  bool ok = false;
  const qint64 value = text.trimmed().toLongLong(&ok);
  if (!ok) return std::nullopt;
  return value;
}

// Unlike the required and optional readers this does not throw: a value that is no number and one
// out of range both give none.
std::optional<qint64> truncateNumber(const Json& value) { return jsonNumberToInt(value); }

// A text comes back without quotation marks, anything else as compact JSON, so null reads "null".
// The replace handler keeps dump() from throwing on invalid UTF-8 inside a list or object.
QString textForm(const Json& value) {
  if (value.is_string()) return QString::fromStdString(value.get<std::string>());
  return QString::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

// The length counts UTF-16 units, as QString does. A name of exactly the limit passes; a longer
// one is refused, not cut.
QString boundedName(const QString& name, const char* key, const char* record) {
  if (name.size() <= outside_bounds::kNameLength) return name;
  throw RecordTypeError(std::string(record) + ": \"" + key + "\" is longer than a name.");
}

std::optional<QString> boundedName(const std::optional<QString>& name, const char* key,
                                   const char* record) {
  if (!name) return name;
  return boundedName(*name, key, record);
}

// None becomes an explicit null, which member() reads back as none; an empty text stays an empty
// text.
Json text(const std::optional<QString>& value) {
  return value ? Json(value->toStdString()) : Json(nullptr);
}

Json integer(const std::optional<qint64>& value) {
  return value ? Json(static_cast<std::int64_t>(*value)) : Json(nullptr);
}

// JSON has no form for NaN or the infinities, so they are refused here, with the field's name in
// the message.
Json finiteDouble(double value, const char* field) {
  if (!std::isfinite(value)) {
    throw RecordTypeError(std::string("Cannot write \"") + field + "\": " +
                          (std::isnan(value) ? "NaN" : "an infinity") + " is not a number.");
  }
  return Json(value);
}

Json finiteDouble(const std::optional<double>& value, const char* field) {
  return value ? finiteDouble(*value, field) : Json(nullptr);
}

}  // namespace record_json

namespace box_fields {

// The layout is a count byte, then for each field an index byte followed by its value. Every value
// is read, including those no getter asks for, so the reader ends up behind the record. If an
// index occurs twice, the later value wins.
Fields read(qorm::BinaryReader& reader) {
  Fields fields;
  const int count = reader.readByte();
  for (int i = 0; i < count; ++i) {
    const int index = reader.readByte();
    fields[index] = reader.read();
  }
  return fields;
}

// The count goes out before any field, so it must equal the number of field() calls that follow.
// With a wrong count, read() would stop early or take the bytes after the record for fields.
Writer::Writer(qorm::BinaryWriter& writer, int fieldCount) : _writer(writer) {
  _writer.writeByte(fieldCount);
}

// Index before value, as read() expects it. Returns the writer itself so that calls can be
// chained.
Writer& Writer::field(int index, const qorm::Value& value) {
  _writer.writeByte(index);
  _writer.write(value);
  return *this;
}

// Always throws; the getters below end with it in place of a return. Unlike the JSON side it tells
// a stored null ("null") from an absent field ("nothing").
void fail(int index, const char* record, const char* expected, const qorm::Value* found) {
  throw RecordTypeError(std::string(record) + ": field " + std::to_string(index) + " must be " +
                        expected + ", found " +
                        (found ? (found->isNull() ? std::string("null") : found->runtimeTypeName())
                               : std::string("nothing")) +
                        ".");
}

namespace {

// Gives a null pointer for an absent field only. A stored null comes back as a value, which is why
// the optional getters also test isNull().
const qorm::Value* find(const Fields& fields, int index) {
  auto it = fields.find(index);
  return it == fields.end() ? nullptr : &it->second;
}

// A double is accepted and cut towards zero, so 5.9 reads as 5. A boolean, a text, or a double
// that is not finite or out of range gives none.
std::optional<qint64> asInt(const qorm::Value& value) {
  if (auto* i = value.getIf<std::int64_t>()) return *i;
  if (auto* d = value.getIf<double>()) return finiteToInt(*d);
  return std::nullopt;
}

// Integers are widened, and beyond 2^53 that can round: 9007199254740993 becomes 9007199254740992.
std::optional<double> asDouble(const qorm::Value& value) {
  if (auto* i = value.getIf<std::int64_t>()) return static_cast<double>(*i);
  if (auto* d = value.getIf<double>()) {
    if (std::isfinite(*d)) return *d;
  }
  return std::nullopt;
}

}  // namespace

// A stored null yields no integer and so ends in fail() like any wrong type.
qint64 requiredInt(const Fields& fields, int index, const char* record) {
  const qorm::Value* value = find(fields, index);
  if (value != nullptr) {
    if (auto i = asInt(*value)) return *i;
  }
  fail(index, record, "a number", value);
}

// None means absent or null; a value of another type, or a double out of range, throws.
std::optional<qint64> optionalInt(const Fields& fields, int index, const char* record) {
  const qorm::Value* value = find(fields, index);
  if (value == nullptr || value->isNull()) return std::nullopt;
  if (auto i = asInt(*value)) return i;
  fail(index, record, "a number or null", value);
}

double requiredDouble(const Fields& fields, int index, const char* record) {
  const qorm::Value* value = find(fields, index);
  if (value != nullptr) {
    if (auto d = asDouble(*value)) return *d;
  }
  fail(index, record, "a finite number", value);
}

// NaN and the infinities throw here too; they are not read as none.
std::optional<double> optionalDouble(const Fields& fields, int index, const char* record) {
  const qorm::Value* value = find(fields, index);
  if (value == nullptr || value->isNull()) return std::nullopt;
  if (auto d = asDouble(*value)) return d;
  fail(index, record, "a finite number or null", value);
}

QString requiredString(const Fields& fields, int index, const char* record) {
  const qorm::Value* value = find(fields, index);
  if (value != nullptr) {
    if (auto* s = value->getIf<std::string>()) return QString::fromStdString(*s);
  }
  fail(index, record, "a text", value);
}

std::optional<QString> optionalString(const Fields& fields, int index, const char* record) {
  const qorm::Value* value = find(fields, index);
  if (value == nullptr || value->isNull()) return std::nullopt;
  if (auto* s = value->getIf<std::string>()) return QString::fromStdString(*s);
  fail(index, record, "a text or null", value);
}

namespace {
// Two separate pools, plain texts and ready-made optional holders, each with its own count limit.
// The one mutex guards both.
struct SharedTexts {
  std::mutex mutex;
  QSet<QString> texts;
  QHash<QString, CompactOptional<QString>> holders;
};
// Created on first use; the language makes the initialisation of a local static thread-safe.
SharedTexts& sharedTexts() {
  static SharedTexts shared;
  return shared;
}
}  // namespace

// Returns the pooled text when an equal one is known, so that the records share one buffer through
// QString's implicit sharing. Empty and overlong texts bypass the pool and the lock. Once the pool
// is full, new texts come back unshared, but known ones are still found.
QString sharedText(QString text) {
  if (text.isEmpty() || text.size() > kSharedTextLength) return text;
  SharedTexts& shared = sharedTexts();
  const std::lock_guard<std::mutex> lock(shared.mutex);
  const auto known = shared.texts.constFind(text);
  if (known != shared.texts.cend()) return *known;
  if (shared.texts.size() < kSharedTextCount) shared.texts.insert(text);
  return text;
}

// The same scheme for optional texts, with its own pool: a text known to sharedText() is not found
// here. None, empty and overlong texts are returned without taking the lock.
CompactOptional<QString> sharedTextHolder(std::optional<QString> text) {
  if (!text) return std::nullopt;
  if (text->isEmpty() || text->size() > kSharedTextLength) return text;
  SharedTexts& shared = sharedTexts();
  const std::lock_guard<std::mutex> lock(shared.mutex);
  const auto known = shared.holders.constFind(*text);
  if (known != shared.holders.cend()) return *known;
  // A text of static data (a literal) is copied, so every holder shares one allocated text.
  if (!text->data_ptr().isMutable()) text = QString(text->constData(), text->size());
  CompactOptional<QString> holder(std::move(text));
  // The text was moved into the holder, so the key is taken from there.
  if (shared.holders.size() < kSharedTextCount) shared.holders.insert(*holder, holder);
  return holder;
}

// Empties the pools only: a QString handed out earlier keeps its data through its own reference.
// Equal texts that arrive later start a new shared one.
void forgetSharedTexts() {
  SharedTexts& shared = sharedTexts();
  const std::lock_guard<std::mutex> lock(shared.mutex);
  shared.texts.clear();
  shared.holders.clear();
}

// Only a stored boolean counts; the integers 0 and 1 are refused.
bool requiredBool(const Fields& fields, int index, const char* record) {
  const qorm::Value* value = find(fields, index);
  if (value != nullptr) {
    if (auto* b = value->getIf<bool>()) return *b;
  }
  fail(index, record, "a boolean", value);
}

std::optional<bool> optionalBool(const Fields& fields, int index, const char* record) {
  const qorm::Value* value = find(fields, index);
  if (value == nullptr || value->isNull()) return std::nullopt;
  if (auto* b = value->getIf<bool>()) return *b;
  fail(index, record, "a boolean or null", value);
}

// Two stored types are accepted, and each is looked up on its own because getIf() is asked for one
// type at a time.
QDateTime requiredDateTime(const Fields& fields, int index, const char* record) {
  const qorm::Value* value = find(fields, index);
  const qorm::DateTime* time = nullptr;
  if (value != nullptr) {
    time = value->getIf<qorm::DateTime>();
    if (time == nullptr) time = value->getIf<qorm::DateTimeWithoutTZ>();
  }
  if (time == nullptr) fail(index, record, "a date-time", value);
  const qint64 ms = time->millisecondsSinceEpoch();
  // Both branches build the same instant; the flag decides whether the result is in UTC or local
  // time, matching what dateTime() writes.
  return time->isUtc ? QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC)
                     : QDateTime::fromMSecsSinceEpoch(ms);
}

// Takes a typed integer list as it is, or a general list element by element. There doubles are cut
// as in asInt(), so [1, 2.9] gives 1 and 2. An empty list is valid.
QList<qint64> requiredIntList(const Fields& fields, int index, const char* record) {
  const qorm::Value* value = find(fields, index);
  if (value != nullptr) {
    if (auto* ints = value->getIf<qorm::IntList>())
      return QList<qint64>(ints->begin(), ints->end());
    if (auto* list = value->getIf<qorm::List>()) {
      QList<qint64> out;
      for (const qorm::Value& item : *list) {
        auto i = asInt(item);
        // Passes the element, so the message names the type of the bad item and not that of the
        // list.
        if (!i) fail(index, record, "a list of integers", &item);
        out.push_back(*i);
      }
      return out;
    }
  }
  fail(index, record, "a list of integers", value);
}

// Keeps none apart from an empty list: absent or null gives none, a stored list without elements
// gives an empty list.
std::optional<QList<qint64>> optionalIntList(const Fields& fields, int index, const char* record) {
  const qorm::Value* value = find(fields, index);
  if (value == nullptr || value->isNull()) return std::nullopt;
  return requiredIntList(fields, index, record);
}

// Accepts three stored forms: typed doubles, typed integers and a general list that may mix both.
// One element that is not finite or not a number fails the whole field.
QList<double> requiredDoubleList(const Fields& fields, int index, const char* record) {
  const qorm::Value* value = find(fields, index);
  if (value != nullptr) {
    if (auto* doubles = value->getIf<qorm::DoubleList>()) {
      QList<double> out;
      out.reserve(static_cast<qsizetype>(doubles->size()));
      for (const double d : *doubles) {
        // The elements are bare doubles with no Value of their own, so the message can only name
        // the list.
        if (!std::isfinite(d)) fail(index, record, "a list of finite numbers", value);
        out.push_back(d);
      }
      return out;
    }
    // Integers are finite by nature, so this form needs no check.
    if (auto* ints = value->getIf<qorm::IntList>())
      return QList<double>(ints->begin(), ints->end());
    if (auto* list = value->getIf<qorm::List>()) {
      QList<double> out;
      for (const qorm::Value& item : *list) {
        auto d = asDouble(item);
        if (!d) fail(index, record, "a list of finite numbers", &item);
        out.push_back(*d);
      }
      return out;
    }
  }
  fail(index, record, "a list of numbers", value);
}

std::optional<QList<double>> optionalDoubleList(const Fields& fields, int index,
                                                const char* record) {
  const qorm::Value* value = find(fields, index);
  if (value == nullptr || value->isNull()) return std::nullopt;
  return requiredDoubleList(fields, index, record);
}

// Handles absent and null itself and leaves the type check to requiredDateTime(), which throws for
// anything but a date-time.
std::optional<QDateTime> optionalDateTime(const Fields& fields, int index, const char* record) {
  const qorm::Value* value = find(fields, index);
  if (value == nullptr || value->isNull()) return std::nullopt;
  return requiredDateTime(fields, index, record);
}

qorm::Value text(const QString& value) { return qorm::Value(value.toStdString()); }

// None is written as a null value and an empty text as a text, so optionalString() can tell them
// apart.
qorm::Value text(const std::optional<QString>& value) {
  return value ? text(*value) : qorm::Value();
}

qorm::Value integer(const std::optional<qint64>& value) {
  return value ? qorm::Value(static_cast<std::int64_t>(*value)) : qorm::Value();
}

// asDouble() refuses such a number on reading, so writing it would leave a record that cannot be
// read back.
qorm::Value finiteDouble(double value, const char* field) {
  if (!std::isfinite(value)) {
    throw RecordTypeError(std::string("Cannot write ") + field + ": " +
                          (std::isnan(value) ? "NaN" : "an infinity") + " is not a number.");
  }
  return qorm::Value(value);
}

qorm::Value finiteDouble(const std::optional<double>& value, const char* field) {
  return value ? finiteDouble(*value, field) : qorm::Value();
}

// An invalid time has no instant to store and is refused; a missing one goes through the optional
// overload below, which writes null.
qorm::Value dateTime(const QDateTime& value, const char* field) {
  if (!value.isValid()) {
    throw RecordTypeError(std::string("Cannot write ") + field + ": the date-time is not valid.");
  }
  // The stored unit is the microsecond, Qt's the millisecond: 1500 ms becomes 1500000.
  const std::int64_t micros = value.toMSecsSinceEpoch() * 1000;
  // Any time that is not plain UTC, one with a fixed offset or a named zone included, is written
  // as local time. The instant is kept, the zone is not.
  return qorm::Value(value.timeSpec() == Qt::UTC ? qorm::DateTime::utc(micros)
                                                 : qorm::DateTime::local(micros));
}

// Written as the typed list, which requiredIntList() takes in its first branch.
qorm::Value intList(const QList<qint64>& values) {
  return qorm::Value(qorm::IntList(values.begin(), values.end()));
}

qorm::Value intList(const std::optional<QList<qint64>>& values) {
  return values ? intList(*values) : qorm::Value();
}

// All elements are checked before the list is built. The reader would refuse the whole field for a
// single NaN or infinity.
qorm::Value doubleList(const QList<double>& values, const char* field) {
  for (const double d : values) {
    if (!std::isfinite(d)) {
      throw RecordTypeError(std::string(field) + " must hold finite numbers only.");
    }
  }
  return qorm::Value(qorm::DoubleList(values.begin(), values.end()));
}

// None becomes null, while an empty list is written as a list and reads back as one.
qorm::Value doubleList(const std::optional<QList<double>>& values, const char* field) {
  return values ? doubleList(*values, field) : qorm::Value();
}

qorm::Value dateTime(const std::optional<QDateTime>& value, const char* field) {
  return value ? dateTime(*value, field) : qorm::Value();
}

}  // namespace box_fields
