/*
 * Supplies the shared parts of the QR manage tabs: a floating add button, a scrolling list, status
 * texts and chips, and failure messages. A list is made once by addQrTabList; a rebuild empties it
 * with resetQrTabList and, when that returns true, fills it with addQrTabRows. Two helper objects
 * watch a page through event filters and are its children, so they go when it goes. QrShownRows
 * holds a shared pointer for each row on screen, which lets code that waited for an answer find
 * out whether its row is still there.
 */
#include "screens/qr/manage/qr_manage_common.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "utils/error_utils.h"
#include "widgets/common/icons.h"
#include "widgets/common/progress_ring.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/theme.h"

namespace {

// Sets the button's geometry by hand, outside the page's layout. The page is this object's parent,
// so the plain `_page` stays valid, while the button may be deleted earlier and is therefore held
// by a QPointer.
class FloatingPlacer : public QObject {
 public:
  FloatingPlacer(QWidget* page, QWidget* button) : QObject(page), _page(page), _button(button) {
    page->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == _page && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
      place();
    }
    // False lets the event go on to the page, which still has to handle it itself.
    return false;
  }
  void place() {
    if (!_button) return;
    const QSize size = _button->sizeHint();
    // In a page of 400 x 600, a button of 56 x 56 lands at x = 400 - 56 - 16 = 328 and y = 600 -
    // 56 - 16 = 528.
    _button->setGeometry(_page->width() - size.width() - 16, _page->height() - size.height() - 16,
                         size.width(), size.height());
    // Siblings created after the button would otherwise be stacked over it.
    _button->raise();
  }

 private:
  QWidget* _page;
  QPointer<QWidget> _button;
};

// Runs `again` after a change of language or theme of the page.
class LookFollower : public QObject {
 public:
  LookFollower(QWidget* page, std::function<void()> again)
      : QObject(page), _again(std::move(again)) {
    page->installEventFilter(this);
    // With `this` as the context, the connection ends when the page takes its follower down.
    connect(&Theme::instance(), &Theme::changed, this, [this] { _again(); });
  }
  bool eventFilter(QObject*, QEvent* event) override {
    // The filter runs before the page's own changeEvent, so `again` must not count on work done
    // there.
    if (event->type() == QEvent::LanguageChange) _again();
    return false;
  }

 private:
  std::function<void()> _again;
};

}  // namespace

// A pass lives as long as the shared pointer of its row. With rows 1 and 2 on screen, show({2, 3})
// carries the pointer of 2 over, makes a new one for 3 and drops that of 1, whose passes then
// lapse.
void QrShownRows::show(const QList<qint64>& ids) {
  QHash<qint64, std::shared_ptr<const qint64>> now;
  for (const qint64 id : ids) {
    std::shared_ptr<const qint64> kept = _shown.value(id);
    now.insert(id, kept ? kept : std::make_shared<const qint64>(id));
  }
  // The old map has to last until here because the loop takes the kept pointers from it.
  _shown = std::move(now);
}

void followQrLook(QWidget* page, std::function<void()> again) {
  new LookFollower(page, std::move(again));
}

QPushButton* addQrTabAddButton(QWidget* tab, const QString& objectName, const QString& icon,
                               std::function<QString()> label, std::function<void()> again) {
  auto* button = new QPushButton(tab);
  button->setObjectName(objectName);
  button->setProperty("variant", QStringLiteral("fab"));
  // The look is run by a follower that belongs to the tab and can outlast the button.
  const QPointer<QPushButton> held(button);
  const auto look = [held, icon, label] {
    if (!held) return;
    held->setIcon(makeMaterialIcon(icon, Theme::instance().colors().onPrimaryContainer));
    held->setToolTip(label());
    held->setAccessibleName(held->toolTip());
  };
  look();
  floatAtBottomEnd(tab, button);
  followQrLook(tab, [look, again] {
    look();
    if (again) again();
  });
  return button;
}

QrGameStatus qrGameStatusOf(const QrGame& game) {
  if (game.dtEnded) return QrGameStatus::finished;
  if (game.dtStarted) return QrGameStatus::active;
  return QrGameStatus::preparing;
}

