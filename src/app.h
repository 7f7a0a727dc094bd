#pragma once
// The root view: the main window that shows the current page.

#include <QWidget>

class AuthProvider;

class MyApp : public QWidget {
  Q_OBJECT
 public:
  explicit MyApp(AuthProvider* auth, QWidget* parent = nullptr);
};
