/*
 * Builds two tabs of a QR game's page: the checkpoints as a list or as tiles, and the player's
 * progress with a bar. Both turn the provider's checkpoints into flat items through their own
 * itemsFor, put them in the same kind of model and let QrCheckpointDelegate paint them according
 * to each item's kind. Pictures are fetched on demand: painting asks QrCheckpointPictures for a
 * state, the first request starts the load, and its changed signal repaints the checkpoint list.
 * Provider, theme and language changes all go through _rebuild, which replaces every item.
 */
#include "screens/qr/qr_game_tabs.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "config/media_request.h"
#include "l10n/app_localizations.h"
#include "platform/image_cache/image_cache.h"
#include "providers/qr_games_provider.h"
#include "utils/spawn.h"
#include "widgets/common/icons.h"
#include "widgets/common/list_rows.h"
#include "widgets/common/theme.h"

namespace qr_game_tabs_detail {

const QColor kGreen(0x43, 0xA0, 0x47);
const QColor kGrey(0x9E, 0x9E, 0x9E);
constexpr int kRowHeight = 64;
// Fits the 80 px picture exactly: _paintRow takes 4 px off the top and bottom for the card and
// another 4 px inside it, 96 - 8 - 8 = 80. Change this height and the picture's size together.
constexpr int kPictureRowHeight = 96;
constexpr int kHeaderHeight = 48;
constexpr int kDividerHeight = 9;
constexpr int kGridSpacing = 8;

QString pointsText(qint64 points) { return QString::number(points) + tr2(" bodů", " pts"); }

bool hasPicture(const QrCheckpoint& checkpoint) {
  return checkpoint.sImageUrl && !checkpoint.sImageUrl->isEmpty();
}

void drawIcon(QPainter* painter, const QRect& rect, const QString& name, int size,
              const QColor& color) {
  const QPixmap pixmap =
      materialIconPixmap(name, size, color, painter->device()->devicePixelRatioF());
  // QRect::center() rounds down for an even width, which the + 1 makes up for. In a 40 px box an
  // 18 px icon starts at 19 - 9 + 1 = 11 and leaves 11 px on the other side too.
  const QRect target(rect.center().x() - size / 2 + 1, rect.center().y() - size / 2 + 1, size,
                     size);
  painter->drawPixmap(target, pixmap);
}

}  // namespace qr_game_tabs_detail

namespace qgt = qr_game_tabs_detail;

// ---- pictures ----

QrCheckpointPictures::QrCheckpointPictures(Token token, QObject* parent)
    : QObject(parent), _token(std::move(token)) {}

// Called from painting, so it never waits: it answers with what is known and starts a load only
// for a url it has not seen. A failed url stays in _states as well, so asking for it again gives
// failed and no new request.
QrCheckpointPictures::State QrCheckpointPictures::state(const QString& url) {
  const auto known = _states.constFind(url);
  if (known != _states.constEnd()) return *known;
  // Must come before spawn. The coroutine runs at once up to its first real wait and may write the
  // final state itself, which a later insert would overwrite with loading. It also keeps the next
  // repaint from starting a second load.
  _states.insert(url, State::loading);
  spawn(_load(url), QStringLiteral("QrCheckpointPictures.load"), ErrorKind::caught);
  return State::loading;
}

// The url is taken by value so that it lives in the coroutine's frame after the caller's string is
// gone. The object can be deleted during either wait, so self is checked after each one before a
// member is touched.
QCoro::Task<void> QrCheckpointPictures::_load(QString url) {
  QPointer<QrCheckpointPictures> self(this);
  // The one rule of QR pictures: a server path or an http/https address, never a local file.
  const MediaRequest request = co_await qrPictureRequest(url, _token);
  if (!self) co_return;
  // Stays null when the address is not usable, the fetch throws or the bytes are no readable
  // picture; all three end as failed below.
  QImage image;
  if (request.url.isValid() && !request.url.isEmpty()) {
    HttpHeaders headers;
    for (const MediaHeader& header : request.headers) headers.append(header);
    try {
      const QByteArray bytes = co_await ImageCache::shared().fetch(request.url, headers);
      if (!self) co_return;
      image.loadFromData(bytes);
    } catch (const std::exception&) {
      // A picture that does not come shows its broken icon.
      if (!self) co_return;
    }
  }
  _states.insert(url, image.isNull() ? State::failed : State::loaded);
  // The image is stored before changed() is sent, because the repaint that follows sees loaded and
  // asks for the image straight away.
  if (!image.isNull()) _images.insert(url, image);
  emit changed();
}

// ---- model ----

