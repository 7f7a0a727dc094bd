#pragma once
// The item detail's small rules: the loan and service filters and their summaries, attachment
// sizes and the reading of a service record's date.

#include <QDate>
#include <QList>
#include <QString>
#include <QUrl>
#include <optional>

#include "models/equipment/equipment_records.h"

// "active": no return date; "returned": a return date; anything else passes every loan.
bool equipmentLoanMatchesStatus(const EquipmentLoan& loan, const QString& status);
// "all" passes every record; "other" the records of none of the four named kinds; anything else
// the records of exactly that kind.
bool serviceRecordMatchesType(const EquipmentServiceRecord& record, const QString& type);

struct EquipmentLoanSummary {
  int shown = 0;
  int active = 0;
  int returned = 0;
};
EquipmentLoanSummary equipmentLoanSummary(const QList<EquipmentLoan>& loans, const QString& status);

struct EquipmentServiceSummary {
  int records = 0;
  QString total;  // the costs of the shown records, two decimals ("600.50")
};
EquipmentServiceSummary equipmentServiceSummary(const QList<EquipmentServiceRecord>& records,
                                                const QString& type);

// "512 B", "1.5 KB", "1024.0 KB", "1.0 MB".
QString formatEquipmentAttachmentSize(qint64 bytes);

// The day of a record's date as the server writes it: a date, or a date-time with "T" or a blank,
// seconds with a fraction and a zone ("Z", "+02:00", "+0200") optional. None when it is no such
// text: the form then keeps the record's own date unless the user picks one.
std::optional<QDate> equipmentServiceDate(const QString& text);

// The forms' number fields, given the trimmed text. A whole number: optional sign and decimal
// digits that fit in 64 bits ("12", not "2.5"). A decimal number: written with a point ("12.50",
// ".5", "3"), never with a comma, and finite. None for anything else.
std::optional<qint64> equipmentWholeNumber(const QString& text);
std::optional<double> equipmentDecimalNumber(const QString& text);
