/*
 * Builds the dashboard's karma cards and the section that holds them. The user's karma card and
 * the live card clear and refill their bodies from the karma provider's cached state when it
 * reports a change, keeping their title and progress ring. The personal statistics card instead
 * takes its values once, in its constructor, so the section replaces it when data, settings or the
 * access token change. The section passes user and year on to the karma card, and statistics
 * appear only after start() has supplied the data provider. Colours that depend on the scheme are
 * repainted through Theme::changed.
 */
#include "widgets/dashboard/dashboard_karma_cards.h"

#include <cmath>

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include "config/media_request.h"
#include "config/outside_address.h"
#include "l10n/app_localizations.h"
#include "providers/auth/auth_provider.h"
#include "providers/diary/data_provider.h"
#include "providers/karma_provider.h"
#include "providers/settings_provider.h"
#include "utils/karma_format.h"
#include "utils/number_formatter.h"
#include "utils/spawn.h"
#include "widgets/common/formatted_points.h"
#include "widgets/common/icons.h"
#include "widgets/common/network_image_view.h"
#include "widgets/common/progress_ring.h"
#include "widgets/common/theme.h"
#include "widgets/dashboard/dashboard_karma_refresh.h"
#include "widgets/dashboard/dashboard_legible.h"
#include "widgets/karma/karma_views.h"

namespace {

// A card frame with a header row (title and a small progress ring) over a body.
struct KarmaCardFrame {
  QLabel* title;
  ProgressRing* progress;
  // The part that is emptied and refilled on a rebuild; title and progress stay in place beside
  // it, so pointers to them can be kept for the card's whole life.
  QWidget* body;
  QVBoxLayout* bodyLayout;
};

// Installs the layout on the owner, so the owner must not have one yet and this runs once per
// card. The widgets belong to Qt's parent tree; the returned struct only points at them and can be
// dropped.
KarmaCardFrame makeKarmaCardFrame(QWidget* owner) {
  auto* outer = new QVBoxLayout(owner);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* frame = new QFrame(owner);
  frame->setObjectName(QStringLiteral("card"));
  outer->addWidget(frame);
  auto* layout = new QVBoxLayout(frame);
  auto* header = new QHBoxLayout;
  auto* title = new QLabel(frame);
  title->setFont(Theme::font(TextStyle::TitleMedium));
  // The stretch gives the title all spare width, which holds the ring at the far edge.
  header->addWidget(title, 1);
  auto* progress = new ProgressRing(16, frame);
  header->addWidget(progress);
  layout->addLayout(header);
  auto* body = new QWidget(frame);
  auto* bodyLayout = new QVBoxLayout(body);
  bodyLayout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(body);
  return {title, progress, body, bodyLayout};
}

// Secondary text in the scheme's grey, painted again when the scheme changes. On the stats card's
// tinted background (`onPrimaryContainer`) the grey takes the nearest tone that reads there.
QLabel* greyKarmaText(const QString& text, QWidget* parent, bool onPrimaryContainer = false) {
  auto* label = new QLabel(text, parent);
  // Without this the label would guess the format, and text that looks like markup would be
  // rendered as rich text.
  label->setTextFormat(Qt::PlainText);
  // Reads the scheme on each run instead of capturing a colour, so the same lambda serves the
  // first painting and later scheme changes.
  const auto paint = [label, onPrimaryContainer] {
    const ColorScheme& colors = Theme::instance().colors();
    const QColor grey = onPrimaryContainer ? dashboard_legible::legible(
                                                 colors.grey600, colors.primaryContainer, 4.5)
                                           : colors.grey600;
    label->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(grey)));
  };
  paint();
  // The label is the connection's context: when a rebuild destroys it, the connection goes too and
  // the captured pointer is not used again.
  QObject::connect(&Theme::instance(), &Theme::changed, label, paint);
  return label;
}

