/*
 * Turns 16-bit microphone samples into a level in dBFS and, outside `db` mode, into band values
 * and waterfall rows. start() waits for the permission, opens the source and then connects
 * processChunk(), which updates the level with each chunk and calls computeSpectrum() once enough
 * samples have gathered. The run number lets stop() overtake a start that is still waiting. The
 * window and the band table are built on first use and shared from then on.
 */
#include "providers/noise_meter/noise_meter_provider.h"

#include <QDebug>
#include <QPointer>
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "platform/audio/real_fft.h"

namespace {

// The symmetric Hann window of the transform's length.
const std::array<double, NoiseMeterProvider::kTransformSize>& hannWindow() {
  static const auto window = [] {
    std::array<double, NoiseMeterProvider::kTransformSize> w{};
    // Dividing by 1023 rather than 1024 makes the window symmetric: both i = 0 and i = 1023 come
    // out at 0, up to rounding.
    const double last = NoiseMeterProvider::kTransformSize - 1;
    for (size_t i = 0; i < w.size(); ++i)
      w[i] = 0.5 * (1 - std::cos(2 * std::numbers::pi * double(i) / last));
    return w;
  }();
  return window;
}

// The bins of every band, worked out once.
const std::array<NoiseMeterProvider::BandBins, NoiseMeterProvider::kBands>& bandTable() {
  static const auto table = [] {
    std::array<NoiseMeterProvider::BandBins, NoiseMeterProvider::kBands> bins{};
    for (int b = 0; b < NoiseMeterProvider::kBands; ++b) bins[b] = NoiseMeterProvider::bandBins(b);
    return bins;
  }();
  return table;
}

}  // namespace

QString displayModeText(DisplayMode mode) {
  switch (mode) {
    case DisplayMode::db:
      return QStringLiteral("DisplayMode.db");
    case DisplayMode::spectrum:
      return QStringLiteral("DisplayMode.spectrum");
    case DisplayMode::waterfall:
      return QStringLiteral("DisplayMode.waterfall");
  }
  return {};
}

// Splits 20 Hz to 22,050 Hz into bands of equal ratio, each starting at the bin where the one
// before ends. Band 0 runs from 20 to about 24.9 Hz, which is 0.46 to 0.58 bins and rounds to bins
// 0 to 1, so it holds bin 0. Band 1 rounds to 1 and 1 and is empty; band 31 covers bins 411 to
// 511.
NoiseMeterProvider::BandBins NoiseMeterProvider::bandBins(int band) {
  const double span = 22050.0 / 20.0;
  const double low = 20 * std::pow(span, band / double(kBands));
  const double high = 20 * std::pow(span, (band + 1) / double(kBands));
  const double perBin = double(kTransformSize) / kSampleRate;
  BandBins bins;
  bins.first = std::clamp(int(std::round(low * perBin)), 0, kTransformSize - 1);
  bins.end = std::clamp(int(std::round(high * perBin)), 0, kTransformSize);
  return bins;
}

NoiseMeterProvider::NoiseMeterProvider(std::unique_ptr<PcmSource> source, QObject* parent)
    : ChangeNotifier(parent), _source(std::move(source)) {}

NoiseMeterProvider::~NoiseMeterProvider() {
  if (_source) disconnect(_source.get(), nullptr, this, nullptr);
}

// The floor of -80 dBFS reads as 10 and full scale as 90.
double NoiseMeterProvider::currentDbSpl() const {
  return std::clamp(_dbfs + kSplOffset, 0.0, kMaxSpl);
}

QCoro::Task<void> NoiseMeterProvider::start() {
  // `_starting` covers the wait for the permission, when `_isRecording` is still false.
  if (_isRecording || _starting) co_return;
  _starting = true;
  const quint64 run = ++_run;
  QPointer<NoiseMeterProvider> self(this);
  bool granted = false;
  QString refusal;
  try {
    granted = co_await _source->requestPermission();
  } catch (const std::exception& e) {
    refusal = QString::fromUtf8(e.what());
  }
  // After a stop() the `_starting` flag may already belong to a newer start, so an overtaken one
  // must leave before resetting it.
  if (!self || run != _run) co_return;
  _starting = false;
  if (!refusal.isEmpty()) {
    failStart(refusal);
    co_return;
  }
  if (!granted) {
    _permissionDenied = true;
    notifyListeners();
    co_return;
  }
  _permissionDenied = false;
  try {
    // Held in a local until the source runs: if the transform cannot be made, the microphone is
    // never opened, and if the source throws, `_fft` keeps its old value.
    auto fft = std::make_unique<RealFft>(kTransformSize);
    _source->start(kSampleRate, kChannels);
    _fft = std::move(fft);
  } catch (const std::exception& e) {
    failStart(QString::fromUtf8(e.what()));
    co_return;
  }
  _isRecording = true;
  _startFailure.clear();
  _sampleBuffer.clear();
  notifyListeners();
  // stop() removes both connections, so a restart does not connect twice and process each chunk
  // twice.
  connect(_source.get(), &PcmSource::chunk, this, &NoiseMeterProvider::processChunk);
  connect(_source.get(), &PcmSource::failed, this, [this](const QString& reason) {
    qWarning().noquote() << "[NoiseMeter] the microphone failed:" << reason;
    stop();
  });
}

