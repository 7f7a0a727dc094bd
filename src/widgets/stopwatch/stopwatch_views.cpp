/*
 * Shows the stopwatch's running time and its lists: disciplines, race participants, laps, campers
 * to pick and results by camper. In the lists a model answers roles from plain data and a
 * ThemedRowDelegate paints them. Buttons in rows are painted and are no widgets, so one function
 * gives a button's rectangle both to the delegate and to the view's hit test, which keeps the two
 * in step. The discipline and participant views report a request by signal and leave the data as
 * it is. Avatar pictures load in the background, and their arrival triggers a repaint.
 */
#include "widgets/stopwatch/stopwatch_views.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <algorithm>

#include "config/media_request.h"
#include "config/outside_address.h"
#include "l10n/app_localizations.h"
#include "platform/image_cache/image_cache.h"
#include "utils/initials.h"
#include "utils/spawn.h"
#include "widgets/common/icons.h"
#include "widgets/common/list_rows.h"
#include "widgets/common/swipe_dismiss_card.h"
#include "widgets/common/theme.h"

namespace {

// The size is in pixels because the rows are laid out in fixed pixel heights; `weight` is a
// QFont::Weight number such as 400 or 700.
QFont stopwatchFont(int pixelSize, int weight) {
  QFont font = Theme::font(TextStyle::BodyMedium);
  font.setPixelSize(pixelSize);
  font.setWeight(static_cast<QFont::Weight>(weight));
  return font;
}

void stopwatchGlyph(QPainter& painter, const QRect& rect, const QString& glyph, const QColor& color,
                    int pixelSize) {
  // Taken from a QRectF because QRect::center() rounds to a whole pixel. For a 40 px badge
  // starting at 0 this gives 20 and not 19, so a 22 px glyph starts at 9 and leaves 9 px on both
  // sides.
  const QPointF centre = QRectF(rect).center();
  paintMaterialIcon(
      painter, glyph,
      QRectF(centre.x() - pixelSize / 2.0, centre.y() - pixelSize / 2.0, pixelSize, pixelSize),
      color);
}

// A small circle with a number in it.
void numberCircle(QPainter& painter, const QPointF& centre, qreal radius, int number, int pixelSize,
                  const ColorScheme& colors) {
  painter.setPen(Qt::NoPen);
  painter.setBrush(colors.secondaryContainer);
  painter.drawEllipse(centre, radius, radius);
  // Qt::NoPen was for the circle's outline. Text is drawn with the pen, so without a new one the
  // number would not appear.
  painter.setPen(colors.onSecondaryContainer);
  painter.setFont(stopwatchFont(pixelSize, 600));
  painter.drawText(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius),
                   Qt::AlignCenter, QString::number(number));
}

// A pill-shaped button painted in a row.
void rowButton(QPainter& painter, const QRect& rect, const QString& text, const QColor& fill,
               const QColor& ink, bool bold) {
  painter.setPen(Qt::NoPen);
  painter.setBrush(fill);
  // Half the height as the radius rounds the ends fully: 18 for a button 36 px high.
  painter.drawRoundedRect(rect, rect.height() / 2.0, rect.height() / 2.0);
  painter.setPen(ink);
  painter.setFont(stopwatchFont(14, bold ? 700 : 500));
  painter.drawText(rect, Qt::AlignCenter, text);
}

// In a very narrow row the width left for text can come out negative; it counts as 0 then.
QString elided(const QString& text, const QFont& font, int width) {
  return QFontMetrics(font).elidedText(text, Qt::ElideRight, std::max(0, width));
}

// Functions and not constants, so tr2 is asked at each use, and a button is measured with the same
// text that is painted in it.
QString startLabel() { return tr2("Spustit", "Start"); }
QString finishLabel() { return tr2("DOBĚH", "FINISH"); }

}  // namespace

// ---- StopwatchTimerDisplay ----

StopwatchTimerDisplay::StopwatchTimerDisplay(int pixelSize, QWidget* parent)
    : QWidget(parent), _text(formatStopwatchElapsed(0)), _pixelSize(pixelSize) {
  setObjectName(QStringLiteral("timerDisplay"));
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  setAccessibleName(_text);
}

// The font at its full size. sizeHint measures with it, while paintEvent takes it as a start and
// shrinks its own copy.
QFont StopwatchTimerDisplay::displayFont() const {
  QFont font = Theme::font(TextStyle::DisplaySmall);
  // Never wider than a narrow window: the size gives way before the time is cut.
  font.setPixelSize(_pixelSize);
  font.setWeight(QFont::Bold);
  return font;
}

void StopwatchTimerDisplay::setMicroseconds(qint64 microseconds) {
  const QString text = formatStopwatchElapsed(microseconds);
  // Many calls fall within the last shown digit, and they end here without a repaint or a new
  // accessible name.
  if (text == _text) return;
  // True when the text became shorter as well. Digits share one width, so a changed digit needs a
  // repaint but a new layout is asked for only when the number of characters changes.
  const bool longer = text.size() != _text.size();
  _text = text;
  setAccessibleName(_text);
  if (longer) updateGeometry();
  update();
}

namespace {

// The width of the widest digit. Giving this much room to each digit keeps the time from jittering
// as narrow and wide digits alternate.
int stopwatchDigitCell(const QFontMetrics& metrics) {
  int widest = 0;
  for (char d = '0'; d <= '9'; ++d)
    widest = std::max(widest, metrics.horizontalAdvance(QChar::fromLatin1(d)));
  return widest;
}

// Digits count with the common cell and other characters with their own width. With a cell of 20
// and a colon of 8, "12:34" is 4 * 20 + 8 = 88 wide. paintEvent must advance by the same rule, or
// the text would sit off centre.
int stopwatchTextWidth(const QString& text, const QFontMetrics& metrics) {
  const int cell = stopwatchDigitCell(metrics);
  int width = 0;
  for (const QChar c : text) width += c.isDigit() ? cell : metrics.horizontalAdvance(c);
  return width;
}

}  // namespace

