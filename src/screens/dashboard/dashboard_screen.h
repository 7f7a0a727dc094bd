#pragma once
// The home page. Until the dashboard's cards are in this build it lists the places reachable from
// here, and offers signing out. After a switch of user with changes of the previous user still
// queued it asks whether to sign out again or delete them; until the question is answered no sync
// run starts, and each time the dashboard is shown again it asks again.

#include <QCoro/QCoroTask>
#include <QWidget>

class AuthProvider;
class QLabel;
class QPushButton;
class QShowEvent;

class DashboardScreen : public QWidget {
  Q_OBJECT
 public:
  explicit DashboardScreen(AuthProvider* auth, QWidget* parent = nullptr);

 protected:
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void _retranslate();
  // Asks what to do with the previous user's queued changes after a switch of user.
  QCoro::Task<void> _handleUserSwitch();

  AuthProvider* _auth;
  QLabel* _title = nullptr;
  QPushButton* _logout = nullptr;
  bool _askingUserSwitch = false;  // the dialog is open
};
