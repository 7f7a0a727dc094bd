/*
 * Builds the widgets that show one camper and the events recorded for them. The profile card is
 * filled once, in its constructor, from the camper record and reports taps through the callbacks
 * it was given. The history section keeps its events and chosen origin filter as state, and both
 * setters lead to one rebuild that redraws heading, chips and cards from that state. The chips
 * feed back into the same path by calling setFilter. Small helpers make the contact links, the
 * floating button and the counts per origin that the chips display.
 */
#include "widgets/campers/person_detail_views.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "config/media_request.h"
#include "config/outside_address.h"
#include "l10n/app_localizations.h"
#include "utils/number_formatter.h"
#include "widgets/common/button_kind.h"
#include "widgets/common/chip.h"
#include "widgets/common/formatted_points.h"
#include "widgets/common/icons.h"
#include "widgets/common/network_image_view.h"
#include "widgets/common/relative_time.h"
#include "widgets/common/theme.h"

QUrl camperMailUrl(const QString& email) {
  QUrl url;
  url.setScheme(QStringLiteral("mailto"));
  // setPath takes the text as one path, so a question mark in it is percent-encoded when the link
  // is written out and cannot open a query such as ?cc=.
  url.setPath(email);
  return url;
}

QUrl camperPhoneUrl(const QString& phone) {
  QUrl url;
  url.setScheme(QStringLiteral("tel"));
  url.setPath(phone);
  return url;
}

QPushButton* makeCampersFab(QStringView icon, const QString& tooltip, QWidget* parent) {
  auto* button = new QPushButton(parent);
  button->setProperty("variant", QStringLiteral("fab"));
  // It floats over the page's lower corner.
  button->setProperty("overlay", true);
  // The icon is drawn in a theme colour, so it has to be made again when the theme changes. The
  // lambda outlives this call and therefore holds its own QString: a QStringView does not own its
  // characters. With the button as context, the connection ends when the button is destroyed.
  const auto draw = [button, name = icon.toString()] {
    button->setIcon(
        makeMaterialIcon(name, buttonContentColor(ButtonKind::fab, Theme::instance().colors())));
  };
  draw();
  QObject::connect(&Theme::instance(), &Theme::changed, button, draw);
  button->setIconSize(QSize(24, 24));
  button->setFixedSize(56, 56);
  button->setToolTip(tooltip);
  button->setAccessibleName(tooltip);
  return button;
}

// One pass sorts each event into users or system, and whatever the users filter rejects counts as
// system. So users + system equals all: five events of which three match give 5, 3 and 2. The
// entries are dereferenced unchecked and must not be null.
EventOriginCounts EventOriginCounts::fromEvents(const RecordList<Event>& events) {
  EventOriginCounts counts;
  for (const auto& event : events) {
    ++counts.all;
    if (EventOriginFilterX::matches(EventOriginFilter::users, *event))
      ++counts.users;
    else
      ++counts.system;
  }
  return counts;
}

namespace {
// A tappable photo: a click runs `onTap`.
class PersonPhoto : public NetworkImageView {
 public:
  PersonPhoto(std::function<void()> onTap, QWidget* parent)
      : NetworkImageView(parent), _onTap(std::move(onTap)) {}

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    NetworkImageView::mouseReleaseEvent(event);
    // An empty callback is allowed and makes the tap do nothing; other mouse buttons are ignored.
    if (_onTap && event->button() == Qt::LeftButton) _onTap();
  }

 private:
  std::function<void()> _onTap;
};

// A history item: a click anywhere on the card opens its event.
class PersonHistoryCard : public QFrame {
 public:
  PersonHistoryCard(std::function<void()> onTap, QWidget* parent)
      : QFrame(parent), _onTap(std::move(onTap)) {}

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    QFrame::mouseReleaseEvent(event);
    // Qt sends the release to the widget that took the press, even when the pointer has left it.
    // The rect test lets a user cancel by dragging off the card before letting go.
    if (_onTap && event->button() == Qt::LeftButton && rect().contains(event->pos())) _onTap();
  }

 private:
  std::function<void()> _onTap;
};
}  // namespace

