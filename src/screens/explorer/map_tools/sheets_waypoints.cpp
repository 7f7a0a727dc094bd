/*
 * Lets the user place a waypoint, draws it on the map and shows its details, with all three parts
 * taking their icon from the map_sheets table. The dialog keeps the choices in _icon and
 * _visibility, and refresh brings the buttons in line with them. Saving runs as a coroutine that
 * awaits the caller's Save and then finishes the dialog with true, while cancelling finishes it
 * with an empty result. The detail sheet is built once from its record and changes nothing itself.
 */
#include "screens/explorer/map_tools/sheets_waypoints.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "screens/explorer/map_tools/sheets_format.h"
#include "utils/spawn.h"
#include "widgets/common/bottom_sheet.h"
#include "widgets/common/button_kind.h"
#include "widgets/common/flow_layout.h"
#include "widgets/common/icons.h"
#include "widgets/common/theme.h"

namespace sheets_waypoints_detail {

// One choice of the dialog's icon row: the icon in its colour in a circle, filled while chosen.
class IconChoice : public QAbstractButton {
 public:
  IconChoice(const map_sheets::WaypointIcon& icon, QWidget* parent)
      : QAbstractButton(parent), _icon(icon) {
    setCheckable(true);
    setFixedSize(44, 44);
    setCursor(Qt::PointingHandCursor);
    // The button shows no text, so the name is given to assistive tools and to the tooltip.
    setAccessibleName(icon.name);
    setToolTip(icon.name);
    setFocusPolicy(Qt::StrongFocus);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const ColorScheme& colors = Theme::instance().colors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset by one pixel so that the 2 px pen of a chosen circle, half of which falls outside the
    // ellipse, still fits: the 44 px box holds a 42 px circle whose stroke ends at the edge.
    const QRectF circle = QRectF(rect()).adjusted(1, 1, -1, -1);
    p.setPen(QPen(isChecked() ? colors.primary : colors.outlineVariant, isChecked() ? 2 : 1));
    p.setBrush(isChecked() ? colors.primaryContainer : QColor(Qt::transparent));
    p.drawEllipse(circle);
    // The focus ring is drawn over the circle and half a pixel further out, so keyboard focus
    // stays visible on a chosen and on an unchosen icon.
    if (hasFocus()) {
      p.setPen(QPen(colors.primary, 2, Qt::DotLine));
      p.setBrush(Qt::NoBrush);
      p.drawEllipse(circle.adjusted(-0.5, -0.5, 0.5, 0.5));
    }
    const QPixmap glyph = materialIconPixmap(_icon.icon, 28, _icon.color, devicePixelRatioF());
    // The glyph is 28 logical pixels at the screen's pixel ratio, which puts it at (44 − 28) / 2 =
    // 8 from the left and the top.
    p.drawPixmap(QPointF((width() - 28) / 2.0, (height() - 28) / 2.0), glyph);
  }

 private:
  map_sheets::WaypointIcon _icon;
};

// A badge of the waypoint sheet: the icon in the badge's colour and the text, on a faint pill of
// that colour so that the text reads on either scheme.
QWidget* badge(const QString& icon, const QString& text, const QColor& color, QWidget* parent) {
  auto* box = new QFrame(parent);
  box->setObjectName(QStringLiteral("waypointBadge"));
  QColor tint = color;
  // Qt style sheets read a whole-number alpha on the 0–255 scale, so 40 makes the pill about 16 %
  // opaque.
  tint.setAlpha(40);
  // The selector names the box, so the fill and the rounded corners do not spread to the labels
  // inside it.
  box->setStyleSheet(QStringLiteral("#waypointBadge { background: rgba(%1, %2, %3, %4); "
                                    "border-radius: 10px; }")
                         .arg(tint.red())
                         .arg(tint.green())
                         .arg(tint.blue())
                         .arg(tint.alpha()));
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(8, 2, 8, 2);
  row->setSpacing(4);
  auto* picture = new QLabel(box);
  picture->setPixmap(materialIconPixmap(icon, 12, color, box->devicePixelRatioF()));
  row->addWidget(picture);
  auto* label = new QLabel(text, box);
  label->setObjectName(QStringLiteral("badgeText"));
  label->setTextFormat(Qt::PlainText);
  label->setFont(Theme::font(TextStyle::LabelSmall));
  row->addWidget(label);
  // badgeTexts reads this name back, so it has to stay equal to the visible text.
  box->setAccessibleName(text);
  return box;
}

}  // namespace sheets_waypoints_detail

