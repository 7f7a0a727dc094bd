/*
 * Lets a fleet be laid out ship by ship on a grid and sends it to the game provider. A press on
 * FleetGridView becomes a row and column for tapCell, which tries the placement and remembers the
 * cells of a refused one; the grid reads the fleet and those cells back from the screen when it
 * paints. Changes to the state end in _refresh, which sets the widgets from _fleet, _horizontal
 * and _submitting. While _submitting is set, taps, undo and turns are ignored, so the fleet on
 * show stays the one being sent. After a successful confirm, a Services callback puts another page
 * in place.
 */
#include "screens/multiplayer/battleship_setup_screen.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "navigation/app_navigator.h"
#include "navigation/router.h"
#include "providers/game_provider.h"
#include "registry/app_provider_registry.h"
#include "screens/multiplayer/waiting_for_opponent_screen.h"
#include "utils/spawn.h"
#include "widgets/common/back_button.h"
#include "widgets/common/icons.h"
#include "widgets/common/progress_ring.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/theme.h"

namespace battleship_setup_detail {

// Gives the text for a refused placement. Every other result, success included, falls to the empty
// string, and tapCell takes an empty string to mean the ship was placed. A new kind of refusal
// therefore needs its own case here, or it would pass silently.
QString refusal(FleetPlacement::Result result) {
  switch (result) {
    case FleetPlacement::Result::doesNotFit:
      return QStringLiteral("Loď se nevejde na desku");
    case FleetPlacement::Result::occupied:
      return QStringLiteral("Buňky jsou obsazeny");
    case FleetPlacement::Result::touching:
      return QStringLiteral("Lodě se nesmí dotýkat");
    default:
      return {};
  }
}

}  // namespace battleship_setup_detail
using namespace battleship_setup_detail;

// The 10 × 10 grid of the set-up, kept square.
class FleetGridView : public QWidget {
 public:
  // The screen is both the Qt parent and the source of what is painted, so the view is deleted
  // along with it and keeps no copy of the fleet.
  explicit FleetGridView(BattleshipSetupScreen* screen) : QWidget(screen), _screen(screen) {
    setObjectName(QStringLiteral("fleetGrid"));
    setMinimumSize(160, 160);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  }
  QRect gridRect() const {
    // Rounded down to a multiple of 10 so that each cell has a whole number of pixels: a 327 × 400
    // widget gives an edge of 320, cells of 32 and a left margin of 3. The lower bound of 10 keeps
    // a cell at least one pixel wide.
    const int edge = std::max(10, std::min(width(), height()) / 10 * 10);
    return QRect((width() - edge) / 2, (height() - edge) / 2, edge, edge);
  }
  QRect cellRect(int row, int col) const {
    const QRect grid = gridRect();
    const int size = grid.width() / 10;
    return QRect(grid.left() + col * size, grid.top() + row * size, size, size);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = Theme::instance().isDark();
    const QColor water = dark ? QColor(0x0D, 0x21, 0x37) : QColor(0xBB, 0xDE, 0xFB);
    const QColor border = dark ? QColor(0x42, 0x7A, 0xB8) : QColor(0x64, 0xB5, 0xF6);
    const QColor ship = dark ? QColor(0x37, 0x47, 0x4F) : QColor(0x90, 0xA4, 0xAE);
    for (int row = 0; row < 10; ++row) {
      for (int col = 0; col < 10; ++col) {
        // One pixel off each side leaves a gap of two pixels between the fills of neighbouring
        // cells.
        const QRect at = cellRect(row, col).adjusted(1, 1, -1, -1);
        const bool taken = _screen->fleet().isOccupied({row, col});
        painter.fillRect(at, taken ? ship : water);
        // Where the refused ship would have gone: red over the water or the ship it meets.
        if (_screen->refusedCells().contains({row, col})) {
          QColor refused = Theme::instance().colors().red700;
          refused.setAlphaF(0.6);
          painter.fillRect(at, refused);
        }
        // The outline only: the brush of the previous cell's mark would fill the cell.
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(border, 0.5));
        // A pen 0.5 wide reaches 0.25 to either side of its path, so this inset keeps the outline
        // inside the filled square.
        painter.drawRect(QRectF(at).adjusted(0.25, 0.25, -0.25, -0.25));
        if (taken) {
          painter.setPen(Qt::NoPen);
          painter.setBrush(Qt::white);
          // A fifth of the inset cell, but at least 2 pixels so it stays visible: a cell of 32 is
          // inset to 30 and gets a dot of 6.
          const int mark = std::max(2, at.width() / 5);
          painter.drawEllipse(QRect(at.center() - QPoint(mark / 2, mark / 2), QSize(mark, mark)));
        }
      }
    }
  }
  void mousePressEvent(QMouseEvent* event) override {
    const QRect grid = gridRect();
    const QPoint at = event->position().toPoint();
    // The widget is usually not square, and a press in the margin around the grid must not count
    // as one on an edge cell.
    if (!grid.contains(at)) return;
    const int size = std::max(1, grid.width() / 10);
    // The row comes from y and the column from x. With the grid's left edge at 3 and cells of 32,
    // a press at x = 100 gives (100 - 3) / 32 = column 3.
    _screen->tapCell(std::clamp((at.y() - grid.top()) / size, 0, 9),
                     std::clamp((at.x() - grid.left()) / size, 0, 9));
  }

 private:
  BattleshipSetupScreen* _screen;
};

