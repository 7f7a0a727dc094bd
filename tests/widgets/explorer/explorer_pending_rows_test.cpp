// The explorer's unsent records as rows: cells before revisits, each newest first, and the second
// line's local time, travel mode and steps.

#include <gtest/gtest.h>

#include "l10n/app_localizations.h"
#include "widgets/explorer/explorer_pending_rows.h"

namespace {

ExplorerPendingRow row(bool revisit, const char* cell, int minute,
                       std::optional<qint64> steps = {}) {
  return ExplorerPendingRow{revisit, QString::fromLatin1(cell),
                            QDateTime(QDate(2024, 7, 1), QTime(9, minute, 5)),
                            QStringLiteral("walk"), steps};
}

QStringList indexes(const QList<ExplorerPendingRow>& rows) {
  QStringList out;
  for (const ExplorerPendingRow& r : rows) out << (r.revisit ? u'r' : u'c') + r.h3Index;
  return out;
}

TEST(ExplorerPendingRows, CellsThenRevisitsEachNewestFirst) {
  const QList<ExplorerPendingRow> rows =
      explorer_pending_rows::ordered({row(false, "a", 1), row(false, "b", 30), row(false, "c", 10)},
                                     {row(true, "x", 50), row(true, "y", 59)});
  EXPECT_EQ(indexes(rows), QStringList({"cb", "cc", "ca", "ry", "rx"}));
  EXPECT_TRUE(explorer_pending_rows::ordered({}, {}).isEmpty());
}

TEST(ExplorerPendingRows, TheSecondLineNamesTimeModeAndSteps) {
  AppLocalizations::setLocale(QStringLiteral("cs"));
  const auto label = [](const QString& mode) {
    return mode == QStringLiteral("walk") ? QStringLiteral("chůze") : mode;
  };
  ExplorerPendingModel model(label);
  model.setRows({row(false, "8a1e32a5a6a7fff", 7), row(true, "8a1e32a5a617fff", 8, 140)});
  ASSERT_EQ(model.rowCount(), 2);
  EXPECT_EQ(model.data(model.index(0)).toString(), QStringLiteral("8a1e32a5a6a7fff"));
  EXPECT_EQ(model.data(model.index(0), explorer_pending_rows::SubtitleRole).toString(),
            QStringLiteral("1.7. 09:07:05 · chůze"));
  EXPECT_EQ(model.data(model.index(1), explorer_pending_rows::SubtitleRole).toString(),
            QStringLiteral("1.7. 09:08:05 · chůze · 140 kroků"));
  AppLocalizations::setLocale(QStringLiteral("en"));
  EXPECT_EQ(model.subtitle(model.rows()[1]), QStringLiteral("1.7. 09:08:05 · chůze · 140 steps"));
  AppLocalizations::setLocale(QStringLiteral("cs"));
}

}  // namespace