void QrCheckpointItemsModel::setItems(QList<QrCheckpointItemsModel::Item> items) {
  beginResetModel();
  _items = std::move(items);
  endResetModel();
}

// A list has no children, so a valid parent has zero rows; otherwise each row would seem to hold
// the whole list again.
int QrCheckpointItemsModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(_items.size());
}

// ItemRole hands the delegate the whole item. The text roles join title and subtitle, as in
// "Checkpoint 4, 10 pts", and leave out the comma when there is no subtitle, as for the header
// "Found (3)".
QVariant QrCheckpointItemsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= _items.size()) return {};
  const QrCheckpointItemsModel::Item& item = _items[index.row()];
  if (role == ItemRole) return QVariant::fromValue(item);
  if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
    return item.subtitle.isEmpty() ? item.title : item.title + QStringLiteral(", ") + item.subtitle;
  }
  return {};
}

// ---- delegate ----

QrCheckpointDelegate::QrCheckpointDelegate(QrCheckpointPictures* pictures, QObject* parent)
    : QStyledItemDelegate(parent), _pictures(pictures) {}

// The heights have to agree with what the paint methods draw, since they place everything inside
// the rectangle that results from this hint. Loading plays no part: a row with a picture address
// is tall from the start and does not jump when the picture arrives.
QSize QrCheckpointDelegate::sizeHint(const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const {
  const QrCheckpointItemsModel::Item item =
      index.data(QrCheckpointItemsModel::ItemRole).value<QrCheckpointItemsModel::Item>();
  const int width = listRowWidth(option);
  if (_grid) {
    // Two square tiles a row; the header and the divider take the whole row.
    const int tile = std::max(60, (width - 3 * qgt::kGridSpacing) / 2);
    if (item.kind == QrCheckpointItemsModel::Kind::checkpoint) return QSize(tile, tile);
    return QSize(width - 2 * qgt::kGridSpacing,
                 item.kind == QrCheckpointItemsModel::Kind::foundHeader ? qgt::kHeaderHeight
                                                                        : qgt::kDividerHeight);
  }
  switch (item.kind) {
    case QrCheckpointItemsModel::Kind::divider:
      return listRowHint(option, qgt::kDividerHeight);
    case QrCheckpointItemsModel::Kind::foundHeader:
      return listRowHint(option, qgt::kHeaderHeight);
    case QrCheckpointItemsModel::Kind::progress:
      return listRowHint(option, qgt::kRowHeight);
    case QrCheckpointItemsModel::Kind::checkpoint:
      break;
  }
  // The same hasPicture test chooses the layout in _paintRow. Progress rows returned earlier with
  // the plain height, because they draw no picture even when the checkpoint has one.
  return listRowHint(option,
                     qgt::hasPicture(item.checkpoint) ? qgt::kPictureRowHeight : qgt::kRowHeight);
}

// Chooses the painter by kind: a checkpoint becomes a tile in grid mode and a row otherwise, while
// a progress item is a row in both. The focus frame comes last so that no fill or picture covers
// it.
void QrCheckpointDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
  const ColorScheme& colors = Theme::instance().colors();
  const QrCheckpointItemsModel::Item item =
      index.data(QrCheckpointItemsModel::ItemRole).value<QrCheckpointItemsModel::Item>();
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  const QRect rect = option.rect;
  // Found wins over disabled: a checkpoint that was scanned and later disabled is drawn as found.
  // The paint methods below count on the two never being true together.
  const bool disabled = item.checkpoint.bDisabled && !item.found;
  switch (item.kind) {
    case QrCheckpointItemsModel::Kind::divider:
      painter->fillRect(QRect(rect.left() + 16, rect.center().y(), rect.width() - 32, 1),
                        colors.outlineVariant);
      break;
    case QrCheckpointItemsModel::Kind::foundHeader: {
      qgt::drawIcon(painter, QRect(rect.left() + 8, rect.top(), 32, rect.height()),
                    _expanded ? QStringLiteral("expand_less") : QStringLiteral("expand_more"), 24,
                    colors.onSurface);
      QFont font = Theme::font(TextStyle::TitleSmall);
      font.setWeight(QFont::Medium);
      painter->setFont(font);
      painter->setPen(colors.onSurface);
      painter->drawText(rect.adjusted(48, 0, -16, 0), Qt::AlignVCenter | Qt::AlignLeft, item.title);
      break;
    }
    case QrCheckpointItemsModel::Kind::progress:
    case QrCheckpointItemsModel::Kind::checkpoint:
      if (_grid && item.kind == QrCheckpointItemsModel::Kind::checkpoint) {
        _paintTile(painter, rect, item, disabled);
      } else {
        _paintRow(painter, rect, item, disabled);
      }
      break;
  }
  if (option.state & QStyle::State_HasFocus) {
    painter->setPen(QPen(colors.primary, 2));
    painter->setBrush(Qt::NoBrush);
    painter->drawRoundedRect(QRectF(rect).adjusted(2, 2, -2, -2), 8, 8);
  }
  painter->restore();
}

