/*
 * Reads the server's QR game objects into records and writes some of them back as JSON. Every
 * fromJson goes through QrReader, whose methods decide how tolerant a key is: numbers and most
 * texts are read strictly, while flags and the any-kind texts accept whatever comes. Dates come in
 * through qrParseIsoText and go out through qrWriteDate. The scoreboard survives an unreadable
 * row; elsewhere a value of the wrong kind under a strict key fails the whole record.
 */
#include "models/qr_game_models.h"

#include <QDebug>
#include <cmath>

#include "l10n/app_localizations.h"
#include "models/record_object.h"

namespace {

// One strict reader over a record object; `record` names it in error messages.
class QrReader : public RecordObject {
 public:
  using RecordObject::RecordObject;

  std::optional<qint64> optionalInteger(const char* key) const {
    return record_json::optionalNumberAsInt(json(), key, record());
  }
  // A missing number becomes 0; optionalInteger is for the places where 0 and missing must stay
  // apart, such as nScanPoints.
  qint64 integer(const char* key) const { return optionalInteger(key).value_or(0); }
  std::optional<double> real(const char* key) const {
    return record_json::optionalNumberAsDouble(json(), key, record());
  }
  std::optional<QString> optionalText(const char* key) const {
    return record_json::optionalString(json(), key, record());
  }
  QString text(const char* key, const QString& fallback = QString()) const {
    return optionalText(key).value_or(fallback);
  }
  // Any value in its text form; missing or null is the empty text.
  QString anyText(const char* key) const {
    const Json* value = any(key);
    return value ? record_json::textForm(*value) : QString();
  }
  // True for the boolean true and, where `numberOne` is set, for the number 1; anything else is
  // false, never an error.
  bool flag(const char* key, bool numberOne) const {
    const Json* value = any(key);
    if (!value) return false;
    if (value->is_boolean()) return value->get<bool>();
    // With numberOne set, 1 and 1.0 count as true, while 2 and the text "1" do not.
    return numberOne && value->is_number() && value->get<double>() == 1.0;
  }
  std::optional<QDateTime> date(const char* key) const;
  const Json* list(const char* key) const { return ofKind(key, &Json::is_array, "a list or null"); }
};

// Gives no date for blank or unreadable text instead of failing. For example
// 2024-05-01T10:00:00+02:00 comes out as 08:00 UTC, while the same text without an offset stays
// 10:00 local time.
std::optional<QDateTime> qrParseIsoText(const QString& raw) {
  const QString text = raw.trimmed();
  if (text.isEmpty()) return std::nullopt;
  QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
  // The server's date objects put a blank between date and time.
  if (!parsed.isValid())
    parsed = QDateTime::fromString(QString(text).replace(u' ', u'T'), Qt::ISODateWithMs);
  if (!parsed.isValid()) return std::nullopt;
  // A zone of any kind makes the instant UTC; without one it is the device's local time.
  if (parsed.timeSpec() != Qt::LocalTime) return parsed.toUTC();
  return parsed;
}

// A date comes as a text or as an object with the text under "date", and both end in
// qrParseIsoText. Other kinds, such as a bare number, give no date, but an object whose "date" is
// a number fails.
std::optional<QDateTime> QrReader::date(const char* key) const {
  const Json* value = any(key);
  if (!value) return std::nullopt;
  if (value->is_string()) return qrParseIsoText(QString::fromStdString(value->get<std::string>()));
  if (value->is_object()) {
    const Json* inner = record_json::member(*value, "date");
    if (!inner) return std::nullopt;
    if (!inner->is_string()) fail(key, "a date whose \"date\" is a text or null");
    return qrParseIsoText(QString::fromStdString(inner->get<std::string>()));
  }
  return std::nullopt;
}

// Null stands for a missing and for an invalid date alike, so reading it back gives no date.
Json qrWriteDate(const std::optional<QDateTime>& value) {
  if (!value || !value->isValid()) return Json(nullptr);
  // A UTC instant ends in "Z"; a local one carries no zone, as it was read.
  return Json(value->toString(Qt::ISODateWithMs).toStdString());
}

}  // namespace

