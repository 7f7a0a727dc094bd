#pragma once
// The page shown after a set-up was sent while the opponent is still setting up: the title in the
// bar, an hourglass and the message in the middle.

#include <QWidget>

class QLabel;

class WaitingForOpponentScreen : public QWidget {
  Q_OBJECT
 public:
  WaitingForOpponentScreen(QString title, QString message, QWidget* parent = nullptr);
  QString title() const { return _title; }
  QString message() const { return _message; }

 private:
  QString _title;
  QString _message;
};
