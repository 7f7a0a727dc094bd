#pragma once
// An error report waiting for the server, kept in the box "pending_error_reports" under its local
// id so it survives a restart; deleted once the server has accepted it.
//
// Box adapter (type id 30): the byte 11, then fields 0 to 10 in order, optional ones as nulls.
// Reading takes "fatal" as false when it is missing or null; every other required field must be
// there (RecordTypeError otherwise), and bytes that end early fail with the engine's range error.

#include <QDateTime>
#include <QString>
#include <optional>

#include "models/record_fields.h"
#include "qorm/object/qorm_object.h"
#include "qorm/registry/type_adapter.h"

struct PendingErrorReport : qorm::QormObject {
  QString localId;                     // 0
  QDateTime createdAt;                 // 1, local time
  QString kind;                        // 2, "crash", "caught" or "manual"
  QString message;                     // 3, describeError of the error
  std::optional<QString> stackTrace;   // 4, with the server's answer for a failed call
  std::optional<QString> context;      // 5
  std::optional<QString> userMessage;  // 6, manual reports only
  QString deviceInfo;                  // 7, the User-Agent
  QString appVersion;                  // 8, "<version>+<build>" or "unknown"
  std::optional<QString> userId;       // 9
  bool fatal = false;                  // 10
  // 11, the server (serverOriginKey) of the account the report belongs to; with userId it names
  // the owner, and only that owner's session sends it. Absent in older reports: the stored
  // owner's server.
  std::optional<QString> ownerOrigin;

  // "<microseconds since the epoch>-<random 32-bit number in lower-case hex, no padding>". The
  // random part only keeps reports of the same microsecond apart; it guards nothing.
  static QString generateLocalId();

  // The body of POST /api/v2/errors: "sType", "sMessage", "sStackTrace", "sContext",
  // "sUserMessage", "dtCreatedAt" (UTC ISO 8601 with Z), "sDeviceInfo", "sAppVersion", "nUserId"
  // (a text), "bFatal"; absent optional members are left out.
  Json toApiJson() const;
};

class PendingErrorReportAdapter : public qorm::TypeAdapter<PendingErrorReport> {
 public:
  static constexpr int kTypeId = 30;
  int typeId() const override { return kTypeId; }
  std::shared_ptr<PendingErrorReport> read(qorm::BinaryReader& reader) const override;
  void write(qorm::BinaryWriter& writer, const PendingErrorReport& value) const override;
};
