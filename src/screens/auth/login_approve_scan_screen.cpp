#include "screens/auth/login_approve_scan_screen.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "widgets/common/collapsible_header_scaffold.h"

namespace {

constexpr int kIconSize = 64;

// A camera crossed out: scanning is not available here.
class NoCameraIcon : public QWidget {
 public:
  explicit NoCameraIcon(QWidget* parent = nullptr) : QWidget(parent) {
    setObjectName(QStringLiteral("noCameraIcon"));
    setFixedSize(kIconSize, kIconSize);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(width() / 24.0, height() / 24.0);
    const QColor grey(Qt::gray);
    p.setPen(QPen(grey, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(3, 7, 18, 13), 2, 2);
    p.drawLine(QPointF(8, 7), QPointF(9.5, 4.5));
    p.drawLine(QPointF(9.5, 4.5), QPointF(14.5, 4.5));
    p.drawLine(QPointF(14.5, 4.5), QPointF(16, 7));
    p.drawEllipse(QPointF(12, 13.5), 3.5, 3.5);
    p.drawLine(QPointF(2.5, 2.5), QPointF(21.5, 21.5));
  }
};

}  // namespace

LoginApproveScanScreen::LoginApproveScanScreen(QWidget* parent) : QWidget(parent) {
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(0);
  column->addStretch(1);
  column->addWidget(new NoCameraIcon(body), 0, Qt::AlignHCenter);
  column->addSpacing(16);
  _hint = new QLabel(body);
  _hint->setObjectName(QStringLiteral("loginApproveScanHint"));
  _hint->setTextFormat(Qt::PlainText);
  _hint->setAlignment(Qt::AlignCenter);
  _hint->setWordWrap(true);
  QFont font = _hint->font();
  font.setPixelSize(16);
  _hint->setFont(font);
  column->addWidget(_hint);
  column->addStretch(1);

  _scaffold = new CollapsibleHeaderScaffold(titleText(), body, this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(_scaffold);
  _retranslate();
}

QString LoginApproveScanScreen::titleText() {
  return AppLocalizations::pair(QStringLiteral("Přihlásit přes QR"),
                                QStringLiteral("Sign in via QR"));
}

QString LoginApproveScanScreen::hintText() {
  return AppLocalizations::pair(
      QStringLiteral("Naskenujte QR kód zobrazený na webu pro schválení přihlášení."),
      QStringLiteral("Scan the QR code shown on the web to approve the sign-in."));
}

void LoginApproveScanScreen::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) _retranslate();
  QWidget::changeEvent(event);
}

void LoginApproveScanScreen::_retranslate() {
  _scaffold->setTitle(titleText());
  _hint->setText(hintText());
}
