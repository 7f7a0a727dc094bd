/*
 * Paints the torch and Morse controls by hand, and turns key presses and brightness values into
 * Morse actions and grey levels. The setters of the torch button, the blink circle and the tree
 * store the new state and ask for a repaint only when it differs. The paint events then derive
 * everything from those members and the current theme colours, so no drawing is cached. Glows
 * share one helper, which has to run before the shape it surrounds.
 */
#include "widgets/field_tools/morse_views.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>

#include "providers/flashlight/morse_code.h"
#include "widgets/common/icons.h"
#include "widgets/common/theme.h"

namespace {

const QColor kTorchAmber(0xFF, 0xE0, 0x82);
const QColor kTorchGlow(0xFF, 0xC1, 0x07);
const QColor kTorchIcon(0xFF, 0xA0, 0x00);

// Works on a copy, and replaces the colour's alpha instead of scaling it.
QColor withAlpha(QColor color, int alpha) {
  color.setAlpha(alpha);
  return color;
}

// A soft glow around a circle: rings of falling alpha out to `spread` + `blur`.
void paintGlow(QPainter& painter, const QPointF& centre, double radius, double blur, double spread,
               const QColor& color) {
  // Gradient stops are fractions of the outer radius. With radius 90, spread 6 and blur 20 the
  // outer radius is 116, so full colour holds to 0.776, half alpha is reached at 0.828 and the
  // glow ends transparent at 1.
  const double outer = radius + spread + blur;
  QRadialGradient gradient(centre, outer);
  const double inner = radius / outer;
  const double solid = (radius + spread) / outer;
  gradient.setColorAt(0, color);
  gradient.setColorAt(inner, color);
  gradient.setColorAt(solid, withAlpha(color, color.alpha() / 2));
  gradient.setColorAt(1, withAlpha(color, 0));
  painter.setPen(Qt::NoPen);
  painter.setBrush(gradient);
  // This fills the inside of the circle too, so callers draw their own circle afterwards to cover
  // it.
  painter.drawEllipse(centre, outer, outer);
}

}  // namespace

// Qt reports the main Enter key as Key_Return and the keypad's as Key_Enter, so both are listed.
MorseKey morseKeyOf(int key) {
  switch (key) {
    case Qt::Key_Space:
    case Qt::Key_1:
      return MorseKey::dot;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_3:
      return MorseKey::dash;
    case Qt::Key_Shift:
    case Qt::Key_Tab:
    case Qt::Key_2:
      return MorseKey::wordSpace;
    default:
      return MorseKey::none;
  }
}

// The lowest brightness of 0.05 gives 12.75, rounded to 13. The clamp keeps values outside 0 to 1
// within a valid colour channel.
int lightGreyLevel(double brightness) {
  return std::clamp(static_cast<int>(std::lround(brightness * 255)), 0, 255);
}

TorchButton::TorchButton(QWidget* parent) : QAbstractButton(parent) {
  setCursor(Qt::PointingHandCursor);
  setFixedSize(sizeHint());
}

void TorchButton::setLit(bool lit) {
  if (_lit == lit) return;
  _lit = lit;
  update();
}

void TorchButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const ColorScheme& colors = Theme::instance().colors();
  const QPointF centre = QRectF(rect()).center();
  const double radius = 90;
  // The glow goes first, so that the circle drawn next covers its middle and only the halo stays
  // visible.
  if (_lit) paintGlow(painter, centre, radius, 20, 6, withAlpha(kTorchGlow, 180));
  painter.setPen(Qt::NoPen);
  painter.setBrush(_lit ? kTorchAmber : colors.surfaceContainerHighest);
  painter.drawEllipse(centre, radius, radius);
  // The focus ring lies 3 px outside the circle. The brush is cleared first, or the ring would
  // fill over the button.
  if (hasFocus()) {
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(colors.primary, 2));
    painter.drawEllipse(centre, radius + 3, radius + 3);
  }
  const QRectF icon(centre.x() - 36, centre.y() - 36, 72, 72);
  paintMaterialIcon(painter, _lit ? u"flashlight_on" : u"flashlight_off", icon,
                    _lit ? kTorchIcon : withAlpha(colors.onSurface, 80));
}

// Half of the 84 px is 42, which leaves room for the glow's outer radius of 30 + 3 + 6 = 39.
BlinkIndicator::BlinkIndicator(QWidget* parent) : QWidget(parent) { setFixedSize(sizeHint()); }

// This name hides QWidget::show() for calls made through this class; use setVisible(true) to make
// the widget appear.
void BlinkIndicator::show(const QString& symbol, bool lit) {
  if (_symbol == symbol && _lit == lit) return;
  _symbol = symbol;
  _lit = lit;
  update();
}

void BlinkIndicator::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QPointF centre = QRectF(rect()).center();
  if (_lit) paintGlow(painter, centre, 30, 6, 3, withAlpha(kTorchGlow, 180));
  painter.setPen(Qt::NoPen);
  painter.setBrush(_lit ? kTorchGlow : QColor(0xE0, 0xE0, 0xE0));
  painter.drawEllipse(centre, 30, 30);
  QFont font = Theme::font(TextStyle::TitleLarge);
  font.setPixelSize(24);
  painter.setFont(font);
  painter.setPen(_lit ? QColor(0xFF, 0x6F, 0x00) : QColor(0x9E, 0x9E, 0x9E));
  painter.drawText(QRectF(centre.x() - 30, centre.y() - 30, 60, 60), Qt::AlignCenter, _symbol);
}

