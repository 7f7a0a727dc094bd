/*
 * Lists one game's teams and lets organisers add a team, delete one or put campers into it. It is
 * of use only for a game in team mode; otherwise _rebuild() shows a notice in place of the list
 * and hides the add button. Each change runs as a coroutine: it waits for a dialog, sends the
 * request and then calls load(), which fetches the teams into _teams and redraws. The tab may be
 * deleted during any of these waits, so the coroutines hold a QPointer to it and check that before
 * using members again.
 */
#include "screens/qr/manage/qr_manage_teams_tab.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "models/record_fields.h"
#include "platform/http/http_types.h"
#include "providers/qr_games_provider.h"
#include "screens/qr/manage/qr_manage_common.h"
#include "services/api/api_service.h"
#include "utils/spawn.h"
#include "widgets/common/flow_layout.h"
#include "widgets/common/icons.h"
#include "widgets/common/progress_ring.h"
#include "widgets/common/pull_to_refresh.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/theme.h"
#include "widgets/qr/qr_team_colors.h"

namespace {

// A colour swatch of the new-team dialog: a 32-unit circle, ringed in white with a glow of its
// own colour while chosen; drawn from its checked state.
class Swatch : public QToolButton {
 public:
  explicit Swatch(const QString& color) : _color(color) {
    setObjectName(QStringLiteral("teamSwatch"));
    setAccessibleName(color);
    setToolTip(color);
    setCheckable(true);
    // Makes the swatches behave like radio buttons: checking one unchecks the others, and a click
    // on the checked one leaves it checked. This works among widgets with the same parent, so the
    // swatches of one dialog have to share a container.
    setAutoExclusive(true);
    // Four units more on each side than the 32-unit circle, which is the room the glow needs.
    setFixedSize(40, 40);
  }
  QString color() const { return _color; }

 protected:
  // The base class is not called, so nothing of the usual button look is drawn.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor fill = qrTeamColor(_color);
    const QRectF circle(4, 4, 32, 32);
    if (isChecked()) {
      QColor glow = fill;
      glow.setAlpha(180);
      painter.setPen(Qt::NoPen);
      painter.setBrush(glow);
      // Grown by 4 on each side, the circle from 4 to 36 becomes one from 0 to 40 and just fills
      // the widget.
      painter.drawEllipse(circle.adjusted(-4, -4, 4, 4));
    }
    painter.setBrush(fill);
    painter.setPen(isChecked() ? QPen(Qt::white, 3) : Qt::NoPen);
    // A pen 3 wide draws half its width outside the outline. Drawn in by 1.5, the circle is 29
    // across and the ring's outer edge comes to 32 again, the same size as an unchosen swatch.
    painter.drawEllipse(isChecked() ? circle.adjusted(1.5, 1.5, -1.5, -1.5) : circle);
  }

 private:
  QString _color;
};

}  // namespace

QrManageTeamsTab::QrManageTeamsTab(QrGamesProvider* games, qint64 gameId,
                                   std::optional<QrGame> game, Campers campers, QWidget* parent)
    : QWidget(parent),
      _games(games),
      _gameId(gameId),
      _game(std::move(game)),
      _campers(std::move(campers)) {
  setObjectName(QStringLiteral("qrManageTeamsTab"));
  _confirm = [](QWidget* context, ConfirmDialogOptions options) {
    return showConfirmDialog(context, std::move(options));
  };
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // Outside team mode a pull does nothing, as the notice would stay whatever came back.
  _list = addQrTabList(this, layout, QMargins(16, 8, 16, 88), [this]() -> QCoro::Task<void> {
    if (_teamMode()) co_await load();
  });
  // The label is passed as a function and not as a text, so it can be asked for again in the
  // language of the moment.
  _add = addQrTabAddButton(
      this, QStringLiteral("addTeamButton"), QStringLiteral("group_add"),
      [] { return tr2("Přidat tým", "Add team"); }, [this] { _rebuild(); });
  connect(_add, &QPushButton::clicked, this, [this] {
    spawn(showNewTeamDialog(), QStringLiteral("QrManageTeamsTab.showNewTeamDialog"));
  });
  _rebuild();
  spawn(load(), QStringLiteral("QrManageTeamsTab.load"));
}