QSize StopwatchTimerDisplay::sizeHint() const {
  const QFontMetrics metrics(displayFont());
  // The extra 16 and 8 px leave a margin around the text.
  return {stopwatchTextWidth(_text, metrics) + 16, metrics.height() + 8};
}

QSize StopwatchTimerDisplay::minimumSizeHint() const { return sizeHint(); }

void StopwatchTimerDisplay::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::TextAntialiasing);
  QFont font = displayFont();
  QFontMetrics metrics(font);
  // Shrinks to the width it is given rather than be cut.
  while (stopwatchTextWidth(_text, metrics) > width() && font.pixelSize() > 12) {
    // The loop goes on while the size is above 12, so from an even size it ends at 12 at the
    // latest, even if the widget has no width at all.
    font.setPixelSize(font.pixelSize() - 2);
    // QFontMetrics keeps the font it was made from, so it has to be made anew after each change of
    // size.
    metrics = QFontMetrics(font);
  }
  painter.setFont(font);
  painter.setPen(Theme::instance().colors().onSurface);
  const int cell = stopwatchDigitCell(metrics);
  int x = (width() - stopwatchTextWidth(_text, metrics)) / 2;
  // Centres the line by its ascent and descent. With height 60, ascent 40 and descent 10 the
  // baseline is 45, so the line reaches from 5 to 55.
  const int baseline = (height() + metrics.ascent() - metrics.descent()) / 2;
  for (const QChar c : _text) {
    const int advance = c.isDigit() ? cell : metrics.horizontalAdvance(c);
    // Centres a digit in its cell: a "1" that is 12 wide in a cell of 20 starts 4 px further
    // right. For other characters the inset is 0.
    const int inset = (advance - metrics.horizontalAdvance(c)) / 2;
    painter.drawText(x + inset, baseline, QString(c));
    x += advance;
  }
}

// ---- Avatars ----

void StopwatchAvatarImages::setToken(std::optional<QString> token) {
  // The same token again is ignored, so repeated calls do not forget which paths are already on
  // their way.
  if (token == _token) return;
  _token = std::move(token);
  _requested.clear();
}

// Called while painting, so it answers at once: the picture if it is there, otherwise none, and
// the caller paints initials. The first call for a path starts the load; when that ends, changed()
// leads to a repaint, whose call finds the result in `_loaded`.
std::optional<QImage> StopwatchAvatarImages::imageOf(const Camper& camper) {
  const QString path = camper.sProfileImage.value_or(QString());
  if (path.isEmpty()) return std::nullopt;
  const auto found = _loaded.constFind(path);
  if (found != _loaded.constEnd()) {
    // A null image marks a path that gave no picture. It is kept as an answer, so repaints do not
    // start another request for it.
    if (found->isNull()) return std::nullopt;
    return *found;
  }
  // A row may be painted many times while its picture is on the way; the set keeps those paints
  // from starting more downloads.
  if (_requested.contains(path)) return std::nullopt;
  _requested.insert(path);
  const MediaRequest request = outside_address::stopwatchPhoto.read(path, _token);
  if (request.url.isEmpty()) {
    // No changed() is needed here, because the caller gets its answer in this same call.
    _loaded.insert(path, QImage());
    return std::nullopt;
  }
  QPointer<StopwatchAvatarImages> self(this);
  // The lambda captures nothing and takes what it needs as parameters. Parameters are copied into
  // the coroutine's frame, while captures would live in the lambda object, which is gone once this
  // statement ends, before the download does.
  spawn(
      [](QPointer<StopwatchAvatarImages> self, MediaRequest request,
         QString path) -> QCoro::Task<void> {
        QImage image;
        try {
          const QByteArray bytes =
              co_await ImageCache::shared().fetch(request.url, request.headers);
          // Bytes that are no readable picture leave `image` null, which is then stored just like
          // a failed download.
          image.loadFromData(bytes);
        } catch (const ImageCacheError&) {
          image = QImage();  // the initials stay
        }
        if (!self) co_return;
        // Stored before the signal, so the repaint that follows finds it.
        self->_loaded.insert(path, image);
        emit self->changed();
      }(self, request, path),
      QStringLiteral("StopwatchAvatarImages.load"), ErrorKind::caught);
  return std::nullopt;
}

void paintStopwatchAvatar(QPainter& painter, const QRect& rect, const QString& name,
                          const std::optional<QImage>& image) {
  const ColorScheme& colors = Theme::instance().colors();
  // The clip path and the render hint set below must not carry over to what the caller paints
  // next.
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  if (image && !image->isNull()) {
    QPainterPath circle;
    circle.addEllipse(QRectF(rect));
    painter.setClipPath(circle);
    // Scales until the square is covered and then takes the middle. A picture of 100 x 200 for a
    // 44 px square becomes 44 x 88, and the part shown starts 22 px from its top.
    const QImage scaled =
        image->scaled(rect.size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    painter.drawImage(rect.topLeft(), scaled,
                      QRect((scaled.width() - rect.width()) / 2,
                            (scaled.height() - rect.height()) / 2, rect.width(), rect.height()));
  } else {
    // Spacing and letter case are evened out first, so names that differ only there get the same
    // hue. The remainder keeps the hue between 0 and 359.
    const double hue = double(qHash(name.simplified().toLower()) % 360);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::tone(hue, 36, colors.dark ? 30 : 88));
    painter.drawEllipse(rect);
    painter.setPen(colors.onSurface);
    // The letters grow with the circle but stay at least 10 px: a 44 px avatar gives 44 * 13 / 40
    // = 14, a 20 px one would give 6 and gets 10.
    painter.setFont(stopwatchFont(std::max(10, rect.height() * 13 / 40), 700));
    painter.drawText(rect, Qt::AlignCenter, avatarInitials(name));
  }
  painter.restore();
}

