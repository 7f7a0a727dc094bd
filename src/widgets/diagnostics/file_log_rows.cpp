/*
 * Feeds log entries to a Qt list view and draws them. The model hands out a whole entry under one
 * custom role, and the delegate's painting, sizing and editor calls read it back from there. The
 * size hint and the painter share the same helpers for the first line's height and for wrapping
 * the detail, so the space reserved for a row fits what is drawn as long as both work with the
 * same width. Starting an edit lays a selectable label over the painted detail, and nothing is
 * written back to the model when it closes.
 */
#include "widgets/diagnostics/file_log_rows.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <memory>

#include "widgets/common/list_rows.h"
#include "widgets/common/text_role.h"
#include "widgets/common/theme.h"

namespace {

constexpr int kLogTagPaddingX = 8;
constexpr int kLogTagPaddingY = 1;
constexpr int kLogTagRadius = 8;
// The row gap separates the time, tag and event sideways; the line gap is the vertical space
// between the first line and the detail.
constexpr int kLogRowGap = 8;
constexpr int kLogLineGap = 2;

QFont logEventFont() {
  QFont font = Theme::font(TextStyle::BodyMedium);
  font.setWeight(QFont::DemiBold);
  return font;
}

// The detail broken into lines at `width`: at word boundaries, and inside a word only where a
// word (a long code or path) is wider than the row.
struct WrappedLogText {
  QList<QTextLine> lines;
  // Owns the text and its line breaks for drawing later. QTextLayout can be neither copied nor
  // moved, so the pointer is what lets the struct be returned by value.
  std::unique_ptr<QTextLayout> layout;
  int height = 0;
};

WrappedLogText wrapLogDetail(const QString& text, const QFont& font, int width) {
  WrappedLogText out;
  out.layout = std::make_unique<QTextLayout>(text, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  out.layout->setTextOption(option);
  out.layout->beginLayout();
  qreal y = 0;
  for (QTextLine line = out.layout->createLine(); line.isValid(); line = out.layout->createLine()) {
    // Keeps the line width positive when the view passes a width of zero or less.
    line.setLineWidth(std::max(1, width));
    line.setPosition(QPointF(0, y));
    y += line.height();
  }
  out.layout->endLayout();
  out.height = static_cast<int>(std::ceil(y));
  return out;
}

// The tallest item of the first line decides its height. With a small font 14 high and an event
// font 20 high, the tag needs 14 + 2 * 1 = 16, so the result is 20. Painting, sizing and the
// editor's position all depend on this one value.
int logHeadHeight() {
  const int tag = QFontMetrics(Theme::font(TextStyle::LabelSmall)).height() + 2 * kLogTagPaddingY;
  return std::max({tag, QFontMetrics(logEventFont()).height(),
                   QFontMetrics(Theme::font(TextStyle::LabelSmall)).height()});
}

// With a first line of 20 and a detail wrapped to 32, the row is 2 * 6 + 20 + 2 + 32 = 66 high.
// Without a detail the line gap is dropped as well, leaving 32.
int logRowHeight(const FileLogEntry& entry, int width) {
  int height = 2 * FileLogRowDelegate::kVerticalPadding + logHeadHeight();
  if (!entry.detail.isEmpty()) {
    height +=
        kLogLineGap + wrapLogDetail(entry.detail, Theme::font(TextStyle::BodySmall), width).height;
  }
  return height;
}

}  // namespace

void FileLogModel::setEntries(QList<FileLogEntry> entries) {
  beginResetModel();
  // The swap has to happen between the begin and end calls, because views drop their indexes,
  // selection and any open editor on a reset.
  _entries = std::move(entries);
  endResetModel();
}

int FileLogModel::rowCount(const QModelIndex& parent) const {
  // A flat list: only the invisible root has rows, so a valid parent reports none.
  return parent.isValid() ? 0 : static_cast<int>(_entries.size());
}

QVariant FileLogModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= _entries.size()) return {};
  const FileLogEntry& entry = _entries.at(index.row());
  switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
      // The braces wrap the entry in a one-element list, the form fileLogText takes.
      return fileLogText({entry});
    case file_log_rows::EntryRole:
      return QVariant::fromValue(entry);
    default:
      return {};
  }
}

Qt::ItemFlags FileLogModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  // Editable only so that the row's read-only editor can show the detail for selecting.
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

QColor FileLogRowDelegate::eventColor(const FileLogEntry& entry, const ColorScheme& colors) {
  return entry.isError() ? colors.error : colors.onSurface;
}

QColor FileLogRowDelegate::detailColor(const FileLogEntry& entry, const ColorScheme& colors) {
  return entry.isError() ? colors.error : colors.onSurfaceVariant;
}

