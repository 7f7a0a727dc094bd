/*
 * Draws a picture quiz and lays it out by hand, without a Qt layout, while the rules of the game
 * stay with the owner. The owner pushes in the info texts, the options and the answered state;
 * picks and the step to the next round go out through callbacks. Resizing, a points text of
 * another length and a change of the answered state lead to _place(), which sets the geometry of
 * all the children. PictureOptionsView takes its cards from cardRect() for both painting and hit
 * testing, so what is seen and what is tapped agree.
 */
#include "screens/games/pictures/picture_quiz_view.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <algorithm>
#include <cmath>

#include "l10n/app_localizations.h"
#include "widgets/common/theme.h"

namespace {

const QColor kRight(0x4C, 0xAF, 0x50);
const QColor kWrong(0xF4, 0x43, 0x36);
const QColor kUnpicked(0xE0, 0xE0, 0xE0);

double relativeLuminance(const QColor& color) {
  const auto channel = [](double c) {
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) +
         0.0722 * channel(color.blueF());
}

double contrastRatio(const QColor& a, const QColor& b) {
  const double la = relativeLuminance(a), lb = relativeLuminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The game's colour as text on `background`: as it is where it reads, else darker (a light
// scheme) or lighter (a dark one) until it does. Cyan and orange are too light on white.
QColor readableOn(QColor color, const QColor& background) {
  const bool darken = relativeLuminance(background) > 0.4;
  // 4.5 is the WCAG contrast minimum for normal text. The step limit ends the loop where that is
  // out of reach: black, for one, stays black however often lighter() is applied.
  for (int step = 0; step < 12 && contrastRatio(color, background) < 4.5; ++step)
    color = darken ? color.darker(112) : color.lighter(112);
  return color;
}

// `image` cropped to fill `box`, centred.
void drawCroppedPicture(QPainter& painter, const QRectF& box, const QImage& image) {
  // A 400 x 200 image in a 100 x 100 box covers it at 200 x 100, so scale is 0.5, the part seen is
  // 200 x 200 image pixels and it starts at x = 100. The image must not be empty, as its width is
  // a divisor.
  const QSizeF covering = QSizeF(image.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
  const qreal scale = covering.width() / image.width();
  const QSizeF part(box.width() / scale, box.height() / scale);
  const QRectF source(
      QPointF((image.width() - part.width()) / 2, (image.height() - part.height()) / 2), part);
  painter.drawImage(box, image, source);
}

}  // namespace

PictureOptionsView::PictureOptionsView(std::function<void(const QString&)> onPick, QWidget* parent)
    : QWidget(parent), _onPick(std::move(onPick)), _loads(this, [this] { update(); }) {
  setObjectName(QStringLiteral("pictureOptions"));
}

void PictureOptionsView::setOptions(const QStringList& files, const std::optional<QString>& correct,
                                    const std::optional<QString>& chosen) {
  _files = files;
  _correct = correct;
  _chosen = chosen;
  for (const QString& file : _files) _loads.request(file);
  update();
}

QRectF PictureOptionsView::cardRect(int index) const {
  // With no files every index ends here, which also keeps rows from being 0 in the division below.
  if (index < 0 || index >= _files.size()) return {};
  const int rows = int((_files.size() + kColumns - 1) / kColumns);
  // The tighter of width and height sets the side, which keeps the cards square. In a 300 x 200
  // view with four files the width allows 146 and the height 96, so the side is 96, the grid
  // starts at x = 50 and card 3 stands at (154, 104).
  const qreal side =
      std::max<qreal>(0, std::min((width() - (kColumns - 1) * kGap) / qreal(kColumns),
                                  (height() - (rows - 1) * kGap) / qreal(rows)));
  const qreal gridWidth = kColumns * side + (kColumns - 1) * kGap;
  const qreal gridHeight = rows * side + (rows - 1) * kGap;
  const QPointF origin((width() - gridWidth) / 2, (height() - gridHeight) / 2);
  return {origin.x() + (index % kColumns) * (side + kGap),
          origin.y() + (index / kColumns) * (side + kGap), side, side};
}

QColor PictureOptionsView::borderOf(int index) const {
  const QString file = _files.value(index);
  // Until the right file is known even a chosen one stays grey. The right file is tested before
  // the chosen one, so a right pick comes out green.
  if (!_correct) return kUnpicked;
  if (file == *_correct) return kRight;
  if (_chosen && file == *_chosen) return kWrong;
  return kUnpicked;
}

int PictureOptionsView::borderWidthOf(int index) const {
  return borderOf(index) == kUnpicked ? 1 : 3;
}

void PictureOptionsView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  for (int i = 0; i < _files.size(); ++i) {
    const QRectF box = cardRect(i);
    if (box.width() < 8) continue;
    QPainterPath card;
    card.addRoundedRect(box, 8, 8);
    p.fillPath(card, Theme::instance().colors().surfaceContainerLowest);
    if (const QImage* image = _loads.image(_files[i])) {
      const QRectF inner = box.adjusted(4, 4, -4, -4);
      QPainterPath clip;
      clip.addRoundedRect(inner, 6, 6);
      // The clip must be gone before the border is drawn: the border lies outside the inner
      // rectangle and would be cut off.
      p.save();
      p.setClipPath(clip);
      drawCroppedPicture(p, inner, *image);
      p.restore();
    }
    const int width = borderWidthOf(i);
    p.setPen(QPen(borderOf(i), width));
    p.setBrush(Qt::NoBrush);
    // A pen is centred on its path, so moving in by half its width keeps the whole stroke inside
    // the card: 1.5 for a 3 px edge.
    const qreal inset = width / 2.0;
    p.drawRoundedRect(box.adjusted(inset, inset, -inset, -inset), 8, 8);
  }
}

void PictureOptionsView::mousePressEvent(QMouseEvent* event) {
  for (int i = 0; i < _files.size(); ++i) {
    if (cardRect(i).contains(event->position())) {
      // The callback may call setOptions() and replace _files, so the loop must not go on after
      // it.
      _onPick(_files[i]);
      return;
    }
  }
}

PictureQuizView::PictureQuizView(QWidget* picture, QColor accent,
                                 std::function<void(const QString&)> onPick,
                                 std::function<void()> onNext, std::function<void()> retranslate,
                                 QWidget* parent)
    : QWidget(parent),
      _picture(picture),
      _accent(accent),
      _retranslate(std::move(retranslate)),
      _shown(new QLabel(this)),
      _points(new QLabel(this)),
      _next(new QPushButton(this)),
      _options(new PictureOptionsView(std::move(onPick), this)) {
  _picture->setParent(this);
  _shown->setObjectName(QStringLiteral("pictureQuizShown"));
  _shown->setProperty("role", QStringLiteral("secondary"));
  QFont small = _shown->font();
  small.setPixelSize(13);
  _shown->setFont(small);
  _points->setObjectName(QStringLiteral("pictureQuizPoints"));
  _points->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  _restyle();
  connect(&Theme::instance(), &Theme::changed, this, [this] { _restyle(); });
  _next->setObjectName(QStringLiteral("pictureQuizNext"));
  // A filled button in the game's own colour; dark text reads on its light cyan and orange.
  _next->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: #212121; border: none;"
                                      " border-radius: 20px; font-weight: bold; padding: 0 24px; }"
                                      " QPushButton:pressed { background: %2; }")
                           .arg(accent.name(), accent.darker(115).name()));
  _next->setFocusPolicy(Qt::NoFocus);
  // Hidden explicitly, so that showing the parent does not bring the button up; setAnswered()
  // does.
  _next->setHidden(true);
  connect(_next, &QPushButton::clicked, this, [onNext = std::move(onNext)] { onNext(); });
  _next->setText(AppLocalizations::pair(QStringLiteral("Znovu"), QStringLiteral("Again")));
}

