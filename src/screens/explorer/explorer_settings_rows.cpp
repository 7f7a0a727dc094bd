/*
 * Builds the small widgets the settings cards are put together from, taking fonts and colours from
 * the theme at the moment of the call. Nothing here listens for a theme or language change, so a
 * caller has to build its widgets again to restyle or translate them. linkRow draws on greyText
 * and icon for its parts.
 */
#include "screens/explorer/explorer_settings_rows.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "widgets/common/button_kind.h"
#include "widgets/common/icons.h"
#include "widgets/common/theme.h"

namespace explorer_settings_rows {

QString settingsText(const char* cs, const char* en) {
  return AppLocalizations::pair(QString::fromUtf8(cs), QString::fromUtf8(en));
}

QLabel* greyText(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setWordWrap(true);
  label->setFont(Theme::font(TextStyle::BodySmall));
  label->setStyleSheet(
      QStringLiteral("color: %1;").arg(Theme::css(Theme::instance().colors().grey600)));
  return label;
}

QLabel* icon(const QString& name, int size, const QColor& color, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setFixedSize(size, size);
  // The pixmap is drawn at the parent's pixel ratio to stay sharp on dense screens, so unlike
  // greyText this needs a parent that is not null.
  label->setPixmap(materialIconPixmap(name, size, color, parent->devicePixelRatioF()));
  return label;
}

QPushButton* linkRow(const QString& iconName, const QString& title, QLabel** subtitle,
                     QWidget* parent) {
  auto* button = new QPushButton(parent);
  setButtonKind(button, ButtonKind::card);
  button->setAccessibleName(title);
  auto* row = new QHBoxLayout(button);
  row->setContentsMargins(12, 8, 12, 8);
  const QColor ink = Theme::instance().colors().onSurfaceVariant;
  row->addWidget(icon(iconName, 24, ink, button));
  auto* texts = new QVBoxLayout;
  texts->setSpacing(0);
  auto* titleLabel = new QLabel(title, button);
  texts->addWidget(titleLabel);
  // Passing null leaves the row with its title alone. Otherwise the caller gets a label the button
  // owns, valid as long as the button lives.
  if (subtitle) {
    *subtitle = greyText(QString(), button);
    texts->addWidget(*subtitle);
  }
  row->addLayout(texts, 1);
  row->addWidget(icon(QStringLiteral("chevron_right"), 24, ink, button));
  // Mouse events pass through the labels to the button, so the whole row is one target. This has
  // to come after the last label is added, since findChildren sees those that exist by now.
  for (QLabel* label : button->findChildren<QLabel*>())
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
  button->setMinimumHeight(56);
  // A subtitle that wraps makes the row taller: the row's layout tells the height for a width.
  QSizePolicy policy = button->sizePolicy();
  // A push button's own vertical policy is Fixed, which would hold the row at its hint and cut a
  // wrapped subtitle.
  policy.setVerticalPolicy(QSizePolicy::Minimum);
  policy.setHeightForWidth(true);
  button->setSizePolicy(policy);
  return button;
}

}  // namespace explorer_settings_rows