// Asking for the state is what starts the load, so a picture is requested only once its row or
// tile is painted. Without a loader each picture counts as failed.
void QrCheckpointDelegate::_paintPicture(QPainter* painter, const QRect& rect,
                                         const QString& url) const {
  const ColorScheme& colors = Theme::instance().colors();
  const QrCheckpointPictures::State state =
      _pictures ? _pictures->state(url) : QrCheckpointPictures::State::failed;
  painter->fillRect(rect, colors.surfaceContainerHigh);
  if (state == QrCheckpointPictures::State::loaded) {
    const QImage image = _pictures->image(url);
    // Fills the rectangle without distortion by cropping the middle of the image. A 400 x 200
    // image in an 80 x 80 box scales to 160 x 80; mapped back, the source starts at 40 * 400 / 160
    // = 100 and is 80 * 400 / 160 = 200 wide, so the central 200 x 200 part is drawn.
    const QSize scaled = image.size().scaled(rect.size(), Qt::KeepAspectRatioByExpanding);
    const QRect source((scaled.width() - rect.width()) / 2 * image.width() / scaled.width(),
                       (scaled.height() - rect.height()) / 2 * image.height() / scaled.height(),
                       rect.width() * image.width() / scaled.width(),
                       rect.height() * image.height() / scaled.height());
    painter->drawImage(rect, image, source);
  } else if (state == QrCheckpointPictures::State::failed) {
    qgt::drawIcon(painter, rect, QStringLiteral("broken_image"), 28, qgt::kGrey);
  } else {
    qgt::drawIcon(painter, rect, QStringLiteral("hourglass_empty"), 20, qgt::kGrey);
  }
}