// sName is read with anyText, so a numeric name is taken in its text form, while the other texts
// must be texts. A game without a mode is "free".
QrGame QrGame::fromJson(const Json& json) {
  const QrReader r(json, "QrGame");
  QrGame g;
  g.nId = r.integer("nId");
  g.sName = r.anyText("sName");
  g.sDescription = r.optionalText("sDescription");
  g.sMode = r.text("sMode", QStringLiteral("free"));
  g.dtStarted = r.date("dtStarted");
  g.dtEnded = r.date("dtEnded");
  g.dtScheduledEnd = r.date("dtScheduledEnd");
  g.nCheckpoints = r.integer("nCheckpoints");
  g.nCreatedBy = r.integer("nCreatedBy");
  g.sCreatorName = r.optionalText("sCreatorName");
  g.sCreatorSurname = r.optionalText("sCreatorSurname");
  g.dtCreated = r.date("dtCreated");
  return g;
}

// Writes the same twelve keys that fromJson reads, with dates in a form qrParseIsoText
// understands, so the two must be changed together.
Json QrGame::toJson() const {
  using namespace record_json;
  Json j = Json::object();
  j["nId"] = nId;
  j["sName"] = sName.toStdString();
  j["sDescription"] = text(sDescription);
  j["sMode"] = sMode.toStdString();
  j["dtStarted"] = qrWriteDate(dtStarted);
  j["dtEnded"] = qrWriteDate(dtEnded);
  j["dtScheduledEnd"] = qrWriteDate(dtScheduledEnd);
  j["nCheckpoints"] = nCheckpoints;
  j["nCreatedBy"] = nCreatedBy;
  j["sCreatorName"] = text(sCreatorName);
  j["sCreatorSurname"] = text(sCreatorSurname);
  j["dtCreated"] = qrWriteDate(dtCreated);
  return j;
}

QrCheckpoint QrCheckpoint::fromJson(const Json& json) {
  const QrReader r(json, "QrCheckpoint");
  QrCheckpoint c;
  c.nId = r.integer("nId");
  c.nGameId = r.integer("nGameId");
  c.sCode = r.text("sCode");
  c.nOrder = r.integer("nOrder");
  c.sLabel = r.optionalText("sLabel");
  c.nPoints = r.integer("nPoints");
  c.sHint = r.optionalText("sHint");
  // The coordinates and the distance stay optional, since 0 is a real latitude and must not stand
  // for a missing one.
  c.fLat = r.real("fLat");
  c.fLng = r.real("fLng");
  c.fMaxDistance = r.real("fMaxDistance");
  c.sImageUrl = r.optionalText("sImageUrl");
  c.bDisabled = r.flag("bDisabled", true);
  return c;
}

Json QrCheckpoint::toJson() const {
  using namespace record_json;
  Json j = Json::object();
  j["nId"] = nId;
  j["nGameId"] = nGameId;
  j["sCode"] = sCode.toStdString();
  j["nOrder"] = nOrder;
  j["sLabel"] = text(sLabel);
  j["nPoints"] = nPoints;
  j["sHint"] = text(sHint);
  j["fLat"] = finiteDouble(fLat, "fLat");
  j["fLng"] = finiteDouble(fLng, "fLng");
  j["fMaxDistance"] = finiteDouble(fMaxDistance, "fMaxDistance");
  j["sImageUrl"] = text(sImageUrl);
  j["bDisabled"] = bDisabled;
  return j;
}

QrProgressEntry QrProgressEntry::fromJson(const Json& json) {
  const QrReader r(json, "QrProgressEntry");
  QrProgressEntry e;
  e.nId = r.integer("nId");
  e.bScanned = r.flag("bScanned", true);
  e.dtScannedAt = r.date("dtScannedAt");
  // Kept optional so that a scan worth 0 points differs from one without a points value.
  e.nScanPoints = r.optionalInteger("nScanPoints");
  return e;
}