// An emoji as a picture: its colours are the font's, not the scheme's, and it sits beside a name
// and a caption that say the same in words.
QPixmap karmaEmojiPicture(const QString& emoji, const QFont& base, qreal devicePixelRatio) {
  QFont font = base;
  font.setPixelSize(24);
  const QFontMetrics metrics(font);
  // Size in logical pixels, with 4 spare so glyph edges are not cut and a width of at least 32. An
  // advance of 30 gives max(32, 34) = 34; an advance of 24 gives 32.
  const QSize size(std::max(32, metrics.horizontalAdvance(emoji) + 4), metrics.height() + 4);
  // Allocated in device pixels and then tagged with the ratio, so drawing below still uses logical
  // coordinates. At ratio 2, a 34 x 32 picture holds 68 x 64 pixels. The ratio must be set before
  // the painter is opened.
  QPixmap picture(size * devicePixelRatio);
  picture.setDevicePixelRatio(devicePixelRatio);
  // A new pixmap has undefined content, so it is cleared before the emoji is drawn over it.
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setFont(font);
  painter.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter, emoji);
  return picture;
}

}  // namespace

// ---- My karma

DashboardKarmaUserCard::DashboardKarmaUserCard(KarmaProvider* karma, std::optional<QString> userId,
                                               std::optional<int> year, QWidget* parent)
    : QWidget(parent), _karma(karma), _userId(std::move(userId)), _year(year) {
  setObjectName(QStringLiteral("DashboardKarmaUserCard"));
  const KarmaCardFrame frame = makeKarmaCardFrame(this);
  _title = frame.title;
  _title->setText(tr2("Moje karma", "My karma"));
  _progress = frame.progress;
  _body = frame.body;
  _bodyLayout = frame.bodyLayout;
  connect(_karma, &ChangeNotifier::changed, this, [this] { _rebuild(); });
  // Comes last because the rebuild uses the title's siblings, the ring and the body, set just
  // above.
  _rebuild();
}

void DashboardKarmaUserCard::setState(std::optional<QString> userId, std::optional<int> year) {
  // The section calls this on any auth or settings change, so unchanged values return early and
  // spare the card a rebuild.
  if (userId == _userId && year == _year) return;
  _userId = std::move(userId);
  _year = year;
  _rebuild();
}

void DashboardKarmaUserCard::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) {
    // The title is outside the rebuilt body and has to be translated here; the rebuild then renews
    // the no-data text.
    _title->setText(tr2("Moje karma", "My karma"));
    _rebuild();
  }
}

// isVisibleTo asks whether the ring would show if the card did, so the answer does not depend on
// the window being open.
bool DashboardKarmaUserCard::showsProgress() const { return _progress->isVisibleTo(this); }
QString DashboardKarmaUserCard::titleText() const { return _title->text(); }
QString DashboardKarmaUserCard::valueText() const { return _value ? _value->text() : QString(); }
QString DashboardKarmaUserCard::noDataText() const { return _noData ? _noData->text() : QString(); }

void DashboardKarmaUserCard::_rebuild() {
  clearKarmaLayout(_bodyLayout);
  // These point into the body just cleared. Null makes the text accessors return an empty string
  // unless this pass makes the widget again.
  _value = nullptr;
  _noData = nullptr;
  _chart = nullptr;
  const qint64 personId = dashboardKarmaPersonId(_userId);
  std::optional<KarmaPersonDetail> detail;
  std::optional<KarmaHistory> history;
  // An id below 1 skips both cache lookups and is then treated like a person with nothing cached.
  if (personId >= 1) {
    detail = _karma->getCachedDetail(personId, _year);
    history = _karma->getCachedHistory(personId, _year);
  }
  // Three states follow: loading with no detail shows only the ring, idle with no detail shows the
  // no-data text, and a cached detail shows the value without a ring, even during a reload.
  _progress->setVisible(_karma->isLoading() && !detail);
  if (!detail) {
    if (!_karma->isLoading()) {
      _noData =
          greyKarmaText(tr2("Karma data nejsou k dispozici", "Karma data is not available"), _body);
      _bodyLayout->addWidget(_noData);
    }
    return;
  }
  auto* row = new QHBoxLayout;
  _value = new QLabel(karmaText(detail->fKarma), _body);
  QFont big = Theme::font(TextStyle::HeadlineMedium);
  big.setBold(true);
  _value->setFont(big);
  _value->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(karmaColor(detail->fKarma))));
  row->addWidget(_value);
  row->addWidget(new KarmaStatusBadge(detail->status, _body));
  row->addStretch();
  _bodyLayout->addLayout(row);
  // A line needs two points: with one history entry or none, the card shows just the value and the
  // badge.
  if (history && history->history.size() > 1) {
    _chart = new KarmaLineChart(*history, detail->fKarma, false, _body);
    _chart->setFixedHeight(120);
    _bodyLayout->addWidget(_chart);
  }
}

