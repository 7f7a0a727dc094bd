#pragma once
// The screen light and Morse code: the light's state and level, the tab and Morse mode the screen
// shows, the transmitter that sends a text as timed flashes and the hand-keyed receiver that
// decodes letters after a pause. One instance for the whole run, so all of it outlives the screen.

#include <QCoro/QCoroTask>
#include <QString>
#include <chrono>

#include "utils/change_notifier.h"
#include "utils/timed_wait.h"

enum class FlashlightTab { simple, morse };
enum class MorseMode { send, receive };

class FlashlightProvider : public ChangeNotifier {
  Q_OBJECT
 public:
  static constexpr double kMinBrightness = 0.05;
  static constexpr double kMinSpeed = 0.25;
  static constexpr double kMaxSpeed = 4.0;
  static constexpr std::chrono::milliseconds kLetterPause{800};

  // Without a wait of its own it waits on timers that end with it.
  explicit FlashlightProvider(TimedWait wait = {}, QObject* parent = nullptr);
  ~FlashlightProvider() override;

  FlashlightTab tab() const { return _tab; }
  MorseMode morseMode() const { return _morseMode; }
  bool isOn() const { return _isOn; }
  QString morseInput() const { return _morseInput; }
  bool isSending() const { return _isSending; }
  QString currentSymbol() const { return _currentSymbol; }
  QString currentChar() const { return _currentChar; }
  double speed() const { return _speed; }
  double screenBrightness() const { return _screenBrightness; }

  // The transmit durations at the current speed, in whole milliseconds.
  int dotMs() const { return scaled(200); }
  int dashMs() const { return scaled(600); }
  int symbolGapMs() const { return scaled(200); }
  int letterGapMs() const { return scaled(600); }
  int wordGapMs() const { return scaled(1400); }

  QCoro::Task<void> initialize();
  void setTab(FlashlightTab tab);
  void setMorseMode(MorseMode mode);
  // Switches the light; does nothing while a text is being sent.
  void toggle();
  void setScreenBrightness(double value);
  void setSpeed(double value);
  void setMorseInput(const QString& text);
  // Sends the input as flashes; ends when the last flash has ended or the sending was cancelled.
  QCoro::Task<void> sendMorse();
  void cancelSend();
  // Ends a transmission and switches the light off without telling the listeners (the screen is
  // closing). The transmission's routine ends at the end of its current wait.
  void stopSilently();

  // Receiving: symbols keyed by hand, a letter decoded 800 ms after the last one.
  QString currentCode() const { return _currentCode; }
  QString codeDisplay() const { return _codeDisplay; }
  QString decodedText() const { return _decodedText; }
  void addDot();
  void addDash();
  void addWordSpace();
  void clearDecoded();

 private:
  int scaled(int baseMs) const;
  void setTorch(bool on);
  void addSymbol(QChar code, QChar shown);
  void cancelLetterTimer() { ++_letterGeneration; }
  void scheduleLetterFlush();
  QCoro::Task<void> letterTimer(quint64 generation);
  void flushLetter();
  void finishSending();

  TimedWait _wait;
  FlashlightTab _tab = FlashlightTab::simple;
  MorseMode _morseMode = MorseMode::send;
  bool _isOn = false;
  QString _morseInput;
  bool _isSending = false;
  QString _currentSymbol;
  QString _currentChar;
  double _speed = 1.0;
  double _screenBrightness = 1.0;
  // Each transmission's number: a routine whose number is no longer the current one was cancelled
  // and ends at its next wait, even when a new transmission has started meanwhile.
  quint64 _sendGeneration = 0;

  QString _currentCode;
  QString _codeDisplay;
  QString _decodedText;
  // The pending letter end's number; cancelling moves it on, so a wait already running does
  // nothing.
  quint64 _letterGeneration = 0;
};
