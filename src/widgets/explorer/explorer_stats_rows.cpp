/*
 * Turns leaderboard entries and region progress into list rows and paints them. For the regions,
 * setRegions() has explorerRegionRows() flatten the received list into headers and members, and
 * data() then offers each row's kind, texts, bar share and flag as roles. The delegate picks the
 * height and the layout by the kind role, so the kinds, the heights and the branches in paintRow()
 * have to change together. The leaderboard takes its rows as they come and shows the rank each
 * entry carries, not its position in the list.
 */
#include "widgets/explorer/explorer_stats_rows.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "models/explorer/explorer_models.h"
#include "widgets/common/icons.h"
#include "widgets/common/list_rows.h"
#include "widgets/common/theme.h"

namespace explorer_stats_rows_detail {

constexpr int kHeaderHeight = 40;
constexpr int kRegionHeight = 68;

struct Section {
  const char* type;
  const char* header;
};
// The order here is the order on screen. The type is compared with a region's own type, and "stat"
// is tested again in explorerRegionRows() to choose the country look, so both places must agree.
constexpr Section kSections[] = {{"camp", "Tábory"},
                                 {"obec", "Obce"},
                                 {"okres", "Okresy"},
                                 {"kraj", "Kraje"},
                                 {"stat", "Cestovatel"}};

// The fill of ranks past the third and the empty part of a region's bar. A scheme that leaves the
// highest container colour unset falls back to the plain surface.
QColor surfaceTrack(const ColorScheme& colors) {
  return colors.surfaceContainerHighest.isValid() ? colors.surfaceContainerHighest : colors.surface;
}

// Draws one line, cut with an ellipsis at the rect's width. A caller that sizes the rect from the
// text must measure with the same style and weight, or the text may be cut.
void drawText(QPainter* painter, const QRect& rect, TextStyle style, const QColor& colour,
              int flags, const QString& text, bool bold = false) {
  QFont font = Theme::font(style);
  if (bold) font.setBold(true);
  painter->setFont(font);
  painter->setPen(colour);
  painter->drawText(rect, flags, QFontMetrics(font).elidedText(text, Qt::ElideRight, rect.width()));
}

}  // namespace explorer_stats_rows_detail

QString explorerPercentText(double percent) {
  // Zero ends up here too and reads "<0.1 %", while exactly 0.1 goes on and reads "0.1 %".
  // QString::number ignores the locale, so the decimal sign is a point.
  if (percent < 0.1) return QStringLiteral("<0.1 %");
  return QString::number(percent, 'f', 1) + QStringLiteral(" %");
}

QString explorerFlagText(const std::optional<QString>& code) {
  if (!code || code->size() != 2) return {};
  QString flag;
  for (const QChar c : *code) {
    // 0x1F1E6 is the regional indicator for A, so the sum holds for capitals A to Z: "C" is 2
    // further, 0x1F1E8, and "Z" is 25 further, 0x1F1FF. These lie beyond 16 bits, hence fromUcs4,
    // which makes a surrogate pair of each.
    const char32_t point = 0x1F1E6 + (c.unicode() - u'A');
    flag += QString::fromUcs4(&point, 1);
  }
  return flag;
}

// Goes by the rank and not by the row, so entries sharing a rank get the same badge. The
// hexadecimal colours carry no alpha, which this QColor constructor ignores, so they are opaque.
std::pair<QColor, QColor> explorerRankBadge(qint64 rank, const ColorScheme& colors) {
  switch (rank) {
    case 1:
      return {QColor(0xFFC107), Qt::white};
    case 2:
      return {QColor(0xBDBDBD), Qt::white};
    case 3:
      return {QColor(0xA1887F), Qt::white};
    default:
      return {explorer_stats_rows_detail::surfaceTrack(colors), colors.onSurface};
  }
}