// ---- Live karma of the day

DashboardLiveKarmaCard::DashboardLiveKarmaCard(KarmaProvider* karma, QWidget* parent)
    : QWidget(parent), _karma(karma) {
  setObjectName(QStringLiteral("DashboardLiveKarmaCard"));
  const KarmaCardFrame frame = makeKarmaCardFrame(this);
  _title = frame.title;
  _progress = frame.progress;
  _body = frame.body;
  _bodyLayout = frame.bodyLayout;
  connect(_karma, &ChangeNotifier::changed, this, [this] { _rebuild(); });
  _rebuild();
}

bool DashboardLiveKarmaCard::showsProgress() const {
  // isVisibleTo(this) ignores whether the card itself is hidden, so that is tested separately.
  return !isHidden() && _progress->isVisibleTo(this);
}
QString DashboardLiveKarmaCard::summaryText() const {
  return _summary ? _summary->text() : QString();
}
QString DashboardLiveKarmaCard::quoteText() const { return _quote ? _quote->text() : QString(); }
// Reads back the accessible names set in the rebuild, in the order rocket, black hole, influencer,
// leaving out those absent.
QStringList DashboardLiveKarmaCard::highlightTexts() const {
  QStringList texts;
  for (const QWidget* chip : _highlights) texts << chip->accessibleName();
  return texts;
}

void DashboardLiveKarmaCard::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // One call is enough here, since this card's rebuild also sets the title.
  if (event->type() == QEvent::LanguageChange) _rebuild();
}

void DashboardLiveKarmaCard::_rebuild() {
  clearKarmaLayout(_bodyLayout);
  _summary = nullptr;
  _quote = nullptr;
  // Must be emptied together with the body, or highlightTexts() would go through chips that are
  // gone.
  _highlights.clear();
  const std::optional<KarmaDashboardData>& data = _karma->dashboardData();
  // Nothing to show and nothing coming: the card takes no space.
  setVisible(data || _karma->isDashboardLoading());
  _title->setText(tr2("Live karma dne", "Live karma today"));
  // Unlike the user's card, the ring also runs while older data is still shown below it.
  _progress->setVisible(_karma->isDashboardLoading());
  if (!data) return;
  if (data->todayStats) {
    _summary = greyKarmaText(
        buildDashboardLiveKarmaTodaySummary(AppLocalizations::of(), *data->todayStats), _body);
    _bodyLayout->addWidget(_summary);
  }
  auto* row = new QHBoxLayout;
  // Points at the optionals inside the provider's data to avoid copying them. The pointers are
  // used only within this call.
  const std::tuple<const std::optional<KarmaDashboardPerson>*, QString, QString> people[] = {
      {&data->rocket, QStringLiteral("🚀"), tr2("Raketa", "Rocket")},
      {&data->blackhole, QStringLiteral("🕳️"), tr2("Černá díra", "Black hole")},
      {&data->influencer, QStringLiteral("⭐"), QStringLiteral("Influencer")},
  };
  for (const auto& [person, emoji, label] : people) {
    // Tests the optional, not the pointer, which is never null here. Those present share the row
    // equally through their stretch of 1: two people get half each.
    if (!*person) continue;
    auto* chip = new QWidget(_body);
    chip->setObjectName(QStringLiteral("karmaLivePerson"));
    // Gives the chip one spoken text, such as "🚀 Name Rocket"; highlightTexts() returns the same
    // string.
    chip->setAccessibleName(emoji + u' ' + (*person)->sName + u' ' + label);
    auto* column = new QVBoxLayout(chip);
    auto* icon = new QLabel(chip);
    icon->setPixmap(karmaEmojiPicture(emoji, icon->font(), icon->devicePixelRatioF()));
    icon->setAccessibleName(emoji);
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    auto* name = new QLabel((*person)->sName, chip);
    name->setTextFormat(Qt::PlainText);
    name->setAlignment(Qt::AlignCenter);
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    name->setMinimumWidth(0);
    column->addWidget(name);
    auto* caption = greyKarmaText(label, chip);
    caption->setAlignment(Qt::AlignCenter);
    column->addWidget(caption);
    row->addWidget(chip, 1);
    _highlights << chip;
  }
  _bodyLayout->addLayout(row);
  if (data->quote) {
    _quote = new QLabel(QStringLiteral("😂 \"") + data->quote->sNote + QStringLiteral("\" - ") +
                            data->quote->sPersonName,
                        _body);
    _quote->setObjectName(QStringLiteral("karmaLiveQuote"));
    // The note and the name come from data, so they are shown literally, without markup.
    _quote->setTextFormat(Qt::PlainText);
    _quote->setWordWrap(true);
    QFont italic = _quote->font();
    italic.setItalic(true);
    _quote->setFont(italic);
    // At most two lines: the label is as high as its first two lines as they are laid out, the
    // first holding the emoji (taller than the font's own line spacing says).
    QTextLayout lines(QStringLiteral("😂 A") + QChar(QChar::LineSeparator) + u'A', italic);
    lines.beginLayout();
    qreal twoLines = 0;
    for (QTextLine line = lines.createLine(); line.isValid(); line = lines.createLine()) {
      // A width this large keeps the sample from wrapping, so only the line separator breaks it
      // and the loop adds up exactly two heights.
      line.setLineWidth(1e6);
      twoLines += line.height();
    }
    lines.endLayout();
    // The 16 is the 8 px padding above and below from the style sheet, and must change with it.
    // Lines of 21.5 and 17 add up to 38.5, rounded up to 39, giving a limit of 55.
    _quote->setMaximumHeight(int(std::ceil(twoLines)) + 16);
    _quote->setStyleSheet(
        QStringLiteral("QLabel { background: rgba(0, 0, 0, 0.05); "
                       "border-radius: 8px; padding: 8px; }"));
    _bodyLayout->addWidget(_quote);
  }
}

