/*
 * Turns the server's notification JSON into a value record and back, and derives from it what a
 * list row or a tap needs. Small readers at the top make fromJson lenient with ids, the read flag
 * and times, but strict with the type and title. After that sType drives nearly everything: prefix
 * and exact-match tests feed the category and the typed id getters, while one table supplies both
 * icon and colour. The member functions leave the record itself unchanged; withRead works on a
 * copy.
 */
#include "models/app_notification.h"

#include <QRegularExpression>
#include <array>
#include <string_view>

#include "utils/clock.h"

namespace {

constexpr const char* kRecord = "AppNotification";

const Json* present(const Json& object, const char* key) {
  return record_json::member(object, key);
}

// An id: an integer as it is, a decimal text (0 when it is not one), a double cut towards zero,
// anything else 0.
qint64 lenientInt(const Json& value) {
  // Both kinds of number share one path: 12 stays 12 and 12.9 becomes 12. A number that
  // truncateNumber cannot turn into an integer ends as 0 instead of failing the whole
  // notification.
  if (value.is_number_integer() || value.is_number_float()) {
    return record_json::truncateNumber(value).value_or(0);
  }
  if (value.is_string()) {
    return record_json::parseIntText(QString::fromStdString(value.get<std::string>())).value_or(0);
  }
  return 0;
}

// An absent id and an unreadable one both give 0 here, so the caller cannot tell them apart.
qint64 requiredLenientInt(const Json& object, const char* key) {
  const Json* value = present(object, key);
  return value ? lenientInt(*value) : 0;
}

// Keeps "absent" apart from "unreadable": without the key the result is empty, but a present "abc"
// gives 0, which still counts as a value.
std::optional<qint64> optionalLenientInt(const Json& object, const char* key) {
  const Json* value = present(object, key);
  if (!value) return std::nullopt;
  return lenientInt(*value);
}

// Anything not recognised counts as false, so the notification stays unread. Examples: 2 is true,
// "TRUE" is true, while "yes", "2" and the fraction 1.0 are false.
bool lenientBool(const Json& object, const char* key) {
  const Json* value = present(object, key);
  if (!value) return false;
  if (value->is_boolean()) return value->get<bool>();
  if (value->is_number_integer()) return value->get<std::int64_t>() != 0;
  if (value->is_string()) {
    const QString text = QString::fromStdString(value->get<std::string>());
    return text == QStringLiteral("1") || text.toLower() == QStringLiteral("true");
  }
  return false;
}

// A time as the server sent it: a text unchanged, an object's "date" member, any other value's
// text form.
QString dateText(const Json& value) {
  if (value.is_string()) return QString::fromStdString(value.get<std::string>());
  if (value.is_object()) {
    const Json* date = record_json::member(value, "date");
    return date ? record_json::textForm(*date) : QString();
  }
  return record_json::textForm(value);
}

// Looks the key up directly, so a missing key, a null and a number all end in the same
// RecordTypeError. An empty text passes.
QString requiredText(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) {
    throw RecordTypeError(std::string(kRecord) + ": \"" + key + "\" must be a text.");
  }
  return QString::fromStdString(it->get<std::string>());
}

// Compares whole texts and respects case, unlike the prefix tests further down: "Test" does not
// match "test".
bool isOneOf(const QString& type, std::initializer_list<const char*> types) {
  for (const char* candidate : types) {
    if (type == QLatin1String(candidate)) return true;
  }
  return false;
}

// These types count as events in category() and let eventId() fall back to nRefId. A new event
// type has to be added here for both, and to kLooks for its icon.
bool isEventType(const QString& type) {
  return isOneOf(type, {"event_new", "comment_new", "attachment_new", "reaction_added"});
}

struct TypeLook {
  const char* type;
  const char* icon;
  QRgb color;
};

// The Material palette's primary shades.
constexpr QRgb kBlue = 0xFF2196F3, kGreen = 0xFF4CAF50, kOrange = 0xFFFF9800, kPink = 0xFFE91E63,
               kPurple = 0xFF9C27B0, kRed = 0xFFF44336, kTeal = 0xFF009688, kCyan = 0xFF00BCD4,
               kBrown = 0xFF795548, kDeepPurple = 0xFF673AB7, kAmber = 0xFFFFC107,
               kIndigo = 0xFF3F51B5, kGrey = 0xFF9E9E9E;