void paintStopwatchRank(QPainter& painter, const QRect& rect, int rank, int medalPixelSize) {
  const ColorScheme& colors = Theme::instance().colors();
  // The medals are indexed by rank - 1, so the range check also guards the array. Other ranks go
  // to numberCircle, where `medalPixelSize` plays no part.
  if (rank >= 1 && rank <= 3) {
    static const QString medals[] = {QStringLiteral("🥇"), QStringLiteral("🥈"),
                                     QStringLiteral("🥉")};
    painter.setPen(colors.onSurface);
    painter.setFont(stopwatchFont(medalPixelSize, 400));
    painter.drawText(rect, Qt::AlignCenter, medals[rank - 1]);
    return;
  }
  numberCircle(painter, QRectF(rect).center(), 14, rank, 12, colors);
}

// ---- Disciplines ----

QString stopwatchEventSubtitle(const StopwatchEvent& event) {
  const QDate date = event.createdAt.date();
  // Day and month have no leading zeros: 5 March 2024 reads "5.3.2024".
  QString text = QStringLiteral("%1.%2.%3").arg(date.day()).arg(date.month()).arg(date.year());
  if (event.isRaceMode) text += QStringLiteral(" · ") + tr2("Závodní režim", "Race mode");
  return text;
}

QVariant StopwatchEventModel::data(const QModelIndex& index, int role) const {
  const std::shared_ptr<StopwatchEvent>* found = rowOf(index);
  if (!found) return {};
  // Dereferenced twice: the pointer that rowOf returned, then the shared_ptr it points to.
  const StopwatchEvent& event = **found;
  switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
      return event.name;
    case IdRole:
      return event.id;
    case SubtitleRole:
      return stopwatchEventSubtitle(event);
    case RaceRole:
      return event.isRaceMode;
    default:
      return {};
  }
}

namespace {

constexpr int kEventRowHeight = 72;

QRect eventStartRect(const QRect& row) {
  // The same size and weight that rowButton uses for text that is not bold; another font here
  // would give a button too narrow or too wide for its label.
  const QFontMetrics metrics(stopwatchFont(14, 500));
  const int width = metrics.horizontalAdvance(startLabel()) + 32;
  // QRect::right() is the last pixel inside the rectangle, hence the + 1: the button's own right()
  // then lies exactly kSidePadding before the row's.
  return QRect(row.right() - ThemedRowDelegate::kSidePadding - width + 1, row.center().y() - 18,
               width, 36);
}

}  // namespace

// Paints a discipline row, moved left by `offset` if it is the one being swiped. The view sets
// both fields and repaints its viewport; the delegate only reads them.
class StopwatchEventListView::Delegate : public ThemedRowDelegate {
 public:
  explicit Delegate(QObject* parent) : ThemedRowDelegate(kEventRowHeight, parent) {}
  // A persistent index follows its row when others are inserted or removed, and turns invalid when
  // the row itself goes.
  QPersistentModelIndex swiped;
  int offset = 0;

 protected:
  void paintRow(QPainter* painter, const QStyleOptionViewItem& option, const QRect& rect,
                const QModelIndex& index, const ColorScheme& colors) const override {
    const int shift = swiped.isValid() && swiped == index ? offset : 0;
    // The red background is painted first and the row's surface over it, moved by `shift`. At -80
    // the surface leaves the rightmost 80 px free, and the red shows there.
    if (shift < 0) {
      paintSwipeBackground(*painter, option.rect, shift, colors.red700, QStringLiteral("delete"),
                           Qt::white, 0);
      painter->fillRect(option.rect.translated(shift, 0), colors.surface);
    }
    // From here on everything moves with the row, the button included.
    painter->translate(shift, 0);
    const bool race = index.data(StopwatchEventModel::RaceRole).toBool();
    const QRect badge(rect.left(), rect.center().y() - 20, 40, 40);
    painter->setPen(Qt::NoPen);
    painter->setBrush(race ? colors.primaryContainer : colors.surfaceContainerHighest);
    painter->drawEllipse(badge);
    stopwatchGlyph(*painter, badge, race ? QStringLiteral("flag") : QStringLiteral("timer"),
                   race ? colors.onPrimaryContainer : colors.onSurfaceVariant, 22);
    // Takes option.rect, the full row that visualRect also gives to startButtonRect, because
    // eventStartRect takes off the side padding itself.
    const QRect start = eventStartRect(option.rect);
    const int textLeft = badge.right() + 16;
    const int textWidth = start.left() - 12 - textLeft;
    const QFont title = stopwatchFont(16, 500);
    painter->setFont(title);
    painter->setPen(colors.onSurface);
    painter->drawText(QRect(textLeft, rect.top() + 14, textWidth, 24),
                      Qt::AlignLeft | Qt::AlignVCenter,
                      elided(index.data(Qt::DisplayRole).toString(), title, textWidth));
    const QFont sub = stopwatchFont(13, 400);
    painter->setFont(sub);
    painter->setPen(colors.onSurfaceVariant);
    painter->drawText(
        QRect(textLeft, rect.top() + 38, textWidth, 20), Qt::AlignLeft | Qt::AlignVCenter,
        elided(index.data(StopwatchEventModel::SubtitleRole).toString(), sub, textWidth));
    rowButton(*painter, start, startLabel(), colors.secondaryContainer, colors.onSecondaryContainer,
              false);
  }
};