// Draws the leading mark first, then the end of the row, and gives the texts the space between.
// textLeft and textRight carry the result of the first two steps, so their order matters.
void QrCheckpointDelegate::_paintRow(QPainter* painter, const QRect& rect,
                                     const QrCheckpointItemsModel::Item& item,
                                     bool disabled) const {
  const ColorScheme& colors = Theme::instance().colors();
  const bool progress = item.kind == QrCheckpointItemsModel::Kind::progress;
  const bool picture = !progress && qgt::hasPicture(item.checkpoint);
  QRect inner = rect.adjusted(16, 4, -16, -4);
  // The 40 px circle or icon and a 16 px gap; a picture moves it further right below.
  int textLeft = inner.left() + 56;
  if (picture) {
    QPainterPath card;
    card.addRoundedRect(QRectF(inner), 12, 12);
    painter->fillPath(card, colors.surfaceContainerLow);
    const QRect image(inner.left() + 4, inner.top() + 4, 80, 80);
    // The inner save and restore limit the rounded clip to the picture and its tint; left in place
    // it would cut off the title and the sign at the end of the row.
    painter->save();
    QPainterPath clip;
    clip.addRoundedRect(QRectF(image), 8, 8);
    painter->setClipPath(clip);
    _paintPicture(painter, image, *item.checkpoint.sImageUrl);
    if (item.found) {
      painter->fillRect(image, Theme::withOpacity(qgt::kGreen, 0.55));
      qgt::drawIcon(painter, image, QStringLiteral("check"), 40, Qt::white);
    } else if (disabled) {
      painter->fillRect(image, Theme::withOpacity(qgt::kGrey, 0.60));
      qgt::drawIcon(painter, image, QStringLiteral("block"), 40, Qt::white);
    }
    painter->restore();
    textLeft = image.right() + 12;
  } else if (progress) {
    const QString icon = item.found ? QStringLiteral("check_circle")
                         : disabled ? QStringLiteral("block")
                                    : QStringLiteral("radio_button_unchecked");
    qgt::drawIcon(painter, QRect(inner.left(), inner.top(), 40, inner.height()), icon, 24,
                  item.found ? qgt::kGreen : qgt::kGrey);
  } else {
    const QRect circle(inner.left(), inner.center().y() - 20, 40, 40);
    // The fills are tried in turn, the later one replacing the earlier. A theme colour that was
    // not set is invalid, so a plainer one stands in for it.
    QColor fill = colors.primaryContainer.isValid() ? colors.primaryContainer : colors.primary;
    if (item.found) fill = Theme::withOpacity(qgt::kGreen, 0.15);
    if (disabled) {
      fill = colors.surfaceContainerHighest.isValid() ? colors.surfaceContainerHighest
                                                      : colors.surface;
    }
    painter->setPen(Qt::NoPen);
    painter->setBrush(fill);
    painter->drawEllipse(circle);
    if (item.found) {
      qgt::drawIcon(painter, circle, QStringLiteral("check"), 18, qgt::kGreen);
    } else if (disabled) {
      qgt::drawIcon(painter, circle, QStringLiteral("block"), 18, qgt::kGrey);
    } else {
      QFont bold = Theme::font(TextStyle::LabelLarge);
      bold.setBold(true);
      painter->setFont(bold);
      painter->setPen(colors.onPrimaryContainer);
      painter->drawText(circle, Qt::AlignCenter, QString::number(item.number));
    }
  }
  // The end: a check, a block sign, or the progress row's points.
  int textRight = inner.right() - 8;
  if (progress) {
    if (item.found && !item.trailing.isEmpty()) {
      QFont semi = Theme::font(TextStyle::LabelLarge);
      semi.setWeight(QFont::DemiBold);
      painter->setFont(semi);
      painter->setPen(qgt::kGreen);
      const int width = QFontMetrics(semi).horizontalAdvance(item.trailing);
      painter->drawText(QRect(textRight - width, inner.top(), width, inner.height()),
                        Qt::AlignVCenter | Qt::AlignRight, item.trailing);
      // The title gives up the width of the points and 8 px more; in the other branch it is the 24
      // px icon box and the same 8 px, 32 in all.
      textRight -= width + 8;
    }
  } else if (item.found || disabled) {
    qgt::drawIcon(painter, QRect(textRight - 24, inner.top(), 24, inner.height()),
                  item.found ? QStringLiteral("check_circle") : QStringLiteral("block"), 22,
                  item.found ? qgt::kGreen : qgt::kGrey);
    textRight -= 32;
  }
  QFont title = Theme::font(TextStyle::BodyLarge);
  title.setWeight(QFont::Medium);
  // Striking out and greying differ on purpose in one case: a found checkpoint in the checkpoint
  // list is struck out but keeps the normal colour, while a found one in the progress list is
  // both. A disabled one that was not found is both in either list.
  title.setStrikeOut(item.found || item.checkpoint.bDisabled);
  const bool greyTitle = disabled || (progress && item.found);
  const QFontMetrics titleMetrics(title);
  QFont small = Theme::font(TextStyle::BodySmall);
  const QFontMetrics smallMetrics(small);
  const int block = titleMetrics.height() + 2 + smallMetrics.height();
  const int top = inner.center().y() - block / 2;
  // The width is held at zero or more, since on a very narrow row the mark and the end can meet.
  const QRect titleRect(textLeft, top, std::max(0, textRight - textLeft), titleMetrics.height());
  painter->setFont(title);
  painter->setPen(greyTitle ? colors.grey600 : colors.onSurface);
  painter->drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter,
                    titleMetrics.elidedText(item.title, Qt::ElideRight, titleRect.width()));
  const QRect subtitleRect(textLeft, titleRect.bottom() + 2, titleRect.width(),
                           smallMetrics.height());
  painter->setFont(small);
  painter->setPen(colors.grey600);
  painter->drawText(subtitleRect, Qt::AlignLeft | Qt::AlignVCenter,
                    smallMetrics.elidedText(item.subtitle, Qt::ElideRight, subtitleRect.width()));
}