// One row per known type, matched by its exact text. The array size has to follow the rows: one
// row too many does not compile, and one too few leaves an empty row at the end. Types found only
// by prefix elsewhere still need their own row for a look, so another "security_" type would be in
// the security category but get the default icon.
constexpr std::array<TypeLook, 29> kLooks = {{
    {"event_new", "event_note", kBlue},
    {"comment_new", "comment", kGreen},
    {"attachment_new", "attach_file", kOrange},
    {"reaction_added", "favorite", kPink},
    {"security_new_device", "shield", kPurple},
    {"security_brute_force", "warning", kRed},
    {"game_invitation", "sports_esports", kTeal},
    {"game_invite", "sports_esports", kTeal},
    {"game_move", "play_arrow", kTeal},
    {"game_over", "flag", kTeal},
    {"game_chat", "chat", kTeal},
    {"game_abandoned", "exit_to_app", kTeal},
    {"game_setup_ready", "grid_on", kTeal},
    {"chat_message", "forum", kCyan},
    {"creative_game_invite", "brush", kPink},
    {"creative_game_turn", "edit", kPink},
    {"creative_game_finished", "celebration", kPink},
    {"creative_game_comment", "chat_bubble", kPink},
    {"report_ready", "description", kBrown},
    {"report_failed", "error_outline", kRed},
    {"sound_proposed", "music_note", kDeepPurple},
    {"sound_reviewed", "music_note", kDeepPurple},
    {"wish_new", "star", kAmber},
    {"qr_completed", "qr_code", kIndigo},
    {"app_update", "system_update", kBlue},
    {"error_report_new", "bug_report", kGrey},
    {"login_approval", "verified_user", kGrey},
    {"smtp_alert", "mail_outline", kGrey},
    {"test", "science", kGrey},
}};

// The pointer refers to the constant table and stays valid for the whole run. Null means an
// unlisted type, for which each caller supplies its own default.
const TypeLook* lookOf(const QString& type) {
  for (const TypeLook& look : kLooks) {
    if (type == QLatin1String(look.type)) return &look;
  }
  return nullptr;
}

}  // namespace

AppNotification AppNotification::fromJson(const Json& json) {
  record_json::requireObject(json, kRecord);
  AppNotification n;
  n.nId = requiredLenientInt(json, "nId");
  n.sType = requiredText(json, "sType");
  // "nPersonId" wins when both spellings are there; "personId" is consulted only when the first is
  // absent. With neither, the id is 0.
  const Json* person = present(json, "nPersonId");
  if (!person) person = present(json, "personId");
  n.nPersonId = person ? lenientInt(*person) : 0;
  n.nOriginatorId = optionalLenientInt(json, "nOriginatorId");
  n.sTitle = requiredText(json, "sTitle");
  n.sBody = record_json::optionalString(json, "sBody", kRecord);
  n.sUrl = record_json::optionalString(json, "sUrl", kRecord);
  n.nRefId = optionalLenientInt(json, "nRefId");
  n.bRead = lenientBool(json, "bRead");
  const Json* created = present(json, "dtCreated");
  n.dtCreated = created ? dateText(*created) : QString();
  // Left empty when absent, whereas dtCreated becomes an empty text, because only dtRead is
  // optional in the record.
  if (const Json* read = present(json, "dtRead")) n.dtRead = dateText(*read);
  n.sOriginatorName = record_json::optionalString(json, "sOriginatorName", kRecord);
  return n;
}

Json AppNotification::toJson() const {
  return Json{{"nId", nId},
              {"sType", json::str(sType)},
              {"nPersonId", nPersonId},
              {"nOriginatorId", record_json::integer(nOriginatorId)},
              {"sTitle", json::str(sTitle)},
              {"sBody", record_json::text(sBody)},
              {"sUrl", record_json::text(sUrl)},
              {"nRefId", record_json::integer(nRefId)},
              {"bRead", bRead},
              {"dtCreated", json::str(dtCreated)},
              {"dtRead", record_json::text(dtRead)},
              {"sOriginatorName", record_json::text(sOriginatorName)}};
}