Json QrProgressEntry::toJson() const {
  Json j = Json::object();
  j["nId"] = nId;
  j["bScanned"] = bScanned;
  j["dtScannedAt"] = qrWriteDate(dtScannedAt);
  j["nScanPoints"] = record_json::integer(nScanPoints);
  return j;
}

QrScanResult QrScanResult::fromJson(const Json& json) {
  const QrReader r(json, "QrScanResult");
  QrScanResult s;
  // Only the boolean true marks a scan as accepted; the number 1, which counts for bScanned and
  // bDisabled, does not.
  s.bAccepted = r.flag("bAccepted", false);
  s.sReason = r.optionalText("sReason");
  s.nPointsAwarded = r.optionalInteger("nPointsAwarded");
  s.sLabel = r.optionalText("sLabel");
  s.sImageUrl = r.optionalText("sImageUrl");
  return s;
}

// Compares the reason with each row of the table, so "out_of_range" gives the pair of texts about
// moving closer. A new reason needs only a new row; until it has one it gets the general message
// at the end, as a missing reason does.
QString qrScanReasonMessage(const std::optional<QString>& reason) {
  struct Message {
    const char16_t* reason;
    const char16_t* cs;
    const char16_t* en;
  };
  static constexpr Message kMessages[] = {
      {u"duplicate", u"Toto stanoviště jsi už naskenoval/a.",
       u"You've already scanned this checkpoint."},
      {u"wrong_chain_order", u"Ještě nejsi na řadě! Najdi nejdřív předchozí stanoviště.",
       u"Not your turn yet! Find the previous checkpoint first."},
      {u"out_of_range", u"Jsi příliš daleko od stanoviště. Přejdi blíž.",
       u"You're too far from the checkpoint. Move closer."},
      {u"game_not_active", u"Hra ještě nezačla.", u"Game hasn't started yet."},
      {u"game_ended", u"Hra už skončila.", u"Game has already ended."},
      {u"unknown_code", u"Tento QR kód nepatří k žádné aktivní hře.",
       u"This QR code doesn't belong to any active game."},
      {u"checkpoint_disabled", u"Toto stanoviště bylo vyřazeno (poškozený QR kód).",
       u"This checkpoint has been disabled (damaged QR code)."},
  };
  if (reason) {
    for (const Message& m : kMessages) {
      if (*reason == QStringView(m.reason)) {
        return AppLocalizations::pair(QString::fromUtf16(m.cs), QString::fromUtf16(m.en));
      }
    }
  }
  return AppLocalizations::pair(QStringLiteral("Sken nebyl přijat."),
                                QStringLiteral("Scan was not accepted."));
}

// The nickname goes in quotes between the names: Jan, Honza and Novák give Jan "Honza" Novák, and
// without a nickname the result is Jan Novák.
QString QrScoreEntry::displayName() const {
  QString name = sName;
  if (sNickname && !sNickname->isEmpty()) name += QStringLiteral(" \"") + *sNickname + u'"';
  return name + u' ' + sSurname;
}

QrScoreEntry QrScoreEntry::fromJson(const Json& json) {
  const QrReader r(json, "QrScoreEntry");
  QrScoreEntry e;
  e.nPersonId = r.integer("nPersonId");
  e.sName = record_json::boundedName(r.anyText("sName"), "sName", "QrScoreEntry");
  e.sSurname = record_json::boundedName(r.text("sSurname"), "sSurname", "QrScoreEntry");
  e.sNickname = record_json::boundedName(r.optionalText("sNickname"), "sNickname", "QrScoreEntry");
  e.sGroupName =
      record_json::boundedName(r.optionalText("sGroupName"), "sGroupName", "QrScoreEntry");
  e.nTotalPoints = r.integer("nTotalPoints");
  e.nScans = r.integer("nScans");
  return e;
}