StopwatchEventListView::StopwatchEventListView(QWidget* parent)
    : SwipeRowsView(0.4, parent), _delegate(new Delegate(this)) {
  setObjectName(QStringLiteral("stopwatchEvents"));
  setFrameShape(QFrame::NoFrame);
  setSelectionMode(QAbstractItemView::NoSelection);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setUniformItemSizes(true);
  setMouseTracking(true);
  setItemDelegate(_delegate);
  fitListRowsToViewport(this);
  _swipe.setDirections(true, false);
  _longPress.setSingleShot(true);
  _longPress.setInterval(500);
  // The timer starts with the press and is stopped by a swipe or by the release, so it runs out
  // only for a row held still for 500 ms. The row may have been removed in that time, hence the
  // check of `_pressed`.
  connect(&_longPress, &QTimer::timeout, this, [this] {
    if (!_pressed.isValid() || _offset != 0) return;
    // Read before `_pressed` is cleared, as nothing would name the row afterwards.
    const QString id = _pressed.data(StopwatchEventModel::IdRole).toString();
    _swipe.release(0, 1);
    _pressed = QPersistentModelIndex();
    // Comes last, with the gesture already cleared, so a slot that changes the rows or opens a
    // dialog meets no half-finished press.
    emit deleteRequested(id);
  });
}

// The button's place in a row at rest, without the shift of a swipe.
QRect StopwatchEventListView::startButtonRect(const QModelIndex& index) const {
  return eventStartRect(visualRect(index));
}

void StopwatchEventListView::setOffset(int offset) {
  // Rows move to the left only: an offset of 30 becomes 0, while -30 stays.
  _offset = std::min(0, offset);
  _delegate->swiped = _pressed;
  _delegate->offset = _offset;
  viewport()->update();
}

// Puts the swiped row back. After a full swipe mouseReleaseEvent leaves the row aside, and it
// stays so until this is called.
void StopwatchEventListView::restoreSwipe() {
  _delegate->swiped = QPersistentModelIndex();
  _delegate->offset = 0;
  _offset = 0;
  viewport()->update();
}

void StopwatchEventListView::mousePressEvent(QMouseEvent* event) {
  // Has to run before `_pressed` is read, since the code here only clears that field and does not
  // set it to a row.
  SwipeRowsView::mousePressEvent(event);
  if (event->button() == Qt::LeftButton && _pressed.isValid()) _longPress.start();
}

void StopwatchEventListView::mouseMoveEvent(QMouseEvent* event) {
  if (!_swipe.isActive()) return QListView::mouseMoveEvent(event);
  // No offset means that the movement does not count as a swipe, and the long press goes on
  // waiting.
  if (const std::optional<int> offset = _swipe.move(event->position().x())) {
    _longPress.stop();
    setOffset(*offset);
  }
}

void StopwatchEventListView::mouseReleaseEvent(QMouseEvent* event) {
  QListView::mouseReleaseEvent(event);
  _longPress.stop();
  const std::optional<SwipeEnd> end = endSwipe(event);
  if (!end) return;
  const QPersistentModelIndex& pressed = end->row;
  // The row was removed during the gesture, so there is no id to report.
  if (!pressed.isValid()) return restoreSwipe();
  const QString id = pressed.data(StopwatchEventModel::IdRole).toString();
  if (end->released == HorizontalSwipe::Release::past) {
    // The row stays aside in red until the question is answered.
    emit deleteRequested(id);
    return;
  }
  // Runs before the test below, so the row is back at rest, where startButtonRect expects it.
  restoreSwipe();
  // Only a tap may start a discipline; a swipe that was given up and happened to end over the
  // button does not.
  if (end->released == HorizontalSwipe::Release::tap &&
      startButtonRect(pressed).contains(event->position().toPoint())) {
    emit started(id);
  }
}

// Gives the keyboard the actions of the swipe and of the Start button. They act on the current
// row, because selection is switched off in this view.
void StopwatchEventListView::keyPressEvent(QKeyEvent* event) {
  const QModelIndex current = currentIndex();
  if (current.isValid()) {
    const QString id = current.data(StopwatchEventModel::IdRole).toString();
    if (event->key() == Qt::Key_Delete) return emit deleteRequested(id);
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) return emit started(id);
  }
  QListView::keyPressEvent(event);
}

// ---- Race participants ----

void StopwatchParticipantModel::setRows(QList<Camper> participants, QHash<qint64, qint64> finishes,
                                        bool running) {
  // A reset makes the view drop its current row and lay everything out again, so unchanged data
  // must not cause one.
  if (participants == _campers && finishes == _finishes && running == _running) return;
  beginResetModel();
  _campers = std::move(participants);
  _finishes = std::move(finishes);
  _running = running;
  endResetModel();
}

int StopwatchParticipantModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(_campers.size());
}

QVariant StopwatchParticipantModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= _campers.size()) return {};
  const Camper& camper = _campers.at(index.row());
  switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
      return camper.fullName();
    case CamperRole:
      // This is the row number, meant for camperAt. StopwatchCamperModel answers its own role of
      // this name with the camper's nId.
      return QVariant::fromValue(index.row());
    case FinishRole: {
      const auto found = _finishes.constFind(camper.nId);
      // An invalid QVariant means not finished yet. The delegate tests isValid() and not the
      // value, so a time of 0 still counts as a finish.
      return found == _finishes.constEnd() ? QVariant() : QVariant(*found);
    }
    case CanFinishRole:
      // Governs both the painting of the button and whether a click on it is taken, so a camper
      // with a recorded time cannot be finished again from the list.
      return _running && !_finishes.contains(camper.nId);
    default:
      return {};
  }
}

