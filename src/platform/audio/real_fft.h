#pragma once
// A real fast Fourier transform of a fixed even size, in single precision and unscaled: X[k] is
// the plain sum of x[n]·e^(−2πikn/N), so a full-scale sine of N samples peaks at N/2.
//
// The transform library (KissFFT's real transform) is opened at the first transform made, not
// linked: a start of the application neither loads nor relocates it. A transform that cannot be
// made throws std::runtime_error saying why.

#include <complex>
#include <memory>
#include <vector>

class RealFft {
 public:
  explicit RealFft(int points);
  ~RealFft();
  RealFft(const RealFft&) = delete;
  RealFft& operator=(const RealFft&) = delete;

  int points() const { return _points; }
  // `input` holds points() samples; `output` receives points() / 2 + 1 bins (0 to Nyquist).
  void transform(const float* input, std::complex<float>* output) const;
  std::vector<std::complex<float>> transform(const std::vector<float>& input) const;

 private:
  struct State;
  int _points;
  std::unique_ptr<State> _state;
};
