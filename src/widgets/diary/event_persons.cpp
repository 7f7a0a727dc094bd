/*
 * These widgets edit and show the persons of an event. The management sheet keeps its edits in
 * _state and makes its rows again from it after each addition or removal; saving hands the
 * resulting changes to the opener's action through a shared run. The avatar paints a picture, a
 * loading ring or initials, depending on what the image store reports. The summary shows either
 * the event's single person or a list that can be expanded, and replaces its whole content widget
 * whenever that view changes.
 */
#include "widgets/diary/event_persons.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "utils/initials.h"
#include "utils/number_formatter.h"
#include "widgets/common/bottom_sheet.h"
#include "widgets/common/formatted_points.h"
#include "widgets/common/icons.h"
#include "widgets/common/progress_ring.h"
#include "widgets/common/theme.h"
#include "widgets/diary/event_change_action.h"

namespace {

// Caps the rows made for one search; further matches are reached by typing a narrower text.
constexpr int kShownCandidates = 10;
// With 8 persons the collapsed summary shows 5 rows and an overflow row for the other 3.
constexpr int kCollapsedPersons = 5;

QLabel* sheetLabel(const QString& text, TextStyle style, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  label->setFont(Theme::font(style));
  return label;
}

QToolButton* iconButton(QStringView icon, const QColor& color, const QString& tip,
                        QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setIcon(makeMaterialIcon(icon, color));
  button->setIconSize(QSize(22, 22));
  button->setAutoRaise(true);
  button->setToolTip(tip);
  button->setAccessibleName(tip);
  return button;
}

// Empties a layout and the layouts nested in it. Widgets go through deleteLater() because a
// rebuild is often started by a button inside the very row being removed, and that button is still
// handling its click. The layout items hold no running code and are deleted at once.
void clearLayout(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* widget = item->widget()) widget->deleteLater();
    if (QLayout* inner = item->layout()) clearLayout(inner);
    delete item;
  }
}

}  // namespace

EventPersonManagementSheet::EventPersonManagementSheet(QList<EventPerson> persons,
                                                       QList<Camper> campers,
                                                       EventPersonManagementAction onSave,
                                                       QWidget* parent)
    : QWidget(parent),
      _state(std::move(persons), std::move(campers)),
      _onSave(std::move(onSave)),
      _run(makeEventChangeActionRun()) {
  setObjectName(QStringLiteral("EventPersonManagementSheet"));
  const ColorScheme& colors = Theme::instance().colors();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);

  auto* header = new QHBoxLayout;
  header->setContentsMargins(16, 8, 8, 8);
  header->addWidget(sheetLabel(QStringLiteral("Osoby události"), TextStyle::TitleLarge, this), 1);
  QToolButton* close =
      iconButton(u"close", colors.onSurfaceVariant, QStringLiteral("Zavřít"), this);
  // Closes with an invalid QVariant, which reads as false, so the opener does not take it for a
  // successful save.
  connect(close, &QToolButton::clicked, this, [this] { BottomSheet::close(this, QVariant()); });
  header->addWidget(close);
  layout->addLayout(header);
  auto* divider = new QFrame(this);
  divider->setFrameShape(QFrame::HLine);
  layout->addWidget(divider);

  auto* list = new QWidget(this);
  auto* listLayout = new QVBoxLayout(list);
  listLayout->setContentsMargins(16, 8, 16, 8);
  listLayout->addWidget(sheetLabel(QStringLiteral("Přiřazené osoby"), TextStyle::TitleSmall, list));
  _persons = new QVBoxLayout;
  listLayout->addLayout(_persons);
  listLayout->addWidget(sheetLabel(QStringLiteral("Přidat osobu"), TextStyle::TitleSmall, list));
  _search = new QLineEdit(list);
  _search->setObjectName(QStringLiteral("camperSearch"));
  _search->setPlaceholderText(QStringLiteral("Hledat táborníka..."));
  _search->setAccessibleName(QStringLiteral("Hledat táborníka..."));
  _search->addAction(makeMaterialIcon(u"search", colors.onSurfaceVariant),
                     QLineEdit::LeadingPosition);
  // Typing and clearing both emit textChanged, so the candidates follow the field without another
  // call. addCamper() relies on this.
  connect(_search, &QLineEdit::textChanged, this, [this] { _rebuildCandidates(); });
  listLayout->addWidget(_search);
  _candidates = new QVBoxLayout;
  listLayout->addLayout(_candidates);
  listLayout->addStretch(1);
  layout->addWidget(list, 1);

  _save = new QPushButton(makeMaterialIcon(u"save", colors.onPrimary),
                          QStringLiteral("Uložit změny"), this);
  _save->setObjectName(QStringLiteral("savePersonsButton"));
  connect(_save, &QPushButton::clicked, this, [this] { save(); });
  auto* saveRow = new QHBoxLayout;
  saveRow->setContentsMargins(16, 16, 16, 16);
  saveRow->addWidget(_save);
  layout->addLayout(saveRow);

  // The rebuilds come last because they need _persons, _candidates and _search, all made above.
  _rebuildPersons();
  _rebuildCandidates();
}

