/*
 * Builds each strip as a single row of icon, wrapping text and optional button; the offline strip
 * is the same builder called with a fixed icon, fixed colours and no button.
 */
#include "screens/qr/qr_banner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include "widgets/common/button_kind.h"
#include "widgets/common/icons.h"
#include "widgets/common/theme.h"

QWidget* qrBanner(const QString& name, const QString& icon, const QColor& iconColor,
                  const QColor& fill, const QString& text, QPushButton* action,
                  QrBannerShape shape) {
  const bool card = shape == QrBannerShape::card;
  auto* box = new QWidget;
  box->setObjectName(name);
  box->setAttribute(Qt::WA_StyledBackground);
  // The id selector keeps the background and radius off the labels and the button inside the box.
  // The colour is written as HexArgb because the plain form of name() would drop the 0.18 opacity.
  box->setStyleSheet(QStringLiteral("QWidget#%1 { background: %2; border-radius: %3px; }")
                         .arg(name, Theme::withOpacity(fill, 0.18).name(QColor::HexArgb))
                         .arg(card ? 8 : 0));
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(card ? 12 : 16, 8, 8, 8);
  auto* symbol = new QLabel;
  symbol->setPixmap(materialIconPixmap(icon, 20, iconColor));
  row->addWidget(symbol);
  auto* label = new QLabel(text);
  label->setObjectName(name + QStringLiteral("Text"));
  // Markup characters in the text are shown as they stand, not read as rich text.
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  row->addWidget(label, 1);
  if (action) {
    setButtonKind(action, ButtonKind::text);
    row->addWidget(action, 0, Qt::AlignVCenter);
  }
  return box;
}

QWidget* qrOfflineBanner(const QString& name, const QString& text, QrBannerShape shape) {
  return qrBanner(name, QStringLiteral("wifi_off"), QColor(0xF5, 0x7C, 0x00),
                  QColor(0xFF, 0xC1, 0x07), text, nullptr, shape);
}