// ---- Personal stats

DashboardPersonalStatsCard::DashboardPersonalStatsCard(
    const Camper& camper, std::optional<PersonSummary> summary, int eventsCount,
    std::optional<QString> token, std::function<void()> onNameTap, std::function<void()> onEdit,
    QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("DashboardPersonalStatsCard"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* frame = new QFrame(this);
  frame->setObjectName(QStringLiteral("statsCard"));
  const auto paintFrame = [frame] {
    // The id selector keeps the background to this frame. QLabel is a QFrame as well, so a plain
    // QFrame rule would also colour and round the labels inside.
    frame->setStyleSheet(QStringLiteral("QFrame#statsCard { background: %1; border-radius: 12px; }")
                             .arg(Theme::css(Theme::instance().colors().primaryContainer)));
  };
  paintFrame();
  connect(&Theme::instance(), &Theme::changed, frame, paintFrame);
  outer->addWidget(frame);
  auto* layout = new QVBoxLayout(frame);

  auto* top = new QHBoxLayout;
  // A path naming another host is refused and shows the placeholder, like no photo at all.
  const MediaRequest photo =
      outside_address::camperPhoto.read(camper.sProfileImage.value_or(QString()), token);
  if (!photo.url.isEmpty()) {
    auto* image = new NetworkImageView(frame);
    image->setPreferredSize(QSize(80, 80));
    image->setFixedSize(80, 80);
    // Half of the 80 px side, which makes the picture a circle.
    image->setCornerRadius(40);
    image->setSource(photo.url, photo.headers);
    top->addWidget(image);
  } else {
    auto* avatar = new QLabel(frame);
    const auto paintAvatar = [avatar] {
      avatar->setPixmap(
          materialIconPixmap(u"person", 48, Theme::instance().colors().onPrimaryContainer));
    };
    paintAvatar();
    connect(&Theme::instance(), &Theme::changed, avatar, paintAvatar);
    // Same box as the photo, so the names beside it start at the same place either way.
    avatar->setFixedSize(80, 80);
    avatar->setAlignment(Qt::AlignCenter);
    top->addWidget(avatar);
  }
  auto* names = new QVBoxLayout;
  _profileLabel = new QLabel(frame);
  names->addWidget(_profileLabel);
  auto* name = new QToolButton(frame);
  name->setObjectName(QStringLiteral("statsName"));
  name->setText(camper.fullName());
  name->setAutoRaise(true);
  QFont big = Theme::font(TextStyle::TitleLarge);
  big.setBold(true);
  name->setFont(big);
  // The callback may be empty, and calling an empty std::function throws, hence the test.
  connect(name, &QToolButton::clicked, this, [onNameTap] {
    if (onNameTap) onNameTap();
  });
  names->addWidget(name);
  auto* nickname = new QLabel(camper.sNickname, frame);
  nickname->setTextFormat(Qt::PlainText);
  names->addWidget(nickname);
  top->addLayout(names, 1);
  _edit = new QToolButton(frame);
  _edit->setObjectName(QStringLiteral("statsEdit"));
  connect(_edit, &QToolButton::clicked, this, [onEdit] {
    if (onEdit) onEdit();
  });
  top->addWidget(_edit);
  layout->addLayout(top);
  auto* divider = new QFrame(frame);
  divider->setFrameShape(QFrame::HLine);
  layout->addWidget(divider);

  // The summary takes precedence. Without one, the group name comes from the camper and the points
  // are shown as "0".
  const QString group = summary ? summary->sName : camper.sGroupName;
  const QString points = summary ? summary->fPoints : QStringLiteral("0");
  _pointsColor = getPointsColor(points);
  auto* stats = new QHBoxLayout;
  // Each stat keeps its colour's meaning; the tone is the scheme's, so it is set again on a switch.
  struct StatInk {
    QLabel* icon;
    // A view that owns no text: the list outlives this constructor inside paintInks, so names must
    // be string literals, which last as long as the program.
    QStringView iconName;
    QLabel* value;
    // The colour before adjustment. Each repaint starts from it, so repeated scheme switches do
    // not drift away from it.
    QColor color;
  };
  QList<StatInk> inks;
  // Stacks icon, value and caption in one column and records the first two for repainting. The
  // caption is returned empty, for _retranslate() to fill. Locals are captured by reference, so
  // this may be called only inside the constructor.
  const auto statItem = [&](QStringView icon, const QColor& color, QLabel* value) {
    auto* column = new QVBoxLayout;
    auto* iconLabel = new QLabel(frame);
    column->addWidget(iconLabel, 0, Qt::AlignHCenter);
    column->addWidget(value, 0, Qt::AlignHCenter);
    QLabel* caption = greyKarmaText(QString(), frame, true);
    column->addWidget(caption, 0, Qt::AlignHCenter);
    stats->addLayout(column, 1);
    inks.append({iconLabel, icon, value, color});
    return caption;
  };
  // Sets no weight itself: the bold comes from the style sheet that paintInks puts on the value.
  const auto boldValue = [&](const QString& text) {
    auto* label = new QLabel(text, frame);
    label->setTextFormat(Qt::PlainText);
    return label;
  };
  _groupCaption = statItem(u"groups", karma_colors::blue, boldValue(group));
  QFont boldFont = font();
  boldFont.setBold(true);
  auto* pointsView = new FormattedPoints(points, std::nullopt, boldFont, frame);
  _pointsCaption = statItem(u"emoji_events", _pointsColor, pointsView);
  _eventsCaption =
      statItem(u"event", karma_colors::orange, boldValue(QString::number(eventsCount)));
  // Copies the list, because it runs again after the constructor has returned. It must therefore
  // be created after the last statItem call; a stat added later would not be painted.
  const auto paintInks = [this, inks] {
    const QColor background = Theme::instance().colors().primaryContainer;
    _edit->setIcon(
        makeMaterialIcon(u"edit", dashboard_legible::legible(karma_colors::blue, background, 3.0)));
    // Icons are adjusted with 3.0 and the text with 4.5, so one stat's icon and value may end up
    // in different tones.
    for (const StatInk& ink : inks) {
      ink.icon->setPixmap(materialIconPixmap(
          ink.iconName, 24, dashboard_legible::legible(ink.color, background, 3.0)));
      ink.value->setStyleSheet(
          QStringLiteral("font-weight: bold; color: %1;")
              .arg(Theme::css(dashboard_legible::legible(ink.color, background, 4.5))));
    }
  };
  paintInks();
  connect(&Theme::instance(), &Theme::changed, this, paintInks);
  layout->addLayout(stats);
  // Keeps the points as the view displays them, not the raw string from the summary.
  _stats = {group, pointsView->text(), QString::number(eventsCount)};
  // Needs all three captions and the edit button to exist, and gives them their first texts.
  _retranslate();
}

void DashboardPersonalStatsCard::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) _retranslate();
}

