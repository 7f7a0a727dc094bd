/*
 * Measures and paints one event row of a list as a card: avatar on the left, title, note, time and
 * reactions in the middle, points over indicators on the right. Both sizeHint() and paint() read
 * the event and the row's state from the model index and share the fonts, gaps and note wrapping
 * defined at the top. The two must stay in step: a line added or resized in one needs the same
 * change in the other, or text is cut off or space is left over. The closing row of the list is
 * handled apart, as a spinner, a retry icon or a nearly invisible strip.
 */
#include "widgets/diary/event_row_delegate.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include "l10n/app_localizations.h"
#include "models/diary/event_labels.h"
#include "utils/date_formatter.h"
#include "utils/number_formatter.h"
#include "widgets/common/icons.h"
#include "widgets/common/list_rows.h"
#include "widgets/common/theme.h"

namespace {

// Pixel measures used by both sizeHint() and paint(); the row margin lies outside the card's
// border, the padding inside it.
constexpr int kRowMarginX = 12;
constexpr int kRowMarginY = 4;
constexpr int kCardPadding = 12;
constexpr int kRowGap = 12;
constexpr int kLineGap = 2;
constexpr int kEndRowHeight = 1;
constexpr int kEndRowBusyHeight = 48;

QFont rowFont(TextStyle style, int pixelSize, bool bold = false) {
  QFont font = Theme::font(style);
  font.setPixelSize(pixelSize);
  font.setBold(bold);
  return font;
}

QFont rowTitleFont() { return rowFont(TextStyle::TitleSmall, 14, true); }
QFont rowIdFont() { return rowFont(TextStyle::LabelSmall, 11); }
QFont rowNoteFont() { return rowFont(TextStyle::BodyMedium, 14); }
QFont rowTimeFont() { return rowFont(TextStyle::BodySmall, 12); }
QFont rowPointsFont() { return rowFont(TextStyle::TitleMedium, 15, true); }

// An event without points is shown as having "0".
QString rowPointsText(const Event& event) {
  return formatPoints(event.points.value_or(QStringLiteral("0"))) + QStringLiteral(" b");
}

// The note laid out in at most two lines, the second cut with an ellipsis.
QList<QString> rowNoteLines(const QString& note, int width) {
  const QFont font = rowNoteFont();
  const QFontMetrics metrics(font);
  QTextLayout layout(note, font);
  layout.beginLayout();
  QList<QString> lines;
  while (lines.size() < 2) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(width);
    const QString text = note.mid(line.textStart(), line.textLength());
    // The whole rest of the note is elided, not just the second line, because elidedText() adds no
    // ellipsis to text that already fits. simplified() turns line breaks and runs of spaces in
    // that rest into single spaces.
    if (lines.size() == 1 && line.textStart() + line.textLength() < note.size()) {
      lines << metrics.elidedText(note.mid(line.textStart()).simplified(), Qt::ElideRight, width);
    } else {
      lines << text.trimmed();
    }
  }
  layout.endLayout();
  // At least one line is returned, so an empty note still takes up the height of one.
  if (lines.isEmpty()) lines << QString();
  return lines;
}

// The wider of the points text and the indicators decides, and the middle column gets what is
// left.
int rightColumnWidth(const Event& event) {
  const QFontMetrics metrics(rowPointsFont());
  return std::max(metrics.horizontalAdvance(rowPointsText(event)),
                  eventIndicatorsSize(event).width());
}

}  // namespace

EventRowDelegate::EventRowDelegate(EventAvatarSources sources, bool localized, QObject* parent)
    : QStyledItemDelegate(parent), _sources(std::move(sources)), _localized(localized) {}

QString EventRowDelegate::titleText(const Event& event) const {
  const QString unknown =
      _localized ? AppLocalizations::pair(QStringLiteral("Neznámý"), QStringLiteral("Unknown"))
                 : QStringLiteral("Neznámý");
  return event.sOriginatorName.value_or(unknown) + QStringLiteral(" → ") +
         buildEventPersonsLabel(event);
}