// Paints from back to front: picture or number, dark strip, texts, and last the tint with its
// sign, which therefore covers the texts too. The rounded clip stays on throughout, so each layer
// can fill plain rectangles.
void QrCheckpointDelegate::_paintTile(QPainter* painter, const QRect& rect,
                                      const QrCheckpointItemsModel::Item& item,
                                      bool disabled) const {
  const ColorScheme& colors = Theme::instance().colors();
  QPainterPath card;
  card.addRoundedRect(QRectF(rect), 12, 12);
  painter->setClipPath(card);
  if (qgt::hasPicture(item.checkpoint)) {
    _paintPicture(painter, rect, *item.checkpoint.sImageUrl);
  } else {
    painter->fillRect(rect, disabled ? colors.surfaceContainerHighest : colors.primaryContainer);
    QFont big = Theme::font(TextStyle::HeadlineMedium);
    big.setBold(true);
    painter->setFont(big);
    painter->setPen(disabled ? qgt::kGrey : colors.onPrimaryContainer);
    // Centred in the upper three quarters, to keep the number clear of the label strip.
    painter->drawText(rect.adjusted(0, 0, 0, -rect.height() / 4), Qt::AlignCenter,
                      QString::number(item.number));
  }
  // The label strip along the bottom on a gradient to transparent.
  const QFont label = [] {
    QFont f = Theme::font(TextStyle::LabelLarge);
    f.setWeight(QFont::DemiBold);
    return f;
  }();
  const QFont small = Theme::font(TextStyle::LabelSmall);
  const QFontMetrics labelMetrics(label);
  const QFontMetrics smallMetrics(small);
  // Room for two title lines is reserved even if the title needs one, so the strips of
  // neighbouring tiles are equally high. With a 20 px label font and a 16 px small one it is 40 +
  // 16 + 16 = 72 px.
  const int stripHeight = labelMetrics.height() * 2 + smallMetrics.height() + 16;
  const QRect strip(rect.left(), rect.bottom() - stripHeight + 1, rect.width(), stripHeight);
  QLinearGradient gradient(strip.topLeft(), strip.bottomLeft());
  gradient.setColorAt(0, QColor(0, 0, 0, 0));
  gradient.setColorAt(1, QColor(0x10, 0x10, 0x10, 220));
  painter->fillRect(strip, gradient);
  const QRect textArea = strip.adjusted(8, 4, -8, -6);
  const QRect subtitleRect(textArea.left(), textArea.bottom() - smallMetrics.height() + 1,
                           textArea.width(), smallMetrics.height());
  painter->setFont(label);
  painter->setPen(Qt::white);
  // At most two lines, the second cut with an ellipsis.
  QString first = item.title;
  QString second;
  if (labelMetrics.horizontalAdvance(first) > textArea.width()) {
    // Shortens the first line until it fits, then goes back to the last space. If "Old town hal"
    // is what fits of "Old town hall tower", the space at 8 gives "Old town" and "hall tower".
    // With no space in that part the word itself is split, and the cut never drops below one
    // character.
    int cut = static_cast<int>(first.size());
    while (cut > 1 && labelMetrics.horizontalAdvance(first.left(cut)) > textArea.width()) --cut;
    const int space = static_cast<int>(first.left(cut).lastIndexOf(u' '));
    // Position 0 is refused as well, because cutting at a leading space would leave the first line
    // empty.
    if (space > 0) cut = space;
    second = labelMetrics.elidedText(first.mid(cut).trimmed(), Qt::ElideRight, textArea.width());
    first = first.left(cut);
  }
  const int lines = second.isEmpty() ? 1 : 2;
  // Placed upwards from the subtitle, so a title of one line sits directly above it and the free
  // line is at the top, where the gradient is faintest.
  const QRect titleRect(textArea.left(), subtitleRect.top() - lines * labelMetrics.height() - 2,
                        textArea.width(), lines * labelMetrics.height());
  painter->drawText(
      QRect(titleRect.left(), titleRect.top(), titleRect.width(), labelMetrics.height()),
      Qt::AlignLeft | Qt::AlignVCenter, first);
  if (!second.isEmpty()) {
    painter->drawText(QRect(titleRect.left(), titleRect.top() + labelMetrics.height(),
                            titleRect.width(), labelMetrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter, second);
  }
  painter->setFont(small);
  painter->setPen(QColor(255, 255, 255, 200));
  painter->drawText(subtitleRect, Qt::AlignLeft | Qt::AlignVCenter, item.subtitle);
  if (item.found) {
    painter->fillRect(rect, Theme::withOpacity(qgt::kGreen, 0.50));
    qgt::drawIcon(painter, rect, QStringLiteral("check_circle"), 48, Qt::white);
  } else if (disabled) {
    painter->fillRect(rect, Theme::withOpacity(qgt::kGrey, 0.55));
    qgt::drawIcon(painter, rect, QStringLiteral("block"), 48, Qt::white);
  }
  // paint() restores the painter only after the focus frame, so the clip is lifted here first.
  painter->setClipping(false);
}

// ---- checkpoints tab ----

QString QrCheckpointsTab::labelOf(const QrCheckpoint& checkpoint) {
  if (checkpoint.sLabel && !checkpoint.sLabel->isEmpty()) return *checkpoint.sLabel;
  return tr2("Stanoviště ", "Checkpoint ") + QString::number(checkpoint.nOrder);
}

// Splits the checkpoints into those still to find and those found, keeping the received order in
// each part. The divider and the header appear only when something was found; the found ones
// follow only when expanded, though the header counts them either way.
QList<QrCheckpointItemsModel::Item> QrCheckpointsTab::itemsFor(
    const QList<QrCheckpoint>& checkpoints, const std::function<bool(qint64)>& found, bool chain,
    bool expanded) {
  QList<QrCheckpointItemsModel::Item> remaining;
  QList<QrCheckpointItemsModel::Item> done;
  for (const QrCheckpoint& checkpoint : checkpoints) {
    QrCheckpointItemsModel::Item item;
    item.checkpoint = checkpoint;
    item.found = found(checkpoint.nId);
    item.title = labelOf(checkpoint);
    item.subtitle = checkpoint.bDisabled && !item.found ? tr2("Vyřazeno", "Disabled")
                                                        : qgt::pointsText(checkpoint.nPoints);
    QList<QrCheckpointItemsModel::Item>& section = item.found ? done : remaining;
    // In a chain the number is the checkpoint's own order; otherwise each section counts from 1.
    // For A, B and C with orders 1 to 3 and B found, a chain shows A 1 and C 3, any other game A 1
    // and C 2. The size is read before the item is added, hence the + 1.
    item.number =
        chain ? static_cast<int>(checkpoint.nOrder) : static_cast<int>(section.size()) + 1;
    section << item;
  }
  QList<QrCheckpointItemsModel::Item> items = remaining;
  if (!done.isEmpty()) {
    QrCheckpointItemsModel::Item divider;
    divider.kind = QrCheckpointItemsModel::Kind::divider;
    items << divider;
    QrCheckpointItemsModel::Item header;
    header.kind = QrCheckpointItemsModel::Kind::foundHeader;
    header.title = tr2("Nalezené (%1)", "Found (%1)").arg(done.size());
    items << header;
    if (expanded) items << done;
  }
  return items;
}

// Wires the widgets and leaves the first fill to setGrid(false) at the end, which sets up the view
// and calls _rebuild; everything those two use has to exist by then.
QrCheckpointsTab::QrCheckpointsTab(QrGamesProvider* games, QrGame game,
                                   QrCheckpointPictures* pictures, OpenViewer openViewer,
                                   QWidget* parent)
    : QWidget(parent), _games(games), _game(std::move(game)), _openViewer(std::move(openViewer)) {
  setObjectName(QStringLiteral("QrCheckpointsTab"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* bar = new QHBoxLayout;
  bar->setContentsMargins(8, 4, 8, 0);
  bar->addStretch(1);
  _toggle = new QToolButton;
  _toggle->setObjectName(QStringLiteral("qrViewToggle"));
  connect(_toggle, &QToolButton::clicked, this, [this] { setGrid(!_grid); });
  bar->addWidget(_toggle);
  column->addLayout(bar);
  _empty = new QLabel;
  _empty->setObjectName(QStringLiteral("qrNoCheckpoints"));
  _empty->setAlignment(Qt::AlignCenter);
  column->addWidget(_empty, 1);
  _model = new QrCheckpointItemsModel(this);
  _delegate = new QrCheckpointDelegate(pictures, this);
  _view = new QListView;
  _view->setObjectName(QStringLiteral("qrCheckpointList"));
  _view->setFrameShape(QFrame::NoFrame);
  _view->setSelectionMode(QAbstractItemView::NoSelection);
  _view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  _view->setItemDelegate(_delegate);
  _view->setModel(_model);
  _view->setAccessibleName(tr2("Stanoviště", "Checkpoints"));
  fitListRowsToViewport(_view);
  connect(_view, &QListView::clicked, this,
          [this](const QModelIndex& index) { activate(index.row()); });
  connect(_view, &QListView::activated, this,
          [this](const QModelIndex& index) { activate(index.row()); });
  column->addWidget(_view, 1);
  if (pictures)
    connect(pictures, &QrCheckpointPictures::changed, _view->viewport(),
            [this] { _view->viewport()->update(); });
  if (_games) connect(_games, &ChangeNotifier::changed, this, [this] { _rebuild(); });
  connect(&Theme::instance(), &Theme::changed, this, [this] { _rebuild(); });
  setGrid(false);
}

void QrCheckpointsTab::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) _rebuild();
  QWidget::changeEvent(event);
}

void QrCheckpointsTab::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The tiles' size follows the width.
  if (_grid) _view->doItemsLayout();
}