// A game that is not known counts as not being in team mode.
bool QrManageTeamsTab::_teamMode() const { return _game && _game->sMode == u"team"; }

// Keeps the campers' order and leaves out those whose id is already a member's person id. Just the
// given team is looked at, so a camper who is in another team is still offered.
QList<Camper> QrManageTeamsTab::candidatesFor(const QList<Camper>& campers, const QrTeam& team) {
  QList<Camper> out;
  for (const Camper& camper : campers) {
    const bool member =
        std::any_of(team.members.begin(), team.members.end(),
                    [&camper](const QrTeamMember& m) { return m.nPersonId == camper.nId; });
    if (!member) out << camper;
  }
  return out;
}

QString QrManageTeamsTab::initialOf(const QString& name) {
  // An empty name would give an empty avatar; "rangers" gives "R".
  if (name.isEmpty()) return QStringLiteral("?");
  return name.left(1).toUpper();
}

void QrManageTeamsTab::toggle(QList<qint64>& chosen, qint64 id, bool ticked) {
  // Removing first keeps an id from being in the list twice and moves a camper ticked again to the
  // end: ticking 5 and 7, then unticking and ticking 5, leaves 7, 5. assignMembers() sends the ids
  // in this order.
  chosen.removeAll(id);
  if (ticked) chosen << id;
}

QCoro::Task<void> QrManageTeamsTab::load() {
  QPointer<QrGamesProvider> games = _games;
  if (!games) co_return;
  // The game's id is copied so that the request does not need the tab itself.
  const auto request = [games, gameId = _gameId] { return games->fetchTeams(gameId); };
  const auto rebuild = [this] { _rebuild(); };
  co_await loadQrTabList<QrTeam>(this, request, &_teams, &_loading, rebuild);
}

void QrManageTeamsTab::_rebuild() {
  if (!_teamMode()) {
    // The whole page is the notice, whatever the load brought.
    _add->hide();
    resetQrTabList(
        _list, false, true,
        tr2("Týmy jsou k dispozici jen v týmovém módu.", "Teams are only available in team mode."),
        QStringLiteral("teamModeNotice"));
    _shown.clear();
    return;
  }
  // Hidden while loading and back with the list, also when that list is empty, so that a first
  // team can be added.
  _add->setVisible(!_loading);
  if (!resetQrTabList(_list, _loading, _teams.isEmpty(), tr2("Žádné týmy", "No teams"),
                      QStringLiteral("noTeams"))) {
    // During a load the record of shown rows is kept, so that a delete question open meanwhile can
    // still find its row; it is cleared when the load has really brought no teams.
    if (!_loading) _shown.clear();
    return;
  }
  fillQrTabList(
      _list, _teams, [this](const QrTeam& team) { return _row(team); }, &_shown);
}

QWidget* QrManageTeamsTab::_row(const QrTeam& team) {
  const auto& colors = Theme::instance().colors();
  const auto [row, line] = makeQrTabRow(QStringLiteral("qrManageTeamRow"), 4);
  auto* avatar = new QLabel(initialOf(team.sName));
  avatar->setObjectName(QStringLiteral("teamAvatar"));
  avatar->setFixedSize(40, 40);
  avatar->setAlignment(Qt::AlignCenter);
  avatar->setProperty("keepsLanguage", true);
  // Large and bold: white stays readable on the lighter team colours.
  QFont letter = avatar->font();
  letter.setPixelSize(20);
  letter.setBold(true);
  avatar->setFont(letter);
  // A radius of 20 on a 40 by 40 label makes it a full circle.
  avatar->setStyleSheet(
      QStringLiteral("QLabel#teamAvatar { background: %1; color: white; border-radius: 20px; }")
          .arg(Theme::css(qrTeamColor(team.sColor))));
  line->addWidget(avatar);
  auto* texts = new QVBoxLayout;
  auto* title = new QLabel(team.sName);
  title->setTextFormat(Qt::PlainText);
  title->setWordWrap(true);
  auto* count = new QLabel(QString::number(team.members.size()) + QStringLiteral(" členů"));
  count->setObjectName(QStringLiteral("memberCount"));
  count->setProperty("keepsLanguage", true);
  texts->addWidget(title);
  texts->addWidget(count);
  line->addLayout(texts, 1);
  auto* assign = new QToolButton;
  assign->setIcon(makeMaterialIcon(QStringLiteral("person_add"), colors.onSurface));
  assign->setToolTip(tr2("Přiřadit členy", "Assign members"));
  assign->setAccessibleName(assign->toolTip());
  line->addWidget(assign);
  auto* remove = new QToolButton;
  remove->setIcon(makeMaterialIcon(QStringLiteral("delete"), colors.error));
  // Borrows the question's text and cuts its last character: "Delete team?" becomes "Delete team".
  // Both translations have to end in a single question mark for this to hold.
  remove->setToolTip(tr2("Smazat tým?", "Delete team?").chopped(1));
  remove->setAccessibleName(remove->toolTip());
  line->addWidget(remove);
  // The team is copied into both handlers, since the reference does not outlive the building of
  // the row. What they work on is the team as last drawn, with the members it had then.
  connect(assign, &QToolButton::clicked, this, [this, team] {
    spawn(assignMembers(team), QStringLiteral("QrManageTeamsTab.assignMembers"));
  });
  connect(remove, &QToolButton::clicked, this,
          [this, team] { spawn(deleteTeam(team), QStringLiteral("QrManageTeamsTab.deleteTeam")); });
  return row;
}