// Draws the first line from left to right, with x moving past each item and its gap, so the event
// name gets whatever width the time and tag leave over. The detail then starts again at the left
// edge below.
void FileLogRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
  const auto entry = index.data(file_log_rows::EntryRole).value<FileLogEntry>();
  const ColorScheme& colors = Theme::instance().colors();
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  if (option.state & (QStyle::State_MouseOver | QStyle::State_HasFocus)) {
    painter->fillRect(option.rect, Theme::withOpacity(colors.onSurface, 0.06));
  }
  const QRect content = option.rect.adjusted(0, kVerticalPadding, 0, -kVerticalPadding);
  const int head = logHeadHeight();
  int x = content.left();

  const QFont small = Theme::font(TextStyle::LabelSmall);
  const QFontMetrics smallMetrics(small);
  const QString time = fileLogTimeText(entry.time);
  painter->setFont(small);
  painter->setPen(colors.onSurfaceVariant);
  const int timeWidth = smallMetrics.horizontalAdvance(time);
  painter->drawText(QRect(x, content.top(), timeWidth, head), Qt::AlignVCenter | Qt::AlignLeft,
                    time);
  x += timeWidth + kLogRowGap;

  const int tagWidth = smallMetrics.horizontalAdvance(entry.source) + 2 * kLogTagPaddingX;
  const int tagHeight = smallMetrics.height() + 2 * kLogTagPaddingY;
  // Centres the tag on the first line: with a head of 20 and a tag of 16 it starts 2 pixels down.
  const QRect tag(x, content.top() + (head - tagHeight) / 2, tagWidth, tagHeight);
  QPainterPath tagPath;
  tagPath.addRoundedRect(tag, kLogTagRadius, kLogTagRadius);
  painter->fillPath(tagPath, colors.surfaceContainerHighest);
  painter->setPen(colors.onSurface);
  painter->drawText(tag, Qt::AlignCenter, entry.source);
  x += tagWidth + kLogRowGap;

  const QFont bold = logEventFont();
  painter->setFont(bold);
  painter->setPen(eventColor(entry, colors));
  // QRect::right() is the last pixel inside, hence the + 1. For content 300 wide starting at 0 and
  // x at 120, the event gets 299 + 1 - 120 = 180 pixels. On a row too narrow for the time and tag
  // the width stops at 0 instead of going negative.
  const int eventWidth = std::max(0, content.right() + 1 - x);
  painter->drawText(QRect(x, content.top(), eventWidth, head), Qt::AlignVCenter | Qt::AlignLeft,
                    QFontMetrics(bold).elidedText(entry.event, Qt::ElideRight, eventWidth));

  if (!entry.detail.isEmpty()) {
    // Wraps again on each paint. This width must match the one sizeHint measured with, or the
    // detail may need more lines than the row has room for.
    const WrappedLogText wrapped =
        wrapLogDetail(entry.detail, Theme::font(TextStyle::BodySmall), content.width());
    painter->setPen(detailColor(entry, colors));
    wrapped.layout->draw(painter, QPointF(content.left(), content.top() + head + kLogLineGap));
  }
  painter->restore();
}

// The height depends on where the detail wraps, so it is computed for the width the row will have
// in the list.
QSize FileLogRowDelegate::sizeHint(const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
  const auto entry = index.data(file_log_rows::EntryRole).value<FileLogEntry>();
  return listRowHint(option, logRowHeight(entry, listRowWidth(option)));
}

QWidget* FileLogRowDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                          const QModelIndex& index) const {
  const auto entry = index.data(file_log_rows::EntryRole).value<FileLogEntry>();
  // Returning no editor means that editing never starts on a row without a detail.
  if (entry.detail.isEmpty()) return nullptr;
  auto* editor = new QLabel(parent);
  editor->setObjectName(QStringLiteral("fileLogDetailEditor"));
  // Shows markup characters in a detail literally, as the painted row does.
  editor->setTextFormat(Qt::PlainText);
  editor->setWordWrap(true);
  editor->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  editor->setFont(Theme::font(TextStyle::BodySmall));
  editor->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  // Must follow setTextInteractionFlags, which sets the focus policy itself and would otherwise
  // leave the label focusable by click only.
  editor->setFocusPolicy(Qt::StrongFocus);
  // The label lies on top of the painted detail, so without an opaque background both texts would
  // show through each other.
  editor->setAutoFillBackground(true);
  const ColorScheme& colors = Theme::instance().colors();
  QPalette palette = editor->palette();
  palette.setColor(QPalette::Window, colors.surfaceContainerHigh);
  editor->setPalette(palette);
  setTextRole(editor, entry.isError() ? TextRole::error : TextRole::secondary);
  editor->setAccessibleName(entry.event);
  return editor;
}

void FileLogRowDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  if (auto* label = qobject_cast<QLabel*>(editor)) {
    label->setText(index.data(file_log_rows::EntryRole).value<FileLogEntry>().detail);
    // Starts with the whole detail selected, so it can be copied at once. This relies on
    // createEditor having made the text selectable.
    label->setSelection(0, static_cast<int>(label->text().size()));
  }
}

void FileLogRowDelegate::setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const {
  // Read-only: the editor only lets the text be selected.
}

void FileLogRowDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                              const QModelIndex&) const {
  const QRect content = option.rect.adjusted(0, kVerticalPadding, 0, -kVerticalPadding);
  // Starts the label where paint starts the detail: with a head of 20 that is 6 + 20 + 2 = 28
  // pixels below the row's top. A change to the offset in one place must be made in the other.
  editor->setGeometry(content.adjusted(0, logHeadHeight() + kLogLineGap, 0, 0));
}
