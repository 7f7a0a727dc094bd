#pragma once
// A record's box fields, declared once: the index, the name and the kind of every field. The
// record's adapter reads and writes through the one schema, so its read and its write cannot drift
// apart (box_fields in record_fields.h gives the layout: the field count, then index/value pairs).
//
//   const BoxSchema<PendingEvent>& schema() {
//     static const BoxSchema<PendingEvent> s("PendingEvent", {
//         boxField(0, "localId", &PendingEvent::localId), ...});
//     return s;
//   }
//
// A field's kind follows its member's type: QString and qint64 (or int), double, bool, QDateTime,
// QList<qint64> and QList<double> are required; their std::optional forms are optional (null when
// none). A member of another class type is a nested record written through its own adapter, a QList
// of them a list of nested records; optional forms again give null. A required field read with a
// default when missing or null is `boxFieldOr`; a field the box never keeps (written as null, read
// as stored) is `boxFieldWrittenAsNull`; a text field whose values many records repeat (a person's
// name, an originator, a time zone) is `boxFieldRepeated`, which keeps one copy of each value. A
// CompactOptional or CompactText member is read and written as the std::optional it stands for. A
// double or date-time that a writer refuses is named "<Record>.<field>" in the error.

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "models/record_fields.h"

template <class R>
struct BoxField {
  int index = 0;
  std::function<void(R&, const box_fields::Fields&, const char* record)> read;
  std::function<qorm::Value(const R&, const char* record)> write;
  // Set for a field that is left out of the record while it has no value.
  std::function<bool(const R&)> omitted;
};

template <class R>
class BoxSchema {
 public:
  BoxSchema(const char* record, std::initializer_list<BoxField<R>> fields)
      : _record(record), _fields(fields) {}

  std::shared_ptr<R> read(qorm::BinaryReader& reader) const {
    const box_fields::Fields stored = box_fields::read(reader);
    auto record = std::make_shared<R>();
    for (const BoxField<R>& field : _fields) field.read(*record, stored, _record);
    return record;
  }

  void write(qorm::BinaryWriter& writer, const R& record) const {
    int count = 0;
    for (const BoxField<R>& field : _fields) count += isWritten(field, record) ? 1 : 0;
    box_fields::Writer out(writer, count);
    for (const BoxField<R>& field : _fields) {
      if (isWritten(field, record)) out.field(field.index, field.write(record, _record));
    }
  }

 private:
  static bool isWritten(const BoxField<R>& field, const R& record) {
    return !field.omitted || !field.omitted(record);
  }

  const char* _record;
  std::vector<BoxField<R>> _fields;
};

namespace box_schema_detail {

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {
  using Inner = T;
};

// A holder that stands for a std::optional (CompactOptional, CompactText): it names the optional
// as `Optional`, converts from it and gives it back by toOptional().
template <class T, class = void>
struct IsCompact : std::false_type {};
template <class T>
struct IsCompact<T, std::void_t<typename T::Optional>> : std::true_type {
  using Optional = typename T::Optional;
};

template <class T>
struct IsQList : std::false_type {};
template <class T>
struct IsQList<QList<T>> : std::true_type {
  using Inner = T;
};

template <class T>
constexpr bool kIsInteger = std::is_integral_v<T> && !std::is_same_v<T, bool>;

// A nested record: a class written through its own adapter.
template <class T>
constexpr bool kIsRecord =
    std::is_class_v<T> && !std::is_same_v<T, QString> && !std::is_same_v<T, QDateTime> &&
    !IsQList<T>::value && !IsOptional<T>::value && !IsCompact<T>::value;

// The stored value of a field of type T (or none for an optional one that is missing or null).
template <class T>
auto readAs(const box_fields::Fields& f, int index, const char* record) {
  using namespace box_fields;
  if constexpr (IsCompact<T>::value) {
    // Read as the std::optional it stands for.
    return T(readAs<typename IsCompact<T>::Optional>(f, index, record));
  } else if constexpr (std::is_same_v<T, QString>) {
    return requiredString(f, index, record);
  } else if constexpr (std::is_same_v<T, std::optional<QString>>) {
    return optionalString(f, index, record);
  } else if constexpr (kIsInteger<T>) {
    return static_cast<T>(requiredInt(f, index, record));
  } else if constexpr (std::is_same_v<T, std::optional<qint64>>) {
    return optionalInt(f, index, record);
  } else if constexpr (std::is_same_v<T, double>) {
    return requiredDouble(f, index, record);
  } else if constexpr (std::is_same_v<T, std::optional<double>>) {
    return optionalDouble(f, index, record);
  } else if constexpr (std::is_same_v<T, bool>) {
    return requiredBool(f, index, record);
  } else if constexpr (std::is_same_v<T, std::optional<bool>>) {
    return optionalBool(f, index, record);
  } else if constexpr (std::is_same_v<T, QDateTime>) {
    return requiredDateTime(f, index, record);
  } else if constexpr (std::is_same_v<T, QList<qint64>>) {
    return requiredIntList(f, index, record);
  } else if constexpr (std::is_same_v<T, std::optional<QList<qint64>>>) {
    return optionalIntList(f, index, record);
  } else if constexpr (std::is_same_v<T, QList<double>>) {
    return requiredDoubleList(f, index, record);
  } else if constexpr (std::is_same_v<T, std::optional<QList<double>>>) {
    return optionalDoubleList(f, index, record);
  } else if constexpr (std::is_same_v<T, std::optional<QDateTime>>) {
    return optionalDateTime(f, index, record);
  } else if constexpr (IsQList<T>::value) {
    return requiredRecordList<typename IsQList<T>::Inner>(f, index, record);
  } else if constexpr (kIsRecord<T>) {
    return requiredRecord<T>(f, index, record);
  } else if constexpr (IsOptional<T>::value) {
    using Inner = typename IsOptional<T>::Inner;
    if constexpr (IsQList<Inner>::value) {
      return optionalRecordList<typename IsQList<Inner>::Inner>(f, index, record);
    } else {
      static_assert(kIsRecord<Inner>, "no box field kind for this member type");
      return optionalRecord<Inner>(f, index, record);
    }
  } else {
    static_assert(!sizeof(T), "no box field kind for this member type");
  }
}

template <class T>
qorm::Value valueOf(const T& v, const char* recordName, const char* field) {
  using namespace box_fields;
  const auto name = [recordName, field] { return std::string(recordName) + '.' + field; };
  if constexpr (IsCompact<T>::value) {
    return valueOf(v.toOptional(), recordName, field);
  } else if constexpr (std::is_same_v<T, QString> || std::is_same_v<T, std::optional<QString>>) {
    return text(v);
  } else if constexpr (kIsInteger<T> || std::is_same_v<T, bool>) {
    return qorm::Value(v);
  } else if constexpr (std::is_same_v<T, std::optional<qint64>>) {
    return integer(v);
  } else if constexpr (std::is_same_v<T, std::optional<bool>>) {
    return v ? qorm::Value(*v) : qorm::Value();
  } else if constexpr (std::is_same_v<T, double> || std::is_same_v<T, std::optional<double>>) {
    return finiteDouble(v, name().c_str());
  } else if constexpr (std::is_same_v<T, QDateTime>) {
    return dateTime(v, name().c_str());
  } else if constexpr (std::is_same_v<T, QList<qint64>> ||
                       std::is_same_v<T, std::optional<QList<qint64>>>) {
    return intList(v);
  } else if constexpr (std::is_same_v<T, QList<double>> ||
                       std::is_same_v<T, std::optional<QList<double>>>) {
    return doubleList(v, name().c_str());
  } else if constexpr (std::is_same_v<T, std::optional<QDateTime>>) {
    return dateTime(v, name().c_str());
  } else if constexpr (IsQList<T>::value) {
    return recordList(v);
  } else if constexpr (kIsRecord<T>) {
    return qorm::Value(std::make_shared<T>(v));
  } else if constexpr (IsOptional<T>::value) {
    using Inner = typename IsOptional<T>::Inner;
    if constexpr (IsQList<Inner>::value) {
      return recordList(v);
    } else {
      return box_fields::record(v);
    }
  } else {
    static_assert(!sizeof(T), "no box field kind for this member type");
  }
}

}  // namespace box_schema_detail

