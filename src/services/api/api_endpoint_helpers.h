#pragma once
// What the endpoint files of ApiService share: building requests, testing answers and the texts of
// their debug lines. Internal to services/api/api_service_*.cpp.

#include <QDateTime>
#include <QString>
#include <stdexcept>
#include <utility>

#include "models/record_fields.h"
#include "platform/http/http_types.h"
#include "services/api/api_service.h"
#include "utils/debug_log.h"
#include "utils/json.h"

namespace api_endpoints {

// An HTTP date ("Tue, 15 Nov 1994 08:12:31 GMT"; the older RFC 850 and asctime forms as a
// fallback), in UTC; none when it does not read.
std::optional<QDateTime> parseHttpDate(const QByteArray& value);

inline http::RequestOptions request(const char* method, QString path) {
  http::RequestOptions options;
  options.method = method;
  options.path = std::move(path);
  return options;
}

inline http::RequestOptions jsonRequest(const char* method, QString path, Json body) {
  http::RequestOptions options = request(method, std::move(path));
  options.body = std::move(body);
  return options;
}

// The "nYear" query, only when a year is given.
inline QList<std::pair<QString, QString>> yearQuery(const std::optional<int>& year) {
  if (!year) return {};
  return {{QStringLiteral("nYear"), QString::number(*year)}};
}

inline bool hasBody(const http::HttpResponse& response) { return !response.data.is_null(); }

inline bool statusIs(const http::HttpResponse& response, std::initializer_list<int> statuses) {
  for (const int status : statuses) {
    if (response.statusCode == status) return true;
  }
  return false;
}

// The failure of a completed exchange whose status (or missing body) the method does not accept.
[[noreturn]] inline void unexpectedResponse(const http::HttpResponse& response) {
  throw std::runtime_error("Unexpected response: " +
                           std::to_string(response.statusCode.value_or(0)));
}

// The response body when it is a JSON object; a body of another kind fails.
inline Json objectBody(const http::HttpResponse& response) {
  if (!response.data.is_object()) throw std::runtime_error("the answer is not a JSON object");
  return response.data;
}

// The same, taken out of a response that is no longer needed, without copying it.
inline Json objectBody(http::HttpResponse&& response) {
  if (!response.data.is_object()) throw std::runtime_error("the answer is not a JSON object");
  return std::move(response.data);
}

// The body's "data" member; a body that is no object, or a missing or null "data", fails
// (RecordTypeError). `what` names the answer in the message.
inline const Json& dataMember(const http::HttpResponse& response, const char* what) {
  record_json::requireObject(response.data, what);
  const Json* data = record_json::member(response.data, "data");
  if (data == nullptr) throw RecordTypeError(std::string(what) + ": \"data\" is missing.");
  return *data;
}

// Every element of `array` read by Record::fromJson, in order; anything but a list of objects
// fails.
template <class Record>
QList<Record> readRecordList(const Json& array, const char* what) {
  if (!array.is_array()) throw RecordTypeError(std::string(what) + ": the list is not an array.");
  QList<Record> records;
  records.reserve(static_cast<qsizetype>(array.size()));
  for (const Json& element : array) {
    record_json::requireObject(element, what);
    records.append(Record::fromJson(element));
  }
  return records;
}

// The "data" list, or the first present member named by `keys` of the "data" object (none
// present: an empty list).
template <class Record>
QList<Record> listInData(const http::HttpResponse& response,
                         std::initializer_list<const char*> keys, const char* what) {
  const Json& data = dataMember(response, what);
  if (data.is_array()) return readRecordList<Record>(data, what);
  record_json::requireObject(data, what);
  for (const char* key : keys) {
    if (const Json* list = record_json::member(data, key))
      return readRecordList<Record>(*list, what);
  }
  return {};
}

// The text of the failure being handled, for debug lines.
inline QString currentFailureText() {
  try {
    throw;
  } catch (const http::RequestFailure& failure) {
    return failure.message().isEmpty() ? QString::fromUtf8(failure.what()) : failure.message();
  } catch (const std::exception& error) {
    return QString::fromUtf8(error.what());
  } catch (...) {
    return QStringLiteral("Unknown error");
  }
}

// "❌ <what>" + the failure, plus the answer's status and body for a request failure with one.
inline void logFailureWithResponse(const char* what, const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const http::RequestFailure& failure) {
    ORVIK_DEBUG_LOG(QString::fromUtf8(what) + failure.message());
    if (failure.response()) {
      ORVIK_DEBUG_LOG(QStringLiteral("❌ Response status: ") +
                      QString::number(failure.statusCode().value_or(0)));
      ORVIK_DEBUG_LOG(QStringLiteral("❌ Response data: ") +
                      ApiService::_shortDebugData(failure.response()->data));
    }
  } catch (const std::exception& other) {
    ORVIK_DEBUG_LOG(QString::fromUtf8(what) + QString::fromUtf8(other.what()));
  } catch (...) {
    ORVIK_DEBUG_LOG(QString::fromUtf8(what) + QStringLiteral("Unknown error"));
  }
}

}  // namespace api_endpoints
