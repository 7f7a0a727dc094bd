#pragma once
// "Svítilna": the screen light and Morse code. While the light is on in the Torch tab the whole
// window is the light, one grey the user sets; otherwise a title bar with the Torch and Morse tabs.
// The Morse tab sends a typed text as flashes or decodes symbols keyed by hand.
//
// Everything it shows belongs to FlashlightProvider; the screen opens on the tab and text the
// holder keeps and, when it closes, ends a transmission and switches the light off.

#include <QWidget>

class BackButton;
class BlinkIndicator;
class FlashlightProvider;
class MorseTreeView;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QStackedWidget;
class QTabBar;
class QToolButton;
class TorchButton;

class FlashlightScreen : public QWidget {
  Q_OBJECT
 public:
  explicit FlashlightScreen(FlashlightProvider* light, QWidget* parent = nullptr);
  ~FlashlightScreen() override;

  // True while the window is the light.
  bool showsLight() const;
  // The light's colour as painted.
  QColor lightColor() const;
  // True when the light's controls are drawn dark (a bright light).
  bool lightControlsDark() const;
  QTabBar* tabBar() const { return _tabBar; }
  QLineEdit* morseField() const { return _input; }
  QPushButton* sendButton() const { return _send; }
  QSlider* speedSlider() const { return _speed; }
  BlinkIndicator* blinkIndicator() const { return _blink; }
  MorseTreeView* morseTree() const { return _tree; }
  QWidget* receivePanel() const { return _receive; }
  QWidget* lightSurface() const { return _lightPage; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  QWidget* _buildLightPage();
  QWidget* _buildTorchTab();
  QWidget* _buildMorseTab();
  QWidget* _buildSendPanel();
  QWidget* _buildReceivePanel();
  void _retranslate();
  void _refresh();

  FlashlightProvider* _light;
  QStackedWidget* _forms = nullptr;
  QWidget* _lightPage = nullptr;
  BackButton* _lightBack = nullptr;
  QLabel* _lightIcon = nullptr;
  QSlider* _lightSlider = nullptr;
  QWidget* _normalPage = nullptr;
  QLabel* _title = nullptr;
  QTabBar* _tabBar = nullptr;
  QStackedWidget* _tabs = nullptr;

  TorchButton* _torch = nullptr;
  QLabel* _torchState = nullptr;
  QLabel* _torchNote = nullptr;
  QSlider* _brightness = nullptr;

  QPushButton* _sendMode = nullptr;
  QPushButton* _receiveMode = nullptr;
  QStackedWidget* _modes = nullptr;
  QLineEdit* _input = nullptr;
  QSlider* _speed = nullptr;
  QLabel* _speedText = nullptr;
  QStackedWidget* _sendViews = nullptr;
  QPushButton* _send = nullptr;
  QLabel* _referenceTitle = nullptr;
  BlinkIndicator* _blink = nullptr;
  QLabel* _sendingChar = nullptr;
  QLabel* _sendingCode = nullptr;
  QPushButton* _cancel = nullptr;

  QWidget* _receive = nullptr;
  QLabel* _codeBox = nullptr;
  QToolButton* _space = nullptr;
  QLabel* _decodedTitle = nullptr;
  QToolButton* _clear = nullptr;
  QLabel* _decoded = nullptr;
  QLabel* _treeTitle = nullptr;
  MorseTreeView* _tree = nullptr;
  QLabel* _dotLegend = nullptr;
  QLabel* _dashLegend = nullptr;
};
