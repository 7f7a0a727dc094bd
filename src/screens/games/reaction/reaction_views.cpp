/*
 * Draws a value over its caption and offers the colours that go with it. A chip stores both
 * caption texts and its chosen colour, so _restyle can set its look again at any moment; setValue,
 * a scheme change and a language change all end there. ReactionGameView hands a language change on
 * to a callback.
 */
#include "screens/games/reaction/reaction_views.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "widgets/common/text_role.h"
#include "widgets/common/theme.h"

void setReactionLabelColor(QLabel* label, const QColor& color) { setTextInk(label, color); }

// The green fits the scheme at the moment of the call. Whoever stores it has to ask again after a
// switch, as SimonSaysPlugin::_refresh does.
QColor reactionGreen() {
  const ColorScheme& colors = Theme::instance().colors();
  return colors.dark ? QColor(0x81, 0xC7, 0x84) : colors.green700;
}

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
  // Leaving out the colour clears an earlier one, so a green tick is followed by a number in the
  // text colour.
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
  setReactionLabelColor(_value, _color.value_or(colors.onSurface));
  setReactionLabelColor(_caption, colors.grey600);
}

void ReactionGameView::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The callback is tested first because calling an empty std::function throws.
  if (event->type() == QEvent::LanguageChange && _onLanguageChange) _onLanguageChange();
}