// Passing no time clears an earlier dtRead, although bRead still becomes true; the old time is not
// kept.
AppNotification AppNotification::withRead(std::optional<QString> readAt) const {
  AppNotification copy = *this;
  copy.bRead = true;
  copy.dtRead = std::move(readAt);
  return copy;
}

// With a text that does not parse, each call asks the clock again, so two calls on the same record
// can return different times.
QDateTime AppNotification::createdAt() const {
  if (std::optional<QDateTime> parsed = json::toDateTime(Json(json::str(dtCreated)))) {
    return *parsed;
  }
  return Clock::instance().now();
}

// The first match decides. "security_new_device" gives security, "game_move" and "qr_completed"
// give games, "comment_new" gives events, and "wish_new" falls through to other.
NotificationCategory AppNotification::category() const {
  if (isSecurity()) return NotificationCategory::security;
  if (sType == QStringLiteral("chat_message")) return NotificationCategory::chat;
  if (isGameNotification() || isCreativeGameNotification() || isQrGameNotification()) {
    return NotificationCategory::games;
  }
  if (isEventType(sType)) return NotificationCategory::events;
  return NotificationCategory::other;
}

// Tests the start of the text, so "creative_game_turn" is not matched here and the two kinds of
// game stay apart. A new "game_" type is recognised without a change.
bool AppNotification::isGameNotification() const {
  return sType.startsWith(QStringLiteral("game_"));
}
// nRefId is a session id only for these types; for other types the result is empty even when
// nRefId is set. The result is also empty when a game notification came without a reference.
std::optional<qint64> AppNotification::gameSessionId() const {
  return isGameNotification() ? nRefId : std::nullopt;
}
bool AppNotification::isCreativeGameNotification() const {
  return sType.startsWith(QStringLiteral("creative_game_"));
}
std::optional<qint64> AppNotification::creativeGameId() const {
  return isCreativeGameNotification() ? nRefId : std::nullopt;
}
bool AppNotification::isQrGameNotification() const {
  return sType == QStringLiteral("qr_completed");
}
std::optional<qint64> AppNotification::qrGameId() const {
  return isQrGameNotification() ? nRefId : std::nullopt;
}
bool AppNotification::isWishNotification() const { return sType == QStringLiteral("wish_new"); }
bool AppNotification::isSoundLibraryNotification() const {
  return isOneOf(sType, {"sound_proposed", "sound_reviewed"});
}
bool AppNotification::isReportNotification() const {
  return isOneOf(sType, {"report_ready", "report_failed"});
}
bool AppNotification::isAppUpdateNotification() const {
  return sType == QStringLiteral("app_update");
}
bool AppNotification::isInfoOnlyNotification() const {
  return isOneOf(sType, {"error_report_new", "login_approval", "smtp_alert", "test"});
}

std::optional<qint64> AppNotification::eventId() const {
  if (!sUrl) return std::nullopt;
  // Built once, on the first call. The pattern is searched for anywhere in the link, so a host in
  // front or a query behind does no harm: "/event/show/42?tab=1" gives 42.
  static const QRegularExpression eventLink(QStringLiteral(R"(/event/show/(\d+))"));
  const QRegularExpressionMatch match = eventLink.match(*sUrl);
  if (match.hasMatch()) {
    bool ok = false;
    const qint64 id = match.captured(1).toLongLong(&ok);
    // Digits too long for 64 bits leave ok false, and the code goes on to the fallback by type
    // below.
    if (ok) return id;
  }
  if (isEventType(sType)) return nRefId;
  return std::nullopt;
}

QString AppNotification::iconData() const {
  const TypeLook* look = lookOf(sType);
  return QLatin1String(look ? look->icon : "notifications");
}

// The table colours carry their alpha in the top byte (0xFF, opaque), which fromRgba keeps.
QColor AppNotification::iconColor() const {
  const TypeLook* look = lookOf(sType);
  return QColor::fromRgba(look ? look->color : kGrey);
}
