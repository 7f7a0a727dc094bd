#include "models/diagnostics/pending_error_report.h"

#include <QRandomGenerator>
#include <chrono>

QString PendingErrorReport::generateLocalId() {
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  const quint32 random = QRandomGenerator::global()->generate();
  return QString::number(micros) + u'-' + QString::number(random, 16);
}

Json PendingErrorReport::toApiJson() const {
  Json body = Json::object();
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

using namespace box_fields;

std::shared_ptr<PendingErrorReport> PendingErrorReportAdapter::read(
    qorm::BinaryReader& reader) const {
  const Fields f = box_fields::read(reader);
  auto r = std::make_shared<PendingErrorReport>();
  r->localId = requiredString(f, 0, "PendingErrorReport");
  r->createdAt = requiredDateTime(f, 1, "PendingErrorReport");
  r->kind = requiredString(f, 2, "PendingErrorReport");
  r->message = requiredString(f, 3, "PendingErrorReport");
  r->stackTrace = optionalString(f, 4, "PendingErrorReport");
  r->context = optionalString(f, 5, "PendingErrorReport");
  r->userMessage = optionalString(f, 6, "PendingErrorReport");
  r->deviceInfo = requiredString(f, 7, "PendingErrorReport");
  r->appVersion = requiredString(f, 8, "PendingErrorReport");
  r->userId = optionalString(f, 9, "PendingErrorReport");
  r->fatal = optionalBool(f, 10, "PendingErrorReport").value_or(false);
  return r;
}

void PendingErrorReportAdapter::write(qorm::BinaryWriter& writer,
                                      const PendingErrorReport& r) const {
  Writer(writer, 11)
      .field(0, text(r.localId))
      .field(1, dateTime(r.createdAt, "PendingErrorReport.createdAt"))
      .field(2, text(r.kind))
      .field(3, text(r.message))
      .field(4, text(r.stackTrace))
      .field(5, text(r.context))
      .field(6, text(r.userMessage))
      .field(7, text(r.deviceInfo))
      .field(8, text(r.appVersion))
      .field(9, text(r.userId))
      .field(10, qorm::Value(r.fatal));
}