// Only a missing note gets the placeholder; a note that is set but empty stays empty.
QString EventRowDelegate::noteText(const Event& event) const {
  const QString none =
      _localized ? AppLocalizations::pair(QStringLiteral("Bez poznámky"), QStringLiteral("No note"))
                 : QStringLiteral("Bez poznámky");
  return event.sNote.value_or(none);
}

QString EventRowDelegate::timeText(const Event& event) {
  if (!event.dtTimeStamp) return {};
  const QDateTime time = event.dtTimeStamp->dateTime();
  return formatRelativeTime(time) + QStringLiteral("  (") + formatAbsoluteTime(time) + u')';
}

QSize EventRowDelegate::sizeHint(const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
  // The end row is 48 px high while it shows the spinner or the retry icon, otherwise 1 px.
  if (index.data(event_rows::EndRowRole).toBool()) {
    const bool busy =
        index.data(event_rows::LoadingRole).toBool() || index.data(event_rows::RetryRole).toBool();
    return listRowHint(option, busy ? kEndRowBusyHeight : kEndRowHeight);
  }
  const auto event = index.data(event_rows::EventRole).value<std::shared_ptr<Event>>();
  if (!event) return listRowHint(option, kEndRowHeight);
  const int width = std::max(200, listRowWidth(option));
  // Must equal the textWidth that paint() computes, or the note would wrap differently there. A
  // 400 px row with a 40 px avatar and a 60 px right column leaves 400 - 24 - 24 - 40 - 24 - 60 =
  // 228.
  const int textWidth = width - 2 * kRowMarginX - 2 * kCardPadding -
                        eventAvatarSize(*event, EventAvatarSubject::person).width() - 2 * kRowGap -
                        rightColumnWidth(*event);
  int height = QFontMetrics(rowTitleFont()).height() + kLineGap;
  height += int(rowNoteLines(noteText(*event), std::max(40, textWidth)).size()) *
            QFontMetrics(rowNoteFont()).height();
  if (event->dtTimeStamp) height += kLineGap + QFontMetrics(rowTimeFont()).height();
  if (!index.data(event_rows::ReactionLineRole).toString().isEmpty()) {
    height += kLineGap + QFontMetrics(rowNoteFont()).height();
  }
  // A short text must not make the card lower than the avatar. With 60 px of text and a 40 px
  // avatar, the row becomes 60 + 24 + 8 = 92 px high.
  height = std::max(height, eventAvatarSize(*event, EventAvatarSubject::person).height());
  return listRowHint(option, height + 2 * kCardPadding + 2 * kRowMarginY);
}

void EventRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
  const ColorScheme& colors = Theme::instance().colors();
  QPainter& p = *painter;
  // Each way out of this method has to call restore(), since the painter is shared with the view.
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  if (index.data(event_rows::EndRowRole).toBool()) {
    const QRectF centre(option.rect.center().x() - 12, option.rect.center().y() - 12, 24, 24);
    if (index.data(event_rows::LoadingRole).toBool()) {
      p.setPen(QPen(colors.primary, 3));
      // Qt counts angles in sixteenths of a degree, and a negative span runs clockwise: the arc
      // goes from twelve o'clock over 270 degrees to nine o'clock.
      p.drawArc(centre.adjusted(2, 2, -2, -2), 90 * 16, -270 * 16);
    } else if (index.data(event_rows::RetryRole).toBool()) {
      paintMaterialIcon(p, u"refresh", centre, colors.onSurfaceVariant);
    }
    p.restore();
    return;
  }
  const auto event = index.data(event_rows::EventRole).value<std::shared_ptr<Event>>();
  if (!event) {
    p.restore();
    return;
  }
  const QRect card = option.rect.adjusted(kRowMarginX, kRowMarginY, -kRowMarginX, -kRowMarginY);
  QColor background = colors.surfaceContainerLow;
  // Hover and focus add up: a row with both gets the focus tint on top of the hover tint.
  if (option.state & QStyle::State_MouseOver)
    background = Theme::blend(background, colors.onSurface, 0.05);
  if (option.state & QStyle::State_HasFocus)
    background = Theme::blend(background, colors.primary, 0.10);
  p.setPen(QPen(colors.outlineVariant, 1));
  p.setBrush(background);
  // The half-pixel inset puts the 1 px border on pixel centres, so it stays sharp and inside the
  // card.
  p.drawRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);

  const QRect inner = card.adjusted(kCardPadding, kCardPadding, -kCardPadding, -kCardPadding);
  const QSize avatar = eventAvatarSize(*event, EventAvatarSubject::person);
  paintEventAvatar(p, QPoint(inner.left(), inner.top() + (inner.height() - avatar.height()) / 2),
                   *event, EventAvatarSubject::person, _sources, colors);

  // Right column: points over indicators.
  const int rightWidth = rightColumnWidth(*event);
  // QRect::right() is the last pixel inside the rectangle, hence the + 1 to align the column with
  // the inner edge.
  const QRect right(inner.right() + 1 - rightWidth, inner.top(), rightWidth, inner.height());
  p.setFont(rowPointsFont());
  p.setPen(getPointsColor(event->points.value_or(QStringLiteral("0"))));
  const int pointsHeight = QFontMetrics(rowPointsFont()).height();
  p.drawText(QRect(right.left(), right.top(), right.width(), pointsHeight),
             Qt::AlignRight | Qt::AlignVCenter, rowPointsText(*event));
  paintEventIndicators(p, QRect(right.left(), right.top() + pointsHeight + 4, right.width(), 16),
                       *event, colors);

  // Middle column.
  const int left = inner.left() + avatar.width() + kRowGap;
  const int textWidth = right.left() - kRowGap - left;
  int y = inner.top();
  const QString idText = QStringLiteral("#") + QString::number(event->nId) + u' ';
  const QFontMetrics idMetrics(rowIdFont());
  const QFontMetrics titleMetrics(rowTitleFont());
  p.setFont(rowIdFont());
  p.setPen(colors.grey600);
  const int idWidth = idMetrics.horizontalAdvance(idText);
  // The id has a smaller font but is drawn in a box of the title's height, so both are centred on
  // the same line.
  p.drawText(QRect(left, y, idWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
             idText);
  p.setFont(rowTitleFont());
  p.setPen(colors.onSurface);
  // The id takes its width from the title's; in a very narrow row the remainder is held at 0
  // instead of going negative.
  p.drawText(
      QRect(left + idWidth, y, std::max(0, textWidth - idWidth), titleMetrics.height()),
      Qt::AlignLeft | Qt::AlignVCenter,
      titleMetrics.elidedText(titleText(*event), Qt::ElideRight, std::max(0, textWidth - idWidth)));
  y += titleMetrics.height() + kLineGap;

  p.setFont(rowNoteFont());
  p.setPen(colors.onSurfaceVariant);
  const int noteHeight = QFontMetrics(rowNoteFont()).height();
  // The floor of 40 is the one sizeHint() uses, so the number of lines matches the height reserved
  // for them.
  for (const QString& line : rowNoteLines(noteText(*event), std::max(40, textWidth))) {
    p.drawText(QRect(left, y, textWidth, noteHeight), Qt::AlignLeft | Qt::AlignVCenter, line);
    y += noteHeight;
  }
  if (event->dtTimeStamp) {
    y += kLineGap;
    p.setFont(rowTimeFont());
    p.setPen(colors.grey600);
    const int timeHeight = QFontMetrics(rowTimeFont()).height();
    p.drawText(QRect(left, y, textWidth, timeHeight), Qt::AlignLeft | Qt::AlignVCenter,
               timeText(*event));
    y += timeHeight;
  }
  // The reaction line comes last and has the note's line height, as sizeHint() reserved it; an
  // empty text takes no space.
  const QString reactions = index.data(event_rows::ReactionLineRole).toString();
  if (!reactions.isEmpty()) {
    y += kLineGap;
    p.setFont(rowNoteFont());
    p.setPen(colors.onSurface);
    p.drawText(QRect(left, y, textWidth, noteHeight), Qt::AlignLeft | Qt::AlignVCenter, reactions);
  }
  p.restore();
}
