// The word games' words, from the stand-in's Czech dictionary (czech_words.h):
//
//   GET  /api/v2/words/pool?game=&count=&min_length=&max_length=&pos=noun -> {"words": [...]},
//        `count` (1..200) nouns drawn at random, their length in code points within the range
//   GET  /api/v2/words/daily?game=&pos=noun&min_length=&max_length= -> {"date", "word"}: one fixed
//        noun per game, range and local date ("YYYY-MM-DD"); 404 when no noun fits the range
//   POST /api/v2/words/report {"game", "word", "reason", "notes"?} -> {"data": {"reported": true}};
//        the reason is "offensive", "invalid" or "other"
//   POST /api/v2/arcade/validate-words {"letters", "words", "variant"} -> {"valid_words", "score"}:
//        a word is valid when the spell checker knows it and it is made of the drawn letters (each
//        letter as often as drawn); each scores its length − 2, at least 1
// Every route answers 401 without a valid access token, 400 for a query or body of another shape
// and 503 when the dictionary is not installed. Tests fail or delay them with the server's own
// hooks (scriptNext, holdAnswers).

#include <QDate>
#include <QHash>
#include <memory>
#include <random>

#include "devserver/route_helpers.h"
#include "devserver/words/czech_words.h"

namespace devserver {

namespace {

using namespace routes;

struct WordRange {
  QString game;
  int minLength = 0;
  int maxLength = 0;
};

std::optional<int> wordQueryInt(const QUrlQuery& query, const char* key) {
  bool ok = false;
  const int value = query.queryItemValue(QString::fromLatin1(key)).toInt(&ok);
  if (!ok) return std::nullopt;
  return value;
}

std::optional<WordRange> wordRangeOf(const DevRequest& request) {
  const QUrlQuery query = queryOf(request);
  WordRange range;
  range.game = query.queryItemValue(QStringLiteral("game"));
  const std::optional<int> minLength = wordQueryInt(query, "min_length");
  const std::optional<int> maxLength = wordQueryInt(query, "max_length");
  if (range.game.isEmpty() || !minLength || !maxLength || *minLength < 1 ||
      *maxLength < *minLength || query.queryItemValue(QStringLiteral("pos")) != u"noun") {
    return std::nullopt;
  }
  range.minLength = *minLength;
  range.maxLength = *maxLength;
  return range;
}

QHttpServerResponse badWordRange() {
  return errorResponse(400,
                       QStringLiteral("game, pos=noun, min_length and max_length are required"));
}

QHttpServerResponse noDictionary() {
  return errorResponse(503, QStringLiteral("The Czech dictionary is not installed"));
}

// FNV-1a over UTF-8: the same pick on every run, unlike the per-process seeded qHash.
quint64 stableHash(const QString& text) {
  quint64 hash = 14695981039346656037ULL;
  for (const char byte : text.toUtf8()) {
    hash ^= static_cast<unsigned char>(byte);
    hash *= 1099511628211ULL;
  }
  return hash;
}

QHttpServerResponse pool(DevServer& server, std::mt19937& random, const DevRequest& request) {
  if (!server.authorizedUser(request)) return unauthorized();
  const std::optional<WordRange> range = wordRangeOf(request);
  const std::optional<int> count = wordQueryInt(queryOf(request), "count");
  if (!range || !count || *count < 1 || *count > 200) return badWordRange();
  const CzechWords& words = CzechWords::instance();
  if (!words.available()) return noDictionary();
  const QStringList nouns = words.nouns(range->minLength, range->maxLength);
  Json list = Json::array();
  if (!nouns.isEmpty()) {
    std::uniform_int_distribution<qsizetype> pick(0, nouns.size() - 1);
    for (int i = 0; i < *count; ++i) list.push_back(nouns.at(pick(random)).toStdString());
  }
  return jsonResponse({{"words", list}});
}

QHttpServerResponse daily(DevServer& server, const DevRequest& request) {
  if (!server.authorizedUser(request)) return unauthorized();
  const std::optional<WordRange> range = wordRangeOf(request);
  if (!range) return badWordRange();
  const CzechWords& words = CzechWords::instance();
  if (!words.available()) return noDictionary();
  const QStringList nouns = words.nouns(range->minLength, range->maxLength);
  if (nouns.isEmpty()) return errorResponse(404, QStringLiteral("No word of that length"));
  const QString date = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
  const QString seed = range->game + u'|' + QString::number(range->minLength) + u'|' +
                       QString::number(range->maxLength) + u'|' + date;
  const QString word = nouns.at(static_cast<qsizetype>(stableHash(seed) % nouns.size()));
  return jsonResponse({{"date", date.toStdString()}, {"word", word.toStdString()}});
}

QHttpServerResponse report(DevServer& server, const DevRequest& request) {
  if (!server.authorizedUser(request)) return unauthorized();
  const std::optional<Json> body = request.jsonObject();
  const std::optional<QString> reason = body ? textMember(*body, "reason") : std::nullopt;
  const bool notesOk = body && (absent(*body, "notes") || textMember(*body, "notes"));
  if (!body || !textMember(*body, "game") || !textMember(*body, "word") || !reason || !notesOk ||
      !QStringList{QStringLiteral("offensive"), QStringLiteral("invalid"), QStringLiteral("other")}
           .contains(*reason)) {
    return errorResponse(400, QStringLiteral("game, word and a known reason are required"));
  }
  return jsonResponse({{"data", {{"reported", true}}}});
}

std::optional<QStringList> textList(const Json& body, const char* key) {
  const auto it = body.find(key);
  if (it == body.end() || !it->is_array()) return std::nullopt;
  QStringList list;
  for (const Json& item : *it) {
    if (!item.is_string()) return std::nullopt;
    list << QString::fromStdString(item.get<std::string>());
  }
  return list;
}

// The code points of a text, upper-cased, each as its own text.
QStringList lettersOf(const QString& text) {
  QStringList letters;
  for (const char32_t point : text.toUpper().toUcs4()) letters << QString::fromUcs4(&point, 1);
  return letters;
}

bool madeOfLetters(const QString& word, const QStringList& drawn) {
  QHash<QString, int> left;
  for (const QString& letter : drawn) {
    for (const QString& one : lettersOf(letter)) ++left[one];
  }
  for (const QString& letter : lettersOf(word)) {
    if (left.value(letter) <= 0) return false;
    --left[letter];
  }
  return true;
}

QHttpServerResponse validate(DevServer& server, const DevRequest& request) {
  if (!server.authorizedUser(request)) return unauthorized();
  const std::optional<Json> body = request.jsonObject();
  const std::optional<QStringList> letters = body ? textList(*body, "letters") : std::nullopt;
  const std::optional<QStringList> words = body ? textList(*body, "words") : std::nullopt;
  if (!letters || !words || !textMember(*body, "variant"))
    return errorResponse(400, QStringLiteral("letters, words and variant are required"));
  const CzechWords& dictionary = CzechWords::instance();
  if (!dictionary.available()) return noDictionary();
  Json valid = Json::array();
  QStringList seen;
  int score = 0;
  for (const QString& word : *words) {
    const QString key = word.trimmed().toUpper();
    if (key.isEmpty() || seen.contains(key)) continue;
    seen << key;
    if (!madeOfLetters(key, *letters) || !dictionary.isWord(word.trimmed())) continue;
    valid.push_back(word.toStdString());
    score += std::max(1, static_cast<int>(key.toUcs4().size()) - 2);
  }
  return jsonResponse({{"valid_words", valid}, {"score", score}});
}

}  // namespace

void registerWordRoutes(DevServer& server) {
  auto random = std::make_shared<std::mt19937>(std::random_device{}());
  server.addRoute(
      Method::Get, QStringLiteral("/api/v2/words/pool"),
      [&server, random](const DevRequest& request) { return pool(server, *random, request); });
  server.addRoute(Method::Get, QStringLiteral("/api/v2/words/daily"),
                  [&server](const DevRequest& request) { return daily(server, request); });
  server.addRoute(Method::Post, QStringLiteral("/api/v2/words/report"),
                  [&server](const DevRequest& request) { return report(server, request); });
  server.addRoute(Method::Post, QStringLiteral("/api/v2/arcade/validate-words"),
                  [&server](const DevRequest& request) { return validate(server, request); });
}

}  // namespace devserver