namespace {

constexpr int kParticipantRowHeight = 76;

QRect participantFinishRect(const QRect& row) {
  const QFontMetrics metrics(stopwatchFont(14, 700));
  // At least 80 px wide: a label of 40 px would give 72 and gets 80, one of 60 px gives 92. The
  // further 12 px in the next line keep the button off the edge of the card.
  const int width = std::max(80, metrics.horizontalAdvance(finishLabel()) + 32);
  return QRect(row.right() - ThemedRowDelegate::kSidePadding - 12 - width + 1,
               row.center().y() - 18, width, 36);
}

// Paints a participant as a card: avatar, name and group on the left, and on the right the time
// once finished, or the finish button while that is possible.
class StopwatchParticipantDelegate : public ThemedRowDelegate {
 public:
  StopwatchParticipantDelegate(StopwatchAvatarImages* avatars, QObject* parent)
      : ThemedRowDelegate(kParticipantRowHeight, parent), _avatars(avatars) {}

 protected:
  void paintRow(QPainter* painter, const QStyleOptionViewItem& option, const QRect& rect,
                const QModelIndex& index, const ColorScheme& colors) const override {
    // Holds only if the view shows a StopwatchParticipantModel directly; with a proxy model in
    // between, this cast would be wrong.
    const auto* model = static_cast<const StopwatchParticipantModel*>(index.model());
    const Camper& camper = model->camperAt(index.row());
    const QVariant finish = index.data(StopwatchParticipantModel::FinishRole);
    const QRect card = rect.adjusted(0, 4, 0, -4);
    painter->setPen(Qt::NoPen);
    QColor fill = colors.surfaceContainerLow;
    if (finish.isValid()) fill = Theme::blend(fill, colors.primaryContainer, 0.5);
    painter->setBrush(fill);
    painter->drawRoundedRect(card, 12, 12);
    const QRect avatar(card.left() + 12, card.center().y() - 22, 44, 44);
    paintStopwatchAvatar(*painter, avatar, camper.fullName(),
                         _avatars ? _avatars->imageOf(camper) : std::nullopt);
    // The limit for the name and group. It moves left to the time or the button when there is one,
    // so a long name is elided before it runs under them.
    int trailingLeft = card.right() - 12;
    if (finish.isValid()) {
      const QFont bold = stopwatchFont(14, 700);
      const QString time = formatStopwatchMs(finish.toLongLong());
      // The 48 px are 28 for the check mark on the left, 8 on the right and 12 to spare around the
      // time.
      const int width = QFontMetrics(bold).horizontalAdvance(time) + 48;
      const QRect chip(card.right() - 12 - width + 1, card.center().y() - 16, width, 32);
      painter->setPen(colors.outlineVariant);
      painter->setBrush(colors.surface);
      painter->drawRoundedRect(chip, 8, 8);
      stopwatchGlyph(*painter, QRect(chip.left() + 6, chip.top() + 6, 20, 20),
                     QStringLiteral("check_circle"), colors.green700, 18);
      painter->setFont(bold);
      painter->setPen(colors.onSurface);
      painter->drawText(chip.adjusted(28, 0, -8, 0), Qt::AlignCenter, time);
      trailingLeft = chip.left();
    } else if (index.data(StopwatchParticipantModel::CanFinishRole).toBool()) {
      // Uses the full row and not `card`, because finishButtonRect works from visualRect;
      // otherwise clicks would miss the painted button.
      const QRect button = participantFinishRect(option.rect);
      rowButton(*painter, button, finishLabel(), colors.orange700, Qt::black, true);
      trailingLeft = button.left();
    }
    const int textLeft = avatar.right() + 12;
    const int textWidth = trailingLeft - 12 - textLeft;
    const QFont title = stopwatchFont(15, 500);
    const bool hasGroup = !camper.sGroupName.isEmpty();
    painter->setFont(title);
    painter->setPen(colors.onSurface);
    // Without a group the name is centred in the whole card; with one it moves up to leave room
    // for the second line.
    painter->drawText(QRect(textLeft, hasGroup ? card.top() + 12 : card.top(), textWidth,
                            hasGroup ? 22 : card.height()),
                      Qt::AlignLeft | Qt::AlignVCenter,
                      elided(camper.fullName(), title, textWidth));
    if (hasGroup) {
      const QFont sub = stopwatchFont(13, 400);
      painter->setFont(sub);
      painter->setPen(colors.onSurfaceVariant);
      painter->drawText(QRect(textLeft, card.top() + 36, textWidth, 20),
                        Qt::AlignLeft | Qt::AlignVCenter,
                        elided(camper.sGroupName, sub, textWidth));
    }
  }

 private:
  // A QPointer, as the image store belongs to someone else and may be gone before the view.
  QPointer<StopwatchAvatarImages> _avatars;
};

}  // namespace

StopwatchParticipantListView::StopwatchParticipantListView(StopwatchAvatarImages* avatars,
                                                           QWidget* parent)
    : QListView(parent) {
  setObjectName(QStringLiteral("raceParticipants"));
  setFrameShape(QFrame::NoFrame);
  setSelectionMode(QAbstractItemView::NoSelection);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setUniformItemSizes(true);
  setItemDelegate(new StopwatchParticipantDelegate(avatars, this));
  fitListRowsToViewport(this);
  if (avatars) {
    // The signal does not say which picture came, so the whole visible part is repainted. The
    // viewport as context ends the connection together with the view.
    connect(avatars, &StopwatchAvatarImages::changed, viewport(), [this] { viewport()->update(); });
  }
}

QRect StopwatchParticipantListView::finishButtonRect(const QModelIndex& index) const {
  return participantFinishRect(visualRect(index));
}