MorseKeyButton::MorseKeyButton(QString symbol, QString hint, bool dash, QWidget* parent)
    : QAbstractButton(parent), _symbol(std::move(symbol)), _hint(std::move(hint)), _dash(dash) {
  // Clicking the button leaves the keyboard focus where it was, so keying by hand can go on.
  setFocusPolicy(Qt::NoFocus);
  setCursor(Qt::PointingHandCursor);
  // Built from the members, because the constructor's parameters have already been moved from.
  setAccessibleName(_symbol + QLatin1Char(' ') + _hint);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void MorseKeyButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const ColorScheme& colors = Theme::instance().colors();
  const QColor color = _dash ? colors.secondary : colors.primary;
  // The 2 px outline is centred on the box's edge; without this inset its outer half would be cut
  // off.
  const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
  painter.setPen(QPen(withAlpha(color, 100), 2));
  painter.setBrush(withAlpha(color, isDown() ? 60 : 30));
  painter.drawRoundedRect(box, 16, 16);
  QFont big = Theme::font(TextStyle::HeadlineMedium);
  big.setPixelSize(36);
  big.setWeight(QFont::Bold);
  QFont small = Theme::font(TextStyle::LabelMedium);
  small.setPixelSize(12);
  const QFontMetrics bigMetrics(big);
  const QFontMetrics smallMetrics(small);
  // Symbol and hint are centred as one block: heights of 42 and 15 make 57, so the block starts
  // 28.5 px above the centre.
  const int total = bigMetrics.height() + smallMetrics.height();
  const double top = box.center().y() - total / 2.0;
  painter.setFont(big);
  painter.setPen(color);
  painter.drawText(QRectF(box.left(), top, box.width(), bigMetrics.height()), Qt::AlignCenter,
                   _symbol);
  painter.setFont(small);
  painter.setPen(withAlpha(color, 180));
  painter.drawText(
      QRectF(box.left(), top + bigMetrics.height(), box.width(), smallMetrics.height()),
      Qt::AlignCenter, _hint);
}

MorseTreeView::MorseTreeView(QWidget* parent) : QWidget(parent) {
  setFixedHeight(280);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void MorseTreeView::setCode(const QString& code) {
  if (_code == code) return;
  _code = code;
  update();
}

// Gives -1 both for an empty code, which would otherwise match the root, and for a code that no
// node has.
int MorseTreeView::currentNode() const {
  if (_code.isEmpty()) return -1;
  const auto& nodes = morse::treeNodes();
  for (int i = 0; i < nodes.size(); ++i)
    if (nodes.at(i).code == _code) return i;
  return -1;
}

void MorseTreeView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const ColorScheme& colors = Theme::instance().colors();
  const auto& nodes = morse::treeNodes();
  const double w = width();
  // Five rows hold depths 0 to 4. At a height of 280 each is 56 px, so a node of depth 2 is
  // centred at y = 140.
  const double row = height() / 5.0;
  const auto place = [&](const morse::TreeNode& n) {
    return QPointF(n.x * w, n.depth * row + row / 2);
  };
  const auto nodeAt = [&](const QString& code) -> const morse::TreeNode* {
    for (const auto& n : nodes)
      if (n.code == code) return &n;
    return nullptr;
  };
  // Edges are drawn before the nodes, so that the circles cover the line ends.
  for (const auto& n : nodes) {
    if (n.depth == 0) continue;
    // A node's parent has the same code without its last symbol: "-." hangs below "-".
    const morse::TreeNode* parent = nodeAt(n.code.chopped(1));
    if (!parent) continue;
    // A keyed ".-" lights the edges to "." and ".-". Each lit edge takes its colour from the
    // symbol it adds.
    const bool onPath = _code.startsWith(n.code);
    QPen pen(onPath ? (n.code.endsWith(QLatin1Char('.')) ? colors.primary : colors.secondary)
                    : withAlpha(colors.onSurface, 30),
             onPath ? 2.5 : 1.0);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.drawLine(place(*parent), place(n));
  }
  for (const auto& n : nodes) {
    const bool root = n.code.isEmpty();
    const bool current = !root && n.code == _code;
    const bool onPath = root || (!_code.isEmpty() && _code.startsWith(n.code));
    const bool letter = !n.letter.isNull();
    // Radii run 16, 14, 12, 10 and 9 for depths 0 to 4; the floor of 9 applies only to the last.
    const double radius = std::max(9, 16 - 2 * n.depth);
    // The exact match wins over the path, and the path over the plain fill. The root counts as on
    // the path but keeps a plain fill.
    QColor fill;
    if (current)
      fill = colors.primary;
    else if (onPath && !root)
      fill = colors.primaryContainer;
    else
      fill = letter ? colors.surfaceContainerHighest : colors.surface;
    painter.setBrush(fill);
    if (root || letter)
      painter.setPen(current ? QPen(colors.primary, 2) : QPen(withAlpha(colors.outline, 60), 0.5));
    else
      painter.setPen(Qt::NoPen);
    const QPointF centre = place(n);
    painter.drawEllipse(centre, radius, radius);
    // Nodes without a letter stay as bare circles that only carry the path onwards.
    if (!root && !letter) continue;
    QFont font = Theme::font(TextStyle::LabelLarge);
    font.setPixelSize(std::max(13, 20 - 2 * n.depth));
    font.setWeight(current ? QFont::Bold : QFont::Medium);
    painter.setFont(font);
    painter.setPen(current  ? colors.onPrimary
                   : onPath ? colors.onPrimaryContainer
                            : withAlpha(colors.onSurface, 180));
    painter.drawText(
        QRectF(centre.x() - radius * 2, centre.y() - radius * 2, radius * 4, radius * 4),
        Qt::AlignCenter, root ? QStringLiteral("?") : QString(n.letter));
  }
}