// Without a registry games stays null, and confirm() then returns before it changes anything. Both
// callbacks look the navigator up when they are called, not when the services are made.
BattleshipSetupScreen::Services BattleshipSetupScreen::Services::fromRegistry() {
  Services services;
  AppProviderRegistry* registry = AppProviderRegistry::instance();
  services.games = registry ? registry->read<GameProvider>() : nullptr;
  services.replaceByRoute = [](QWidget*, QString location, std::any extra) {
    AppNavigator* navigator = appNavigatorKey();
    // The set-up page is popped before the route is pushed, so going back from the new page does
    // not lead to a set-up already sent.
    if (navigator) navigator->popWith({});
    pushTo(location, std::move(extra));
  };
  services.replaceByPage = [](QWidget*, QWidget* replacement) {
    AppNavigator* navigator = appNavigatorKey();
    if (!navigator) {
      // The replacement comes without a parent, so with no navigator to take it, it has to be
      // deleted here or it would leak.
      delete replacement;
      return;
    }
    navigator->popWith({});
    navigator->push(replacement);
  };
  return services;
}

BattleshipSetupScreen::BattleshipSetupScreen(Services services, qint64 sessionId, QWidget* parent)
    : QWidget(parent), _services(std::move(services)), _sessionId(sessionId) {
  setObjectName(QStringLiteral("BattleshipSetupScreen"));
  setProperty("keepsLanguage", true);
  auto* column = new QVBoxLayout(this);
  auto* bar = new QHBoxLayout;
  bar->addWidget(new BackButton(this));
  auto* heading = new QLabel(QStringLiteral("Rozmísti lodě"), this);
  heading->setFont(Theme::font(TextStyle::TitleLarge));
  bar->addWidget(heading, 1);
  _undo = new QToolButton(this);
  _undo->setObjectName(QStringLiteral("battleshipUndo"));
  _undo->setIcon(makeMaterialIcon(u"undo", Theme::instance().colors().onSurfaceVariant, 24));
  _undo->setToolTip(QStringLiteral("Vrátit poslední loď"));
  _undo->setAccessibleName(QStringLiteral("Vrátit poslední loď"));
  connect(_undo, &QToolButton::clicked, this, &BattleshipSetupScreen::undo);
  bar->addWidget(_undo);
  column->addLayout(bar);

  _status = new QLabel(this);
  _status->setObjectName(QStringLiteral("battleshipSetupStatus"));
  _status->setWordWrap(true);
  column->addWidget(_status);
  _placing = new QLabel(this);
  _placing->setObjectName(QStringLiteral("battleshipSetupPlacing"));
  _placing->setWordWrap(true);
  column->addWidget(_placing);
  _orientation = new QWidget(this);
  auto* segments = new QHBoxLayout(_orientation);
  segments->setContentsMargins(0, 0, 0, 0);
  segments->setSpacing(0);
  _across = new QPushButton(QStringLiteral("Vodorovně →"), _orientation);
  _down = new QPushButton(QStringLiteral("Svisle ↓"), _orientation);
  // A button group is exclusive by default, so a click on one segment unchecks the other.
  auto* group = new QButtonGroup(_orientation);
  for (QPushButton* button : {_across, _down}) {
    button->setCheckable(true);
    button->setProperty("variant", QStringLiteral("segment"));
    group->addButton(button);
    segments->addWidget(button);
  }
  segments->addStretch(1);
  // Matches the initial value of _horizontal. It is set before the connections, which listen to
  // clicked, a signal that setChecked does not emit anyway.
  _across->setChecked(true);
  connect(_across, &QPushButton::clicked, this, [this] { setHorizontal(true); });
  connect(_down, &QPushButton::clicked, this, [this] { setHorizontal(false); });
  column->addWidget(_orientation);

  _grid = new FleetGridView(this);
  column->addWidget(_grid, 1);
  _confirm = new QPushButton(QStringLiteral("Potvrdit rozmístění"), this);
  _confirm->setObjectName(QStringLiteral("battleshipConfirm"));
  connect(_confirm, &QPushButton::clicked, this,
          [this] { spawn(confirm(), QStringLiteral("BattleshipSetupScreen.confirm")); });
  // While sending, a small ring stands before "Odesílám...".
  auto* inside = new QHBoxLayout(_confirm);
  // The button paints its own text; this layout only places the ring 16 pixels from the left edge,
  // and the stretch after it holds it there.
  inside->setContentsMargins(16, 0, 0, 0);
  _sendingRing = new ProgressRing(16, _confirm);
  inside->addWidget(_sendingRing);
  inside->addStretch(1);
  column->addWidget(_confirm);
  // Has to come last, because it writes to the widgets created above.
  _refresh();
}