QCoro::Task<void> QrManageTeamsTab::showNewTeamDialog() {
  QPointer<QrManageTeamsTab> self(this);
  auto* dialog = new DialogOverlay(this);
  dialog->setObjectName(QStringLiteral("newTeamDialog"));
  dialog->setTitle(tr2("Nový tým", "New team"));
  auto* name = new QLineEdit;
  name->setObjectName(QStringLiteral("teamName"));
  name->setPlaceholderText(tr2("Název týmu", "Team name"));
  name->setAccessibleName(name->placeholderText());
  name->setProperty("variant", QStringLiteral("outlined"));
  dialog->body()->addWidget(name);
  dialog->body()->addSpacing(12);
  dialog->body()->addWidget(new QLabel(tr2("Barva týmu", "Team color")));
  // The common parent that makes the swatches exclude one another.
  auto* swatches = new QWidget;
  auto* flow = new FlowLayout(swatches, 8);
  flow->setContentsMargins(0, 0, 0, 0);
  QList<Swatch*> all;
  for (const QString& color : qrTeamPalette()) {
    auto* swatch = new Swatch(color);
    flow->addWidget(swatch);
    all << swatch;
  }
  // One colour is chosen from the start, so Save finds a checked swatch. The palette must not be
  // empty, here and where Save takes its first colour.
  all.first()->setChecked(true);
  dialog->body()->addWidget(swatches);
  QPointer<DialogOverlay> guard(dialog);
  dialog->addButton(tr2("Zrušit", "Cancel"), QStringLiteral("text"), [guard] {
    if (guard) guard->finish(std::nullopt);
  });
  dialog->addButton(tr2("Uložit", "Save"), QString(), [guard, name, all] {
    if (!guard || name->text().trimmed().isEmpty()) return;
    QString color = qrTeamPalette().first();
    for (Swatch* swatch : all) {
      if (swatch->isChecked()) color = swatch->color();
    }
    // The name goes first and the colour second; createTeam() below takes them the other way
    // round, hence the swapped positions there.
    guard->finish(QStringList{name->text().trimmed(), color});
  });
  dialog->setInitialFocus(name);
  dialog->open();
  const std::optional<QVariant> answer = co_await dialog->result();
  // The tab may have gone while the dialog was open (the page closed under it).
  if (!self || !answer) co_return;
  QPointer<QrGamesProvider> games = _games;
  if (!games) co_return;
  const QStringList form = answer->toStringList();
  const bool changed =
      co_await qrChanged(this, games->createTeam(_gameId, form.value(1), form.value(0)));
  if (changed && self) co_await load();
}