void DashboardPersonalStatsCard::_retranslate() {
  _profileLabel->setText(tr2("Můj profil", "My profile"));
  _edit->setToolTip(tr2("Upravit profil", "Edit profile"));
  // Copied from the tooltip, so it has to follow the line that translates it.
  _edit->setAccessibleName(_edit->toolTip());
  _groupCaption->setText(tr2("Skupina", "Group"));
  _pointsCaption->setText(tr2("Body", "Points"));
  _eventsCaption->setText(tr2("Události", "Events"));
}

// ---- The section on the dashboard

DashboardKarmaSection::DashboardKarmaSection(KarmaProvider* karma, AuthProvider* auth,
                                             SettingsProvider* settings, QWidget* parent)
    : QWidget(parent), _karma(karma), _auth(auth), _settings(settings) {
  setObjectName(QStringLiteral("DashboardKarmaSection"));
  _layout = new QVBoxLayout(this);
  _layout->setContentsMargins(0, 0, 0, 0);
  _user = new DashboardKarmaUserCard(_karma, _auth->userId(), _settings->selectedYear(), this);
  _layout->addWidget(_user);
  _live = new DashboardLiveKarmaCard(_karma, this);
  _layout->addWidget(_live);
  connect(_settings, &ChangeNotifier::changed, this, [this] {
    // Does nothing to the karma card when neither user nor year changed, while the statistics
    // below are made anew on any settings change once started.
    _user->setState(_auth->userId(), _settings->selectedYear());
    if (_started) updateStats();
  });
  connect(_auth, &ChangeNotifier::changed, this,
          [this] { _user->setState(_auth->userId(), _settings->selectedYear()); });
}

