#pragma once
// "/mfa-verify": the second factor of a pending sign-in.
//
// The user types a code from an authenticator app, an e-mail or a recovery code. An accepted code
// goes to "/", where the router opens a link that waited for the sign-in or goes on to "/home". A
// wrong code stays here with the error; a challenge that has ended (expired, too many attempts)
// shows the reason in a snack bar and goes back to "/login". When the server offered the e-mail
// method, the code can be e-mailed, then not again for 60 seconds. A screen opened with nothing
// pending goes to "/login".
//
// The texts follow the language of the application.

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <chrono>

class AuthProvider;
class QLabel;
class QLineEdit;
class QPushButton;

class MfaVerifyScreen : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kResendCooldownSeconds = 60;

  explicit MfaVerifyScreen(AuthProvider* auth, QWidget* parent = nullptr);
  ~MfaVerifyScreen() override;

  int cooldownSeconds() const { return _cooldownSeconds; }
  bool isCooldownRunning() const { return _cooldown.isActive(); }
  // The cooldown counts down one step per tick: a second, shorter in tests.
  void setCooldownTick(std::chrono::milliseconds tick) { _cooldown.setInterval(tick); }

 protected:
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  QCoro::Task<void> _handleVerify();
  QCoro::Task<void> _handleSendEmail();
  void _handleCancel();
  void _startResendCooldown();
  void _onCooldownTick();
  bool _validate();
  void _retranslate();
  void _refresh();

  QPointer<AuthProvider> _auth;
  QTimer _cooldown;
  int _cooldownSeconds = 0;
  bool _shownOnce = false;
  bool _codeInvalid = false;

  QLabel* _title = nullptr;
  QLabel* _shield = nullptr;
  QLabel* _intro = nullptr;
  QLabel* _codeCaption = nullptr;
  QLineEdit* _code = nullptr;
  QLabel* _codeError = nullptr;
  QLabel* _error = nullptr;
  QPushButton* _verify = nullptr;
  QPushButton* _email = nullptr;
  QPushButton* _back = nullptr;
};
