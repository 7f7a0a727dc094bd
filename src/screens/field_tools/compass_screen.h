#pragma once
// "Kompas": the dial with the directions of people who share their position, and below it the
// level, the calibration banner and the GPS panels that the compass settings switch on. Everything
// comes from CompassProvider and the explorer's shared positions; the screen starts the compass
// after its first frame and stops it when it closes.
//
// The level shows only once a tilt sensor has read something, and without a heading sensor a line
// under the dial says that north is up.

#include <QWidget>

class BubbleLevel;
class CalibrationBanner;
class CompassDial;
class CompassProvider;
class GpsInfoPanel;
class LineLevelPanel;
class QLabel;
class QToolButton;
class SatellitePanel;
class WorldExplorerProvider;

class CompassScreen : public QWidget {
  Q_OBJECT
 public:
  CompassScreen(CompassProvider* compass, WorldExplorerProvider* explorer,
                QWidget* parent = nullptr);
  ~CompassScreen() override;

  CompassDial* dial() const { return _dial; }
  BubbleLevel* bubble() const { return _bubble; }
  LineLevelPanel* lineLevel() const { return _lineLevel; }
  CalibrationBanner* banner() const { return _banner; }
  GpsInfoPanel* gpsPanel() const { return _gps; }
  SatellitePanel* satellitePanel() const { return _satellites; }
  QLabel* noHeadingNote() const { return _noHeading; }

 protected:
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void _retranslate();
  void _refresh();
  void _placeDial();

  CompassProvider* _compass;
  WorldExplorerProvider* _explorer;
  QLabel* _title = nullptr;
  QToolButton* _settings = nullptr;
  QWidget* _dialArea = nullptr;
  CompassDial* _dial = nullptr;
  BubbleLevel* _bubble = nullptr;
  QLabel* _noHeading = nullptr;
  LineLevelPanel* _lineLevel = nullptr;
  CalibrationBanner* _banner = nullptr;
  GpsInfoPanel* _gps = nullptr;
  SatellitePanel* _satellites = nullptr;
};

// "Nastavení kompasu": the four display switches of the compass.
class CompassSettingsScreen : public QWidget {
  Q_OBJECT
 public:
  explicit CompassSettingsScreen(CompassProvider* compass, QWidget* parent = nullptr);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void _retranslate();
  void _refresh();

  CompassProvider* _compass;
  QLabel* _title = nullptr;
  QLabel* _section = nullptr;
  struct Row {
    QString name;
    QLabel* title;
    QLabel* subtitle;
    class QCheckBox* toggle;
  };
  QList<Row> _rows;
};
