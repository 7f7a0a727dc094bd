/*
 * Shows an arrow button that starts hidden and appears through setCanGoBack(). Its icon is rebuilt
 * on a theme switch and its texts on a language switch. makePageHeader() sets such a button beside
 * a page's title.
 */
#include "widgets/common/back_button.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

#include "l10n/app_localizations.h"
#include "widgets/common/icons.h"
#include "widgets/common/theme.h"

BackButton::BackButton(QWidget* parent) : QToolButton(parent) {
  setObjectName(QStringLiteral("backButton"));
  setIconSize(QSize(24, 24));
  setFixedSize(48, 48);
  // Matches the initial _canGoBack of false, since setCanGoBack() returns early when the value
  // does not change.
  hide();
  _updateIcon();
  connect(&Theme::instance(), &Theme::changed, this, [this] { _updateIcon(); });
  _retranslate();
}

void BackButton::setIconColor(std::optional<QColor> color) {
  _iconColor = std::move(color);
  _updateIcon();
}

void BackButton::_updateIcon() {
  setIcon(makeMaterialIcon(QStringLiteral("arrow_back"),
                           _iconColor.value_or(Theme::instance().colors().onSurface)));
}

void BackButton::setCanGoBack(bool canGoBack) {
  if (_canGoBack == canGoBack) return;
  _canGoBack = canGoBack;
  setVisible(canGoBack);
  emit canGoBackChanged(canGoBack);
}

void BackButton::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) _retranslate();
  QToolButton::changeEvent(event);
}

void BackButton::_retranslate() {
  const QString back = AppLocalizations::pair(QStringLiteral("Zpět"), QStringLiteral("Back"));
  setAccessibleName(back);
  setToolTip(back);
}

QHBoxLayout* makePageHeader(QWidget* page, QLabel* title) {
  // Has no parent yet: the caller adds it to the page's layout. A hidden back button takes no room
  // in it.
  auto* header = new QHBoxLayout;
  header->setContentsMargins(8, 8, 8, 8);
  header->addWidget(new BackButton(page));
  title->setFont(Theme::font(TextStyle::TitleLarge));
  header->addWidget(title, 1);
  return header;
}