void StopwatchParticipantListView::mouseReleaseEvent(QMouseEvent* event) {
  QListView::mouseReleaseEvent(event);
  if (event->button() != Qt::LeftButton) return;
  const QModelIndex index = indexAt(event->position().toPoint());
  // Asked at the moment of the release, so a row whose camper has finished since the press sends
  // nothing.
  if (!index.isValid() || !index.data(StopwatchParticipantModel::CanFinishRole).toBool()) return;
  if (!finishButtonRect(index).contains(event->position().toPoint())) return;
  const auto* rows = static_cast<const StopwatchParticipantModel*>(model());
  // A copy on purpose: a slot may call setRows, which replaces the list that camperAt refers into.
  const Camper camper = rows->camperAt(index.row());
  emit finished(camper);
}

// ---- Laps ----

void StopwatchLapModel::setMarks(QList<qint64> marksMs) {
  if (marksMs == _marks) return;
  beginResetModel();
  _marks = std::move(marksMs);
  // Worked out within the same reset, because data() reads `_own` and `_marks` at the same
  // position and both must have the same length.
  _own = stopwatchLapDurations(_marks);
  endResetModel();
}

int StopwatchLapModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(_marks.size());
}

QVariant StopwatchLapModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= _marks.size()) return {};
  // The latest lap at the top.
  const int lap = static_cast<int>(_marks.size()) - 1 - index.row();
  switch (role) {
    case NumberRole:
      // Numbers count from 1. With three marks row 0 is lap index 2 and shows 3, and the last row
      // shows 1.
      return lap + 1;
    case Qt::DisplayRole:
    case OwnRole:
      return formatStopwatchMs(_own.at(lap));
    case MarkRole:
      return formatStopwatchMs(_marks.at(lap));
    default:
      return {};
  }
}

namespace {

constexpr int kLapRowHeight = 40;

// Paints a lap: its number in a circle, its own time beside it and the mark at the right edge.
class StopwatchLapDelegate : public ThemedRowDelegate {
 public:
  using ThemedRowDelegate::ThemedRowDelegate;

 protected:
  void paintRow(QPainter* painter, const QStyleOptionViewItem&, const QRect& rect,
                const QModelIndex& index, const ColorScheme& colors) const override {
    numberCircle(*painter, QPointF(rect.left() + 14, rect.center().y()), 14,
                 index.data(StopwatchLapModel::NumberRole).toInt(), 11, colors);
    painter->setFont(stopwatchFont(15, 700));
    painter->setPen(colors.onSurface);
    // The circle takes the first 28 px; starting at 40 leaves a gap of 12.
    painter->drawText(rect.adjusted(40, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                      index.data(StopwatchLapModel::OwnRole).toString());
    painter->setFont(stopwatchFont(12, 400));
    painter->setPen(colors.outline);
    painter->drawText(rect, Qt::AlignRight | Qt::AlignVCenter,
                      index.data(StopwatchLapModel::MarkRole).toString());
  }
};

}  // namespace

StopwatchLapListView::StopwatchLapListView(QWidget* parent) : QListView(parent) {
  setObjectName(QStringLiteral("laps"));
  setFrameShape(QFrame::NoFrame);
  setSelectionMode(QAbstractItemView::NoSelection);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setUniformItemSizes(true);
  setItemDelegate(new StopwatchLapDelegate(kLapRowHeight, this));
  fitListRowsToViewport(this);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize StopwatchLapListView::sizeHint() const {
  const int rows = model() ? model()->rowCount() : 0;
  // Grows with the laps up to 160 px and then scrolls: with no frame three laps give 120, four
  // give 160 and five stay at 160. Without a model the rows count as none.
  return {320, std::min(160, rows * kLapRowHeight + 2 * frameWidth())};
}

// ---- Camper pickers ----

void StopwatchCamperModel::setTicked(const QSet<qint64>* ticked) { _ticked = ticked; }

// The model holds only a pointer to the caller's set of ticked ids and cannot see it change, so
// the caller has to call this afterwards. The set must outlive its use here. An empty list is left
// out, as index(rowCount() - 1) would ask for row -1.
void StopwatchCamperModel::refreshTicks() {
  if (!rows().isEmpty()) emit dataChanged(index(0), index(rowCount() - 1), {TickedRole});
}

QVariant StopwatchCamperModel::data(const QModelIndex& index, int role) const {
  const Camper* found = rowOf(index);
  if (!found) return {};
  const Camper& camper = *found;
  switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
      return camper.fullName();
    case CamperRole:
      return camper.nId;
    case TickedRole:
      // Without a set the answer is false for any camper.
      return _ticked && _ticked->contains(camper.nId);
    default:
      return {};
  }
}

namespace {

// Paints a camper to pick: a tick box if the model has ticks, a circle with the initial, the name
// and, where there is one, the group.
class StopwatchCamperDelegate : public ThemedRowDelegate {
 public:
  using ThemedRowDelegate::ThemedRowDelegate;