// The delegate is switched along with the view, because its size hints and its painting depend on
// the mode. The rebuild at the end resets the model, which makes the view ask for the sizes again.
void QrCheckpointsTab::setGrid(bool grid) {
  _grid = grid;
  _delegate->setGrid(grid);
  if (grid) {
    _view->setViewMode(QListView::IconMode);
    _view->setFlow(QListView::LeftToRight);
    _view->setWrapping(true);
    _view->setResizeMode(QListView::Adjust);
    _view->setMovement(QListView::Static);
    _view->setSpacing(qgt::kGridSpacing / 2);
  } else {
    // QListView keeps properties that were once set explicitly when the view mode changes, so
    // flow, wrapping and spacing from the tiles must be set back by hand here.
    _view->setViewMode(QListView::ListMode);
    _view->setFlow(QListView::TopToBottom);
    _view->setWrapping(false);
    _view->setSpacing(0);
  }
  _rebuild();
}

// Without a provider or checkpoints only the text shows, and the toggle is hidden with the list.
void QrCheckpointsTab::_rebuild() {
  const ColorScheme& colors = Theme::instance().colors();
  // The icon and the tooltip stand for the view a click leads to, not for the one shown now.
  _toggle->setIcon(makeMaterialIcon(_grid ? u"view_list" : u"grid_view", colors.onSurface));
  _toggle->setToolTip(_grid ? tr2("Zobrazit jako seznam", "View as list")
                            : tr2("Zobrazit jako dlaždice", "View as grid"));
  _toggle->setAccessibleName(_toggle->toolTip());
  _empty->setText(tr2("Žádná stanoviště", "No checkpoints"));
  _view->setAccessibleName(tr2("Stanoviště", "Checkpoints"));
  const QList<QrCheckpoint> checkpoints = _games ? _games->checkpoints() : QList<QrCheckpoint>();
  const bool none = checkpoints.isEmpty();
  _empty->setVisible(none);
  _view->setVisible(!none);
  _toggle->setVisible(!none);
  // The delegate needs the flag for the header's arrow and itemsFor for the rows; both are set
  // here from _expanded so that they cannot disagree.
  _delegate->setExpanded(_expanded);
  QPointer<QrGamesProvider> games = _games;
  const auto found = [games](qint64 id) { return games && games->isCheckpointDone(id); };
  _model->setItems(itemsFor(checkpoints, found, _game.sMode == u"chain", _expanded));
}

