#pragma once
// "/home/games/qr/manage/login-codes": the players' personal QR login codes. Organisers see who
// has a code and when it was last used, give a code to a player without one, show a code as a QR
// image, regenerate it (every QR shown or printed before stops working) and disable or re-enable
// it. Failures of single actions stay quiet (the holder keeps the text); a failed list load shows
// an error view only while no code is known.

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <optional>

#include "models/auth/qr_login_code.h"

class CollapsibleHeaderScaffold;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QrLoginCodesProvider;

class QrLoginCodesScreen : public QWidget {
  Q_OBJECT
 public:
  explicit QrLoginCodesScreen(QrLoginCodesProvider* codes, QWidget* parent = nullptr);

  // The card's subtitle: "@nickname" (when not empty) and the last use, joined by "  ·  ".
  static QString subtitleOf(const QrLoginCode& code);
  // The players of `players` whose lower-cased name or nickname contains the trimmed, lower-cased
  // search text; every player for an empty search.
  static QList<QrLoginCode> filterPlayers(const QList<QrLoginCode>& players, const QString& search);

  QCoro::Task<void> addPlayer();
  // "regenerate", "disable" or "enable".
  QCoro::Task<void> handleAction(QrLoginCode entry, QString action);
  QCoro::Task<void> showQrDialog(QrLoginCode entry);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void _retranslate();
  QCoro::Task<bool> _confirm(QString title, QString message);
  void _rebuild();
  QWidget* _card(const QrLoginCode& code);

  QPointer<QrLoginCodesProvider> _codes;
  CollapsibleHeaderScaffold* _scaffold = nullptr;
  QVBoxLayout* _list = nullptr;
  QPushButton* _add = nullptr;
};