void BattleshipSetupScreen::setHorizontal(bool horizontal) {
  if (_submitting) return;
  _horizontal = horizontal;
  // The marks were worked out for the old orientation and would mislead after the turn.
  _refused.clear();
  _refresh();
}

QString BattleshipSetupScreen::statusText() const { return _status->text(); }

QRect BattleshipSetupScreen::cellRect(int row, int col) const {
  // The grid is a direct child of this page, so adding its position turns grid coordinates into
  // page coordinates.
  return static_cast<FleetGridView*>(_grid)->cellRect(row, col).translated(_grid->pos());
}

void BattleshipSetupScreen::tapCell(int row, int col) {
  // The check for a complete fleet also protects the lookup of the next length below, since no
  // next ship is left then.
  if (_submitting || _fleet.isComplete()) return;
  _refused.clear();
  // A tap on a placed ship only clears the old marks and shows no message. The message for
  // occupied cells is thus left for a ship that starts on a free cell and runs into another.
  if (_fleet.isOccupied({row, col})) {
    _refresh();
    return;
  }
  // Read before place() is called, so it is the length of the ship being tried whatever place()
  // does to the index.
  const int length = FleetPlacement::lengths()[_fleet.nextIndex()];
  const FleetPlacement::Result result = _fleet.place(row, col, _horizontal);
  const QString refused = refusal(result);
  if (!refused.isEmpty()) {
    // A snack bar stays its 4 seconds; the cells the ship would take stay marked till the next
    // tap, so the player sees where it did not fit, what it met or what it touched.
    showSnackBar(this, refused);
    // Rebuilds the refused ship just to list its cells; x is the column and y the row.
    ShipRecord tried;
    tried.x = col;
    tried.y = row;
    tried.length = length;
    tried.horizontal = _horizontal;
    for (const BattleshipCell& cell : tried.cells()) {
      // A ship runs right or down from the tapped cell, so only the upper bounds need a check.
      // Length 4 laid across from column 8 would take columns 8 to 11, and only 8 and 9 are
      // marked.
      if (cell.row < ShipRecord::kSide && cell.col < ShipRecord::kSide) _refused.insert(cell);
    }
  }
  _refresh();
}

