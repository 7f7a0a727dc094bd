/*
 * Builds the explorer's coloured message strips and its location error view, and passes their
 * button clicks to functions given at construction. The base banner's constructor does the layout
 * for both strips, which differ only in icon, colour, object name and whether they have an action.
 * The strip fills its own background in paintEvent and its children draw in white on top. The
 * error view picks a row or a centred column once, when it is made.
 */
#include "widgets/explorer/world_explorer_banners.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "widgets/common/button_kind.h"
#include "widgets/common/icons.h"
#include "widgets/common/theme.h"

namespace world_explorer_banners_detail {

// Drawn at the parent's device pixel ratio so it stays sharp on dense screens; the parent owns the
// label.
QLabel* whiteIcon(const QString& name, int size, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setFixedSize(size, size);
  label->setPixmap(materialIconPixmap(name, size, Qt::white, parent->devicePixelRatioF()));
  return label;
}

}  // namespace world_explorer_banners_detail

using namespace world_explorer_banners_detail;

WorldExplorerBanner::WorldExplorerBanner(QString icon, QColor background, QString message,
                                         QString actionLabel, std::function<void()> onClose,
                                         std::function<void()> onAction, QWidget* parent)
    : QFrame(parent), _background(std::move(background)) {
  auto* row = new QHBoxLayout(this);
  // The right margin is smaller because the 36-pixel close button already has blank space around
  // its icon.
  row->setContentsMargins(12, 6, 4, 6);
  row->setSpacing(8);
  row->addWidget(whiteIcon(icon, 20, this), 0, Qt::AlignVCenter);
  _text = new QLabel(message, this);
  _text->setObjectName(QStringLiteral("bannerMessage"));
  // QLabel would otherwise guess the format and could show a message containing tags as rich text.
  _text->setTextFormat(Qt::PlainText);
  _text->setWordWrap(true);
  _text->setFont(Theme::font(TextStyle::BodySmall));
  // The transparent background lets the fill from paintEvent show behind the text.
  _text->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
  row->addWidget(_text, 1);
  // Without a label no button is made and actionButton() returns null, so callers must check it.
  if (!actionLabel.isEmpty()) {
    _action = new QPushButton(actionLabel, this);
    _action->setObjectName(QStringLiteral("bannerAction"));
    setButtonKind(_action, ButtonKind::text);
    // Changes a copy of the button's current font, so family and size stay as they were.
    QFont bold = _action->font();
    bold.setBold(true);
    _action->setFont(bold);
    _action->setStyleSheet(QStringLiteral("color: white;"));
    row->addWidget(_action, 0, Qt::AlignVCenter);
    connect(_action, &QPushButton::clicked, this, [onAction] {
      // Calling an empty std::function throws, so a missing callback is skipped and the click does
      // nothing.
      if (onAction) onAction();
    });
  }
  _close = new QToolButton(this);
  _close->setObjectName(QStringLiteral("bannerClose"));
  _close->setIcon(makeMaterialIcon(u"close", Qt::white, 20));
  _close->setToolTip(AppLocalizations::pair(QStringLiteral("Zavřít"), QStringLiteral("Close")));
  // The button shows only an icon, so a screen reader needs this name.
  _close->setAccessibleName(_close->toolTip());
  _close->setAutoRaise(true);
  _close->setFixedSize(36, 36);
  row->addWidget(_close, 0, Qt::AlignVCenter);
  connect(_close, &QToolButton::clicked, this, [onClose] {
    // The banner does not hide itself; taking it away is up to the callback.
    if (onClose) onClose();
  });
  // Takes all the width it can get, while the height never goes below what the content asks for.
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
}

QString WorldExplorerBanner::message() const { return _text->text(); }

void WorldExplorerBanner::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QColor fill = _background;
  // 235 of 255 is about 92 % opaque, so a little of what lies behind shows through. Only the copy
  // is changed: background() still returns the colour as given.
  fill.setAlpha(235);
  p.fillRect(rect(), fill);
}

WorldExplorerBackgroundGpsWarningBanner::WorldExplorerBackgroundGpsWarningBanner(
    QString message, QString actionLabel, std::function<void()> onClose,
    std::function<void()> onAction, QWidget* parent)
    : WorldExplorerBanner(QStringLiteral("location_off"), QColor(0xB2, 0x5E, 0x00),
                          std::move(message), std::move(actionLabel), std::move(onClose),
                          std::move(onAction), parent) {
  setObjectName(QStringLiteral("backgroundGpsWarningBanner"));
}

// The empty label leaves out the action button, so the empty action function is never connected.
WorldExplorerPeerTrackingBanner::WorldExplorerPeerTrackingBanner(QString message,
                                                                 std::function<void()> onClose,
                                                                 QWidget* parent)
    : WorldExplorerBanner(QStringLiteral("watch"), QColor(0x37, 0x47, 0x4F), std::move(message),
                          QString(), std::move(onClose), {}, parent) {
  setObjectName(QStringLiteral("peerTrackingBanner"));
}

// The texts, the button and the icon are made once for both forms; the layout is created inside
// the branch because a widget can have only one.
WorldExplorerPermissionError::WorldExplorerPermissionError(QString message, QString retryLabel,
                                                           std::function<void()> onRetry,
                                                           bool compact, QWidget* parent)
    : QFrame(parent) {
  setObjectName(QStringLiteral("worldExplorerPermissionError"));
  const ColorScheme& colors = Theme::instance().colors();
  _text = new QLabel(message, this);
  _text->setObjectName(QStringLiteral("permissionErrorMessage"));
  _text->setTextFormat(Qt::PlainText);
  _text->setWordWrap(true);
  _retry = new QPushButton(retryLabel, this);
  _retry->setObjectName(QStringLiteral("permissionErrorRetry"));
  setButtonKind(_retry, ButtonKind::elevated);
  _retry->setIcon(makeMaterialIcon(u"refresh", colors.primary, 18));
  connect(_retry, &QPushButton::clicked, this, [onRetry] {
    if (onRetry) onRetry();
  });
  auto* icon = new QLabel(this);
  // One number sets both the label's box and the pixmap, so the icon fills its box exactly.
  const int side = compact ? 28 : 64;
  icon->setFixedSize(side, side);
  icon->setPixmap(materialIconPixmap(u"location_off", side, colors.grey600, devicePixelRatioF()));
  if (compact) {
    setProperty("role", QStringLiteral("card"));
    _text->setFont(Theme::font(TextStyle::BodyMedium));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(10);
    row->addWidget(icon, 0, Qt::AlignVCenter);
    // The stretch gives the message all the spare width, which pushes the retry button to the
    // right edge.
    row->addWidget(_text, 1);
    row->addWidget(_retry, 0, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
  } else {
    _text->setFont(Theme::font(TextStyle::BodyLarge));
    _text->setAlignment(Qt::AlignCenter);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    // Equal stretches above and below keep the group in the vertical middle.
    column->addStretch(1);
    column->addWidget(icon, 0, Qt::AlignHCenter);
    // Added without an alignment so that it gets the full width to wrap in; the icon and the
    // button are centred at their own size.
    column->addWidget(_text);
    column->addWidget(_retry, 0, Qt::AlignHCenter);
    column->addStretch(1);
  }
}

QString WorldExplorerPermissionError::message() const { return _text->text(); }