// The state is set before the signal goes out, so a slot that reads startFailure() or
// isRecording() sees this failure.
void NoiseMeterProvider::failStart(const QString& reason) {
  qWarning().noquote() << "[NoiseMeter] the microphone could not be started:" << reason;
  _isRecording = false;
  _startFailure = reason;
  notifyListeners();
  emit startFailed(reason);
}

void NoiseMeterProvider::stop() {
  ++_run;
  _starting = false;
  // Cut before the device is stopped, so nothing it still delivers while closing reaches
  // processChunk().
  disconnect(_source.get(), nullptr, this, nullptr);
  try {
    _source->stop();
  } catch (const std::exception& e) {
    qWarning().noquote() << "[NoiseMeter] stopping the microphone failed:" << e.what();
  }
  _isRecording = false;
  notifyListeners();
}

void NoiseMeterProvider::replaceSource(std::unique_ptr<PcmSource> source) {
  stop();
  _source = std::move(source);
}

void NoiseMeterProvider::setDisplayMode(DisplayMode mode) {
  _displayMode = mode;
  // Samples gathered before the switch do not enter the first spectrum after it.
  _sampleBuffer.clear();
  if (mode == DisplayMode::db) {
    _bands = QList<double>(kBands, 0.0);
    _waterfallRows.clear();
  }
  notifyListeners();
}

void NoiseMeterProvider::processChunk(const QByteArray& pcm) {
  // Less than one whole sample would make n zero and the mean below a division by zero. An odd
  // last byte is ignored.
  if (pcm.size() < 2) return;
  const qsizetype n = pcm.size() / 2;
  const auto* bytes = reinterpret_cast<const uchar*>(pcm.constData());
  const bool buffering = _displayMode != DisplayMode::db;
  if (buffering) _sampleBuffer.reserve(_sampleBuffer.size() + size_t(n));
  double sum = 0;
  for (qsizetype k = 0; k < n; ++k) {
    // Low byte first: the bytes 0x00 0x40 give 0x4000 = 16384, which is 0.5 of full scale.
    const auto s = qint16(quint16(bytes[2 * k] | (bytes[2 * k + 1] << 8)));
    const double a = s / kFullScale;
    if (buffering) _sampleBuffer.push_back(a);
    sum += a * a;
  }
  const double rms = std::sqrt(sum / double(n));
  // An rms of 0.5 gives about -6.02 dBFS, which enters the history as about 83.98. Near silence
  // skips the logarithm, which has no finite value at 0.
  _dbfs = rms > kSilenceRms ? std::clamp(20 * std::log10(rms), kFloorDbfs, 0.0) : kFloorDbfs;
  _levelHistory.append(std::clamp(_dbfs + kSplOffset, 0.0, kMaxSpl));
  if (_levelHistory.size() > kHistoryLength) _levelHistory.removeFirst();
  // Chunks add up until 1024 samples are there. Two chunks of 600 make 1200: the first 1024 are
  // transformed and the other 176 go with the clear.
  if (buffering && _sampleBuffer.size() >= size_t(kTransformSize)) {
    computeSpectrum();
    _sampleBuffer.clear();
    if (_displayMode == DisplayMode::waterfall) {
      // The newest spectrum comes first, so the oldest row is the one dropped from the end.
      _waterfallRows.prepend(_bands);
      if (_waterfallRows.size() > kWaterfallLength) _waterfallRows.removeLast();
    }
  }
  notifyListeners();
}

void NoiseMeterProvider::computeSpectrum() {
  if (!_fft) return;
  const auto& window = hannWindow();
  _windowed.resize(kTransformSize);
  for (int i = 0; i < kTransformSize; ++i) _windowed[i] = float(_sampleBuffer[i] * window[i]);
  _spectrum.resize(kTransformSize / 2 + 1);
  _fft->transform(_windowed.data(), _spectrum.data());
  // Bins from the Nyquist one on stand for no frequency of their own here.
  const int usable = kTransformSize / 2;
  const auto& table = bandTable();
  for (int b = 0; b < kBands; ++b) {
    const BandBins bins = table[b];
    const int end = std::min(bins.end, usable);
    double value = 0;
    // A band without bins stays at 0, which also keeps the division below from meeting a zero
    // count.
    if (bins.first < end) {
      double sum = 0;
      for (int k = bins.first; k < end; ++k) {
        const double re = _spectrum[k].real();
        const double im = _spectrum[k].imag();
        sum += std::sqrt(re * re + im * im);
      }
      value = std::clamp(sum / (end - bins.first), 0.0, 1.0);
    }
    _bands[b] = value;
  }
}
