/*
 * Shows one explored cell's visit record, fetched once when the sheet is made. The constructor
 * puts up a spinner and starts `load`, which waits for the given fetch and then sets the state and
 * replaces the spinner with either a message or the detail. The fetch may outlast the sheet, so
 * nothing of the sheet is touched after the wait until it is known to exist still.
 */
#include "screens/explorer/map_tools/sheets_cell.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "screens/explorer/map_tools/sheets_format.h"
#include "utils/spawn.h"
#include "widgets/common/flow_layout.h"
#include "widgets/common/icons.h"
#include "widgets/common/progress_ring.h"
#include "widgets/common/theme.h"
#include "widgets/explorer/detail_chip.h"

namespace sheets_cell_detail {

QLabel* dimmed(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  label->setFont(Theme::font(TextStyle::BodySmall));
  // A dynamic property, there for style rules to match on.
  label->setProperty("role", QStringLiteral("secondary"));
  return label;
}

}  // namespace sheets_cell_detail

CellDetailSheet::CellDetailSheet(QString cell, Fetch fetch, QWidget* parent)
    : QWidget(parent), _cell(std::move(cell)) {
  setObjectName(QStringLiteral("cellDetailSheet"));
  _column = new QVBoxLayout(this);
  _column->setContentsMargins(16, 8, 16, 16);
  _column->setSpacing(8);
  auto* box = new QWidget(this);
  box->setObjectName(QStringLiteral("cellLoading"));
  box->setFixedHeight(120);
  auto* centre = new QHBoxLayout(box);
  centre->addWidget(new ProgressRing(32, box), 0, Qt::AlignCenter);
  _column->addWidget(box);
  // Started last: a coroutine runs at once up to its first real wait, so an answer already at hand
  // may replace the spinner box before the constructor returns.
  spawn(load(std::move(fetch)), QStringLiteral("CellDetailSheet.load"), ErrorKind::caught);
}

QCoro::Task<void> CellDetailSheet::load(Fetch fetch) {
  // Must be taken before the wait, as `this` may dangle afterwards. `fetch` is a by-value
  // parameter and so lives in the coroutine's frame, with whatever it captured, even when the
  // sheet is gone.
  QPointer<CellDetailSheet> self(this);
  const QString cell = _cell;
  std::optional<CellDetail> detail;
  bool failed = false;
  try {
    detail = co_await fetch(cell);
  } catch (const std::exception& error) {
    qInfo().noquote() << "[Explorer] cell detail failed:" << error.what();
    // Only noted here, because the check that the sheet still exists follows below and covers both
    // outcomes.
    failed = true;
  }
  // The sheet may be closed by now: its answer goes with it.
  if (!self) co_return;
  // Tested before `detail`, which is empty after a failure too; the other way round a failure
  // would read as a cell not explored.
  if (failed) {
    _state = State::failed;
    showMessage(failedText());
  } else if (!detail) {
    _state = State::notExplored;
    showMessage(notExploredText());
  } else {
    _state = State::shown;
    _detail = detail;
    showDetail(*detail);
  }
}

// Deletes widgets that sit directly in the column; those in a nested layout would stay. It runs
// once for each sheet, when the column holds just the spinner box.
void CellDetailSheet::clear() {
  while (QLayoutItem* item = _column->takeAt(0)) {
    if (QWidget* widget = item->widget()) widget->deleteLater();
    delete item;
  }
}

void CellDetailSheet::showMessage(const QString& text) {
  clear();
  auto* label = new QLabel(text, this);
  label->setObjectName(QStringLiteral("cellMessage"));
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  label->setMinimumHeight(80);
  label->setFont(Theme::font(TextStyle::BodyMedium));
  _column->addWidget(label);
}

void CellDetailSheet::showDetail(const CellDetail& detail) {
  using namespace sheets_cell_detail;
  clear();
  const map_sheets::TravelModeLook look = map_sheets::travelModeLook(detail.travelMode);
  auto* head = new QHBoxLayout;
  head->setSpacing(8);
  auto* hexagon = new QLabel(this);
  hexagon->setPixmap(materialIconPixmap(u"hexagon", 22, look.color, devicePixelRatioF()));
  head->addWidget(hexagon);
  auto* mode = new QLabel(look.label, this);
  mode->setObjectName(QStringLiteral("cellMode"));
  mode->setTextFormat(Qt::PlainText);
  QFont bold = Theme::font(TextStyle::TitleMedium);
  bold.setBold(true);
  mode->setFont(bold);
  // The mode's colour is the cell's on the map; on the sheet the text keeps a colour that reads
  // on either scheme's surface, and the hexagon carries the mode's.
  head->addWidget(mode, 1);
  auto* explored =
      dimmed(QStringLiteral("Objeveno ") + map_sheets::shortDate(detail.exploredAt), this);
  explored->setObjectName(QStringLiteral("cellExploredAt"));
  head->addWidget(explored);
  // The column takes over `head`, made without a parent; its labels already belong to the sheet.
  _column->addLayout(head);

  // The chips wrap on a narrow sheet.
  auto* chipBox = new QWidget(this);
  auto* chips = new FlowLayout(chipBox, 12);
  chips->setContentsMargins(0, 0, 0, 0);
  chips->addWidget(new DetailChip(
      QStringLiteral("directions_walk"),
      detail.stepsToDiscover ? QStringLiteral("%1 kroků (objev)").arg(*detail.stepsToDiscover)
                             : QStringLiteral("Kroky při objevu: —"),
      false, chipBox));
  // The count alone decides on both chips, so revisits with 0 steps still show their step chip.
  if (detail.revisitCount > 0) {
    chips->addWidget(new DetailChip(QStringLiteral("replay"),
                                    QStringLiteral("%1× procházeno").arg(detail.revisitCount),
                                    false, chipBox));
    chips->addWidget(new DetailChip(QStringLiteral("directions_walk"),
                                    QStringLiteral("%1 kroků (návraty)").arg(detail.revisitSteps),
                                    false, chipBox));
  }
  if (detail.totalSteps > 0)
    chips->addWidget(new DetailChip(QStringLiteral("summarize"),
                                    QStringLiteral("%1 kroků celkem").arg(detail.totalSteps), true,
                                    chipBox));
  _column->addWidget(chipBox);

  // The last visit gets its line only when `showsLastVisit` finds it worth showing beside the
  // discovery date.
  if (map_sheets::showsLastVisit(detail.exploredAt, detail.lastVisitedAt)) {
    auto* last =
        dimmed(QStringLiteral("Naposledy: ") + map_sheets::shortDate(detail.lastVisitedAt), this);
    last->setObjectName(QStringLiteral("cellLastVisit"));
    _column->addWidget(last);
  }
  // Takes up the spare height, so the content stays at the top of a tall sheet.
  _column->addStretch(1);
}
