#pragma once
// The compass's drawn views and the rules behind their texts and colours: the dial with the
// markers of people who share their position, the bubble and line levels, the calibration banner,
// and the GPS and satellite panels.

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>
#include <optional>

#include "models/incoming_position.h"
#include "platform/location/position_source.h"

class QLabel;
class QVariantAnimation;

namespace compass_look {
inline const QColor kGreen{0x4C, 0xAF, 0x50};
inline const QColor kOrange{0xFF, 0x98, 0x00};
inline const QColor kRed{0xF4, 0x43, 0x36};
inline const QColor kRedAccent{0xFF, 0x52, 0x52};
inline const QColor kLightGreen{0x8B, 0xC3, 0x4A};
inline const QColor kBlue{0x21, 0x96, 0xF3};
inline const QColor kGrey{0x9E, 0x9E, 0x9E};
}  // namespace compass_look

struct UserBearing {
  QString name;
  double bearing = 0;   // degrees clockwise from north, in [0, 360)
  double distance = 0;  // metres
  // Two initials of a name of two words or more, else its first two characters; upper case.
  QString shortName() const;
};

// The initial great-circle bearing from the first point to the second, in [0, 360).
double initialBearingDegrees(double lat1, double lng1, double lat2, double lng2);
// The markers: none without an own fix or with the explorer switch off; positions missing a
// coordinate are skipped.
QList<UserBearing> userBearings(const std::optional<PositionFix>& own, bool showExplorer,
                                const QList<IncomingPosition>& positions);
// "1.2 km" from 1000 m on, else whole metres ("999 m").
QString markerDistanceText(double metres);
// Blue, green, orange, purple, teal, pink, by the marker's place.
QColor markerColor(int index);

// The line level's roll angle in degrees from the tilt.
double rollDegrees(double tiltX, double tiltY);
QColor levelColor(double angle);
// "Leveled ✓" / "Vyrovnáno ✓" within 1.5°, else the signed angle with one decimal.
QString levelText(double angle);
// The marker's x on the line level of width `width` (it stops at ±15°).
double lineLevelMarkerX(double angle, double width);
QColor bubbleColor(double tiltX, double tiltY);

struct SatelliteQuality {
  int litBars = 0;  // of 12
  QColor color;
  QString text;
};
SatelliteQuality satelliteQuality(const std::optional<PositionFix>& fix);
// "50.08804° N", "14.50000° W".
QString coordinateText(double value, bool latitude);

// The dial: the face turning with the heading (north up while none is known), the needle, the
// markers on the rim and the fixed heading mark.
class CompassDial : public QWidget {
  Q_OBJECT
 public:
  explicit CompassDial(QWidget* parent = nullptr);
  void setHeading(std::optional<double> heading);
  void setMarkers(QList<UserBearing> markers);
  const QList<UserBearing>& markers() const { return _markers; }
  double drawnHeading() const { return _drawn; }
  // Where the centre of the marker at `index` is drawn, in the dial's coordinates.
  QPointF markerCentre(int index) const;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return width; }
  QSize sizeHint() const override { return {320, 320}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPointF pointAt(double angleDegrees, double distance) const;
  double radius() const;

  QVariantAnimation* _animation;
  double _drawn = 0;
  QList<UserBearing> _markers;
};

// The faint bubble level drawn behind the dial while the device lies flat.
class BubbleLevel : public QWidget {
  Q_OBJECT
 public:
  explicit BubbleLevel(QWidget* parent = nullptr);
  void setTilt(double x, double y);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double _x = 0;
  double _y = 0;
};

// The line level card shown while the device stands upright.
class LineLevelPanel : public QWidget {
  Q_OBJECT
 public:
  explicit LineLevelPanel(QWidget* parent = nullptr);
  void setAngle(double angle);
  QString valueText() const;
  void retranslate();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double _angle = 0;
  QLabel* _icon;
  QLabel* _label;
  QLabel* _value;
  QWidget* _drawing;
};

// "Calibrate compass" with a dot running round a figure eight and a dismiss button.
class CalibrationBanner : public QWidget {
  Q_OBJECT
 public:
  explicit CalibrationBanner(QWidget* parent = nullptr);
  void retranslate();

 signals:
  void dismissed();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QVariantAnimation* _progress;
  QWidget* _figure;
  QLabel* _title;
  QLabel* _body;
  class QPushButton* _dismiss;
};

// The coordinates, altitude and accuracy of the fix, or "Waiting for GPS…".
class GpsInfoPanel : public QWidget {
  Q_OBJECT
 public:
  explicit GpsInfoPanel(QWidget* parent = nullptr);
  void setFix(const std::optional<PositionFix>& fix);
  QStringList texts() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::optional<PositionFix> _fix;
  QLabel* _waiting;
  QWidget* _values;
  QLabel* _lat;
  QLabel* _lng;
  QLabel* _alt;
  QLabel* _acc;
};

// The signal quality from the fix's accuracy: twelve bars and a text.
class SatellitePanel : public QWidget {
  Q_OBJECT
 public:
  explicit SatellitePanel(QWidget* parent = nullptr);
  void setFix(const std::optional<PositionFix>& fix);
  const SatelliteQuality& quality() const { return _quality; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  SatelliteQuality _quality;
  QLabel* _icon;
  QLabel* _text;
  QWidget* _bars;
};