// --- the marker ---

WaypointMarkerView::WaypointMarkerView(const QString& iconKey, QWidget* parent)
    : QWidget(parent), _key(map_sheets::waypointIcon(iconKey).key) {
  // The key kept is the one from the table and not the argument: for an unknown key, iconKey()
  // already says "pin".
  setFixedSize(32, 40);
  setAttribute(Qt::WA_TranslucentBackground);
  setObjectName(QStringLiteral("waypointMarker"));
}

void WaypointMarkerView::paintEvent(QPaintEvent*) {
  const map_sheets::WaypointIcon& icon = map_sheets::waypointIcon(_key);
  QPainter p(this);
  const qreal dpr = devicePixelRatioF();
  // The glyph is 32 high in a box of 40, so it starts at 4. The free pixels above and below take
  // the shadow's copies, which reach 2.5 down and 0.5 up.
  const QPointF at(0, (height() - 32) / 2.0);
  // The shadow: the glyph in black at 45 %, spread a little around it as a blur of 4 would.
  const QPixmap shadow = materialIconPixmap(icon.icon, 32, QColor(0, 0, 0, 255), dpr);
  // Five copies are drawn at 0.09 each. Where all of them overlap they blend to 1 − 0.91^5, about
  // 38 % black; towards the edges fewer copies meet and the shadow fades out.
  p.setOpacity(0.45 / 5);
  for (const QPointF& offset :
       {QPointF(0, 1), QPointF(-1.5, 1), QPointF(1.5, 1), QPointF(0, 2.5), QPointF(0, -0.5)})
    p.drawPixmap(at + offset, shadow);
  p.setOpacity(1);
  p.drawPixmap(at, materialIconPixmap(icon.icon, 32, icon.color, dpr));
}

// --- the add dialog ---

