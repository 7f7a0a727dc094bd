/*
 * Turns the server's karma replies into plain records, refusing a reply whose members have the
 * wrong kind. Each reader wraps its JSON object in the strict reader and pulls members out by key;
 * nested records go through their own readers, so a failure deep inside ends the whole read. Reads
 * whose result is dropped are there for the check alone. A missing nested record becomes either a
 * record of defaults or an empty optional, depending on the field that takes it.
 */
#include "models/karma_models.h"

#include <cmath>

#include "models/record_object.h"

namespace {

// One strict reader over a reply object: a missing or null member reads as zero, empty or false.
class Strict : public RecordObject {
 public:
  using RecordObject::RecordObject;

  // An absent member returns 0 early, so only a real number reaches the cut: 3.9 gives 3 and -3.9
  // gives -3. A number that cannot be cut to a qint64 fails instead of wrapping.
  qint64 integer(const char* key) const {
    const Json* value = ofKind(key, &Json::is_number, "a number");
    if (!value) return 0;
    const std::optional<qint64> whole = record_json::truncateNumber(*value);
    if (!whole) fail(key, "an integer in range");
    return *whole;
  }
  double real(const char* key) const {
    const Json* value = ofKind(key, &Json::is_number, "a number");
    if (!value) return 0;
    const double d = value->get<double>();
    // An infinity or NaN still has the number kind, so it needs this check of its own.
    if (!std::isfinite(d)) fail(key, "a finite number");
    return d;
  }
  QString text(const char* key) const {
    const Json* value = ofKind(key, &Json::is_string, "a text");
    return value ? QString::fromStdString(value->get<std::string>()) : QString();
  }
  bool flag(const char* key) const {
    const Json* value = ofKind(key, &Json::is_boolean, "a boolean");
    // The pointer is tested first, which makes an absent flag read as false without touching the
    // value.
    return value && value->get<bool>();
  }
  // The object under `key`, or nullptr when missing or null; fails for anything else.
  const Json* object(const char* key) const { return ofKind(key, &Json::is_object, "an object"); }
  const Json* list(const char* key) const { return ofKind(key, &Json::is_array, "a list"); }
};

// Stands in for a missing nested object, so the normal reader runs and yields the defaults. Being
// static, it outlives any reader that refers to it.
const Json& emptyObject() {
  static const Json empty = Json::object();
  return empty;
}

}  // namespace

KarmaStatus KarmaStatus::fromJson(const Json& json) {
  const Strict in(json, "KarmaStatus");
  KarmaStatus status;
  status.label = in.text("label");
  // The result is dropped, but the call must stay: a "class" that arrives as a number fails the
  // record here.
  in.text("class");
  in.text("icon");
  status.gold = in.flag("gold");
  return status;
}

KarmaLeaderboardEntry KarmaLeaderboardEntry::fromJson(const Json& json) {
  const Strict in(json, "KarmaLeaderboardEntry");
  KarmaLeaderboardEntry entry;
  entry.nId = in.integer("nId");
  entry.sName = in.text("sName");
  entry.sSurname = in.text("sSurname");
  entry.sNickname = in.text("sNickname");
  entry.sGroupName = in.text("sGroupName");
  in.real("fReceived");
  in.real("fGiven");
  in.real("fSelfKarma");
  entry.fKarma = in.real("fKarma");
  const Json* status = in.object("status");
  // A missing status becomes an empty label with gold false, so the field needs no separate absent
  // state.
  entry.status = KarmaStatus::fromJson(status ? *status : emptyObject());
  return entry;
}

KarmaTitle KarmaTitle::fromJson(const Json& json) {
  const Strict in(json, "KarmaTitle");
  KarmaTitle title;
  title.emoji = in.text("emoji");
  title.title = in.text("title");
  title.description = in.text("description");
  in.text("class");
  return title;
}

// Null is settled before the object reader is called. The caller can therefore tell an absent
// title from one whose texts are all empty.
std::optional<KarmaTitle> KarmaTitle::maybeFromJson(const Json* json) {
  if (!json || json->is_null()) return std::nullopt;
  return fromJson(*json);
}

KarmaProfile KarmaProfile::fromJson(const Json& json) {
  const Strict in(json, "KarmaProfile");
  KarmaProfile profile;
  profile.karmaTitle = KarmaTitle::maybeFromJson(in.any("karmaTitle"));
  profile.reactionTitle = KarmaTitle::maybeFromJson(in.any("reactionTitle"));
  profile.leaderTitle = KarmaTitle::maybeFromJson(in.any("leaderTitle"));
  profile.selfTitle = KarmaTitle::maybeFromJson(in.any("selfTitle"));
  profile.easterEgg = KarmaTitle::maybeFromJson(in.any("easterEgg"));
  return profile;
}

