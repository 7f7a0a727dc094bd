#pragma once
// The noise meter: the level at the microphone, chunk by chunk, in dBFS and as an estimate of dB
// SPL (dBFS + 90), the last 300 levels, and on request 32 logarithmic spectrum bands from 20 Hz to
// 22,050 Hz and a waterfall of the last 200 spectra.
//
// One instance for the whole run: the level history is never emptied and continues across visits
// of the screen; the bands and the waterfall survive a stop and are reset only when the mode
// becomes `db`. Each chunk is processed at once on the UI thread and ends with one notification;
// a chunk that arrives after stop() is not processed.
//
// A start that fails (no microphone, a format it refuses) stays stopped and says why through
// startFailed(), once per attempt, so the screen can tell the user.

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <complex>
#include <memory>
#include <vector>

#include "platform/audio/pcm_source.h"
#include "utils/change_notifier.h"

class RealFft;

enum class DisplayMode { db, spectrum, waterfall };

// "DisplayMode.db" and so on.
QString displayModeText(DisplayMode mode);

class NoiseMeterProvider : public ChangeNotifier {
  Q_OBJECT
 public:
  static constexpr int kSampleRate = 44100;
  static constexpr int kChannels = 1;
  static constexpr double kFullScale = 32768;
  static constexpr double kSilenceRms = 1e-10;
  static constexpr double kFloorDbfs = -80;
  static constexpr double kSplOffset = 90;
  static constexpr double kMaxSpl = 130;
  static constexpr int kHistoryLength = 300;
  static constexpr int kTransformSize = 1024;
  static constexpr int kBands = 32;
  static constexpr int kWaterfallLength = 200;

  // The transform's bins averaged for a band: first <= k < end (empty when first >= end).
  struct BandBins {
    int first = 0;
    int end = 0;
  };
  static BandBins bandBins(int band);

  explicit NoiseMeterProvider(std::unique_ptr<PcmSource> source = createSystemPcmSource(),
                              QObject* parent = nullptr);
  ~NoiseMeterProvider() override;

  bool isRecording() const { return _isRecording; }
  DisplayMode displayMode() const { return _displayMode; }
  double dbfs() const { return _dbfs; }
  double currentDbSpl() const;
  const QList<double>& levelHistory() const { return _levelHistory; }
  const QList<double>& bands() const { return _bands; }
  const QList<QList<double>>& waterfallRows() const { return _waterfallRows; }
  bool permissionDenied() const { return _permissionDenied; }
  // Why the last start failed; empty once a start succeeded.
  QString startFailure() const { return _startFailure; }

  // Asks for the microphone and starts measuring; does nothing while recording or starting.
  QCoro::Task<void> start();
  // Ends the measuring (and a start still waiting for its permission); a failure of the device
  // while stopping is ignored.
  void stop();
  void setDisplayMode(DisplayMode mode);
  // Stops and takes `source` as the microphone from now on (the screen's pictures play generated
  // sound through a fake one).
  void replaceSource(std::unique_ptr<PcmSource> source);

 signals:
  void startFailed(const QString& reason);

 private:
  void processChunk(const QByteArray& pcm);
  void computeSpectrum();
  void failStart(const QString& reason);

  std::unique_ptr<PcmSource> _source;
  bool _isRecording = false;
  bool _starting = false;
  // Each start's number: a start whose permission comes after a stop sees another and ends.
  quint64 _run = 0;
  DisplayMode _displayMode = DisplayMode::db;
  double _dbfs = kFloorDbfs;
  QList<double> _levelHistory;
  QList<double> _bands = QList<double>(kBands, 0.0);
  QList<QList<double>> _waterfallRows;
  bool _permissionDenied = false;
  QString _startFailure;
  std::vector<double> _sampleBuffer;
  std::unique_ptr<RealFft> _fft;
  std::vector<float> _windowed;
  std::vector<std::complex<float>> _spectrum;
};