// A tap on the header folds or unfolds the found section; a tap on a checkpoint opens the picture
// viewer. Nothing happens for the divider, for a checkpoint without a picture or for a disabled
// one, even if it was found.
void QrCheckpointsTab::activate(int row) {
  if (row < 0 || row >= _model->items().size()) return;
  // A copy, since _rebuild replaces the list this item comes from.
  const QrCheckpointItemsModel::Item item = _model->items()[row];
  if (item.kind == QrCheckpointItemsModel::Kind::foundHeader) {
    _expanded = !_expanded;
    _rebuild();
    return;
  }
  if (item.kind != QrCheckpointItemsModel::Kind::checkpoint || item.checkpoint.bDisabled ||
      !qgt::hasPicture(item.checkpoint) || !_openViewer || !_games) {
    return;
  }
  // Every picture of the game, whatever its section; the tapped one first shown.
  QStringList urls;
  int start = 0;
  for (const QrCheckpoint& checkpoint : _games->checkpoints()) {
    if (!qgt::hasPicture(checkpoint)) continue;
    // The position is counted among the pictures and not among the checkpoints. If A has none and
    // B and C have one each, tapping C finds one url already collected, so start is 1. Disabled
    // checkpoints add their pictures too.
    if (checkpoint.nId == item.checkpoint.nId) start = static_cast<int>(urls.size());
    urls << *checkpoint.sImageUrl;
  }
  // The list is read from the provider again and may differ from the rows on screen. Besides
  // having nothing to show, an empty one would give clamp an upper bound of -1, below its lower
  // one.
  if (urls.isEmpty()) return;
  _openViewer(urls, std::clamp(start, 0, static_cast<int>(urls.size()) - 1));
}

// ---- progress tab ----

QString QrProgressTab::timeText(const QDateTime& time) {
  const QDateTime local = time.toLocalTime();
  return QStringLiteral("%1:%2")
      .arg(local.time().hour(), 2, 10, QLatin1Char('0'))
      .arg(local.time().minute(), 2, 10, QLatin1Char('0'));
}