// Gives null for a person without a row. A pointer got here is good only until the next
// _rebuildPersons(), which replaces the fields.
QLineEdit* EventPersonManagementSheet::pointsField(qint64 personId) const {
  return _fields.value(personId);
}

QStringList EventPersonManagementSheet::assignedNames() const { return _assignedNames; }
QStringList EventPersonManagementSheet::addedNames() const { return _addedNames; }
QStringList EventPersonManagementSheet::candidateNames() const { return _candidateNames; }
QString EventPersonManagementSheet::noCandidateText() const {
  return _noCandidate ? _noCandidate->text() : QString();
}

// Fills the field from _state and writes each edit back there, so points already typed survive
// when the rows are made again. An empty text shows the placeholder for shared points. The field
// is also registered under the person's id for pointsField().
QLineEdit* EventPersonManagementSheet::_pointsField(qint64 id, QWidget* parent) {
  auto* field = new QLineEdit(parent);
  field->setFixedWidth(90);
  field->setPlaceholderText(QStringLiteral("sdílené"));
  field->setToolTip(QStringLiteral("Body"));
  field->setAccessibleName(QStringLiteral("Body"));
  field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  field->setText(_state.pointsText(id));
  // textEdited fires only for the user's typing, so the setText() above is not written back as if
  // it were an edit.
  connect(field, &QLineEdit::textEdited, this,
          [this, id](const QString& text) { _state.setPointsText(id, text); });
  _fields.insert(id, field);
  return field;
}

// Makes the assigned rows first and the added ones after them, entirely from _state. The name
// lists are filled in the same pass and therefore match the rows in content and order.
void EventPersonManagementSheet::_rebuildPersons() {
  clearLayout(_persons);
  // The map points to fields that were just scheduled for deletion, so it is emptied before new
  // ones are entered.
  _fields.clear();
  _assignedNames.clear();
  _addedNames.clear();
  const ColorScheme& colors = Theme::instance().colors();
  for (const EventPerson& person : _state.assignedPersons()) {
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 4, 0, 4);
    auto* names = new QVBoxLayout;
    const QString name = _state.assignedName(person);
    _assignedNames << name;
    names->addWidget(sheetLabel(name, TextStyle::BodyLarge, row));
    if (person.bPrimary) {
      QLabel* primary = sheetLabel(QStringLiteral("primární"), TextStyle::LabelSmall, row);
      primary->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(colors.grey600)));
      names->addWidget(primary);
    }
    h->addLayout(names, 1);
    h->addWidget(_pointsField(person.personId, row));
    const bool primary = person.bPrimary;
    QToolButton* remove = iconButton(
        u"remove_circle_outline", primary ? colors.grey600 : colors.error,
        primary ? QStringLiteral("Primární osobu nelze odebrat") : QStringLiteral("Odebrat"), row);
    // The primary person keeps a grey, disabled button whose tooltip gives the reason, so the row
    // looks like the others but cannot be removed from here.
    remove->setEnabled(!primary);
    const qint64 id = person.personId;
    connect(remove, &QToolButton::clicked, this, [this, id] { removePerson(id); });
    h->addWidget(remove);
    // The row was made without a parent; adding it to the layout gives it to the list widget,
    // which then owns it.
    _persons->addWidget(row);
  }
  // Persons added in this sheet are not saved yet, so their button takes back the addition instead
  // of removing an assigned person.
  for (const qint64 id : _state.addedIds()) {
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 4, 0, 4);
    const QString name = _state.addedName(id);
    _addedNames << name;
    h->addWidget(sheetLabel(name, TextStyle::BodyLarge, row), 1);
    h->addWidget(_pointsField(id, row));
    QToolButton* cancel =
        iconButton(u"remove_circle_outline", colors.error, QStringLiteral("Zrušit přidání"), row);
    connect(cancel, &QToolButton::clicked, this, [this, id] { cancelAddition(id); });
    h->addWidget(cancel);
    _persons->addWidget(row);
  }
}