 protected:
  void paintRow(QPainter* painter, const QStyleOptionViewItem&, const QRect& rect,
                const QModelIndex& index, const ColorScheme& colors) const override {
    // Needs the StopwatchCamperModel itself as the view's model, without a proxy in between.
    const auto* model = static_cast<const StopwatchCamperModel*>(index.model());
    const Camper& camper = model->rows().at(index.row());
    int left = rect.left();
    if (model->hasTicks()) {
      const bool ticked = index.data(StopwatchCamperModel::TickedRole).toBool();
      const QRect box(left, rect.center().y() - 10, 20, 20);
      painter->setPen(QPen(ticked ? colors.primary : colors.onSurfaceVariant, 2));
      painter->setBrush(ticked ? colors.primary : Qt::transparent);
      painter->drawRoundedRect(box, 3, 3);
      if (ticked) stopwatchGlyph(*painter, box, QStringLiteral("check"), colors.onPrimary, 18);
      // Without ticks the circle starts at the row's left edge; with them it moves behind the box.
      // From a left edge of 16 the box covers 16 to 35 and the circle starts at 51.
      left = box.right() + 16;
    }
    const QRect circle(left, rect.center().y() - 20, 40, 40);
    painter->setPen(Qt::NoPen);
    painter->setBrush(colors.primaryContainer);
    painter->drawEllipse(circle);
    painter->setPen(colors.onPrimaryContainer);
    painter->setFont(stopwatchFont(16, 600));
    painter->drawText(circle, Qt::AlignCenter, stopwatchCamperInitial(camper));
    const int textLeft = circle.right() + 16;
    const int textWidth = rect.right() - textLeft;
    const bool hasGroup = !camper.sGroupName.isEmpty();
    const QFont title = stopwatchFont(16, 400);
    painter->setFont(title);
    painter->setPen(colors.onSurface);
    // With a group the name has the 24 px from 8 and the group the 20 px from 32, which fits the
    // row height of 60 given in makeStopwatchCamperListView.
    painter->drawText(QRect(textLeft, hasGroup ? rect.top() + 8 : rect.top(), textWidth,
                            hasGroup ? 24 : rect.height()),
                      Qt::AlignLeft | Qt::AlignVCenter,
                      elided(camper.fullName(), title, textWidth));
    if (hasGroup) {
      const QFont sub = stopwatchFont(13, 400);
      painter->setFont(sub);
      painter->setPen(colors.onSurfaceVariant);
      painter->drawText(QRect(textLeft, rect.top() + 32, textWidth, 20),
                        Qt::AlignLeft | Qt::AlignVCenter,
                        elided(camper.sGroupName, sub, textWidth));
    }
  }
};

}  // namespace

QListView* makeStopwatchCamperListView(StopwatchCamperModel* model, QWidget* parent) {
  auto* view = new QListView(parent);
  view->setObjectName(QStringLiteral("stopwatchCampers"));
  view->setFrameShape(QFrame::NoFrame);
  view->setSelectionMode(QAbstractItemView::NoSelection);
  view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  view->setUniformItemSizes(true);
  view->setMouseTracking(true);
  // setModel does not take ownership, so the model stays the caller's. The delegate below is a
  // child of the view and goes with it.
  view->setModel(model);
  view->setItemDelegate(new StopwatchCamperDelegate(60, view));
  fitListRowsToViewport(view);
  return view;
}

// ---- Results by camper ----

QList<StopwatchResultsModel::Row> stopwatchAttemptRows(
    const QList<std::shared_ptr<StopwatchResult>>& attempts, const StopwatchResult& best) {
  using Row = StopwatchResultsModel::Row;
  using Kind = StopwatchResultsModel::Kind;
  // Several attempts give a heading row each, followed by its laps; a single attempt gives just
  // its laps, since the camper's own row already shows its time. Two attempts, the first with two
  // laps and the second with none, give four rows: attempt, lap, lap, attempt.
  QList<Row> rows;
  const auto laps = [&rows](const StopwatchResult& result) {
    const QList<qint64> own = stopwatchLapDurations(result.lapTimes);
    for (int i = 0; i < own.size(); ++i) {
      Row lap;
      lap.kind = Kind::lap;
      lap.number = i + 1;
      lap.time = formatStopwatchMs(own.at(i));
      // Relies on stopwatchLapDurations returning no more entries than `lapTimes` has, as both are
      // read at the same index.
      lap.mark = formatStopwatchMs(result.lapTimes.at(i));
      rows << lap;
    }
  };
  if (attempts.size() == 1) {
    laps(*attempts.first());
    return rows;
  }
  for (int i = 0; i < attempts.size(); ++i) {
    const StopwatchResult& attempt = *attempts.at(i);
    Row row;
    row.kind = Kind::attempt;
    row.number = i + 1;
    // Compared by time and not by identity, so two attempts that share the best time are both
    // marked.
    row.best = attempt.elapsedMilliseconds == best.elapsedMilliseconds;
    row.title = tr2("Pokus %1", "Attempt %1").arg(i + 1);
    if (row.best) row.title += u' ' + tr2("(nejlepší)", "(best)");
    row.time = formatStopwatchMs(attempt.elapsedMilliseconds);
    rows << row;
    laps(attempt);
  }
  return rows;
}

void StopwatchResultsModel::setSummary(QList<StopwatchCamperResults> summary) {
  _summary = std::move(summary);
  // `_expanded` is kept, so campers that were open stay open with the new results.
  rebuild();
}

void StopwatchResultsModel::toggle(int row) {
  // Clicks on attempt and lap rows arrive here too and are ignored; only a camper's row opens and
  // closes.
  if (row < 0 || row >= _rows.size() || _rows.at(row).kind != Kind::camper) return;
  // Open campers are remembered by id and not by row, because rows shift whenever a camper above
  // opens or the ranking changes. `best` must be set in each entry of the summary, here and in
  // rebuild.
  const qint64 camperId = _summary.at(_rows.at(row).camper).best->camperId;
  // remove() answers whether the id was there: if so, the camper is now closed, otherwise it is
  // added and opens.
  if (!_expanded.remove(camperId)) _expanded.insert(camperId);
  rebuild();
}

// Flattens the summary into one list of rows. With three campers, of whom the second is open with
// a single attempt of two laps, the rows are camper, camper, lap, lap, camper.
void StopwatchResultsModel::rebuild() {
  beginResetModel();
  _rows.clear();
  for (int i = 0; i < _summary.size(); ++i) {
    const StopwatchCamperResults& camper = _summary.at(i);
    Row row;
    row.kind = Kind::camper;
    row.camper = i;
    // The rank is simply the position, so the summary has to arrive already in order of rank.
    row.number = i + 1;
    row.title = camper.best->camperName;
    row.time = formatStopwatchMs(camper.best->elapsedMilliseconds);
    row.expanded = _expanded.contains(camper.best->camperId);
    _rows << row;
    if (!row.expanded) continue;
    for (Row child : stopwatchAttemptRows(camper.attempts, *camper.best)) {
      // Ties the row to its entry in `_summary`; stopwatchAttemptRows does not know that position
      // and leaves the field alone.
      child.camper = i;
      _rows << child;
    }
  }
  endResetModel();
}

int StopwatchResultsModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(_rows.size());
}

