/*
 * Wraps KissFFT's real transform, looked up by name at run time. The first valid construction
 * loads the library through kissApi(), which keeps the result, good or bad, for the rest of the
 * run. Each RealFft then holds its own set-up, made in the constructor, and the vector overload
 * checks the size and hands over to the pointer one.
 */
#include "platform/audio/real_fft.h"

#include <kiss_fftr.h>

#include <QLibrary>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace {

struct KissApi {
  decltype(&kiss_fftr_alloc) alloc = nullptr;
  decltype(&kiss_fftr) transform = nullptr;
  std::string failure;
};

const KissApi& kissApi() {
  static const KissApi api = [] {
    KissApi found;
    // Kept to the end of the run: a QLibrary going away does not unload its library.
    static QLibrary library(QStringLiteral("kissfft-float"), ORVIK_KISSFFT_SOVERSION);
    found.alloc = reinterpret_cast<decltype(&kiss_fftr_alloc)>(library.resolve("kiss_fftr_alloc"));
    found.transform = reinterpret_cast<decltype(&kiss_fftr)>(library.resolve("kiss_fftr"));
    if (!found.alloc || !found.transform) {
      // Both pointers are cleared even if one was found, so the constructor can test alloc alone,
      // and transform() needs no test of its own.
      found = {};
      found.failure =
          "the Fourier transform library cannot be loaded: " + library.errorString().toStdString();
    }
    return found;
  }();
  return api;
}

}  // namespace

struct RealFft::State {
  kiss_fftr_cfg config = nullptr;
  // The library allocates its set-up with malloc, so free() releases it.
  ~State() { std::free(config); }
};

RealFft::RealFft(int points) : _points(points), _state(std::make_unique<State>()) {
  if (points < 2 || points % 2 != 0)
    throw std::invalid_argument("a real transform needs an even size");
  const KissApi& api = kissApi();
  if (!api.alloc) throw std::runtime_error(api.failure);
  // The 0 selects the forward transform; the null pointers make the library allocate the set-up
  // itself, which State frees.
  _state->config = api.alloc(points, 0, nullptr, nullptr);
  if (!_state->config) throw std::runtime_error("the Fourier transform could not be set up");
}

RealFft::~RealFft() = default;

void RealFft::transform(const float* input, std::complex<float>* output) const {
  // std::complex<float> is laid out as the library's pair of floats.
  kissApi().transform(_state->config, input, reinterpret_cast<kiss_fft_cpx*>(output));
}

std::vector<std::complex<float>> RealFft::transform(const std::vector<float>& input) const {
  if (int(input.size()) != _points) throw std::invalid_argument("wrong number of samples");
  // Real input needs only the bins from 0 to N/2, as the rest mirror them: 8 samples give 5 bins.
  std::vector<std::complex<float>> output(size_t(_points / 2 + 1));
  transform(input.data(), output.data());
  return output;
}
