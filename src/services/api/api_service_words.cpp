// Word endpoints of ApiService: the word pools and the daily word of the word games, reporting a
// bad word, and the server's check of the word lottery's words.

#include <QUrl>

#include "config/api_config.h"
#include "models/record_fields.h"
#include "services/api/api_endpoint_helpers.h"
#include "services/api/api_service.h"

using namespace api_endpoints;

namespace {

Json textArray(const QStringList& texts) {
  Json list = Json::array();
  for (const QString& text : texts) list.push_back(text.toStdString());
  return list;
}

QString wordQueryValue(const QString& value) {
  // Game ids are plain words, so this changes nothing for them; anything else cannot change the
  // query's shape.
  return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

}  // namespace

QCoro::Task<std::optional<Json>> ApiService::validateWords(QStringList letters, QString variant,
                                                           QStringList words) {
  Json body = Json::object();
  body["letters"] = textArray(letters);
  body["words"] = textArray(words);
  body["variant"] = variant.toStdString();
  std::optional<http::HttpResponse> response;
  try {
    response = co_await send(
        jsonRequest("POST", QStringLiteral("/api/v2/arcade/validate-words"), std::move(body)));
  } catch (const std::exception&) {
    // The caller scores the words itself whenever the server does not judge them, whatever
    // stopped the request (its failure, or a hook of the sign-in that failed on its way back).
    co_return std::nullopt;
  }
  if (response->statusCode != 200 || !response->data.is_object()) co_return std::nullopt;
  co_return response->data;
}

QCoro::Task<DailyWord> ApiService::fetchDailyWord(QString game, int minLength, int maxLength) {
  const http::HttpResponse response = co_await send(
      request("GET", ApiConfig::wordsDaily(wordQueryValue(game), minLength, maxLength)));
  const Json body = objectBody(response);
  DailyWord daily;
  daily.date = record_json::requiredString(body, "date", "daily word");
  daily.word = record_json::requiredString(body, "word", "daily word");
  co_return daily;
}

QCoro::Task<QStringList> ApiService::fetchWordPool(QString game, int minLength, int maxLength) {
  const http::HttpResponse response = co_await send(
      request("GET", ApiConfig::wordsPool(wordQueryValue(game), minLength, maxLength)));
  const Json body = objectBody(response);
  const Json* words = record_json::member(body, "words");
  if (words == nullptr || !words->is_array())
    throw RecordTypeError("word pool answer: \"words\" must be a list.");
  QStringList list;
  for (const Json& word : *words) {
    if (!word.is_string()) throw RecordTypeError("word pool answer: every word must be a text.");
    list << QString::fromStdString(word.get<std::string>());
  }
  co_return list;
}

QCoro::Task<void> ApiService::reportWord(QString game, QString word, QString reason,
                                         std::optional<QString> notes) {
  Json body = Json::object();
  body["game"] = game.toStdString();
  body["word"] = word.toStdString();
  body["reason"] = reason.toStdString();
  if (notes && !notes->isEmpty()) body["notes"] = notes->toStdString();
  co_await send(jsonRequest("POST", QStringLiteral("/api/v2/words/report"), std::move(body)));
}
