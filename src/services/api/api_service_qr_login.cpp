// QR login code endpoints of ApiService: the organisers' list of players with their codes, and
// giving out, regenerating and disabling one player's code.
//
// These calls check nothing beyond what the HTTP client checks (a status outside 200..299 is a
// request failure), log nothing and catch nothing: every failure, including an answer that does
// not read, reaches the state holder, which shows it.

#include "config/api_config.h"
#include "models/auth/qr_login_code.h"
#include "models/record_fields.h"
#include "services/api/api_endpoint_helpers.h"
#include "services/api/api_service.h"

using namespace api_endpoints;

namespace {

// The answer's "data" object; anything else does not read.
const Json& dataObject(const http::HttpResponse& response, const char* what) {
  record_json::requireObject(response.data, what);
  const Json* data = record_json::member(response.data, "data");
  if (!data) throw RecordTypeError(std::string(what) + ": \"data\" is missing.");
  return *data;
}

// The code under "data"."code".
QrLoginCode codeFromAnswer(const http::HttpResponse& response) {
  const Json& data = dataObject(response, "QR login code answer");
  record_json::requireObject(data, "QR login code answer data");
  const Json* code = record_json::member(data, "code");
  if (!code) throw RecordTypeError("QR login code answer: \"data\".\"code\" is missing.");
  return QrLoginCode::fromJson(*code);
}

}  // namespace

QCoro::Task<QList<QrLoginCode>> ApiService::fetchQrLoginCodes() {
  const http::HttpResponse response =
      co_await send(request("GET", QStringLiteral("/api/v2/qr/login-codes")));
  const Json& data = dataObject(response, "QR login code list");
  // Older servers answer the list itself, newer ones an object with the list under "codes".
  const Json* list = &data;
  if (!data.is_array()) {
    record_json::requireObject(data, "QR login code list data");
    list = record_json::member(data, "codes");
  }
  QList<QrLoginCode> codes;
  if (!list) co_return codes;
  if (!list->is_array()) throw RecordTypeError("QR login code list: \"codes\" is not a list.");
  for (const Json& item : *list) codes << QrLoginCode::fromJson(item);
  co_return codes;
}

QCoro::Task<QrLoginCode> ApiService::generateQrLoginCode(qint64 personId) {
  const http::HttpResponse response =
      co_await send(jsonRequest("POST", ApiConfig::qrLoginCode(personId), Json::object()));
  co_return codeFromAnswer(response);
}

QCoro::Task<QrLoginCode> ApiService::regenerateQrLoginCode(qint64 personId) {
  const http::HttpResponse response = co_await send(
      jsonRequest("POST", ApiConfig::qrLoginCodeRegenerate(personId), Json::object()));
  co_return codeFromAnswer(response);
}

QCoro::Task<void> ApiService::disableQrLoginCode(qint64 personId) {
  co_await send(request("DELETE", ApiConfig::qrLoginCode(personId)));
}