void PictureQuizView::_restyle() {
  const QColor text = readableOn(_accent, Theme::instance().colors().surface);
  _points->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(text.name()));
}

void PictureQuizView::setInfo(const QString& shown, const QString& points) {
  // Compared before setText(), while the label still holds the old text. Any change of length
  // counts, a shorter text as well: "9 bodů" to "10 bodů" goes from 6 to 7 characters, and the
  // points need another width. A text of the same length skips the layout.
  const bool wider = points.size() != _points->text().size();
  _shown->setText(shown);
  _points->setText(points);
  if (wider) _place();
}

void PictureQuizView::setAnswered(bool answered) {
  if (answered == _answered) return;
  _answered = answered;
  _next->setVisible(answered);
  // Upright the button takes 48 px (40 and a gap) from the picture, and across it shifts the
  // centred column, so both need a new layout.
  _place();
}

void PictureQuizView::resizeEvent(QResizeEvent*) { _place(); }

void PictureQuizView::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) {
    _next->setText(AppLocalizations::pair(QStringLiteral("Znovu"), QStringLiteral("Again")));
    if (_retranslate) _retranslate();
  }
}

void PictureQuizView::_place() {
  const int margin = 12, gap = 8, buttonHeight = 40;
  const int infoHeight = std::max(_shown->sizeHint().height(), _points->sizeHint().height());
  const QRect area = rect().adjusted(margin, 8, -margin, -margin);
  const bool across = width() > height();
  const auto placeInfo = [&](const QRect& row) {
    const int points = std::min(row.width() / 2, _points->sizeHint().width());
    _shown->setGeometry(row.x(), row.y(), row.width() - points - gap, infoHeight);
    _points->setGeometry(row.right() + 1 - points, row.y(), points, infoHeight);
  };
  if (!across) {
    placeInfo(area);
    // The options take what a two-column grid of square cards needs, but at most two fifths of
    // the height, so that the picture keeps the larger part.
    const int optionsHeight = std::min(area.width(), int(area.height() * 0.4));
    const int bottom = area.bottom() + 1;
    // At 400 x 800 the area is 376 x 780 from (12, 8): the options get min(376, 312) = 312 from y
    // = 476, and the picture ends at 468, or at 420 once the button stands at 428.
    _options->setGeometry(area.x(), bottom - optionsHeight, area.width(), optionsHeight);
    int pictureBottom = bottom - optionsHeight - gap;
    if (_answered) {
      const int buttonWidth = std::min(area.width(), _next->sizeHint().width() + 48);
      _next->setGeometry(area.x() + (area.width() - buttonWidth) / 2, pictureBottom - buttonHeight,
                         buttonWidth, buttonHeight);
      pictureBottom -= buttonHeight + gap;
    }
    const int pictureTop = area.y() + infoHeight + gap;
    _picture->setGeometry(area.x(), pictureTop, area.width(),
                          std::max(0, pictureBottom - pictureTop));
    return;
  }
  const int side = std::min(kSideColumn, area.width() / 3);
  const QRect left(area.x(), area.y(), area.width() - side - 2 * gap, area.height());
  placeInfo(left);
  _picture->setGeometry(left.x(), left.y() + infoHeight + gap, left.width(),
                        std::max(0, left.height() - infoHeight - gap));
  const int optionsHeight = std::min(side, area.height());
  const int columnHeight = optionsHeight + (_answered ? buttonHeight + gap : 0);
  // The button counts into the height that is centred: in a 380 px area a 220 px grid starts 80 px
  // down, and with the button the column starts 56 px down. A column higher than the area starts
  // at its top.
  const int columnTop = area.y() + std::max(0, (area.height() - columnHeight) / 2);
  const int columnX = area.right() + 1 - side;
  if (_answered) _next->setGeometry(columnX, columnTop, side, buttonHeight);
  _options->setGeometry(columnX, columnTop + (_answered ? buttonHeight + gap : 0), side,
                        optionsHeight);
}
