#pragma once
// The root view: the main window. It builds the router once, shows the router's pages inside the
// back-navigation wrapper (application-wide keys and the mouse back button), and follows the theme
// and language of the settings: a switch restyles or retranslates every open page in place, so the
// current route and everything typed stay.

#include <QPointer>
#include <QWidget>

class AppNavigator;
class AppRouter;
class AuthProvider;
class BackNavigationWrapper;
class QLabel;
class SettingsProvider;

class MyApp : public QWidget {
  Q_OBJECT
 public:
  MyApp(AuthProvider* auth, SettingsProvider* settings, QWidget* parent = nullptr);
  ~MyApp() override;

  AppRouter* router() const { return _router; }
  AppNavigator* navigator() const { return _navigator; }
  // The "Načítání…" mark shown while a remembered account waits for the keyring.
  QLabel* restoringMark() const { return _restoringMark; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void _applySettings(bool animate);
  void _fadeFromSnapshot();
  void _showRestoring();
  void _placeRestoringMark();

  AuthProvider* _auth;
  SettingsProvider* _settings;
  BackNavigationWrapper* _wrapper = nullptr;
  AppNavigator* _navigator = nullptr;
  AppRouter* _router = nullptr;
  QLabel* _restoringMark = nullptr;
  bool _busyCursor = false;  // the override cursor this window set
  bool _themeApplied = false;
};

// Around the navigator: takes the keyboard focus once shown and acts on the application-wide keys
// that no focused control below it handled (key-down only, no repeats). Escape closes the top page;
// while someone is signed in, F5 starts a sync of the selected year and F2 opens the add-event
// screen over the current page.
class BackNavigationWrapper : public QWidget {
  Q_OBJECT
 public:
  BackNavigationWrapper(AuthProvider* auth, SettingsProvider* settings, QWidget* parent = nullptr);

  // What the keys do; true when the key was handled.
  bool handleKey(QKeyEvent* event);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  AuthProvider* _auth;
  SettingsProvider* _settings;
  bool _focusTaken = false;
};