void EventPersonManagementSheet::_rebuildCandidates() {
  clearLayout(_candidates);
  _candidateNames.clear();
  // The old label was handed to deleteLater() above; resetting the pointer keeps noCandidateText()
  // from reading it once it is gone.
  _noCandidate = nullptr;
  const ColorScheme& colors = Theme::instance().colors();
  const QString search = _search->text();
  const QList<Camper> candidates = _state.candidates(search);
  // Without a search text an empty list is reported as everybody being assigned; with one it only
  // means that nothing matched.
  if (candidates.isEmpty()) {
    _noCandidate =
        sheetLabel(search.isEmpty() ? QStringLiteral("Všichni táborníci jsou již přiřazeni")
                                    : QStringLiteral("Žádný výsledek"),
                   TextStyle::BodyMedium, nullptr);
    _noCandidate->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(colors.grey600)));
    _candidates->addWidget(_noCandidate);
    return;
  }
  // mid() stops at the end of a shorter list: 4 candidates give 4 rows, 25 give 10.
  for (const Camper& camper : candidates.mid(0, kShownCandidates)) {
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 2, 0, 2);
    auto* texts = new QVBoxLayout;
    const QString name = camper.sName + u' ' + camper.sSurname;
    _candidateNames << name;
    texts->addWidget(sheetLabel(name, TextStyle::BodyMedium, row));
    QLabel* group = sheetLabel(camper.sGroupName, TextStyle::LabelSmall, row);
    group->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(colors.grey600)));
    texts->addWidget(group);
    h->addLayout(texts, 1);
    QToolButton* add = iconButton(u"add_circle", colors.green700, QStringLiteral("Přidat"), row);
    const qint64 id = camper.nId;
    connect(add, &QToolButton::clicked, this, [this, id] { addCamper(id); });
    h->addWidget(add);
    _candidates->addWidget(row);
  }
}

// When _state refuses the id nothing is redrawn. Otherwise the search is cleared, and the
// candidates are made again exactly once: clearing a filled field does it through textChanged,
// while an already empty field emits nothing and needs the direct call.
void EventPersonManagementSheet::addCamper(qint64 id) {
  if (!_state.addCamper(id)) return;
  _rebuildPersons();
  if (_search->text().isEmpty()) {
    _rebuildCandidates();
  } else {
    _search->clear();  // rebuilds the candidates
  }
}

// Both lists are made again because the candidates are computed from the same state. The search
// text stays, so the candidates remain filtered by it.
void EventPersonManagementSheet::removePerson(qint64 id) {
  if (!_state.removePerson(id)) return;
  _rebuildPersons();
  _rebuildCandidates();
}

void EventPersonManagementSheet::cancelAddition(qint64 id) {
  if (!_state.cancelAddition(id)) return;
  _rebuildPersons();
  _rebuildCandidates();
}