// Walks the whole input once for each section, which is what keeps the received order inside a
// section. Regions without an explored cell drop out before the emptiness test, so a section
// holding nothing else loses its header too.
QList<ExplorerRegionRow> explorerRegionRows(const QList<ExplorerRegionProgress>& regions) {
  namespace d = explorer_stats_rows_detail;
  QList<ExplorerRegionRow> rows;
  for (const d::Section& section : d::kSections) {
    QList<ExplorerRegionProgress> members;
    for (const ExplorerRegionProgress& region : regions) {
      if (region.type == QLatin1String(section.type) && region.exploredCells > 0) members << region;
    }
    if (members.isEmpty()) continue;
    const bool countries = QLatin1String(section.type) == QLatin1String("stat");
    if (countries) {
      // Stable, so countries with equal counts stay as received: counts 5, 9, 5 become 9, then the
      // first 5, then the second.
      std::stable_sort(members.begin(), members.end(),
                       [](const ExplorerRegionProgress& a, const ExplorerRegionProgress& b) {
                         return a.exploredCells > b.exploredCells;
                       });
    }
    // The header row carries a default region, so its percent, subtitle and flag roles mean
    // nothing; paintRow() leaves after drawing its title. The text is read as UTF-8 because of its
    // accented letters.
    rows << ExplorerRegionRow{
        ExplorerRegionRow::Kind::header, QString::fromUtf8(section.header), {}};
    for (const ExplorerRegionProgress& region : members) {
      rows << ExplorerRegionRow{
          countries ? ExplorerRegionRow::Kind::country : ExplorerRegionRow::Kind::region,
          region.name, region};
    }
  }
  return rows;
}

QVariant ExplorerLeaderboardModel::data(const QModelIndex& index, int role) const {
  // Null for an index without a row, which then answers every role with an empty value.
  const ExplorerLeaderboardEntry* found = rowOf(index);
  if (!found) return {};
  const ExplorerLeaderboardEntry& entry = *found;
  switch (role) {
    case Qt::DisplayRole:
      return entry.displayName();
    case Qt::AccessibleTextRole:
      return QStringLiteral("%1. %2, %3 buněk, %4 b")
          .arg(entry.rank)
          .arg(entry.displayName())
          .arg(entry.cells)
          .arg(entry.points);
    case RankRole:
      return entry.rank;
    case SubtitleRole:
      return QStringLiteral("%1 buněk").arg(entry.cells);
    case PointsRole:
      return QStringLiteral("%1 b").arg(entry.points);
    default:
      return {};
  }
}

void ExplorerLeaderboardDelegate::paintRow(QPainter* painter, const QStyleOptionViewItem&,
                                           const QRect& rect, const QModelIndex& index,
                                           const ColorScheme& colors) const {
  namespace d = explorer_stats_rows_detail;
  painter->setRenderHint(QPainter::Antialiasing);
  const qint64 rank = index.data(ExplorerLeaderboardModel::RankRole).toLongLong();
  const auto [fill, digits] = explorerRankBadge(rank, colors);
  const QRect badge(rect.left(), rect.center().y() - 20, 40, 40);
  painter->setPen(Qt::NoPen);
  painter->setBrush(fill);
  painter->drawEllipse(badge);
  d::drawText(painter, badge, TextStyle::TitleSmall, digits, Qt::AlignCenter, QString::number(rank),
              true);

  const QString points = index.data(ExplorerLeaderboardModel::PointsRole).toString();
  QFont pointsFont = Theme::font(TextStyle::TitleSmall);
  pointsFont.setBold(true);
  // Measured in the bold font that drawText() uses below; the 4 extra pixels keep rounding from
  // bringing in an ellipsis.
  const int pointsWidth = QFontMetrics(pointsFont).horizontalAdvance(points) + 4;
  const QRect trailing(rect.right() - pointsWidth, rect.top(), pointsWidth, rect.height());
  d::drawText(painter, trailing, TextStyle::TitleSmall, colors.onSurface,
              Qt::AlignRight | Qt::AlignVCenter, points, true);

  // The 24 taken off is the 16 px gap after the badge plus 8 px before the points. Long names are
  // therefore cut short of the points, whose width varies from row to row.
  const QRect text(badge.right() + 16, rect.top(), trailing.left() - badge.right() - 24,
                   rect.height());
  // The name stands on the middle line and the cells hang 2 px below it, so the pair stays centred
  // without measuring either font.
  const int middle = rect.center().y();
  d::drawText(painter, QRect(text.left(), rect.top(), text.width(), middle - rect.top()),
              TextStyle::BodyLarge, colors.onSurface, Qt::AlignLeft | Qt::AlignBottom,
              index.data().toString());
  d::drawText(painter, QRect(text.left(), middle + 2, text.width(), rect.bottom() - middle - 2),
              TextStyle::BodyMedium, colors.onSurfaceVariant, Qt::AlignLeft | Qt::AlignTop,
              index.data(ExplorerLeaderboardModel::SubtitleRole).toString());
}

