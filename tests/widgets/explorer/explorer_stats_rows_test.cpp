// The statistics lists' rows: the percentage text, the flags, the rank badges, and the regions'
// sections with their order, limits and left-out rows.

#include "widgets/explorer/explorer_stats_rows.h"

#include <gtest/gtest.h>

#include "widgets/common/theme.h"

namespace explorer_stats_rows_test {

// Compares the rows' text, flag and badge helpers with tables of expected results, then runs a
// whole list of regions through ExplorerRegionsModel. region() builds each entry, the model sorts
// them into sections on setRegions, and the test reads the rows back through index().data() with
// the model's roles. Section headings are rows of their own, so the row numbers used in the checks
// count them too.
ExplorerRegionProgress region(const char* name, const char* type, qint64 explored,
                              double percent = 1, std::optional<QString> code = std::nullopt) {
  ExplorerRegionProgress r;
  r.name = QString::fromUtf8(name);
  r.type = QString::fromLatin1(type);
  r.code = std::move(code);
  // The total stays at 100 while percent is set on its own, so an entry can hold 7 of 100 cells
  // and 150 percent; this shows which text comes from which field.
  r.totalCells = 100;
  r.exploredCells = explored;
  r.percent = percent;
  return r;
}

TEST(ExplorerStatsRows, PercentagesFlagsAndBadges) {
  // Everything under 0.1, zero included, shares one text, while 0.1 itself is printed as a number.
  // 12.345 keeps one decimal, and 150 shows that this helper sets no upper limit.
  const std::pair<double, const char*> percents[] = {
      {0.05, "<0.1 %"}, {0.0, "<0.1 %"}, {0.1, "0.1 %"}, {12.345, "12.3 %"}, {150, "150.0 %"}};
  for (const auto& [value, text] : percents) {
    EXPECT_EQ(explorerPercentText(value), QString::fromUtf8(text)) << value;
  }

  EXPECT_EQ(explorerFlagText(QStringLiteral("CZ")), QString::fromUtf8("🇨🇿"));
  // Each letter becomes a regional indicator symbol, A being U+1F1E6 and Z U+1F1FF, so this code
  // covers both ends of the range.
  EXPECT_EQ(explorerFlagText(QStringLiteral("AZ")), QString::fromUcs4(U"\U0001F1E6\U0001F1FF"));
  for (const std::optional<QString>& code :
       {std::optional<QString>(), std::optional<QString>(QStringLiteral("C")),
        std::optional<QString>(QStringLiteral("CZE")), std::optional<QString>(QString())}) {
    EXPECT_EQ(explorerFlagText(code), QString())
        << code.value_or(QStringLiteral("none")).toStdString();
  }

  const ColorScheme colors = ColorScheme::fromSeed(Theme::seedColor(), false);
  // Ranks 1 to 3 have fixed fills with white text; rank 4 takes both colours from the scheme.
  const std::pair<qint64, QColor> badges[] = {
      {1, QColor(0xFFC107)}, {2, QColor(0xBDBDBD)}, {3, QColor(0xA1887F)}};
  for (const auto& [rank, fill] : badges) {
    EXPECT_EQ(explorerRankBadge(rank, colors).first, fill) << rank;
    EXPECT_EQ(explorerRankBadge(rank, colors).second, QColor(Qt::white)) << rank;
  }
  EXPECT_EQ(explorerRankBadge(4, colors).first, colors.surfaceContainerHighest);
  EXPECT_EQ(explorerRankBadge(4, colors).second, colors.onSurface);
}

TEST(ExplorerStatsRows, RegionsInSectionsFromTheCampToTheCountries) {
  // Rakousko stands before Česko here but after it in the rows. Frymburk and Jihočeský kraj have
  // no explored cells and Atlantis has a type without a section, so all three are left out, and
  // the kraj gets no heading.
  const QList<ExplorerRegionProgress> regions = {
      region("Rakousko", "stat", 2, 0.01, QStringLiteral("AT")),
      region("Lipno", "obec", 5),
      region("Frymburk", "obec", 0),
      region("Horní Planá", "obec", 3),
      region("Česko", "stat", 40, 150, QStringLiteral("CZ")),
      region("Tábor Orvik", "camp", 7, 150),
      region("Atlantis", "ocean", 9),
      region("Jihočeský kraj", "kraj", 0),
  };
  ExplorerRegionsModel model;
  model.setRegions(regions);
  QStringList titles;
  for (int i = 0; i < model.rowCount(); ++i) titles << model.index(i).data().toString();
  EXPECT_EQ(titles, (QStringList{QStringLiteral("Tábory"), QStringLiteral("Tábor Orvik"),
                                 QStringLiteral("Obce"), QStringLiteral("Lipno"),
                                 QStringLiteral("Horní Planá"), QStringLiteral("Cestovatel"),
                                 QStringLiteral("Česko"), QStringLiteral("Rakousko")}));

  // A region's share is held to 100 with a full bar; a country's is shown as received.
  const auto at = [&model](int row, int role) { return model.index(row).data(role); };
  EXPECT_EQ(at(1, ExplorerRegionsModel::PercentTextRole).toString(), QStringLiteral("100.0 %"));
  EXPECT_DOUBLE_EQ(at(1, ExplorerRegionsModel::BarRole).toDouble(), 1.0);
  EXPECT_EQ(at(1, ExplorerRegionsModel::SubtitleRole).toString(), QStringLiteral("7 / 100 buněk"));
  EXPECT_EQ(at(6, ExplorerRegionsModel::PercentTextRole).toString(), QStringLiteral("150.0 %"));
  EXPECT_EQ(at(6, ExplorerRegionsModel::SubtitleRole).toString(),
            QStringLiteral("navštíveno 40 oblastí"));
  EXPECT_EQ(at(6, ExplorerRegionsModel::FlagRole).toString(), QString::fromUtf8("🇨🇿"));
  EXPECT_EQ(at(7, ExplorerRegionsModel::PercentTextRole).toString(), QStringLiteral("<0.1 %"));

  // None explored: no rows at all (the tab still shows its empty list).
  model.setRegions({region("Lipno", "obec", 0), region("Česko", "stat", 0)});
  // The second setRegions replaces the earlier rows, and a section without regions loses its
  // heading as well.
  EXPECT_EQ(model.rowCount(), 0);
}

}  // namespace explorer_stats_rows_test