void EventPersonManagementSheet::save() {
  if (_run->isRunning()) return;
  // Used before the run and, after a failure, from its callback. It captures a bare this, so the
  // callback may call it only after the guard has shown that the sheet still exists.
  const auto busy = [this](bool saving) {
    _save->setEnabled(!saving);
    _save->setIcon(saving ? QIcon()
                          : makeMaterialIcon(u"save", Theme::instance().colors().onPrimary));
    setButtonBusy(_save, saving, QStringLiteral("Uložit změny"));
    if (ProgressRing* ring = buttonRing(_save)) ring->setColor(QColor(Qt::white));
  };
  busy(true);
  // A snapshot taken before the start: the point fields stay editable during the save, and later
  // typing must not change what is being sent.
  const EventPersonManagementResult result = _state.result();
  EventPersonManagementAction action = _onSave;
  QPointer<EventPersonManagementSheet> guard(this);
  _run->start([action, result] { return action(result); }, this,
              [guard, busy](bool ok) {
                if (!guard) return;
                if (ok) {
                  // The true given here is the answer that showEventPersonManagementSheet() waits
                  // for.
                  BottomSheet::close(guard, true);
                } else {
                  busy(false);
                }
              });
}

// Answers true once the sheet closes after a successful save. A sheet closed without any save
// gives false; one closed while a save is running or has ended gives that save's own outcome.
QCoro::Task<bool> showEventPersonManagementSheet(QWidget* context, QList<EventPerson> persons,
                                                 QList<Camper> campers,
                                                 EventPersonManagementAction onSave) {
  auto* sheet =
      new EventPersonManagementSheet(std::move(persons), std::move(campers), std::move(onSave));
  // Kept before the wait, since the sheet may be deleted when it closes while the run is still
  // needed below.
  std::shared_ptr<EventChangeActionRun> run = sheet->run();
  BottomSheetOptions options;
  options.initialFraction = 0.6;
  options.minFraction = 0.4;
  options.maxFraction = 0.92;
  const std::optional<QVariant> answer = co_await showModalBottomSheet(context, sheet, options);
  if (answer && answer->toBool()) co_return true;
  if (!run->isRunning() && !run->isDone()) co_return false;
  const bool ok = co_await run->outcome();
  co_return ok;
}

// The widget is a square of twice the radius, so a radius of 30 gives 60 by 60 pixels. The image
// store may be null, in which case initials are painted.
EventPersonAvatar::EventPersonAvatar(std::optional<QString> imagePath, QString name, int radius,
                                     AvatarImages* images, QWidget* parent)
    : QWidget(parent),
      _path(std::move(imagePath)),
      _name(std::move(name)),
      _radius(radius),
      _images(images) {
  setFixedSize(2 * radius, 2 * radius);
  setAccessibleName(_name);
  // The repaint is not limited to this avatar's path: any change in the store triggers it, and
  // paintEvent() then asks for the state of its own picture.
  if (_images) connect(_images, &AvatarImages::changed, this, qOverload<>(&QWidget::update));
}