AddWaypointDialog::AddWaypointDialog(QWidget* context, Save save)
    : DialogOverlay(context), _onSave(std::move(save)) {
  using namespace sheets_waypoints_detail;
  setObjectName(QStringLiteral("addWaypointDialog"));
  setTitle(QStringLiteral("Přidat bod"));
  auto* nameLabel = new QLabel(QStringLiteral("Název"), this);
  nameLabel->setFont(Theme::font(TextStyle::LabelLarge));
  body()->addWidget(nameLabel);
  _name = new QLineEdit(this);
  _name->setObjectName(QStringLiteral("waypointName"));
  _name->setPlaceholderText(QStringLiteral("Zadej název bodu…"));
  _name->setAccessibleName(QStringLiteral("Název"));
  nameLabel->setBuddy(_name);
  body()->addWidget(_name);
  // The handler calls refresh, which uses _save, and _save is created further down. That works
  // because the constructor does not change the text before then.
  connect(_name, &QLineEdit::textChanged, this, [this] { refresh(); });
  connect(_name, &QLineEdit::returnPressed, this, [this] {
    // Enter goes through the button, so a blank name or a save already running blocks it just as
    // it blocks a click.
    if (_save->isEnabled()) _save->click();
  });

  auto* icons = new QHBoxLayout;
  icons->setSpacing(8);
  // A button group is exclusive by default: checking one icon unchecks the others, and a click on
  // the chosen icon leaves it chosen.
  auto* iconGroup = new QButtonGroup(this);
  for (const map_sheets::WaypointIcon& icon : map_sheets::waypointIcons()) {
    auto* choice = new IconChoice(icon, this);
    choice->setChecked(icon.key == _icon);
    iconGroup->addButton(choice);
    const QString key = icon.key;
    // The clicked signal is used because setChecked does not emit it; refresh can set the buttons
    // without calling back into this handler.
    connect(choice, &QAbstractButton::clicked, this, [this, key] {
      _icon = key;
      refresh();
    });
    _icons << std::pair{icon.key, static_cast<QAbstractButton*>(choice)};
    icons->addWidget(choice);
  }
  icons->addStretch(1);
  body()->addLayout(icons);

  auto* segments = new QHBoxLayout;
  segments->setSpacing(0);
  auto* visibilityGroup = new QButtonGroup(this);
  const ColorScheme& colors = Theme::instance().colors();
  _private = new QPushButton(makeMaterialIcon(u"lock", colors.onSurface),
                             QStringLiteral("Soukromý"), this);
  _camp = new QPushButton(makeMaterialIcon(u"people", colors.onSurface),
                          QStringLiteral("Pro tábor"), this);
  for (const auto& [button, value] :
       {std::pair{_private, QStringLiteral("private")}, std::pair{_camp, QStringLiteral("camp")}}) {
    button->setCheckable(true);
    setButtonKind(button, ButtonKind::segment);
    visibilityGroup->addButton(button);
    segments->addWidget(button, 1);
    // The value belongs to the braced list, which is gone after the loop, so the handler needs a
    // copy of its own.
    const QString chosen = value;
    connect(button, &QPushButton::clicked, this, [this, chosen] {
      _visibility = chosen;
      refresh();
    });
  }
  _private->setChecked(true);
  body()->addLayout(segments);
  const auto paintIcons = [this] {
    const QColor ink = Theme::instance().colors().onSurface;
    _private->setIcon(makeMaterialIcon(u"lock", ink));
    _camp->setIcon(makeMaterialIcon(u"people", ink));
  };
  // Icons are made in a fixed colour and would keep the old theme's ink without this.
  connect(&Theme::instance(), &Theme::changed, this, paintIcons);

  // The button callbacks hold a guarded pointer and do nothing once the dialog is gone.
  QPointer<AddWaypointDialog> self(this);
  addButton(QStringLiteral("Zrušit"), QStringLiteral("text"), [self] {
    if (self) self->finish(std::nullopt);
  });
  _save = addButton(QStringLiteral("Uložit"), QStringLiteral("text"), [self] {
    if (self) spawn(self->runSave(), QStringLiteral("AddWaypointDialog.save"));
  });
  _save->setObjectName(QStringLiteral("waypointSave"));
  setInitialFocus(_name);
  // This has to come last, since refresh uses _save and both visibility buttons. With the name
  // still empty it leaves Save disabled.
  refresh();
}

// Unlike waypointIcon, this has no fallback: an unknown key gives null.
QAbstractButton* AddWaypointDialog::iconButton(const QString& key) const {
  for (const auto& [iconKey, button] : _icons)
    if (iconKey == key) return button;
  return nullptr;
}

// A value other than "camp" gives the private button.
QPushButton* AddWaypointDialog::visibilityButton(const QString& visibility) const {
  return visibility == QLatin1String("camp") ? _camp : _private;
}

// Derives the state of all the controls from the name, _icon, _visibility and _saving. Code that
// changes one of these has to call it afterwards.
void AddWaypointDialog::refresh() {
  _save->setEnabled(!_saving && !_name->text().trimmed().isEmpty());
  // In an exclusive group Qt ignores the unchecking of the checked button and releases it when
  // another is checked, so the order of the loop does not matter.
  for (const auto& [key, button] : _icons) button->setChecked(key == _icon);
  _private->setChecked(_visibility == QLatin1String("private"));
  _camp->setChecked(_visibility == QLatin1String("camp"));
}

QCoro::Task<void> AddWaypointDialog::runSave() {
  QPointer<AddWaypointDialog> self(this);
  const QString name = _name->text().trimmed();
  if (_saving || name.isEmpty()) co_return;
  // Set before the first suspension, so a second click during the save returns at the check above;
  // the refresh then greys the button out.
  _saving = true;
  refresh();
  // The copy lives in the coroutine's frame. If the dialog is destroyed during the await, its
  // _onSave goes with it, but the callable still running has to stay alive.
  Save save = _onSave;
  co_await save(name, _icon, _visibility);
  // The dialog may have been destroyed while the save ran; finish would then act on a dead object.
  if (!self) co_return;
  finish(true);
}