// One item per checkpoint, in the order of the checkpoints and not of the scans. A progress entry
// that matches no checkpoint gives no row, and of two entries with the same id the later one
// counts.
QList<QrCheckpointItemsModel::Item> QrProgressTab::itemsFor(
    const QList<QrCheckpoint>& checkpoints, const QList<QrProgressEntry>& progress) {
  QHash<qint64, QrProgressEntry> byId;
  for (const QrProgressEntry& entry : progress) byId.insert(entry.nId, entry);
  QList<QrCheckpointItemsModel::Item> items;
  for (const QrCheckpoint& checkpoint : checkpoints) {
    QrCheckpointItemsModel::Item item;
    item.kind = QrCheckpointItemsModel::Kind::progress;
    item.checkpoint = checkpoint;
    const auto entry = byId.constFind(checkpoint.nId);
    const bool has = entry != byId.constEnd();
    item.found = has && entry->bScanned;
    item.title = QrCheckpointsTab::labelOf(checkpoint);
    // Points recorded with the entry come before the checkpoint's own value: a checkpoint worth 10
    // whose entry says 15 shows "+15 b.".
    const qint64 points = has && entry->nScanPoints ? *entry->nScanPoints : checkpoint.nPoints;
    // found implies that the entry exists, so it may be dereferenced in this branch. The time
    // takes the subtitle when it is known, as the points are already at the end of the row.
    if (item.found) {
      item.subtitle = entry->dtScannedAt
                          ? tr2("Naskenováno v ", "Scanned at ") + timeText(*entry->dtScannedAt)
                          : qgt::pointsText(points);
      item.trailing = QStringLiteral("+%1 b.").arg(points);
    } else if (checkpoint.bDisabled) {
      item.subtitle = tr2("Vyřazeno", "Disabled");
    } else {
      item.subtitle = qgt::pointsText(points);
    }
    items << item;
  }
  return items;
}

// Unlike the checkpoint list, this view does not listen for loaded pictures, because progress rows
// draw none. _rebuild comes last, once the labels, the bar and the model exist.
QrProgressTab::QrProgressTab(QrGamesProvider* games, QrCheckpointPictures* pictures,
                             QWidget* parent)
    : QWidget(parent), _games(games) {
  setObjectName(QStringLiteral("QrProgressTab"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 12, 16, 0);
  column->setSpacing(8);
  auto* card = new QFrame;
  card->setObjectName(QStringLiteral("qrProgressCard"));
  card->setProperty("role", QStringLiteral("card"));
  auto* inside = new QVBoxLayout(card);
  inside->setContentsMargins(16, 12, 16, 12);
  inside->setSpacing(8);
  _heading = new QLabel;
  _heading->setFont(Theme::font(TextStyle::TitleMedium));
  inside->addWidget(_heading);
  _bar = new QProgressBar;
  _bar->setObjectName(QStringLiteral("qrProgressBar"));
  _bar->setTextVisible(false);
  _bar->setFixedHeight(8);
  inside->addWidget(_bar);
  _count = new QLabel;
  _count->setObjectName(QStringLiteral("qrProgressCount"));
  inside->addWidget(_count);
  column->addWidget(card);
  _model = new QrCheckpointItemsModel(this);
  _view = new QListView;
  _view->setObjectName(QStringLiteral("qrProgressList"));
  _view->setFrameShape(QFrame::NoFrame);
  _view->setSelectionMode(QAbstractItemView::NoSelection);
  _view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  _view->setItemDelegate(new QrCheckpointDelegate(pictures, this));
  _view->setModel(_model);
  fitListRowsToViewport(_view);
  column->addWidget(_view, 1);
  if (_games) connect(_games, &ChangeNotifier::changed, this, [this] { _rebuild(); });
  connect(&Theme::instance(), &Theme::changed, this, [this] { _rebuild(); });
  _rebuild();
}

// The texts are set in code by _rebuild and itemsFor, so a new language shows only after they are
// built again.
void QrProgressTab::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) _rebuild();
  QWidget::changeEvent(event);
}

void QrProgressTab::_rebuild() {
  const ColorScheme& colors = Theme::instance().colors();
  const QList<QrCheckpoint> checkpoints = _games ? _games->checkpoints() : QList<QrCheckpoint>();
  const QList<QrCheckpointItemsModel::Item> items =
      itemsFor(checkpoints, _games ? _games->progress() : QList<QrProgressEntry>());
  int found = 0;
  // Counted from the rows and not from the progress entries, so entries of unknown checkpoints are
  // left out and the count cannot exceed the total.
  for (const QrCheckpointItemsModel::Item& item : items) found += item.found ? 1 : 0;
  const int total = static_cast<int>(items.size());
  _heading->setText(tr2("Postup", "Progress"));
  // An empty game: an empty bar, not a full one.
  _bar->setRange(0, std::max(total, 1));
  // Has to follow setRange: QProgressBar ignores a value outside its current range, so 5 found
  // would be lost while the old maximum was still 3.
  _bar->setValue(found);
  _bar->setStyleSheet(
      QStringLiteral("QProgressBar { border: none; border-radius: 4px; "
                     "background: %1; } QProgressBar::chunk { border-radius: 4px; "
                     "background: %2; }")
          .arg(Theme::css(colors.surfaceContainerHighest), Theme::css(qgt::kGreen)));
  _count->setText(
      tr2("%1 / %2 stanovišť nalezeno", "%1 / %2 checkpoints found").arg(found).arg(total));
  _view->setAccessibleName(tr2("Postup", "Progress"));
  _model->setItems(items);
}
