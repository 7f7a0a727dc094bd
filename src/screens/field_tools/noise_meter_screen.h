#pragma once
// "Hlukomer": the level at the microphone as a number and a gauge, and under them the level
// history, the spectrum bars or the waterfall, as the mode selector chooses, with the start and
// stop button. Everything it shows belongs to NoiseMeterProvider; the screen starts measuring after
// its first frame and stops when it closes. A refused microphone permission shows only a view that
// asks for it again, and a start that fails says so (the reason goes to the log).

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class DbDisplay;
class FrameTicker;
class HistoryGraphPainter;
class NoiseMeterProvider;
class QAbstractButton;
class QLabel;
class QPushButton;
class QStackedWidget;
class SnackBar;
class SpectrumBars;
class VuMeterPainter;
class WaterfallPainter;

class NoiseMeterScreen : public QWidget {
  Q_OBJECT
 public:
  // `tickers` makes the spectrum view's frame ticker each time that view is made (none: the
  // precise one).
  explicit NoiseMeterScreen(NoiseMeterProvider* meter,
                            std::function<std::unique_ptr<FrameTicker>()> tickers = {},
                            QWidget* parent = nullptr);
  ~NoiseMeterScreen() override;

  bool showsPermissionView() const;
  DbDisplay* levelDisplay() const { return _level; }
  VuMeterPainter* gauge() const { return _gauge; }
  // The mode segments, in the order dB, FFT, Waterfall.
  QList<QPushButton*> modeButtons() const { return _modes; }
  QPushButton* startStopButton() const { return _startStop; }
  QPushButton* grantButton() const { return _grant; }
  // The view of the current mode, one of the three below; the others do not exist meanwhile.
  QWidget* modeView() const { return _view; }
  HistoryGraphPainter* history() const;
  SpectrumBars* spectrum() const;
  WaterfallPainter* waterfall() const;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  QWidget* _buildPermissionView();
  QWidget* _buildMeter();
  void _retranslate();
  void _refresh();
  void _showModeView();
  void _start();

  NoiseMeterProvider* _meter;
  std::function<std::unique_ptr<FrameTicker>()> _tickers;
  QLabel* _title = nullptr;
  QStackedWidget* _bodies = nullptr;
  // The failed start's message while it shows.
  QPointer<SnackBar> _startFailure;
  QWidget* _permissionView = nullptr;
  QLabel* _micOff = nullptr;
  QLabel* _permissionText = nullptr;
  QPushButton* _grant = nullptr;
  QWidget* _meterView = nullptr;
  DbDisplay* _level = nullptr;
  VuMeterPainter* _gauge = nullptr;
  QList<QPushButton*> _modes;
  QWidget* _viewArea = nullptr;
  QWidget* _view = nullptr;
  int _viewMode = -1;
  QPushButton* _startStop = nullptr;
  bool _startStopRecording = false;
};