// A field of the kind of its member's type (see above).
template <class R, class T>
BoxField<R> boxField(int index, const char* name, T R::*member) {
  return BoxField<R>{index,
                     [index, member](R& r, const box_fields::Fields& f, const char* record) {
                       r.*member = box_schema_detail::readAs<T>(f, index, record);
                     },
                     [member, name](const R& r, const char* record) {
                       return box_schema_detail::valueOf(r.*member, record, name);
                     },
                     {}};
}

// A required field that reads as `fallback` when it is missing or null.
template <class R, class T>
BoxField<R> boxFieldOr(int index, const char* name, T R::*member,
                       std::type_identity_t<T> fallback) {
  using Stored = std::optional<std::conditional_t<box_schema_detail::kIsInteger<T>, qint64, T>>;
  return BoxField<R>{
      index,
      [index, member, fallback](R& r, const box_fields::Fields& f, const char* record) {
        const Stored stored = box_schema_detail::readAs<Stored>(f, index, record);
        r.*member = stored ? static_cast<T>(*stored) : fallback;
      },
      [member, name](const R& r, const char* record) {
        return box_schema_detail::valueOf(r.*member, record, name);
      },
      {}};
}

// A text field whose values repeat across records (names, kinds, zones): read through
// box_fields::sharedText, so the box keeps one copy of each repeated value.
template <class R, class T>
BoxField<R> boxFieldRepeated(int index, const char* name, T R::*member) {
  static_assert(std::is_same_v<T, QString> || std::is_same_v<T, std::optional<QString>> ||
                    std::is_same_v<T, CompactOptional<QString>>,
                "a repeated field is a text");
  BoxField<R> field = boxField(index, name, member);
  field.read = [index, member](R& r, const box_fields::Fields& f, const char* record) {
    if constexpr (std::is_same_v<T, QString>) {
      r.*member = box_fields::sharedText(box_schema_detail::readAs<QString>(f, index, record));
    } else if constexpr (std::is_same_v<T, CompactOptional<QString>>) {
      r.*member = box_fields::sharedTextHolder(
          box_schema_detail::readAs<std::optional<QString>>(f, index, record));
    } else {
      T value = box_schema_detail::readAs<T>(f, index, record);
      if (value) value = box_fields::sharedText(std::move(*value));
      r.*member = std::move(value);
    }
  };
  return field;
}

// An optional field added to a record after files were written: left out while it has no value,
// so such a record keeps the fields those files know.
template <class R, class T>
BoxField<R> boxFieldOmittedWhenNull(int index, const char* name, std::optional<T> R::*member) {
  BoxField<R> field = boxField(index, name, member);
  field.omitted = [member](const R& r) { return !(r.*member).has_value(); };
  return field;
}

// A field the box never keeps: written as null, read as stored.
template <class R, class T>
BoxField<R> boxFieldWrittenAsNull(int index, T R::*member) {
  return BoxField<R>{index,
                     [index, member](R& r, const box_fields::Fields& f, const char* record) {
                       r.*member = box_schema_detail::readAs<T>(f, index, record);
                     },
                     [](const R&, const char*) { return qorm::Value(); },
                     {}};
}