// A full reset, since new progress can add or remove headers and reorder countries. Views drop
// their selection and current row with it.
void ExplorerRegionsModel::setRegions(const QList<ExplorerRegionProgress>& regions) {
  beginResetModel();
  _rows = explorerRegionRows(regions);
  endResetModel();
}

int ExplorerRegionsModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(_rows.size());
}

QVariant ExplorerRegionsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= _rows.size()) return {};
  const ExplorerRegionRow& row = _rows[index.row()];
  const bool country = row.kind == ExplorerRegionRow::Kind::country;
  // A region's share is held to 0..100; a country's is shown as received.
  const double shown = country ? row.region.percent : std::clamp(row.region.percent, 0.0, 100.0);
  switch (role) {
    case Qt::DisplayRole:
      return row.title;
    case Qt::AccessibleTextRole:
      // A header is read out by its title alone, as it has no share of its own.
      return row.kind == ExplorerRegionRow::Kind::header
                 ? row.title
                 : row.title + QStringLiteral(", ") + explorerPercentText(shown);
    case KindRole:
      return int(row.kind);
    case PercentTextRole:
      return explorerPercentText(shown);
    case BarRole:
      // For a region this is 0 to 1 thanks to the clamp above: 120 received gives 1.0, a full bar
      // and no more. A country's value may pass 1, but its layout draws no bar.
      return shown / 100;
    case SubtitleRole:
      return country ? QStringLiteral("navštíveno %1 oblastí").arg(row.region.exploredCells)
                     : QStringLiteral("%1 / %2 buněk")
                           .arg(row.region.exploredCells)
                           .arg(row.region.totalCells);
    case FlagRole:
      return explorerFlagText(row.region.code);
    default:
      return {};
  }
}