void BattleshipSetupScreen::undo() {
  if (_submitting) return;
  _refused.clear();
  _fleet.undo();
  _refresh();
}

void BattleshipSetupScreen::_refresh() {
  const bool complete = _fleet.isComplete();
  // The placing text is written only while a ship is left, because a complete fleet has no next
  // length to look up; the label is hidden then.
  if (complete) {
    _status->setText(QStringLiteral("Všechny lodě rozmístěny! Potvrď rozmístění."));
  } else {
    _status->setText(QStringLiteral("Lodě zbývají: ") + _fleet.remaining() +
                     QStringLiteral(" polí"));
    _placing->setText(QStringLiteral("Umísťuješ loď délky ") +
                      QString::number(FleetPlacement::lengths()[_fleet.nextIndex()]) +
                      QStringLiteral(" — tap na mřížku. Orientace: ") +
                      (_horizontal ? QStringLiteral("vodorovně →") : QStringLiteral("svisle ↓")));
  }
  _placing->setVisible(!complete);
  _orientation->setVisible(!complete);
  _across->setEnabled(!_submitting);
  _down->setEnabled(!_submitting);
  // Also shown for a complete fleet, so the last ship can still be taken back before sending.
  _undo->setVisible(_fleet.nextIndex() > 0);
  _undo->setEnabled(!_submitting);
  _confirm->setVisible(complete);
  _confirm->setEnabled(!_submitting);
  _confirm->setText(_submitting ? QStringLiteral("Odesílám...")
                                : QStringLiteral("Potvrdit rozmístění"));
  _sendingRing->setVisible(_submitting);
  // Only schedules a repaint; the grid reads the fleet and the refused cells when that paint runs.
  _grid->update();
}

QCoro::Task<void> BattleshipSetupScreen::confirm() {
  if (_submitting || !_fleet.isComplete() || !_services.games) co_return;
  // Set before the first suspension, so a second click during the request returns at the check
  // above.
  _submitting = true;
  _refresh();
  // The page can be destroyed while the request runs. This guard lives in the coroutine's frame,
  // so it can still be asked afterwards, when members may be gone.
  QPointer<BattleshipSetupScreen> self(this);
  GameProvider* games = _services.games;
  // The ships in the order they were placed, each [x, y, length, "h" or "v"].
  Json ships = Json::array();
  // A ship of length 4 laid across from column 3, row 5 becomes [3, 5, 4, "h"].
  for (const ShipRecord& ship : _fleet.ships())
    ships.push_back(Json::array({ship.x, ship.y, ship.length, ship.horizontal ? "h" : "v"}));
  const Json body = Json{{"ships", std::move(ships)}};
  std::optional<QString> failure;
  try {
    co_await games->submitSetup(_sessionId, body);
  } catch (const std::exception& error) {
    // Copies the message, as the exception ends with the catch block while the text is needed
    // further down.
    failure = QString::fromUtf8(error.what());
  }
  if (!self) co_return;
  if (failure) {
    // The fleet stays as placed: another try sends it again.
    _submitting = false;
    _refresh();
    showSnackBar(this, QStringLiteral("Chyba: ") + *failure);
    co_return;
  }
  // On success _submitting stays set, so the page cannot send again while it is being replaced.
  for (const GameSession& session : games->sessions()) {
    if (session.nId != _sessionId) continue;
    // The std::any holds a copy of the session, since the reference points into the provider's
    // list. The return follows at once because the call may change that list or remove this page.
    _services.replaceByRoute(this, QStringLiteral("/home/games/multiplayer/%1").arg(_sessionId),
                             std::any(session));
    co_return;
  }
  _services.replaceByPage(this, new WaitingForOpponentScreen(
                                    QStringLiteral("Lodě"),
                                    QStringLiteral("Rozmístění odesláno.\nČeká se na soupeře…")));
}