QList<KarmaTitle> KarmaProfile::allTitles() const {
  QList<KarmaTitle> titles;
  // The loop runs over pointers to the optionals, so none is copied just to be tested. One star
  // gives the optional, two give the title inside it. The order of this list is the order of the
  // result.
  for (const auto* title : {&karmaTitle, &reactionTitle, &leaderTitle, &selfTitle, &easterEgg}) {
    if (*title) titles << **title;
  }
  return titles;
}

KarmaPersonDetail KarmaPersonDetail::fromJson(const Json& json) {
  const Strict in(json, "KarmaPersonDetail");
  KarmaPersonDetail detail;
  in.integer("nPersonId");
  detail.fKarma = in.real("fKarma");
  const Json* status = in.object("status");
  detail.status = KarmaStatus::fromJson(status ? *status : emptyObject());
  const Json* profile = in.object("profile");
  detail.profile = KarmaProfile::fromJson(profile ? *profile : emptyObject());
  in.integer("nYear");
  return detail;
}

KarmaHistoryPoint KarmaHistoryPoint::fromJson(const Json& json) {
  const Strict in(json, "KarmaHistoryPoint");
  in.text("date");
  // The date is checked but not kept, so a point is known only by its place in the list.
  return KarmaHistoryPoint{in.real("karma")};
}

KarmaHistory KarmaHistory::fromJson(const Json& json) {
  const Strict in(json, "KarmaHistory");
  KarmaHistory history;
  in.integer("nPersonId");
  in.integer("nYear");
  if (const Json* points = in.list("history")) {
    // One unreadable point fails the whole history; points are not skipped one by one.
    for (const Json& point : *points) history.history << KarmaHistoryPoint::fromJson(point);
  }
  // Checked for its kind only and not compared with the list: two points with a count of 5 still
  // give two points.
  in.integer("count");
  return history;
}

KarmaGivenData KarmaGivenData::fromJson(const Json& json) {
  const Strict in(json, "KarmaGivenData");
  KarmaGivenData given;
  in.integer("nPersonId");
  in.integer("nYear");
  given.fReward = in.real("fReward");
  given.fPunishment = in.real("fPunishment");
  given.sEmoji = in.text("sEmoji");
  given.sText = in.text("sText");
  return given;
}

KarmaDashboardPerson KarmaDashboardPerson::fromJson(const Json& json) {
  const Strict in(json, "KarmaDashboardPerson");
  in.integer("nId");
  KarmaDashboardPerson person{in.text("sName")};
  in.real("fTotal");
  in.integer("cnt");
  return person;
}

std::optional<KarmaDashboardPerson> KarmaDashboardPerson::maybeFromJson(const Json* json) {
  if (!json || json->is_null()) return std::nullopt;
  return fromJson(*json);
}

KarmaTodayStats KarmaTodayStats::fromJson(const Json& json) {
  const Strict in(json, "KarmaTodayStats");
  // The values fill the fields by position, so their order must follow the declaration in the
  // header. Braces also fix the evaluation from left to right, so a bad "eventsCount" is the first
  // to fail.
  return KarmaTodayStats{in.integer("eventsCount"), in.real("fRewards"), in.real("fPunishments")};
}

KarmaQuote KarmaQuote::fromJson(const Json& json) {
  const Strict in(json, "KarmaQuote");
  in.integer("nId");
  KarmaQuote quote;
  quote.sNote = in.text("sNote");
  quote.sPersonName = in.text("sPersonName");
  in.integer("hahaCount");
  return quote;
}

KarmaDashboardData KarmaDashboardData::fromJson(const Json& json) {
  const Strict in(json, "KarmaDashboardData");
  KarmaDashboardData data;
  data.rocket = KarmaDashboardPerson::maybeFromJson(in.any("rocket"));
  data.blackhole = KarmaDashboardPerson::maybeFromJson(in.any("blackhole"));
  data.influencer = KarmaDashboardPerson::maybeFromJson(in.any("influencer"));
  // Parsed and dropped: a malformed "topKat" still fails the dashboard, while a missing or null
  // one passes.
  KarmaDashboardPerson::maybeFromJson(in.any("topKat"));
  // Here a missing object leaves the optional empty, unlike a status, which is filled with
  // defaults.
  if (const Json* stats = in.object("todayStats"))
    data.todayStats = KarmaTodayStats::fromJson(*stats);
  if (const Json* quote = in.object("quote")) data.quote = KarmaQuote::fromJson(*quote);
  return data;
}