// Replaces the single height given to the base constructor: 40 for a header, 68 for a region or a
// country.
QSize ExplorerRegionsDelegate::sizeHint(const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const {
  namespace d = explorer_stats_rows_detail;
  const bool header =
      index.data(ExplorerRegionsModel::KindRole).toInt() == int(ExplorerRegionRow::Kind::header);
  return listRowHint(option, header ? d::kHeaderHeight : d::kRegionHeight);
}

void ExplorerRegionsDelegate::paintRow(QPainter* painter, const QStyleOptionViewItem&,
                                       const QRect& rect, const QModelIndex& index,
                                       const ColorScheme& colors) const {
  namespace d = explorer_stats_rows_detail;
  painter->setRenderHint(QPainter::Antialiasing);
  const auto kind = ExplorerRegionRow::Kind(index.data(ExplorerRegionsModel::KindRole).toInt());
  const QString title = index.data().toString();
  const QString percent = index.data(ExplorerRegionsModel::PercentTextRole).toString();
  const QString subtitle = index.data(ExplorerRegionsModel::SubtitleRole).toString();
  if (kind == ExplorerRegionRow::Kind::header) {
    QFont font = Theme::font(TextStyle::LabelMedium);
    font.setWeight(QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    painter->setFont(font);
    painter->setPen(colors.primary);
    painter->drawText(rect.adjusted(0, 12, 0, -4), Qt::AlignLeft | Qt::AlignVCenter, title);
    return;
  }
  if (kind == ExplorerRegionRow::Kind::region) {
    // The region layout, counted from the rect's top: the title line covers 8 to 30, the bar 35 to
    // 41 and the cell counts 45 to 63. That fits the 68 of kRegionHeight; moving one part means
    // checking that height again.
    const QRect top(rect.left(), rect.top() + 8, rect.width(), 22);
    QFont bold = Theme::font(TextStyle::BodySmall);
    bold.setBold(true);
    const int percentWidth = QFontMetrics(bold).horizontalAdvance(percent) + 4;
    d::drawText(painter, QRect(top.right() - percentWidth, top.top(), percentWidth, top.height()),
                TextStyle::BodySmall, colors.primary, Qt::AlignRight | Qt::AlignVCenter, percent,
                true);
    // The title gives up the percent's width and 8 px more, so a long name ends in an ellipsis
    // before it reaches the number.
    d::drawText(painter, top.adjusted(0, 0, -percentWidth - 8, 0), TextStyle::BodyMedium,
                colors.onSurface, Qt::AlignLeft | Qt::AlignVCenter, title);
    const QRectF bar(rect.left(), top.bottom() + 6, rect.width(), 6);
    painter->setPen(Qt::NoPen);
    painter->setBrush(d::surfaceTrack(colors));
    painter->drawRoundedRect(bar, 3, 3);
    const double share = index.data(ExplorerRegionsModel::BarRole).toDouble();
    // The explored part is painted over the full track, so the track has to be drawn first.
    painter->setBrush(colors.primary);
    painter->drawRoundedRect(QRectF(bar.left(), bar.top(), bar.width() * share, bar.height()), 3,
                             3);
    d::drawText(painter, QRect(rect.left(), int(bar.bottom()) + 4, rect.width(), 18),
                TextStyle::BodySmall, colors.onSurfaceVariant, Qt::AlignLeft | Qt::AlignVCenter,
                subtitle);
    return;
  }
  // A country: the flag (a globe without a code), the name over the cells, the share at the end.
  const QRect lead(rect.left(), rect.center().y() - 20, 40, 40);
  const QString flag = index.data(ExplorerRegionsModel::FlagRole).toString();
  if (flag.isEmpty()) {
    // The inset leaves 28 px of the 40 px square, the same as the flag's pixel size, so rows with
    // and without a code look alike.
    paintMaterialIcon(*painter, u"public", QRectF(lead).adjusted(6, 6, -6, -6),
                      colors.onSurfaceVariant);
  } else {
    QFont emoji(QStringLiteral("Noto Color Emoji"));
    emoji.setPixelSize(28);
    painter->setFont(emoji);
    painter->setPen(colors.onSurface);
    painter->drawText(lead, Qt::AlignCenter, flag);
  }
  QFont small = Theme::font(TextStyle::BodySmall);
  const int percentWidth = QFontMetrics(small).horizontalAdvance(percent) + 4;
  d::drawText(painter, QRect(rect.right() - percentWidth, rect.top(), percentWidth, rect.height()),
              TextStyle::BodySmall, colors.onSurfaceVariant, Qt::AlignRight | Qt::AlignVCenter,
              percent);
  // Leaves 8 px free before the share. In a rect 360 wide from x 0 with a percent width of 44, the
  // text is 252 wide, from 55 to 306, and the percent starts at 315.
  const QRect text(lead.right() + 16, rect.top(), rect.width() - 40 - 16 - percentWidth - 8,
                   rect.height());
  const int middle = rect.center().y();
  d::drawText(painter, QRect(text.left(), rect.top(), text.width(), middle - rect.top()),
              TextStyle::BodyLarge, colors.onSurface, Qt::AlignLeft | Qt::AlignBottom, title);
  d::drawText(painter, QRect(text.left(), middle + 2, text.width(), rect.bottom() - middle - 2),
              TextStyle::BodyMedium, colors.onSurfaceVariant, Qt::AlignLeft | Qt::AlignTop,
              subtitle);
}
