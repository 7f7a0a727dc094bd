#pragma once
// The home page. Until the dashboard's cards are in this build it lists the places reachable from
// here, and offers signing out.

#include <QWidget>

class AuthProvider;
class QLabel;
class QPushButton;

class DashboardScreen : public QWidget {
  Q_OBJECT
 public:
  explicit DashboardScreen(AuthProvider* auth, QWidget* parent = nullptr);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void _retranslate();

  AuthProvider* _auth;
  QLabel* _title = nullptr;
  QPushButton* _logout = nullptr;
};