// --- the waypoint's sheet ---

WaypointDetailSheet::WaypointDetailSheet(std::shared_ptr<const ExplorerWaypoint> waypoint,
                                         QWidget* parent)
    : QWidget(parent) {
  using namespace sheets_waypoints_detail;
  setObjectName(QStringLiteral("waypointDetailSheet"));
  const ColorScheme& colors = Theme::instance().colors();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 8, 16, 16);
  column->setSpacing(10);

  // An icon key that is not in the table shows as the pin here too, and the "icon" property below
  // carries the key that was resolved, not the stored one.
  const map_sheets::WaypointIcon& icon = map_sheets::waypointIcon(waypoint->icon);
  auto* head = new QHBoxLayout;
  head->setSpacing(10);
  auto* picture = new QLabel(this);
  picture->setObjectName(QStringLiteral("waypointIcon"));
  picture->setProperty("icon", icon.key);
  picture->setPixmap(materialIconPixmap(icon.icon, 24, icon.color, devicePixelRatioF()));
  head->addWidget(picture);
  auto* name = new QLabel(waypoint->name, this);
  name->setObjectName(QStringLiteral("waypointName"));
  // The name is free text, so it must not be read as markup.
  name->setTextFormat(Qt::PlainText);
  name->setWordWrap(true);
  QFont bold = Theme::font(TextStyle::TitleMedium);
  bold.setBold(true);
  name->setFont(bold);
  head->addWidget(name, 1);
  column->addLayout(head);

  auto* badgeBox = new QWidget(this);
  auto* badges = new FlowLayout(badgeBox, 8);
  badges->setContentsMargins(0, 0, 0, 0);
  if (waypoint->isCamp()) {
    _badges << badge(QStringLiteral("people"), QStringLiteral("Pro tábor"),
                     QColor(0x21, 0x96, 0xF3), badgeBox);
  } else {
    _badges << badge(QStringLiteral("lock"), QStringLiteral("Soukromý"), QColor(0x9E, 0x9E, 0x9E),
                     badgeBox);
  }
  if (waypoint->authorName)
    _badges << badge(QStringLiteral("person"), *waypoint->authorName, QColor(0x00, 0x96, 0x88),
                     badgeBox);
  // A record that does not say whether it was synced counts as still waiting.
  if (waypoint->synced.value_or(false)) {
    _badges << badge(QStringLiteral("cloud_done"), QStringLiteral("Synchronizováno"),
                     QColor(0x4C, 0xAF, 0x50), badgeBox);
  } else {
    _badges << badge(QStringLiteral("cloud_upload"), QStringLiteral("Čeká na sync"),
                     QColor(0xFF, 0x98, 0x00), badgeBox);
  }
  // The widgets are laid out in the order in which they were collected, and badgeTexts returns
  // them in that same order.
  for (QWidget* one : _badges) badges->addWidget(one);
  column->addWidget(badgeBox);

  auto* created = new QLabel(map_sheets::shortDate(waypoint->createdAt), this);
  created->setObjectName(QStringLiteral("waypointCreated"));
  created->setFont(Theme::font(TextStyle::BodySmall));
  created->setProperty("role", QStringLiteral("secondary"));
  column->addWidget(created);

  _delete = new QPushButton(makeMaterialIcon(u"delete", colors.onError),
                            QStringLiteral("Smazat bod"), this);
  _delete->setObjectName(QStringLiteral("waypointDelete"));
  setButtonKind(_delete, ButtonKind::danger);
  connect(_delete, &QPushButton::clicked, this,
          [this] { BottomSheet::close(this, QStringLiteral("delete")); });
  column->addWidget(_delete);
  column->addStretch(1);
}

QStringList WaypointDetailSheet::badgeTexts() const {
  QStringList texts;
  for (QWidget* one : _badges) texts << one->accessibleName();
  return texts;
}