QVariant StopwatchResultsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= _rows.size()) return {};
  const Row& row = _rows.at(index.row());
  switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
    case TitleRole:
      // Lap rows carry no title, so they answer with their number.
      return row.kind == Kind::lap ? QString::number(row.number) : row.title;
    case KindRole:
      return static_cast<int>(row.kind);
    case TimeRole:
      return row.time;
    case RankRole:
      // Means the rank, the attempt's number or the lap's number, depending on the kind of row.
      return row.number;
    case BestRole:
      return row.best;
    case MarkRole:
      return row.mark;
    case ExpandedRole:
      return row.expanded;
    default:
      return {};
  }
}

namespace {

// Paints the three kinds of row, with attempts and laps indented further than the camper they
// belong to.
class StopwatchResultsDelegate : public ThemedRowDelegate {
 public:
  using ThemedRowDelegate::ThemedRowDelegate;

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const auto kind = static_cast<StopwatchResultsModel::Kind>(
        index.data(StopwatchResultsModel::KindRole).toInt());
    // Camper rows are taller than the rest, so this replaces the single height given to the
    // constructor.
    return listRowHint(option, kind == StopwatchResultsModel::Kind::camper ? 64 : 40);
  }

 protected:
  void paintRow(QPainter* painter, const QStyleOptionViewItem&, const QRect& rect,
                const QModelIndex& index, const ColorScheme& colors) const override {
    using Kind = StopwatchResultsModel::Kind;
    const auto kind = static_cast<Kind>(index.data(StopwatchResultsModel::KindRole).toInt());
    const QString time = index.data(StopwatchResultsModel::TimeRole).toString();
    if (kind == Kind::camper) {
      const QRect badge(rect.left(), rect.center().y() - 20, 40, 40);
      paintStopwatchRank(*painter, badge, index.data(StopwatchResultsModel::RankRole).toInt(), 22);
      const QFont bold = stopwatchFont(16, 700);
      // The row is divided from the right: time, chevron, name. With a right edge of 399 and a
      // time of 72 px, timeWidth is 80, the chevron starts at 287 and the name must end before
      // 279.
      const int timeWidth = QFontMetrics(bold).horizontalAdvance(time) + 8;
      const QFont title = stopwatchFont(16, 500);
      const int textLeft = badge.right() + 16;
      // Opens and closes the camper's attempts.
      const QRect chevron(rect.right() - timeWidth - 32, rect.center().y() - 12, 24, 24);
      stopwatchGlyph(*painter, chevron,
                     index.data(StopwatchResultsModel::ExpandedRole).toBool()
                         ? QStringLiteral("expand_less")
                         : QStringLiteral("expand_more"),
                     colors.onSurfaceVariant, 22);
      const int textWidth = chevron.left() - 8 - textLeft;
      painter->setFont(title);
      painter->setPen(colors.onSurface);
      painter->drawText(
          QRect(textLeft, rect.top(), textWidth, rect.height()), Qt::AlignLeft | Qt::AlignVCenter,
          elided(index.data(StopwatchResultsModel::TitleRole).toString(), title, textWidth));
      painter->setFont(bold);
      painter->drawText(rect, Qt::AlignRight | Qt::AlignVCenter, time);
      return;
    }
    if (kind == Kind::attempt) {
      const bool best = index.data(StopwatchResultsModel::BestRole).toBool();
      const QFont font = stopwatchFont(14, best ? 700 : 400);
      painter->setFont(font);
      painter->setPen(best ? colors.primary : colors.onSurface);
      painter->drawText(rect.adjusted(72, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                        index.data(StopwatchResultsModel::TitleRole).toString());
      painter->setPen(best ? colors.primary : colors.outline);
      painter->drawText(rect, Qt::AlignRight | Qt::AlignVCenter, time);
      return;
    }
    // The circle's left edge lies at 88, beyond the 72 where attempt titles start. It is 22 px
    // wide, so the time at 120 follows after a gap of 10.
    numberCircle(*painter, QPointF(rect.left() + 88 + 11, rect.center().y()), 11,
                 index.data(StopwatchResultsModel::RankRole).toInt(), 10, colors);
    painter->setFont(stopwatchFont(13, 400));
    painter->setPen(colors.onSurface);
    painter->drawText(rect.adjusted(88 + 32, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, time);
    painter->setFont(stopwatchFont(12, 400));
    painter->setPen(colors.outline);
    painter->drawText(rect, Qt::AlignRight | Qt::AlignVCenter,
                      index.data(StopwatchResultsModel::MarkRole).toString());
  }
};

}  // namespace

QListView* makeStopwatchResultsView(StopwatchResultsModel* model, QWidget* parent) {
  auto* view = new QListView(parent);
  view->setObjectName(QStringLiteral("stopwatchResults"));
  view->setFrameShape(QFrame::NoFrame);
  view->setSelectionMode(QAbstractItemView::NoSelection);
  // Uniform item sizes are not switched on here as in the other lists, because the rows have two
  // different heights.
  view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  view->setMouseTracking(true);
  view->setModel(model);
  view->setItemDelegate(new StopwatchResultsDelegate(64, view));
  fitListRowsToViewport(view);
  // A click anywhere on the row toggles it, not just one on the chevron. With the model as context
  // the connection ends when the model does, so the captured pointer is not used after that.
  QObject::connect(view, &QListView::clicked, model,
                   [model](const QModelIndex& index) { model->toggle(index.row()); });
  return view;
}
