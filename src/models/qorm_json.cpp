/*
 * Converts JSON to box values and back by walking the tree: each container calls the converter
 * again for its items until plain values are left. A round trip from the box side is not exact:
 * sets and typed lists become arrays, which return as plain lists, and values without a JSON form
 * return as text.
 */
#include "models/qorm_json.h"

#include <limits>

namespace qorm_json {

qorm::Value jsonToValue(const Json& json) {
  switch (json.type()) {
    case Json::value_t::boolean:
      return qorm::Value(json.get<bool>());
    case Json::value_t::number_integer:
      return qorm::Value(json.get<std::int64_t>());
    // The JSON library parses a plain 5 as unsigned, so ordinary ids pass here too. Up to
    // 9223372036854775807 the value stays an integer; from 9223372036854775808 on it becomes a
    // double, which may round it.
    case Json::value_t::number_unsigned: {
      const auto u = json.get<std::uint64_t>();
      if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return qorm::Value(static_cast<std::int64_t>(u));
      }
      return qorm::Value(static_cast<double>(u));
    }
    case Json::value_t::number_float:
      return qorm::Value(json.get<double>());
    case Json::value_t::string:
      return qorm::Value(json.get<std::string>());
    case Json::value_t::array: {
      qorm::List list;
      for (const Json& item : json) list.push_back(jsonToValue(item));
      return qorm::Value(std::move(list));
    }
    case Json::value_t::object: {
      qorm::ValueMap map;
      for (auto it = json.begin(); it != json.end(); ++it) {
        map.set(qorm::Value(it.key()), jsonToValue(it.value()));
      }
      return qorm::Value(std::move(map));
    }
    default:
      return qorm::Value();
  }
}

// Declared ahead because qormItemsToJson and valueToJson call each other.
Json valueToJson(const qorm::Value& value);

// Wraps each element in a Value first, so typed lists, sets and bytes share one conversion; an
// empty container gives an empty array.
template <class Items>
Json qormItemsToJson(const Items& items) {
  Json out = Json::array();
  for (const auto& item : items) out.push_back(valueToJson(qorm::Value(item)));
  return out;
}

QString qormKeyText(const qorm::Value& key) {
  // A text key is taken directly, so only keys of other kinds go through qorm::toString.
  if (auto* s = key.getIf<std::string>()) return QString::fromStdString(*s);
  return QString::fromStdString(qorm::toString(key));
}

// Every key in its text form, maps and lists converted all the way down.
Json valueToJson(const qorm::Value& value) {
  using K = qorm::ValueKind;
  switch (value.kind()) {
    case K::Null:
      return nullptr;
    case K::Int:
      return value.as<std::int64_t>();
    case K::Double:
      return value.as<double>();
    case K::Bool:
      return value.as<bool>();
    case K::String:
      return value.as<std::string>();
    case K::Bytes:
      return qormItemsToJson(value.as<qorm::Bytes>());
    case K::IntList:
      return qormItemsToJson(value.as<qorm::IntList>());
    case K::DoubleList:
      return qormItemsToJson(value.as<qorm::DoubleList>());
    case K::BoolList: {
      Json out = Json::array();
      for (bool b : value.as<qorm::BoolList>()) out.push_back(b);
      return out;
    }
    case K::StringList:
      return qormItemsToJson(value.as<qorm::StringList>());
    case K::List:
      return qormItemsToJson(value.as<qorm::List>());
    case K::IntSet:
      return qormItemsToJson(value.as<qorm::IntSet>());
    case K::DoubleSet:
      return qormItemsToJson(value.as<qorm::DoubleSet>());
    case K::StringSet:
      return qormItemsToJson(value.as<qorm::StringSet>());
    case K::Set:
      return qormItemsToJson(value.as<qorm::ValueSet>());
    case K::Map: {
      Json out = Json::object();
      for (const auto& [key, item] : value.as<qorm::ValueMap>()) {
        // JSON keys are texts, so two map keys with the same text form share one member and the
        // later one replaces the earlier.
        out[qormKeyText(key).toStdString()] = valueToJson(item);
      }
      return out;
    }
    default:
      // Date-times, big integers, durations and records have no JSON form of their own.
      return qorm::toString(value);
  }
}

}  // namespace qorm_json