QrTeamScoreEntry QrTeamScoreEntry::fromJson(const Json& json) {
  const QrReader r(json, "QrTeamScoreEntry");
  (void)r.optionalInteger("nTeamId");  // checked, not kept
  QrTeamScoreEntry e;
  e.sName = record_json::boundedName(r.anyText("sName"), "sName", "QrTeamScoreEntry");
  e.sColor = r.text("sColor", QStringLiteral("#888888"));
  e.nMembers = r.integer("nMembers");
  e.nTotalPoints = r.integer("nTotalPoints");
  e.nScans = r.integer("nScans");
  return e;
}

// One shared empty response, built on the first call and kept until the program ends, so the
// reference may be held.
const QrScoreboardResponse& QrScoreboardResponse::empty() {
  static const QrScoreboardResponse kEmpty;
  return kEmpty;
}

QrScoreboardResponse QrScoreboardResponse::fromJson(const Json& json) {
  const QrReader r(json, "QrScoreboardResponse");
  QrScoreboardResponse s;
  // Must be read before the rows, because isTeamMode() decides which of the two lists a row goes
  // to.
  s.mode = r.text("mode", QStringLiteral("free"));
  s.isLive = r.flag("isLive", false);
  // A missing or null list leaves both lists empty; a value of another kind fails the whole
  // response.
  if (const Json* rows = r.list("scoreboard")) {
    // Row by row: an unreadable row (a name past a name's length, a missing count) is left out
    // and logged, the other players keep their places.
    record_json::readEachRow(
        *rows,
        [&s](const Json& row) {
          if (s.isTeamMode()) {
            s.teamScoreboard << QrTeamScoreEntry::fromJson(row);
          } else {
            s.scoreboard << QrScoreEntry::fromJson(row);
          }
        },
        [](const QString& error) {
          qWarning().noquote() << QStringLiteral("QR scoreboard: a row skipped: %1").arg(error);
        });
  }
  return s;
}

// Keeps the id alone; the surname is read only for its check, so one of the wrong kind still fails
// the member.
QrTeamMember QrTeamMember::fromJson(const Json& json) {
  const QrReader r(json, "QrTeamMember");
  (void)r.anyText("sName");
  (void)r.optionalText("sSurname");
  QrTeamMember m;
  m.nPersonId = r.integer("nPersonId");
  return m;
}

// Takes a list that may mix several teams and keeps the members whose nTeamId equals this team's
// id: with id 3 and members of teams 3, 5 and 3, two remain. Unlike a scoreboard row, one
// unreadable member fails the whole team.
QrTeam QrTeam::fromJson(const Json& team, const Json& members) {
  const QrReader r(team, "QrTeam");
  (void)r.optionalInteger("nGameId");  // checked, not kept
  QrTeam t;
  // The id stays optional for the comparison below, so a team without an id does not pick up
  // members whose nTeamId is 0.
  const std::optional<qint64> id = r.optionalInteger("nId");
  t.nId = id.value_or(0);
  t.sName = r.anyText("sName");
  t.sColor = r.text("sColor", QStringLiteral("#888888"));
  if (!members.is_array()) throw RecordTypeError("QrTeam: the members must be a list.");
  for (const Json& member : members) {
    const QrReader m(member, "QrTeamMember");
    if (m.optionalInteger("nTeamId") == id) t.members << QrTeamMember::fromJson(member);
  }
  return t;
}

QrSticker QrSticker::fromJson(const Json& json) {
  const QrReader r(json, "QrSticker");
  QrSticker s;
  s.nId = r.integer("nId");
  s.sCode = r.text("sCode");
  // Optional, so a sticker without a batch differs from one in batch 0.
  s.nBatch = r.optionalInteger("nBatch");
  s.bUsed = r.flag("bUsed", true);
  s.sImageUrl = r.optionalText("sImageUrl");
  return s;
}
