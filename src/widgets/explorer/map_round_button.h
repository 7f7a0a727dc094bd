#pragma once
// The round 44 px buttons that float over the explorer map (layers, compass, trails): a disc with
// a soft shadow, in the theme's primary container while highlighted and in the surface colour
// otherwise, with a Material icon in the matching foreground colour, optionally turned. The
// tool tip is also the accessible name.

#include <QAbstractButton>
#include <QString>

class MapRoundButton : public QAbstractButton {
  Q_OBJECT
 public:
  MapRoundButton(QString icon, int iconSize = 24, QWidget* parent = nullptr);

  void setIconName(const QString& icon);
  QString iconName() const { return _icon; }
  void setHighlighted(bool on);
  bool isHighlighted() const { return _highlighted; }
  // Degrees, clockwise: the icon is drawn turned by this much.
  void setIconRotation(double degrees);
  double iconRotation() const { return _rotation; }
  void setTip(const QString& text);
  QSize sizeHint() const override { return {44, 44}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString _icon;
  int _iconSize;
  bool _highlighted = false;
  double _rotation = 0;
};
