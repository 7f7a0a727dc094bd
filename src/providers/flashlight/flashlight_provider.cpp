/*
 * Flashes typed text as Morse code through an on/off light state and turns tapped dots and dashes
 * back into text. Sending is one coroutine that sleeps between flashes and, after waking, checks a
 * generation counter and the sending flag to learn whether it was cancelled, replaced or outlived
 * its object. Tapped symbols gather in a pending code, which is decoded once a pause passes
 * without another symbol or a word space is added.
 */
#include "providers/flashlight/flashlight_provider.h"

#include <QPointer>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

#include "providers/flashlight/morse_code.h"
#include "utils/spawn.h"

FlashlightProvider::FlashlightProvider(TimedWait wait, QObject* parent)
    : ChangeNotifier(parent), _wait(wait ? std::move(wait) : ownedTimedWait(this)) {}

FlashlightProvider::~FlashlightProvider() {
  cancelLetterTimer();
  ++_sendGeneration;
}

// Divides by the speed and rounds to the nearest millisecond: 125 ms at speed 2 is 62.5 and gives
// 63.
int FlashlightProvider::scaled(int baseMs) const {
  return static_cast<int>(std::lround(baseMs / _speed));
}

QCoro::Task<void> FlashlightProvider::initialize() {
  notifyListeners();
  co_return;
}

void FlashlightProvider::setTab(FlashlightTab tab) {
  _tab = tab;
  notifyListeners();
}

void FlashlightProvider::setMorseMode(MorseMode mode) {
  _morseMode = mode;
  notifyListeners();
}

void FlashlightProvider::toggle() {
  // During a send the light belongs to the send loop, so a manual switch is ignored.
  if (_isSending) return;
  setTorch(!_isOn);
}

void FlashlightProvider::setTorch(bool on) {
  _isOn = on;
  notifyListeners();
}

void FlashlightProvider::setScreenBrightness(double value) {
  _screenBrightness = std::clamp(value, kMinBrightness, 1.0);
  notifyListeners();
}

void FlashlightProvider::setSpeed(double value) {
  _speed = std::clamp(value, kMinSpeed, kMaxSpeed);
  notifyListeners();
}

void FlashlightProvider::setMorseInput(const QString& text) {
  _morseInput = text;
  notifyListeners();
}

// Gaps stand before an element, not after it, so none trails the message and they do not add up:
// "EE T" waits a letter gap before the second E and only a word gap before the T.
QCoro::Task<void> FlashlightProvider::sendMorse() {
  if (_isSending) co_return;
  const QString text = _morseInput.toUpper().trimmed();
  if (text.isEmpty()) co_return;
  const quint64 generation = ++_sendGeneration;
  _isSending = true;
  notifyListeners();

  QPointer<FlashlightProvider> self(this);
  // The object may be destroyed during a wait, so `self` is tested before any member is read.
  const auto goesOn = [&self, generation] {
    return self && self->_sendGeneration == generation && self->_isSending;
  };
  const QStringList words = text.split(QRegularExpression(QStringLiteral("\\s+")));
  for (int w = 0; w < words.size() && goesOn(); ++w) {
    if (w > 0) co_await _wait(std::chrono::milliseconds(wordGapMs()));
    const QString& word = words.at(w);
    for (int c = 0; c < word.size() && goesOn(); ++c) {
      if (c > 0) {
        co_await _wait(std::chrono::milliseconds(letterGapMs()));
        if (!goesOn()) break;
      }
      // A character without a code shows and flashes nothing; the gap before it stays.
      const QString code = morse::codeOf(word.at(c));
      if (code.isEmpty()) continue;
      _currentChar = word.at(c);
      notifyListeners();
      for (int s = 0; s < code.size(); ++s) {
        if (!goesOn()) break;
        if (s > 0) {
          co_await _wait(std::chrono::milliseconds(symbolGapMs()));
          if (!goesOn()) break;
        }
        const bool dot = code.at(s) == QLatin1Char('.');
        _currentSymbol = dot ? morse::kDotSymbol : morse::kDashSymbol;
        notifyListeners();
        setTorch(true);
        const std::chrono::milliseconds flash(dot ? dotMs() : dashMs());
        co_await _wait(flash);
        // Only a newer send or destruction ends the coroutine here, leaving the light to its new
        // user. A plain cancel keeps the generation, and the loops then end through `goesOn`.
        if (!self || _sendGeneration != generation) co_return;
        // A cancel during the flash has switched the light off already.
        if (_isSending) setTorch(false);
      }
    }
  }
  if (self && _sendGeneration == generation) finishSending();
}

void FlashlightProvider::finishSending() {
  _isSending = false;
  _currentSymbol.clear();
  _currentChar.clear();
  notifyListeners();
}

void FlashlightProvider::cancelSend() {
  stopSilently();
  notifyListeners();
}

// Clearing the flag is what ends a running send at its next check; the light goes off at once,
// without waiting for the flash to end.
void FlashlightProvider::stopSilently() {
  _isSending = false;
  _currentSymbol.clear();
  _currentChar.clear();
  _isOn = false;
}

void FlashlightProvider::addSymbol(QChar code, QChar shown) {
  // The earlier pause is cancelled first, so the letter is decoded only after a full pause
  // following its last symbol.
  cancelLetterTimer();
  _currentCode += code;
  _codeDisplay += shown;
  scheduleLetterFlush();
  notifyListeners();
}

void FlashlightProvider::addDot() { addSymbol(QLatin1Char('.'), morse::kDotSymbol); }

void FlashlightProvider::addDash() { addSymbol(QLatin1Char('-'), morse::kDashSymbol); }

void FlashlightProvider::scheduleLetterFlush() {
  spawn(letterTimer(_letterGeneration), QStringLiteral("Morse letter pause"), ErrorKind::caught);
}

QCoro::Task<void> FlashlightProvider::letterTimer(quint64 generation) {
  QPointer<FlashlightProvider> self(this);
  co_await _wait(kLetterPause);
  if (!self || _letterGeneration != generation) co_return;
  flushLetter();
}

void FlashlightProvider::flushLetter() {
  if (_currentCode.isEmpty()) return;
  _decodedText += morse::decode(_currentCode);
  _currentCode.clear();
  _codeDisplay.clear();
  notifyListeners();
}

void FlashlightProvider::addWordSpace() {
  cancelLetterTimer();
  // The pending letter goes in before the space: a waiting ".-" yields "A ".
  flushLetter();
  _decodedText += QLatin1Char(' ');
  notifyListeners();
}

void FlashlightProvider::clearDecoded() {
  cancelLetterTimer();
  _decodedText.clear();
  _codeDisplay.clear();
  _currentCode.clear();
  notifyListeners();
}
