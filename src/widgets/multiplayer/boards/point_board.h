#pragma once
// What the boards of points share (mill, wolves and sheep): a header row with the move's line,
// then the points on the 420-unit surface kept square in the space left. A tap on the surface
// reaches the point under it while the player may act; the move it completes goes out as one text
// and the board does not wait for the answer; each new state from the server is taken as it is.
//
// A board gives what differs: its names, its hit test, its move builder's three calls, its
// drawing, and whatever else its header row holds.

#include <QColor>
#include <QWidget>
#include <optional>

#include "widgets/multiplayer/game_type_registry.h"

// The boards' common inks: the wood, its lines, the ring where a move may go and the ring of the
// picked point (or of a chain of jumps).
namespace point_board_inks {

inline const QColor kWood(0xF0, 0xD9, 0xB5);
inline const QColor kLine(0x6B, 0x4F, 0x2A);
inline const QColor kTarget(0x4C, 0xAF, 0x50);
inline const QColor kPicked(0x21, 0x96, 0xF3);

}  // namespace point_board_inks

class QHBoxLayout;
class QPainter;
class QLabel;
class ScaledSurface;

// How one point is drawn, bottom to top: a filled ring where the move may go or take (none: no
// ring), a ring round the picked point (none: not picked), the point's dot, and the stone on it
// (none: empty).
struct PointLook {
  std::optional<QColor> ring;
  std::optional<QColor> picked;
  QColor dot;
  struct Stone {
    QColor edge;
    QColor face;
  };
  std::optional<Stone> stone;
};
void paintPoint(QPainter& painter, QPointF at, const PointLook& look);

// A board's header row keeps one height whatever it says: room for two lines of its text, and
// its buttons keep their room while hidden. The board under it then neither shrinks nor shifts
// when a button appears in the middle of a move or the text wraps on a narrow window. Called
// after the text's font is set.
void keepHeaderRowSteady(QLabel* text, const QList<QWidget*>& buttons);

class PointBoard : public QWidget, public GameBoardView {
  Q_OBJECT
 public:
  void setParams(const GameBoardParams& params) override;

  QString headerText() const;
  // A tap at a position of the 420-unit surface, as a click there gives it.
  void tapSurface(QPointF surface);
  // Where a surface position lies in this view (a click there taps it).
  QPoint viewPoint(QPointF surface) const;

 protected:
  // The board's own `setParams(params)` ends its constructor, once the builder is there.
  PointBoard(const GameBoardParams& params, const QString& objectName, const QString& headerName,
             double surfaceSide, QWidget* parent);

  virtual std::optional<int> _hitPoint(QPointF surface) const = 0;
  virtual void _takeState(const std::optional<QString>& state) = 0;
  virtual std::optional<QString> _tap(int point) = 0;
  virtual QString _header() const = 0;
  virtual void _paint(QPainter& painter) const = 0;
  // After the header is set again: the row's other widgets follow the move.
  virtual void _refreshRow() {}

  // Sends a move the builder completed (none: nothing), after showing the board again.
  void _send(const std::optional<QString>& text);
  void _refresh();
  // The header row, for a board's own widgets after the header.
  QHBoxLayout* _row() const { return _headerRow; }

  GameBoardParams _params;

 private:
  QHBoxLayout* _headerRow = nullptr;
  QLabel* _headerLabel = nullptr;
  ScaledSurface* _surface = nullptr;
};
