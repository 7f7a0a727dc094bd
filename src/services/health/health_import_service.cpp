#include "services/health/health_import_service.h"

#include <QDebug>
#include <limits>

#include "models/qorm_for_qt.h"
#include "models/record_fields.h"
#include "services/storage/box_catalog.h"
#include "services/storage/database_service.h"

namespace {

// The imported data is optional: a box that is not open, or cannot be opened, reads as empty.
std::shared_ptr<qorm::Box<qorm::Value>> openBox() {
  qorm::QormImpl& store = qorm::Qorm();
  try {
    BoxCatalog::openIfWaiting(DatabaseService::kHealthImportBox);
  } catch (const std::exception& e) {
    qWarning().noquote()
        << QStringLiteral("health_import could not be opened: %1").arg(QString::fromUtf8(e.what()));
  }
  if (!store.isBoxOpen(DatabaseService::kHealthImportBox)) return nullptr;
  return store.box<qorm::Value>(DatabaseService::kHealthImportBox);
}

// The member as an int; none when absent (or null). Heart rates are small, so a stored number
// outside int's range is as wrong as one of another kind.
std::optional<int> intMember(const qorm::ValueMap& map, const char* key) {
  const qorm::Value* value = map.find(qorm::Value(key));
  if (value == nullptr || value->isNull()) return std::nullopt;
  const std::int64_t* number = value->getIf<std::int64_t>();
  if (number == nullptr || *number < std::numeric_limits<int>::min() ||
      *number > std::numeric_limits<int>::max()) {
    throw RecordTypeError(std::string("health_import: heart rate \"") + key +
                          "\" is not an integer.");
  }
  return static_cast<int>(*number);
}

// A date-time in ISO-8601 form, a bare date included (the start of that day, local time).
std::optional<QDateTime> parseDate(const QString& text) {
  for (const Qt::DateFormat format : {Qt::ISODateWithMs, Qt::ISODate}) {
    const QDateTime time = QDateTime::fromString(text, format);
    if (time.isValid()) return time;
  }
  const QDate date = QDate::fromString(text, Qt::ISODate);
  if (date.isValid()) return date.startOfDay();
  return std::nullopt;
}

}  // namespace

std::optional<TrailHeartRate> HealthImportService::heartRateForTrail(const QString& trailId) const {
  const auto box = openBox();
  if (!box) return std::nullopt;
  const std::optional<qorm::Value> entry = box->get(kHeartRatePrefix + trailId.toStdString());
  if (!entry) return std::nullopt;
  const qorm::ValueMap* map = entry->getIf<qorm::ValueMap>();
  if (map == nullptr) return std::nullopt;
  const std::optional<int> min = intMember(*map, "min");
  const std::optional<int> avg = intMember(*map, "avg");
  const std::optional<int> max = intMember(*map, "max");
  if (!min || !avg || !max) return std::nullopt;
  return TrailHeartRate{*min, *avg, *max};
}

QMap<QDateTime, qint64> HealthImportService::cachedDailySteps() const {
  QMap<QDateTime, qint64> steps;
  const auto box = openBox();
  if (!box) return steps;
  const std::string prefix = kStepsPrefix;
  for (const qorm::Key& key : box->keys()) {
    const std::string* text = std::get_if<std::string>(&key);
    if (text == nullptr || text->rfind(prefix, 0) != 0) continue;
    const std::optional<QDateTime> date =
        parseDate(QString::fromStdString(text->substr(prefix.size())));
    if (!date) continue;
    const std::optional<qorm::Value> value = box->get(key);
    const std::int64_t* count = value ? value->getIf<std::int64_t>() : nullptr;
    if (count == nullptr) continue;
    steps.insert(*date, *count);
  }
  return steps;
}

QCoro::Task<void> HealthImportService::clearAll() {
  if (const auto box = openBox()) box->clear();
  co_return;
}
