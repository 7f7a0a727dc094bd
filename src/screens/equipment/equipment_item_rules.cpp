/*
 * Filters loans and service records, sums them up for display, and reads dates and numbers from
 * text. The summaries test each entry with the match functions above them, so a count agrees with
 * a list filtered by the same key. The parsers check the text against an anchored pattern, then
 * convert it, and give nullopt when either step refuses.
 */
#include "screens/equipment/equipment_item_rules.h"

#include <QRegularExpression>
#include <cmath>

bool equipmentLoanMatchesStatus(const EquipmentLoan& loan, const QString& status) {
  if (status == u"active") return !loan.dtReturnDate.has_value();
  if (status == u"returned") return loan.dtReturnDate.has_value();
  return true;
}

bool serviceRecordMatchesType(const EquipmentServiceRecord& record, const QString& type) {
  if (type == u"all") return true;
  // A named kind missing from this list would show under its own filter and under "other" as well.
  if (type == u"other") {
    return record.sType != u"service" && record.sType != u"inspection" &&
           record.sType != u"repair" && record.sType != u"fuel";
  }
  return record.sType == type;
}

EquipmentLoanSummary equipmentLoanSummary(const QList<EquipmentLoan>& loans,
                                          const QString& status) {
  EquipmentLoanSummary summary;
  for (const EquipmentLoan& loan : loans) {
    if (equipmentLoanMatchesStatus(loan, status)) ++summary.shown;
    // Counted whatever the status: of three loans with one still out, "returned" gives shown 2,
    // active 1, returned 2.
    if (!loan.dtReturnDate) ++summary.active;
  }
  summary.returned = static_cast<int>(loans.size()) - summary.active;
  return summary;
}

EquipmentServiceSummary equipmentServiceSummary(const QList<EquipmentServiceRecord>& records,
                                                const QString& type) {
  EquipmentServiceSummary summary;
  double total = 0;
  for (const EquipmentServiceRecord& record : records) {
    if (!serviceRecordMatchesType(record, type)) continue;
    ++summary.records;
    // A record without a cost still counts as a record and adds nothing to the sum.
    total += record.fCost.value_or(0);
  }
  summary.total = QString::number(total, 'f', 2);
  return summary;
}

QString formatEquipmentAttachmentSize(qint64 bytes) {
  if (bytes < 1024) return QString::number(bytes) + QStringLiteral(" B");
  if (bytes < 1048576) return QString::number(bytes / 1024.0, 'f', 1) + QStringLiteral(" KB");
  return QString::number(bytes / 1048576.0, 'f', 1) + QStringLiteral(" MB");
}

std::optional<QDate> equipmentServiceDate(const QString& text) {
  static const QRegularExpression pattern(QStringLiteral(
      R"(^(\d{4})-(\d{2})-(\d{2})(?:[T ]\d{2}:\d{2}(?::\d{2}(?:[.,]\d+)?)?(?:Z|[+-]\d{2}(?::?\d{2})?)?)?$)"));
  const QRegularExpressionMatch match = pattern.match(text.trimmed());
  if (!match.hasMatch()) return std::nullopt;
  // The pattern checks only digits, so "2024-02-30" gets this far and isValid refuses it. Time and
  // zone are dropped without conversion: "2024-05-01T23:30:00Z" stays 1 May.
  const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
  if (!date.isValid()) return std::nullopt;
  return date;
}

std::optional<qint64> equipmentWholeNumber(const QString& text) {
  static const QRegularExpression pattern(QStringLiteral(R"(^[+-]?[0-9]+$)"));
  if (!pattern.match(text).hasMatch()) return std::nullopt;
  bool ok = false;
  // The pattern allows a run of any length; 9223372036854775808, one past the limit, clears ok.
  const qint64 value = text.toLongLong(&ok);
  if (!ok) return std::nullopt;
  return value;
}

std::optional<double> equipmentDecimalNumber(const QString& text) {
  static const QRegularExpression pattern(QStringLiteral(R"(^[+-]?([0-9]+\.?[0-9]*|\.[0-9]+)$)"));
  if (!pattern.match(text).hasMatch()) return std::nullopt;
  bool ok = false;
  const double value = text.toDouble(&ok);
  // A run of digits too long for a double reads as infinity, which JSON cannot carry.
  if (!ok || !std::isfinite(value)) return std::nullopt;
  return value;
}
