#pragma once
// The match-3 board: 8 × 8 square tiles with 2-point gaps in the largest square that fits, centred.
// Each tile shows its kind's emoji (a rainbow for a colour bomb) and a small mark for the line
// clearers and the bomb; the selected tile, the hint pair and the specials are framed. It plays
// the looks of a move (tiles shrinking away, tiles falling in, a rejected pair shaking); what
// happens when is the plug-in's.

#include <QHash>
#include <QList>
#include <QSet>
#include <QStaticText>
#include <QStringList>
#include <QVariantAnimation>
#include <QWidget>
#include <functional>
#include <optional>
#include <utility>

class Match3BoardView : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kShrinkMs = 220;
  static constexpr int kFallMs = 300;
  static constexpr int kShakeMs = 380;
  static constexpr int kFrameChangeMs = 120;

  explicit Match3BoardView(std::function<void(int cell)> onTap, QWidget* parent = nullptr);

  // The six emoji of the tile set, kinds 0..5.
  void setEmojis(const QStringList& emojis);
  // The tiles shown, at rest.
  void setTiles(const QList<int>& values);
  const QList<int>& tiles() const { return _tiles; }
  void setSelected(std::optional<int> cell);
  std::optional<int> selected() const { return _selected; }
  void setHintCells(std::optional<std::pair<int, int>> cells);
  std::optional<std::pair<int, int>> hintCells() const { return _hint; }
  // The hint pulse, 0..1.
  void setHintLevel(double level);

  // These cells shrink to nothing.
  void shrink(const QSet<int>& cells);
  const QSet<int>& shrinking() const { return _removing; }
  // The board after a wave: each tile slides down from its drop's rows above its cell.
  void fall(const QList<int>& values, const QList<int>& drops);
  const QList<int>& drops() const { return _drops; }
  int waveGeneration() const { return _waveGeneration; }
  // These cells shake sideways.
  void shake(const QSet<int>& cells);
  const QSet<int>& shaking() const { return _shaking; }
  int shakeGeneration() const { return _shakeGeneration; }

  // The cell under `point`, or none (a gap or outside the board).
  std::optional<int> cellAt(QPointF point) const;
  QRectF tileRect(int cell) const;

  QSize sizeHint() const override { return {360, 360}; }
  QSize minimumSizeHint() const override { return {160, 160}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void _paintTile(QPainter& painter, int cell);
  // How far the frame of `cell` has come from its previous look, 0..1.
  double _frameProgress(int cell) const;
  // Laying out a colour emoji decodes its bitmap for the glyph's bearings, at every paint of every
  // tile: each emoji is laid out once per tile size and drawn from that layout.
  const QStaticText& _emojiText(const QString& emoji, const QFont& font);

  std::function<void(int)> _onTap;
  QStringList _emojis;
  QList<int> _tiles;
  std::optional<int> _selected;
  std::optional<std::pair<int, int>> _hint;
  double _hintLevel = 0;
  QSet<int> _removing;
  QList<int> _drops;
  int _waveGeneration = 0;
  QSet<int> _shaking;
  int _shakeGeneration = 0;
  QVariantAnimation _shrinkAnimation;
  QVariantAnimation _fallAnimation;
  QVariantAnimation _shakeAnimation;
  // The selection frame fades between its looks.
  QVariantAnimation _frameAnimation;
  QSet<int> _frameChanged;
  QHash<QString, QStaticText> _emojiTexts;
  int _emojiPixelSize = 0;
};