PersonProfileCard::PersonProfileCard(const Camper& camper, std::optional<QString> token,
                                     Callbacks callbacks, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("PersonProfileCard"));
  const ColorScheme& colors = Theme::instance().colors();
  auto* outer = new QVBoxLayout(this);
  auto* photoBox = new QWidget(this);
  // The box has no layout: its children are placed by hand so that the badge can lie over the
  // photo.
  photoBox->setFixedSize(100, 100);
  // A path the server should not have sent (one naming another host) shows the placeholder.
  const MediaRequest photoRequest =
      outside_address::camperPhoto.read(camper.sProfileImage.value_or(QString()), token);
  if (!photoRequest.url.isEmpty()) {
    auto* photo = new PersonPhoto(callbacks.onPhotoTap, photoBox);
    photo->setFixedSize(100, 100);
    // Half of the 100 pixel side, which rounds the square into a circle.
    photo->setCornerRadius(50);
    photo->setSource(photoRequest.url, photoRequest.headers);
  } else {
    auto* icon = new QLabel(photoBox);
    icon->setFixedSize(100, 100);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(materialIconPixmap(u"person", 56, colors.onSurfaceVariant));
  }
  if (callbacks.onUpload) {
    // Made after the photo or the placeholder, because a later sibling is stacked on top of
    // earlier ones.
    _camera = new QToolButton(photoBox);
    _camera->setObjectName(QStringLiteral("cameraBadge"));
    _camera->setIcon(makeMaterialIcon(u"camera_alt", colors.onPrimary, 16));
    _camera->setAccessibleName(tr2("Nahrát fotku", "Upload photo"));
    // 72 + 28 = 100, so the badge sits flush in the lower right corner of the box.
    _camera->setGeometry(72, 72, 28, 28);
    connect(_camera, &QToolButton::clicked, this, callbacks.onUpload);
  }
  outer->addWidget(photoBox, 0, Qt::AlignHCenter);
  auto* name = new QLabel(camper.fullName(), this);
  name->setTextFormat(Qt::PlainText);
  name->setFont(Theme::font(TextStyle::HeadlineSmall));
  outer->addWidget(name, 0, Qt::AlignHCenter);

  // Captures by reference are fine here, as the lambda is called only while the constructor runs.
  // Each label is also kept in _rows, from which rowTexts reads it back.
  const auto row = [&](QStringView icon, const QString& label, const QString& value) {
    auto* line = new QHBoxLayout;
    auto* iconLabel = new QLabel(this);
    iconLabel->setPixmap(materialIconPixmap(icon, 20, colors.onSurfaceVariant));
    line->addWidget(iconLabel);
    auto* text = new QLabel(label + QStringLiteral(": ") + value, this);
    // Names come from data; as plain text, markup in them is shown as typed.
    text->setTextFormat(Qt::PlainText);
    line->addWidget(text, 1);
    outer->addLayout(line);
    _rows << text;
  };
  row(u"badge", tr2("Přezdívka", "Nickname"), camper.sNickname);
  row(u"group", tr2("Skupina", "Group"), camper.sGroupName);
  const auto contact = [&](QStringView icon, const QString& label, const QString& value,
                           const QUrl& url) {
    auto* button = new QToolButton(this);
    button->setObjectName(QStringLiteral("contactRow"));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    // A contact opens like a link: the text kind, in primary.
    setButtonKind(button, ButtonKind::text);
    button->setIcon(makeMaterialIcon(icon, colors.onSurfaceVariant));
    button->setText(label + QStringLiteral(": ") + value);
    button->setProperty("url", url);
    // The click handler runs long after the constructor has returned, so it holds copies of the
    // callback and the link instead of references to the parameter and the argument.
    const auto onLink = callbacks.onLink;
    connect(button, &QToolButton::clicked, this, [onLink, url] {
      if (onLink) onLink(url);
    });
    outer->addWidget(button);
    _contacts << button;
  };
  // A missing contact and an empty one are treated alike: neither gets a row.
  if (camper.sEmail && !camper.sEmail->isEmpty())
    contact(u"email", QStringLiteral("Email"), *camper.sEmail, camperMailUrl(*camper.sEmail));
  if (camper.sTel && !camper.sTel->isEmpty())
    contact(u"phone", tr2("Telefon", "Phone"), *camper.sTel, camperPhoneUrl(*camper.sTel));
}