QCoro::Task<void> QrManageTeamsTab::deleteTeam(QrTeam team) {
  QPointer<QrManageTeamsTab> self(this);
  // Taken before the question opens, to tell afterwards whether the row is still the list's.
  const QrShownRows::Pass row = _shown.pass(team.nId);
  ConfirmDialogOptions options;
  options.title = tr2("Smazat tým?", "Delete team?");
  options.message = team.sName;
  options.cancelLabel = tr2("Zrušit", "Cancel");
  options.confirmLabel = tr2("Vymazat", "Delete");
  options.destructive = true;
  const std::optional<bool> answer = co_await _confirm(this, std::move(options));
  // The team's row must still be there: a reload meanwhile may have taken it away.
  if (!self || !answer.value_or(false) || !QrShownRows::stillShown(row)) co_return;
  QPointer<QrGamesProvider> games = _games;
  if (!games) co_return;
  const bool changed = co_await qrChanged(this, games->deleteTeam(team.nId));
  if (changed && self) co_await load();
}

QCoro::Task<void> QrManageTeamsTab::assignMembers(QrTeam team) {
  QPointer<QrManageTeamsTab> self(this);
  // Calling an empty std::function throws, so a tab made without a source of campers uses an empty
  // list. The source is asked anew each time, which lets campers who came later be offered.
  const QList<Camper> candidates = candidatesFor(_campers ? _campers() : QList<Camper>(), team);
  if (candidates.isEmpty()) {
    SnackBarOptions note;
    note.text = QStringLiteral("Všichni táborníci jsou již přiřazeni.");
    note.duration = std::chrono::milliseconds(4000);
    SnackBarHost::of(this)->show(std::move(note));
    co_return;
  }
  auto* dialog = new DialogOverlay(this);
  dialog->setObjectName(QStringLiteral("assignDialog"));
  dialog->setTitle(tr2("Přiřadit členy", "Assign members"));
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* rows = new QWidget;
  auto* column = new QVBoxLayout(rows);
  column->setContentsMargins(0, 0, 0, 0);
  // Shared by the check boxes, which change it, and the Save button, which reads it, so it lives
  // as long as any of them needs it.
  auto chosen = std::make_shared<QList<qint64>>();
  for (const Camper& camper : candidates) {
    auto* box = new QCheckBox(camper.fullName() + u'\n' + camper.sGroupName);
    box->setObjectName(QStringLiteral("camperChoice"));
    box->setAccessibleName(camper.fullName());
    const qint64 id = camper.nId;
    connect(box, &QCheckBox::toggled, box, [chosen, id](bool on) { toggle(*chosen, id, on); });
    column->addWidget(box);
  }
  column->addStretch(1);
  scroll->setWidget(rows);
  // Counts 48 units for each camper up to 320: three campers give 144, while seven would need 336
  // and get 320, with the rest reached by scrolling.
  scroll->setMinimumHeight(std::min<int>(320, 48 * int(candidates.size())));
  dialog->body()->addWidget(scroll);
  QPointer<DialogOverlay> guard(dialog);
  dialog->addButton(tr2("Zrušit", "Cancel"), QStringLiteral("text"), [guard] {
    if (guard) guard->finish(std::nullopt);
  });
  dialog->addButton(tr2("Uložit", "Save"), QString(), [guard, chosen] {
    if (!guard) return;
    QVariantList ids;
    for (const qint64 id : *chosen) ids << id;
    guard->finish(ids);
  });
  dialog->open();
  const std::optional<QVariant> answer = co_await dialog->result();
  // The tab may have gone while the dialog was open (the page closed under it).
  if (!self || !answer) co_return;
  QPointer<QrGamesProvider> games = _games;
  if (!games) co_return;
  const QVariantList ids = answer->toList();
  // Saving with nothing ticked is no change, so neither a request nor a reload follows.
  if (ids.isEmpty()) co_return;
  ApiService* api = games->api();
  std::exception_ptr failure;
  // One after another, each awaited: the server sees them in the order they were ticked.
  for (const QVariant& id : ids) {
    // The first failure ends the loop: with three ticked and the second refused, the first is a
    // member, the third is never sent, and the message and the reload follow.
    co_await qrAttempt(api->assignQrTeamMember(team.nId, _gameId, id.toLongLong()), &failure);
    // The next round reads _gameId from the tab, so a tab that has gone ends the work here, with
    // the remaining campers not sent.
    if (!self) co_return;
    if (failure) break;
  }
  if (!self) co_return;
  if (failure) showQrFailure(this, failure);
  // Also after a failure: the campers sent before it are members now.
  co_await load();
}
