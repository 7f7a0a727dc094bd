// The item detail's rules: loan and service filters with their summaries, attachment sizes, the
// token in a document's address and the service dates the server writes.

#include <gtest/gtest.h>

#include "screens/equipment/equipment_item_rules.h"

namespace {

// The two kinds of loan differ only in dtReturnDate: a date marks the loan as returned, and
// leaving it untouched makes it active.
EquipmentLoan itemRulesLoan(bool returned) {
  EquipmentLoan loan;
  if (returned) loan.dtReturnDate = QStringLiteral("2024-05-01");
  return loan;
}

// Passing std::nullopt as the cost gives a record with no cost entered, which is distinct from a
// cost of zero.
EquipmentServiceRecord itemRulesRecord(const char* type, std::optional<double> cost) {
  EquipmentServiceRecord record;
  record.sType = QString::fromUtf8(type);
  record.fCost = cost;
  return record;
}

TEST(EquipmentItemRules, LoanStatusAndSummary) {
  const QList<EquipmentLoan> returned = {itemRulesLoan(true), itemRulesLoan(true),
                                         itemRulesLoan(true)};
  EquipmentLoanSummary all = equipmentLoanSummary(returned, "all");
  EXPECT_EQ(all.shown, 3);
  EXPECT_EQ(all.active, 0);
  EXPECT_EQ(all.returned, 3);
  // The filter narrows only the shown count. The returned count still covers the whole list, so it
  // stays 3 while nothing is shown.
  EquipmentLoanSummary active = equipmentLoanSummary(returned, "active");
  EXPECT_EQ(active.shown, 0);
  EXPECT_EQ(active.returned, 3);
  EXPECT_TRUE(equipmentLoanMatchesStatus(itemRulesLoan(false), "active"));
  // An unrecognised status lets this active loan through instead of hiding it.
  EXPECT_TRUE(equipmentLoanMatchesStatus(itemRulesLoan(false), "anything"));
  EXPECT_FALSE(equipmentLoanMatchesStatus(itemRulesLoan(false), "returned"));
}

TEST(EquipmentItemRules, ServiceTypeAndSummary) {
  const QList<EquipmentServiceRecord> records = {itemRulesRecord("fuel", 500.5),
                                                 itemRulesRecord("repair", std::nullopt),
                                                 itemRulesRecord("washing", 100)};
  // "other" collects types outside the named ones, so only the washing record counts here.
  const EquipmentServiceSummary other = equipmentServiceSummary(records, "other");
  EXPECT_EQ(other.records, 1);
  EXPECT_EQ(other.total, "100.00");
  const EquipmentServiceSummary all = equipmentServiceSummary(records, "all");
  // The repair record has no cost, yet it is still counted; the total is 500.5 + 100 = 600.50.
  EXPECT_EQ(all.records, 3);
  EXPECT_EQ(all.total, "600.50");
  // Matching is case-sensitive, so "Fuel" is not the known type "fuel" and falls under "other".
  EXPECT_TRUE(serviceRecordMatchesType(itemRulesRecord("Fuel", 1), "other"));
  EXPECT_FALSE(serviceRecordMatchesType(itemRulesRecord("Fuel", 1), "fuel"));
}

TEST(EquipmentItemRules, AttachmentSizes) {
  EXPECT_EQ(formatEquipmentAttachmentSize(512), "512 B");
  EXPECT_EQ(formatEquipmentAttachmentSize(1536), "1.5 KB");
  // The unit follows the raw byte count, before rounding: 1048575 / 1024 is about 1023.999, which
  // prints as 1024.0 but stays in KB. One more byte switches to MB.
  EXPECT_EQ(formatEquipmentAttachmentSize(1048575), "1024.0 KB");
  EXPECT_EQ(formatEquipmentAttachmentSize(1048576), "1.0 MB");
}

TEST(EquipmentItemRules, ServiceDatesTheServerWrites) {
  const QDate may(2024, 5, 1);
  // An expected std::nullopt means the text must yield no date at all; an optional holding an
  // invalid QDate would fail the comparison.
  struct Case {
    const char* text;
    std::optional<QDate> expected;
  } cases[] = {
      {"2024-05-01", may},
      {"2024-05-01T10:20:30", may},
      {"2024-05-01 10:20:30", may},
      {"2024-05-01T10:20:30.123456Z", may},
      {"2024-05-01 10:20:30+02:00", may},
      {"2024-05-01T10:20+0200", may},
      {"01.05.2024", std::nullopt},
      {"2024-13-01", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    // Adds the input text to a failure message, since all cases share one EXPECT_EQ.
    SCOPED_TRACE(c.text);
    EXPECT_EQ(equipmentServiceDate(QString::fromUtf8(c.text)), c.expected);
  }
}

}  // namespace