void DashboardKarmaSection::start(DataProvider* data) {
  // Only the first call counts. A second one would connect to the provider again and update the
  // statistics twice per change.
  if (_started) return;
  _started = true;
  // Must be set before updateStats(), which returns at once without it.
  _data = data;
  connect(_data, &ChangeNotifier::changed, this, [this] { updateStats(); });
  updateStats();
  refresh();
}

void DashboardKarmaSection::refresh() {
  // Takes year and user as they are at the moment of the call.
  refreshDashboardKarma(_karma, _settings->selectedYear(), _auth->userId());
}

void DashboardKarmaSection::setAccessToken(std::optional<QString> token) {
  _token = std::move(token);
  // The card receives the token only in its constructor, so a new token means a new card. Before
  // start() it is just kept for the first one.
  if (_started) updateStats();
}

void DashboardKarmaSection::updateStats() {
  if (!_data) return;
  if (_stats) {
    _layout->removeWidget(_stats);
    // Deferred because this can run while a click from the old card is still being handled, for
    // example when an edit callback changes the data. Deleting at once would destroy the sender
    // under its own signal.
    _stats->deleteLater();
    _stats = nullptr;
  }
  const std::shared_ptr<Camper> camper = _data->getCamperByUserId(_auth->userId());
  if (!camper) {
    // Tells the host that there is no card now, so it can let go of the previous one.
    if (placeStats) placeStats(nullptr);
    return;
  }
  const std::optional<int> year = _settings->selectedYear();
  // The event count follows the selected year; the summary below is looked up by person alone.
  const int events = static_cast<int>(_data->getEventsForPerson(camper->nId, year).size());
  const qint64 id = camper->nId;
  // A copy of its own, which the edit callback keeps, so a later click does not depend on the
  // provider's object still being there.
  const Camper shown = *camper;
  _stats = new DashboardPersonalStatsCard(
      shown, _data->getPersonSummary(id), events, _token,
      [this, id] {
        // Looked up through the section at click time, so openPerson may be assigned after the
        // card was made.
        if (openPerson) openPerson(id);
      },
      [this, shown] {
        if (editCamper) editCamper(shown);
      },
      this);
  if (placeStats) {
    // The host decides where the card goes. The section is still its parent at this point and
    // keeps the pointer for the next replacement.
    placeStats(_stats);
  } else {
    // With no host callback the card goes first, above the user's karma and the live card.
    _layout->insertWidget(0, _stats);
  }
}