// Picks one of three looks: the picture when loaded, a ring while loading, otherwise initials. A
// missing or empty path, a null store and the remaining load states all end at the initials.
void EventPersonAvatar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const ColorScheme& colors = Theme::instance().colors();
  const QRectF circle = rect();
  if (_path && !_path->isEmpty() && _images) {
    const AvatarImages::State state = _images->state(*_path);
    if (state == AvatarImages::State::loaded) {
      QPainterPath clip;
      clip.addEllipse(circle);
      // Clipping to the circle cuts off the corners and whatever the enlarged picture has beyond
      // the widget.
      p.setClipPath(clip);
      const QImage image = _images->image(*_path);
      // The picture is scaled to cover the circle and centred without distortion. At radius 30 a
      // 400 by 200 picture becomes 120 by 60 and is drawn from x = -30, losing 30 pixels on each
      // side.
      const QSizeF scaled =
          QSizeF(image.size()).scaled(circle.size(), Qt::KeepAspectRatioByExpanding);
      p.drawImage(
          QRectF(circle.center().x() - scaled.width() / 2,
                 circle.center().y() - scaled.height() / 2, scaled.width(), scaled.height()),
          image);
      return;
    }
    if (state == AvatarImages::State::loading) {
      p.setPen(Qt::NoPen);
      p.setBrush(colors.grey600);
      p.drawEllipse(circle);
      const double ring = 0.8 * _radius;
      p.setPen(QPen(Qt::white, 2));
      p.setBrush(Qt::NoBrush);
      // Qt counts arc angles in sixteenths of a degree. The arc starts at twelve o'clock and runs
      // 270 degrees clockwise, the negative direction, leaving the upper left quarter open. At
      // radius 30 the ring is 24 pixels wide.
      p.drawArc(QRectF(circle.center().x() - ring / 2, circle.center().y() - ring / 2, ring, ring),
                90 * 16, -270 * 16);
      return;
    }
  }
  p.setPen(Qt::NoPen);
  p.setBrush(colors.grey600);
  p.drawEllipse(circle);
  QFont font = Theme::font(TextStyle::LabelLarge);
  font.setBold(true);
  // The letters scale with the circle and are cut to whole pixels: radius 30 gives 18, radius 16
  // gives 9. Very small avatars stay at 6.
  font.setPixelSize(std::max(6, int(0.6 * _radius)));
  p.setFont(font);
  // White on the light grey of the dark scheme would not read: the text takes what contrasts.
  p.setPen(Theme::textOn(colors.grey600));
  p.drawText(circle, Qt::AlignCenter, avatarInitials(_name));
}

namespace {

// A row that reports a click.
class ClickableRow : public QFrame {
 public:
  ClickableRow(std::function<void()> onClick, QWidget* parent)
      : QFrame(parent), _onClick(std::move(onClick)) {
    setCursor(Qt::PointingHandCursor);
    // Makes the row reachable by Tab and by click, which keyPressEvent() needs to receive keys at
    // all.
    setFocusPolicy(Qt::StrongFocus);
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    // Releasing the button outside the row does not count, so a press can be abandoned by dragging
    // away.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
        _onClick) {
      // Nothing of the row is used after the callback, because the callback may replace the
      // content this row belongs to, as the overflow row's does.
      _onClick();
    }
  }
  void keyPressEvent(QKeyEvent* event) override {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Space) && _onClick) {
      _onClick();
      return;
    }
    // Other keys go to the base class so that they can still reach the parent widgets.
    QFrame::keyPressEvent(event);
  }

 private:
  std::function<void()> _onClick;
};

QString personSummaryText(const char* cs, const char* en) {
  return AppLocalizations::pair(QString::fromUtf8(cs), QString::fromUtf8(en));
}

}  // namespace

EventPersonsSummary::EventPersonsSummary(Event event, EventAvatarSources sources,
                                         std::function<void(qint64)> onOpen, QWidget* parent)
    : QWidget(parent),
      _event(std::move(event)),
      _sources(std::move(sources)),
      _onOpen(std::move(onOpen)) {
  setObjectName(QStringLiteral("EventPersonsSummary"));
  // The layout must exist before _rebuild(), which adds the content to it through layout().
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  _rebuild();
}

void EventPersonsSummary::setExpanded(bool expanded) {
  _expanded = expanded;
  _rebuild();
}

// The captions and fallback names are plain strings made for one language, so a language change
// needs the rows made again.
void EventPersonsSummary::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) _rebuild();
  QWidget::changeEvent(event);
}

