/*
 * Makes the id a report is kept under, the body it is sent as, and the box form it waits in. The
 * body carries neither localId nor ownerOrigin; these stay on the device. Both box directions run
 * through one schema.
 */
#include "models/diagnostics/pending_error_report.h"

#include "models/box_schema.h"

#include <QRandomGenerator>
#include <chrono>

// With a clock at 1700000000000000 microseconds and a random value of 255 the id is
// "1700000000000000-ff".
QString PendingErrorReport::generateLocalId() {
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  const quint32 random = QRandomGenerator::global()->generate();
  return QString::number(micros) + u'-' + QString::number(random, 16);
}

Json PendingErrorReport::toApiJson() const {
  Json body = Json::object();
  // Only an absent value leaves its key out; a text that is present but empty is still sent.
  const auto put = [&body](const char* key, const std::optional<QString>& value) {
    if (value) body[key] = value->toStdString();
  };
  body["sType"] = kind.toStdString();
  body["sMessage"] = message.toStdString();
  put("sStackTrace", stackTrace);
  put("sContext", context);
  put("sUserMessage", userMessage);
  body["dtCreatedAt"] = json::toUtcIso(createdAt).toStdString();
  body["sDeviceInfo"] = deviceInfo.toStdString();
  body["sAppVersion"] = appVersion.toStdString();
  put("nUserId", userId);
  body["bFatal"] = fatal;
  return body;
}

namespace {

// Built on first use, then shared by the adapter's read and write. A null ownerOrigin is not
// written at all, so a report without one keeps the form of fields 0 to 10.
const BoxSchema<PendingErrorReport>& pendingErrorReportSchema() {
  using namespace box_fields;
  using R = PendingErrorReport;
  static const BoxSchema<R> schema(
      "PendingErrorReport",
      {boxField(0, "localId", &R::localId), boxField(1, "createdAt", &R::createdAt),
       boxField(2, "kind", &R::kind), boxField(3, "message", &R::message),
       boxField(4, "stackTrace", &R::stackTrace), boxField(5, "context", &R::context),
       boxField(6, "userMessage", &R::userMessage), boxField(7, "deviceInfo", &R::deviceInfo),
       boxField(8, "appVersion", &R::appVersion), boxField(9, "userId", &R::userId),
       boxFieldOr(10, "fatal", &R::fatal, false),
       boxFieldOmittedWhenNull(11, "ownerOrigin", &R::ownerOrigin)});
  return schema;
}

}  // namespace

std::shared_ptr<PendingErrorReport> PendingErrorReportAdapter::read(
    qorm::BinaryReader& reader) const {
  return pendingErrorReportSchema().read(reader);
}

void PendingErrorReportAdapter::write(qorm::BinaryWriter& writer,
                                      const PendingErrorReport& r) const {
  pendingErrorReportSchema().write(writer, r);
}
