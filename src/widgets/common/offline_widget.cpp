/*
 * Lays out an icon, two texts and a retry button in a column that two equal stretches keep
 * vertically centred, and drives the button from one stored callback. The constructor creates the
 * widgets first, because setOnRetry and updateColors both dereference them. Later theme changes
 * run updateColors again.
 */
#include "widgets/common/offline_widget.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "widgets/common/icons.h"
#include "widgets/common/theme.h"

OfflineWidget::OfflineWidget(std::function<void()> onRetry, QWidget* parent) : QWidget(parent) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(32, 32, 32, 32);
  outer->addStretch(1);
  auto* column = new QVBoxLayout();
  column->setSpacing(0);
  outer->addLayout(column);
  outer->addStretch(1);

  _icon = new QLabel(this);
  _icon->setFixedSize(72, 72);
  column->addWidget(_icon, 0, Qt::AlignHCenter);
  column->addSpacing(16);
  _title = new QLabel(QStringLiteral("Žádné připojení"), this);
  _title->setFont(Theme::font(TextStyle::TitleLarge));
  _title->setAlignment(Qt::AlignCenter);
  column->addWidget(_title, 0, Qt::AlignHCenter);
  column->addSpacing(8);
  _hint =
      new QLabel(QStringLiteral("Zkontrolujte připojení k internetu\na zkuste to znovu."), this);
  _hint->setFont(Theme::font(TextStyle::BodyMedium));
  _hint->setAlignment(Qt::AlignCenter);
  column->addWidget(_hint, 0, Qt::AlignHCenter);
  column->addSpacing(24);
  _retry = new QPushButton(QStringLiteral("Opakovat"), this);
  _retry->setAccessibleName(QStringLiteral("Opakovat"));
  _retry->setIconSize(QSize(18, 18));
  column->addWidget(_retry, 0, Qt::AlignHCenter);
  connect(_retry, &QPushButton::clicked, this, [this] {
    if (_onRetry) _onRetry();
  });
  setOnRetry(std::move(onRetry));
  updateColors();
  connect(&Theme::instance(), &Theme::changed, this, &OfflineWidget::updateColors);
}

// The click handler reads _onRetry at the moment of the click, so swapping the action needs no new
// connection. An empty function disables the button.
void OfflineWidget::setOnRetry(std::function<void()> onRetry) {
  _onRetry = std::move(onRetry);
  _retry->setEnabled(bool(_onRetry));
}

// Colours are baked into the pixmap, the style sheets and the button icon, so each has to be
// rebuilt when the theme changes. The pixmap is drawn for the device pixel ratio at the time of
// this call.
void OfflineWidget::updateColors() {
  const auto& c = Theme::instance().colors();
  _icon->setPixmap(materialIconPixmap(QStringLiteral("wifi_off"), 72,
                                      Theme::withOpacity(c.onSurface, 0.25), devicePixelRatioF()));
  _title->setStyleSheet(
      QStringLiteral("color: %1;").arg(Theme::css(Theme::withOpacity(c.onSurface, 0.55))));
  _hint->setStyleSheet(
      QStringLiteral("color: %1;").arg(Theme::css(Theme::withOpacity(c.onSurface, 0.45))));
  _retry->setIcon(makeMaterialIcon(QStringLiteral("refresh"), c.onPrimary, 18));
}