void EventPersonsSummary::_rebuild() {
  // Deletion is deferred because the call may come from the overflow row, which sits inside this
  // content and is still handling its click.
  if (_content) _content->deleteLater();
  _content = new QWidget(this);
  layout()->addWidget(_content);
  auto* v = new QVBoxLayout(_content);
  v->setContentsMargins(0, 0, 0, 0);
  // These describe the content being built and start empty, so values of an earlier layout do not
  // remain when the new one has no overflow row.
  _shownNames.clear();
  _overflowText.clear();
  _overflowAvatars = 0;
  const ColorScheme& colors = Theme::instance().colors();
  // A missing lookup function is treated like an unknown camper: both give a null pointer, and the
  // code below falls back to other names and no picture.
  const auto camperOf = [this](qint64 id) {
    return _sources.camper ? _sources.camper(id) : std::shared_ptr<Camper>();
  };
  const auto imageOf = [](const std::shared_ptr<Camper>& camper) -> std::optional<QString> {
    return camper ? camper->sProfileImage : std::nullopt;
  };
  const QString unknown = personSummaryText("Neznámý", "Unknown");
  const QString eventCaption =
      personSummaryText("Událost #", "Event #") + QString::number(_event.nId);

  // A missing list and an empty one are treated alike: one large row is built from the event's own
  // person id, name and points.
  if (!_event.aPersons || _event.aPersons->isEmpty()) {
    const std::shared_ptr<Camper> camper = camperOf(_event.personId);
    const qint64 id = _event.personId;
    auto* row = new ClickableRow(
        [this, id] {
          if (_onOpen) _onOpen(id);
        },
        _content);
    auto* h = new QHBoxLayout(row);
    // Without a name on the event the initials come from the camper, or from an empty name; the
    // word for unknown is not used, as its letters would look like real initials.
    const QString initialsName =
        _event.sPersonName ? *_event.sPersonName : (camper ? camper->fullName() : QString());
    h->addWidget(new EventPersonAvatar(imageOf(camper), initialsName, 30, _sources.images, row));
    auto* texts = new QVBoxLayout;
    const QString name = _event.sPersonName.value_or(unknown);
    _shownNames << name;
    QLabel* nameLabel = sheetLabel(name, TextStyle::TitleMedium, row);
    texts->addWidget(nameLabel);
    texts->addWidget(sheetLabel(eventCaption, TextStyle::LabelSmall, row));
    h->addLayout(texts, 1);
    QFont big = Theme::font(TextStyle::HeadlineSmall);
    big.setBold(true);
    h->addWidget(new FormattedPoints(_event.points.value_or(QStringLiteral("0")),
                                     QStringLiteral("b"), big, row));
    h->addWidget(new QLabel(row));
    row->setAccessibleName(name);
    v->addWidget(row);
    return;
  }

  const QList<EventPerson>& persons = *_event.aPersons;
  v->addWidget(sheetLabel(eventCaption, TextStyle::LabelSmall, _content));
  // Collapsed, 3 persons give 3 rows and 8 give 5; expanded, all 8 are shown. The type is spelled
  // out because the constant is an int and the size is not.
  const qsizetype shown =
      _expanded ? persons.size() : std::min<qsizetype>(kCollapsedPersons, persons.size());
  for (qsizetype i = 0; i < shown; ++i) {
    const EventPerson& person = persons[i];
    const std::shared_ptr<Camper> camper = camperOf(person.personId);
    const qint64 id = person.personId;
    // Lines stand only between rows, so none comes before the first.
    if (i > 0) {
      auto* line = new QFrame(_content);
      line->setFrameShape(QFrame::HLine);
      v->addWidget(line);
    }
    auto* row = new ClickableRow(
        [this, id] {
          if (_onOpen) _onOpen(id);
        },
        _content);
    auto* h = new QHBoxLayout(row);
    const QString display = person.displayName();
    // The name is sought in three steps: the person's own display name, the camper's full name,
    // then the word for unknown. The avatar below follows the same steps but ends with an empty
    // name.
    const QString name = !display.isEmpty() ? display : (camper ? camper->fullName() : unknown);
    _shownNames << name;
    h->addWidget(new EventPersonAvatar(
        imageOf(camper), !display.isEmpty() ? display : (camper ? camper->fullName() : QString()),
        24, _sources.images, row));
    auto* texts = new QVBoxLayout;
    QLabel* nameLabel = sheetLabel(name, TextStyle::TitleSmall, row);
    texts->addWidget(nameLabel);
    if (person.bPrimary) {
      QLabel* primary =
          sheetLabel(personSummaryText("primární", "primary"), TextStyle::LabelSmall, row);
      primary->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(colors.grey600)));
      texts->addWidget(primary);
    }
    h->addLayout(texts, 1);
    QFont bold = Theme::font(TextStyle::TitleSmall);
    bold.setBold(true);
    // A person without points of their own shows the event's: if the event has "10", that row
    // reads 10 as well. When the event has none either, it shows 0. A QVariant carries both since
    // the two sources may differ in type.
    const QVariant points = person.points ? QVariant(*person.points)
                                          : QVariant(_event.points.value_or(QStringLiteral("0")));
    h->addWidget(new FormattedPoints(points, QStringLiteral("b"), bold, row));
    auto* chevron = new QLabel(row);
    chevron->setPixmap(
        materialIconPixmap(u"chevron_right", 20, colors.grey600, devicePixelRatioF()));
    h->addWidget(chevron);
    row->setAccessibleName(name);
    v->addWidget(row);
  }
  // The row is present in the expanded view too, where it is the way back to the short list.
  if (persons.size() > kCollapsedPersons) {
    auto* line = new QFrame(_content);
    line->setFrameShape(QFrame::HLine);
    v->addWidget(line);
    // Reads _expanded at the time of the click and turns it over; the rebuild that follows
    // replaces this row with its counterpart.
    auto* row = new ClickableRow([this] { setExpanded(!_expanded); }, _content);
    auto* h = new QHBoxLayout(row);
    auto* icon = new QLabel(row);
    icon->setPixmap(materialIconPixmap(_expanded ? u"expand_less" : u"more_horiz", 20,
                                       colors.onSurfaceVariant, devicePixelRatioF()));
    h->addWidget(icon);
    const qsizetype hidden = persons.size() - kCollapsedPersons;
    _overflowText = _expanded ? personSummaryText("Sbalit seznam", "Collapse list")
                              : QStringLiteral("+ ") + QString::number(hidden) +
                                    personSummaryText(" dalších", " more");
    h->addWidget(sheetLabel(_overflowText, TextStyle::BodyMedium, row), 1);
    if (!_expanded) {
      // Overlapping avatars of the hidden persons: up to four, else three and a "+rest" circle.
      const int shownAvatars = hidden <= 4 ? int(hidden) : 3;
      // With 7 hidden persons three avatars are drawn and the circle reads "+4"; with 4 hidden all
      // four are drawn and the rest is 0, so no circle appears.
      const int rest = int(hidden) - shownAvatars;
      auto* stack = new QWidget(row);
      const int circles = shownAvatars + (rest > 0 ? 1 : 0);
      // Circles are 32 wide and start every 24 pixels, overlapping by 8, with 2 pixels of margin
      // around them. Three circles need 2 * 24 + 36 = 84. At least one person is hidden here, so
      // the width is never below 36.
      stack->setFixedSize((circles - 1) * 24 + 36, 36);
      for (int i = 0; i < shownAvatars; ++i) {
        // The hidden persons begin right after the collapsed rows. The index stays in range
        // because no more avatars are drawn than persons are hidden.
        const EventPerson& person = persons[kCollapsedPersons + i];
        const std::shared_ptr<Camper> camper = camperOf(person.personId);
        const QString display = person.displayName();
        auto* avatar = new EventPersonAvatar(
            imageOf(camper),
            !display.isEmpty() ? display : (camper ? camper->fullName() : QString()), 16,
            _sources.images, stack);
        avatar->move(i * 24 + 2, 2);
      }
      // Counts the avatars without the "+rest" circle; in the expanded view it keeps the 0 set
      // above.
      _overflowAvatars = shownAvatars;
      if (rest > 0) {
        auto* more = new QLabel(QStringLiteral("+") + QString::number(rest), stack);
        more->setAlignment(Qt::AlignCenter);
        // A 32 pixel square with a corner radius of 16 comes out as a circle of the same size as
        // the avatars of radius 16 beside it.
        more->setFixedSize(32, 32);
        more->move(shownAvatars * 24 + 2, 2);
        more->setStyleSheet(
            QStringLiteral("background: %1; border-radius: 16px; font-weight: bold;")
                .arg(Theme::css(colors.surfaceContainerHighest)));
      }
      h->addWidget(stack);
    }
    row->setAccessibleName(_overflowText);
    v->addWidget(row);
  }
}