// Plain rows come before contacts, which matches the screen because the constructor adds both
// plain rows first. A new plain row placed after the contacts would break that order.
QStringList PersonProfileCard::rowTexts() const {
  QStringList texts;
  for (const QLabel* row : _rows) texts << row->text();
  for (const QToolButton* button : _contacts) texts << button->text();
  return texts;
}

PersonEventHistorySection::PersonEventHistorySection(EventAvatarSources avatars,
                                                     std::function<void(const Event&)> openEvent,
                                                     QWidget* parent)
    : QWidget(parent), _avatars(std::move(avatars)), _openEvent(std::move(openEvent)) {
  setObjectName(QStringLiteral("PersonEventHistorySection"));
  auto* layout = new QVBoxLayout(this);
  _heading = new QLabel(this);
  _heading->setFont(Theme::font(TextStyle::TitleLarge));
  layout->addWidget(_heading);
  auto* chips = new QHBoxLayout;
  // The chips are appended to _chips in this order, and _rebuild pairs them by index with its own
  // labels and order arrays. A kind added or moved here must be added or moved there too.
  const std::pair<EventOriginFilter, QStringView> kinds[] = {
      {EventOriginFilter::all, u"event_note"},
      {EventOriginFilter::users, u"people"},
      {EventOriginFilter::system, u"settings_suggest"}};
  for (const auto& [kind, icon] : kinds) {
    // Made without text; the label with its count and the checked state come from _rebuild.
    auto* chip = new Chip(QString(), this);
    chip->setCheckable(true);
    chip->setIcon(icon.toString());
    // A plain copy for the lambda, since C++17 does not let a structured binding be captured by
    // name.
    const EventOriginFilter value = kind;
    connect(chip, &Chip::clicked, this, [this, value] { setFilter(value); });
    chips->addWidget(chip);
    _chips << chip;
  }
  chips->addStretch();
  layout->addLayout(chips);
  _items = new QVBoxLayout;
  layout->addLayout(_items);
  layout->addStretch();
  // Has to come last: it writes to the heading, the chips and the item layout created above.
  _rebuild();
}

// The chosen filter survives new events, so a reload does not throw the user back to all of them.
void PersonEventHistorySection::setEvents(RecordList<Event> events) {
  _events = std::move(events);
  _rebuild();
}

void PersonEventHistorySection::setFilter(EventOriginFilter filter) {
  if (filter == _filter) {
    // The rebuild sets each chip's checked state from _filter, whatever state the click left on
    // it.
    _rebuild();  // a click on the chosen chip keeps it chosen
    return;
  }
  _filter = filter;
  _rebuild();
}

QString PersonEventHistorySection::headingText() const { return _heading->text(); }
QString PersonEventHistorySection::emptyText() const { return _empty ? _empty->text() : QString(); }
QStringList PersonEventHistorySection::chipTexts() const {
  QStringList texts;
  for (const Chip* chip : _chips) texts << chip->text();
  return texts;
}

