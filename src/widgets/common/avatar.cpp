/*
 * Paints a filled circle with initials or a person icon, and lays a child image view over it when
 * a picture is wanted. The view is created on the first setImageUrl() and shown only in its Loaded
 * state, so the painted circle serves as the fallback. The name decides both the text and the hue.
 */
#include "widgets/common/avatar.h"

#include <QPainter>
#include <QPainterPath>

#include "widgets/common/icons.h"
#include "widgets/common/network_image_view.h"
#include "widgets/common/theme.h"

Avatar::Avatar(QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setFixedSize(_diameter, _diameter);
}

void Avatar::setName(const QString& name) {
  _name = name;
  setAccessibleName(name);
  update();
}

void Avatar::setDiameter(int diameter) {
  _diameter = diameter;
  setFixedSize(diameter, diameter);
  // The picture is not in a layout, so its size and rounding follow the diameter by hand.
  if (_image) {
    _image->setGeometry(rect());
    _image->setCornerRadius(diameter / 2.0);
  }
  update();
}

void Avatar::setImageUrl(const QUrl& url, HttpHeaders headers, ImageCache* cache) {
  if (!_image) {
    _image = new NetworkImageView(this);
    _image->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(_image, &NetworkImageView::stateChanged, this, [this](NetworkImageView::State state) {
      // Only a loaded picture covers the initials; while loading or after a failure they stay
      // visible.
      _image->setVisible(state == NetworkImageView::State::Loaded);
    });
  }
  // Without a cache given, the view keeps the one it has.
  if (cache) _image->setCache(cache);
  _image->setGeometry(rect());
  _image->setCornerRadius(_diameter / 2.0);
  // Hidden before the new source is set, so the previous picture does not stay over another
  // person's initials.
  _image->hide();
  _image->setSource(url, std::move(headers));
}

QColor Avatar::backgroundColor() const {
  const auto& c = Theme::instance().colors();
  if (_name.trimmed().isEmpty()) return c.surfaceContainerHighest;
  // Case and extra spaces do not change the hue. paintEvent() derives the text's hue by the same
  // expression; change both together.
  const double hue = double(qHash(_name.simplified().toLower()) % 360);
  return Theme::tone(hue, 36, c.dark ? 30 : 88);
}

void Avatar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const auto& c = Theme::instance().colors();
  const QRectF r = rect();
  p.setPen(Qt::NoPen);
  p.setBrush(backgroundColor());
  p.drawEllipse(r);
  const QString text = initials();
  if (_name.trimmed().isEmpty()) {
    const qreal side = r.width() * 0.6;
    paintMaterialIcon(p, QStringLiteral("person"),
                      QRectF(r.center().x() - side / 2, r.center().y() - side / 2, side, side),
                      c.onSurfaceVariant);
    return;
  }
  const double hue = double(qHash(_name.simplified().toLower()) % 360);
  QFont font = Theme::font(TextStyle::TitleMedium);
  // At a diameter of 40, two letters get 15 pixels and one gets 18; at 24, two letters would get 9
  // and are raised to 10.
  font.setPixelSize(std::max(10, int(r.height() * (text.size() > 1 ? 0.38 : 0.45))));
  p.setFont(font);
  p.setPen(Theme::tone(hue, 36, c.dark ? 90 : 20));
  p.drawText(r, Qt::AlignCenter, text);
}
