/*
 * Puts a fixed 14 px icon and a label in a row; the text stays as built, while paintIcon runs
 * again at each theme change, because a pixmap keeps the colour it was drawn in.
 */
#include "widgets/explorer/detail_chip.h"

#include <QHBoxLayout>
#include <QLabel>

#include "widgets/common/icons.h"
#include "widgets/common/theme.h"

DetailChip::DetailChip(const QString& icon, const QString& text, bool emphasised, QWidget* parent)
    : QWidget(parent), _icon(icon), _emphasised(emphasised) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(4);
  _picture = new QLabel(this);
  _picture->setFixedSize(14, 14);
  row->addWidget(_picture);
  _text = new QLabel(text, this);
  // Shown as written: the label would otherwise guess, and could read a text with tags as rich
  // text.
  _text->setTextFormat(Qt::PlainText);
  QFont font = Theme::font(TextStyle::BodySmall);
  font.setWeight(emphasised ? QFont::DemiBold : QFont::Normal);
  _text->setFont(font);
  row->addWidget(_text);
  setAccessibleName(text);
  connect(&Theme::instance(), &Theme::changed, this, [this] { paintIcon(); });
  paintIcon();
}

QString DetailChip::text() const { return _text->text(); }

void DetailChip::paintIcon() {
  QColor color = Theme::instance().colors().onSurface;
  color.setAlpha(160);
  _picture->setPixmap(materialIconPixmap(_icon, 14, color, devicePixelRatioF()));
}