QString qrGameStatusText(QrGameStatus status) {
  switch (status) {
    case QrGameStatus::active:
      return tr2("Aktivní", "Active");
    case QrGameStatus::preparing:
      return tr2("Připravuje se", "Preparing");
    case QrGameStatus::finished:
      // Finished shares the return below the switch, which also covers a value outside the enum.
      break;
  }
  return tr2("Skončila", "Finished");
}

QColor qrGameStatusColor(QrGameStatus status) {
  const auto& colors = Theme::instance().colors();
  switch (status) {
    case QrGameStatus::active:
      return QColor(0x4C, 0xAF, 0x50);
    case QrGameStatus::preparing:
      return colors.primary;
    case QrGameStatus::finished:
      break;
  }
  return colors.outline;
}

QString qrModeLabel(const QString& mode) {
  if (mode == u"chain") return tr2("Řetězec", "Chain");
  if (mode == u"team") return tr2("Týmy", "Teams");
  return tr2("Volný", "Free");
}

// Text and colours are fixed when the chip is made, so a change of language or theme calls for a
// new chip.
QLabel* makeQrStatusChip(QrGameStatus status) {
  auto* chip = new QLabel(qrGameStatusText(status));
  chip->setObjectName(QStringLiteral("qrStatusChip"));
  chip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  QFont small = chip->font();
  small.setPixelSize(11);
  chip->setFont(small);
  QColor fill = qrGameStatusColor(status);
  QColor border = fill;
  fill.setAlpha(30);
  border.setAlpha(80);
  // HexArgb writes the alpha first: 30 is 1e and 80 is 50 in hex, so an active game gets #1e4caf50
  // inside a border of #504caf50.
  chip->setStyleSheet(QStringLiteral("QLabel#qrStatusChip { background: %1; border: 1px solid %2; "
                                     "border-radius: 8px; padding: 2px 8px; }")
                          .arg(fill.name(QColor::HexArgb), border.name(QColor::HexArgb)));
  return chip;
}

void showQrFailure(QWidget* context, const std::exception_ptr& error) {
  if (!context) return;
  SnackBarOptions options;
  options.text = describeErrorForUser(error);
  options.variant = SnackBarVariant::Error;
  SnackBarHost::of(context)->show(std::move(options));
}

void floatAtBottomEnd(QWidget* page, QWidget* button) {
  button->setProperty("overlay", true);  // floats over the list's corner
  new FloatingPlacer(page, button);
}

QVBoxLayout* addQrTabList(QWidget* page, QVBoxLayout* into, QMargins margins,
                          PullToRefresh::Refresh refresh) {
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* body = new QWidget;
  auto* list = new QVBoxLayout(body);
  list->setContentsMargins(margins);
  scroll->setWidget(body);
  // The pull wraps the scroll area; the pull is what the page lays out.
  auto* pull = new PullToRefresh(scroll, page);
  pull->setOnRefresh(std::move(refresh));
  into->addWidget(pull, 1);
  return list;
}

bool resetQrTabList(QVBoxLayout* list, bool loading, bool empty, const QString& emptyText,
                    const QString& emptyName) {
  // takeAt hands the item over without deleting it or its widget, so both are deleted here; a
  // stretch has no widget, and deleting null does nothing. The rows die at once, so no pointer to
  // them may be used after a reset.
  while (QLayoutItem* item = list->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  // Loading wins over content: a reload with five records still in hand shows the ring and returns
  // false.
  if (!loading && !empty) return true;
  list->addStretch(1);
  if (loading) {
    list->addWidget(new ProgressRing(40), 0, Qt::AlignCenter);
  } else {
    auto* text = new QLabel(emptyText);
    text->setObjectName(emptyName);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    list->addWidget(text);
  }
  list->addStretch(1);
  return false;
}

void addQrTabRows(QVBoxLayout* list, const QList<QWidget*>& rows) {
  for (QWidget* row : rows) list->addWidget(row);
  // The stretch takes the spare height, so a few rows stay together at the top.
  list->addStretch(1);
}

// The frame has no parent yet and belongs to the caller until it is added to a list.
std::pair<QFrame*, QHBoxLayout*> makeQrTabRow(const QString& objectName, int vertical) {
  auto* row = new QFrame;
  row->setObjectName(objectName);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, vertical, 0, vertical);
  return {row, line};
}