// Throws away the old item widgets and builds new ones from _events and _filter. It also renews
// the heading, the chip texts and _shown, so these cannot drift apart from the list.
void PersonEventHistorySection::_rebuild() {
  // takeAt hands over the layout item but not its widget, so the two are freed separately.
  // deleteLater keeps the widget alive until control is back in the event loop, which matters when
  // a card's own click handler led to this rebuild.
  while (QLayoutItem* item = _items->takeAt(0)) {
    if (QWidget* widget = item->widget()) widget->deleteLater();
    delete item;
  }
  // The label it pointed to has just been scheduled for deletion, and emptyText must not read it.
  _empty = nullptr;
  RecordList<Event> shown;
  for (const auto& event : _events) {
    if (EventOriginFilterX::matches(_filter, *event)) shown << event;
  }
  _shown = static_cast<int>(shown.size());
  // Counted over all events, not the filtered ones, so the chips keep their totals under each
  // filter. With ten events, four of them from users, and the users filter on, the heading says 4
  // and the chips 10, 4 and 6.
  const EventOriginCounts counts = EventOriginCounts::fromEvents(_events);
  _heading->setText(AppLocalizations::pair(QStringLiteral("Historie událostí (%1)"),
                                           QStringLiteral("Event history (%1)"))
                        .arg(_shown));
  const std::pair<QString, int> labels[] = {{tr2("Vše", "All"), counts.all},
                                            {tr2("Od uživatelů", "From users"), counts.users},
                                            {tr2("Od systému", "From system"), counts.system}};
  const EventOriginFilter order[] = {EventOriginFilter::all, EventOriginFilter::users,
                                     EventOriginFilter::system};
  for (int i = 0; i < _chips.size(); ++i) {
    _chips.at(i)->setText(QStringLiteral("%1 (%2)").arg(labels[i].first).arg(labels[i].second));
    _chips.at(i)->setChecked(order[i] == _filter);
  }
  if (shown.isEmpty()) {
    // Tells a camper with no events at all from a filter that hides the ones there are.
    _empty = new QLabel(_events.isEmpty() ? tr2("Žádné události", "No events")
                                          : tr2("Žádné události pro vybraný filtr",
                                                "No events for the selected filter"),
                        this);
    _empty->setObjectName(QStringLiteral("card"));
    _empty->setAlignment(Qt::AlignCenter);
    _items->addWidget(_empty);
    return;
  }
  const ColorScheme& colors = Theme::instance().colors();
  for (const auto& event : shown) {
    // The handler owns this copy, so a card can still open its event after _events has been
    // replaced.
    const Event copy = *event;
    const auto open = [this, copy] {
      if (_openEvent) _openEvent(copy);
    };
    auto* card = new PersonHistoryCard(open, this);
    card->setObjectName(QStringLiteral("card"));
    card->setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(card);
    row->addWidget(new EventAvatar(*event, EventAvatarSubject::originator, _avatars, card), 0,
                   Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    const QString originator = event->sOriginatorName && !event->sOriginatorName->isEmpty()
                                   ? *event->sOriginatorName
                                   : tr2("Neznámý", "Unknown");
    auto* title = new QLabel(card);
    title->setTextFormat(Qt::RichText);
    // The title is rich text for the sake of the small grey number, so the originator is escaped:
    // a name with angle brackets appears as written. It is also the last argument, because arg
    // would otherwise replace a %1 or %3 found inside the name.
    title->setText(
        QStringLiteral("<span style=\"color:%1; font-size:small\">#%2 </span>%3")
            .arg(Theme::css(colors.grey600))
            .arg(event->nId)
            .arg((AppLocalizations::pair(QStringLiteral("Od: "), QStringLiteral("From: ")) +
                  originator)
                     .toHtmlEscaped()));
    texts->addWidget(title);
    auto* note = new QLabel(
        event->sNote && !event->sNote->isEmpty() ? *event->sNote : tr2("Bez poznámky", "No note"),
        card);
    note->setTextFormat(Qt::PlainText);
    note->setWordWrap(true);
    // Room for two lines of the note: a line spacing of 17 gives 36 pixels. Longer notes are cut
    // off there.
    note->setMaximumHeight(note->fontMetrics().lineSpacing() * 2 + 2);
    texts->addWidget(note);
    // Created without a parent; adding texts to the card's row below makes the card its parent.
    if (event->dtTimeStamp) texts->addWidget(new RelativeTime(event->dtTimeStamp->dateTime()));
    row->addLayout(texts, 1);
    auto* trailing = new QVBoxLayout;
    QFont bold = font();
    bold.setBold(true);
    trailing->addWidget(new FormattedPoints(event->points.value_or(QStringLiteral("0")),
                                            QStringLiteral("b"), bold, card),
                        0, Qt::AlignRight);
    // An event without indicators gets no empty strip of them.
    if (!eventIndicatorsSize(*event).isEmpty())
      trailing->addWidget(new EventIndicators(*event, card), 0, Qt::AlignRight);
    row->addLayout(trailing);
    // The keyboard's way to the event.
    auto* openButton = new QToolButton(card);
    openButton->setAutoRaise(true);
    openButton->setIcon(makeMaterialIcon(u"chevron_right", colors.onSurfaceVariant));
    // The button shows only an icon, so a screen reader gets the event number that the title
    // shows.
    openButton->setAccessibleName(QStringLiteral("#%1").arg(event->nId));
    // Same handler as the card. The button accepts its own clicks, so they do not reach the card
    // and open the event a second time.
    connect(openButton, &QToolButton::clicked, this, open);
    row->addWidget(openButton);
    _items->addWidget(card);
  }
}
