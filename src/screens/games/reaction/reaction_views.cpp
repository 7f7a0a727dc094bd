#include "screens/games/reaction/reaction_views.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "widgets/common/theme.h"

ReactionInfoChip::ReactionInfoChip(QString czech, QString english, int valuePixels, QWidget* parent)
    : QWidget(parent), _czech(std::move(czech)), _english(std::move(english)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  _value = new QLabel;
  QFont bold = _value->font();
  bold.setPixelSize(valuePixels);
  bold.setBold(true);
  _value->setFont(bold);
  _value->setAlignment(Qt::AlignCenter);
  _caption = new QLabel;
  QFont small = _caption->font();
  small.setPixelSize(12);
  _caption->setFont(small);
  _caption->setAlignment(Qt::AlignCenter);
  layout->addWidget(_value);
  layout->addWidget(_caption);
  connect(&Theme::instance(), &Theme::changed, this, [this] { _restyle(); });
  _restyle();
}

void ReactionInfoChip::setValue(const QString& text, std::optional<QColor> color) {
  _value->setText(text);
  _color = color;
  _restyle();
}

void ReactionInfoChip::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) _restyle();
}

void ReactionInfoChip::_restyle() {
  _caption->setText(AppLocalizations::pair(_czech, _english));
  const ColorScheme& colors = Theme::instance().colors();
  QPalette value = _value->palette();
  value.setColor(QPalette::WindowText, _color.value_or(colors.onSurface));
  _value->setPalette(value);
  QPalette caption = _caption->palette();
  caption.setColor(QPalette::WindowText, colors.grey600);
  _caption->setPalette(caption);
}
