/*
 * Builds the card of outgoing location shares and rules, and the two sheets that add to them, on
 * top of a WorldExplorerProvider that holds the lists and carries out the changes. The path of a
 * change is one way: a click spawns a coroutine, the coroutine awaits the provider's bool, and a
 * snack bar on the card tells the outcome; the rows themselves follow only when refresh() reads
 * the provider's lists again. A sheet does its own saving and hands the finished message back as
 * its result, which the card then shows. Card and sheets hold the provider through a QPointer and
 * check themselves through one after a wait, since either may be gone by then.
 */
#include "screens/explorer/explorer_settings_sharing.h"

#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>

#include "providers/diary/data_provider.h"
#include "providers/explorer/world_explorer_provider.h"
#include "registry/app_provider_registry.h"
#include "screens/explorer/explorer_settings_rows.h"
#include "utils/spawn.h"
#include "widgets/common/bottom_sheet.h"
#include "widgets/common/button_kind.h"
#include "widgets/common/dialogs.h"
#include "widgets/common/icons.h"
#include "widgets/common/list_rows.h"
#include "widgets/common/progress_ring.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/theme.h"
#include "widgets/explorer/explorer_share_candidates.h"

namespace explorer_settings_sharing_detail {

using explorer_settings_rows::greyText;
using explorer_settings_rows::icon;
using explorer_settings_rows::settingsText;

// These strings are data as well as constants: the two modes are what upsertShare and upsertScope
// receive, and "all" is the target text of the rule for everybody. Changing one changes what is
// sent and what the comparisons below recognise.
const QString kPrecise = QStringLiteral("precise");
const QString kLastCell = QStringLiteral("lastCell");
const QString kAll = QStringLiteral("all");
constexpr auto kSnackDuration = std::chrono::seconds(2);

// A rule's target as the holder takes it: its group id, or "all" without one.
QString targetOf(const ExplorerShareScope& scope) { return scope.targetText(); }

// Two-way switch that also settles unknown values: "precise" gives "lastCell", while "lastCell" or
// any other text gives "precise".
QString nextMode(const QString& mode) { return mode == kPrecise ? kLastCell : kPrecise; }

// Runs `paint` now and again at every switch of theme, while `owner` lives: the sheets stay open
// across a switch and draw their icons and grey lines in the scheme in force.
void followTheme(QObject* owner, std::function<void()> paint) {
  // The first call has to come before the connect, because std::move empties `paint`. With `owner`
  // as the context object Qt drops the connection when the owner is destroyed, so a painter may
  // capture the owner as a plain pointer.
  paint();
  QObject::connect(&Theme::instance(), &Theme::changed, owner, std::move(paint));
}

// A grey line that keeps to the scheme in force.
QLabel* themedGreyText(const QString& text, QWidget* parent) {
  QLabel* label = greyText(text, parent);
  // The label is its own owner here, so the captured pointer is valid whenever the painter runs.
  followTheme(label, [label] {
    label->setStyleSheet(
        QStringLiteral("color: %1;").arg(Theme::css(Theme::instance().colors().grey600)));
  });
  return label;
}

// A label over a part of the card, in the primary colour.
QLabel* partLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setFont(Theme::font(TextStyle::LabelLarge));
  label->setStyleSheet(
      QStringLiteral("color: %1;").arg(Theme::css(Theme::instance().colors().primary)));
  return label;
}

// The two-segment choice of the mode, which sets `*mode`; "Přesná" first.
QWidget* modeChoice(QWidget* parent, QString* mode, QList<QAbstractButton*>* buttons) {
  // The buttons write through `mode` long after this function has returned, so the string must
  // live as long as the box; both sheets pass their own _mode member. `buttons` may be null when
  // the caller has no need to reach the buttons later.
  auto* box = new QWidget(parent);
  box->setObjectName(QStringLiteral("explorerShareModeChoice"));
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  auto* group = new QButtonGroup(box);
  group->setExclusive(true);
  struct Segment {
    QString value;
    QString label;
    const char* icon;
  };
  const Segment segments[] = {{kPrecise, settingsText("Přesná", "Precise"), "gps_fixed"},
                              {kLastCell, settingsText("Buňka", "Cell"), "gps_not_fixed"}};
  for (const Segment& segment : segments) {
    auto* button = new QPushButton(segment.label, box);
    const QString iconName = QString::fromLatin1(segment.icon);
    followTheme(button, [button, iconName] {
      button->setIcon(makeMaterialIcon(iconName, Theme::instance().colors().onSurface, 18));
    });
    button->setCheckable(true);
    // The starting choice comes from the caller's string, so the checked segment and *mode agree
    // from the start. A value that matches neither segment would leave both unchecked.
    button->setChecked(segment.value == *mode);
    setButtonKind(button, ButtonKind::segment);
    group->addButton(button);
    // A copy of its own for the lambda: `segments` is a local array and no longer exists when a
    // click arrives.
    const QString value = segment.value;
    // Listens to clicked, not toggled, so only a user's press writes the mode; the setChecked
    // above does not. Pressing the segment that is already checked writes the same value again.
    QObject::connect(button, &QPushButton::clicked, box, [mode, value] { *mode = value; });
    row->addWidget(button, 1);
    if (buttons) *buttons << button;
  }
  return box;
}

QLabel* sheetTitle(const QString& text, QWidget* parent) {
  auto* title = new QLabel(text, parent);
  title->setFont(Theme::font(TextStyle::TitleLarge));
  title->setWordWrap(true);
  return title;
}

// Both lists as text, to tell whether the rows need making anew.
QString sharesKey(const QList<LocationShareEntry>& shares) {
  // Fields are joined by U+001F and entries by U+001E, control characters not expected in names,
  // so neighbouring fields do not run together. Viewer 7 in mode "precise" shown as "Ann" gives 7,
  // precise and Ann with U+001F between them. Order counts: the same entries in another order give
  // another key. Anything new that a row displays or its buttons use has to be added here, or a
  // change to it will not remake the rows.
  QStringList parts;
  for (const LocationShareEntry& e : shares)
    parts << QString::number(e.viewerId) + u'\x1f' + e.shareMode + u'\x1f' + e.displayName();
  return parts.join(u'\x1e');
}

QString scopesKey(const QList<ExplorerShareScope>& scopes) {
  QStringList parts;
  for (const ExplorerShareScope& s : scopes) {
    // The last field tells a missing group name from an empty one, which value_or alone would make
    // equal. The two need different rows, since scopeTitle falls back to the group id only when
    // the name is missing.
    parts << s.scope + u'\x1f' + targetOf(s) + u'\x1f' + s.groupName.value_or(QString()) + u'\x1f' +
                 s.shareMode + u'\x1f' + (s.groupName ? u'1' : u'0');
  }
  return parts.join(u'\x1e');
}

void clearRows(QVBoxLayout* rows) {
  // Always takes index 0, because each takeAt moves the remaining items down; the loop ends when
  // the layout is empty and takeAt returns null.
  while (QLayoutItem* item = rows->takeAt(0)) {
    if (QWidget* widget = item->widget()) {
      // Gone at once, though deleted only once its own click has returned.
      widget->hide();
      widget->deleteLater();
    }
    // takeAt hands the item over to the caller, and deleting a layout item does not delete its
    // widget, so the two are released separately.
    delete item;
  }
}

}  // namespace explorer_settings_sharing_detail

namespace sharing_d = explorer_settings_sharing_detail;

ExplorerShareCandidates ExplorerShareCandidates::fromRegistry() {
  ExplorerShareCandidates candidates;
  // The lookup happens inside the lambda, at the time of the call, so a sheet gets the lists as
  // they are when it opens, and a DataProvider registered after this card was built is still
  // found. Without one the list is empty.
  candidates.campers = []() -> QList<std::shared_ptr<Camper>> {
    auto* data = AppProviderRegistry::lookup<DataProvider>();
    return data ? data->campers() : QList<std::shared_ptr<Camper>>{};
  };
  candidates.groups = []() -> QList<std::shared_ptr<Group>> {
    auto* data = AppProviderRegistry::lookup<DataProvider>();
    return data ? data->groups() : QList<std::shared_ptr<Group>>{};
  };
  return candidates;
}

QString ExplorerSharingCard::modeText(const QString& mode) {
  return mode == sharing_d::kPrecise
             ? sharing_d::settingsText("Přesná poloha", "Precise location")
             : sharing_d::settingsText("Pouze poslední buňka", "Last cell only");
}

QString ExplorerSharingCard::scopeTitle(const ExplorerShareScope& scope) {
  // Tested before the name and the id, so the rule for everybody gets its fixed title whatever
  // else it carries.
  if (scope.scope == sharing_d::kAll) return sharing_d::settingsText("Všichni", "Everyone");
  if (scope.groupName) return *scope.groupName;
  // With neither a name nor an id the title is empty.
  return scope.targetGroupId ? QString::number(*scope.targetGroupId) : QString();
}

// Lays out the parts that stay for the life of the card; only the contents of _shareRows and
// _scopeRows are replaced later. refresh() comes last because it fills both layouts. The
// constructor connects to no signal of the provider, so after this first fill the rows change only
// when refresh() is called again.
ExplorerSharingCard::ExplorerSharingCard(WorldExplorerProvider* explorer,
                                         ExplorerShareCandidates candidates, QWidget* parent)
    : SettingsCard(sharing_d::settingsText("Sdílení mé polohy", "My location sharing"), QString(),
                   parent),
      _explorer(explorer),
      _candidates(std::move(candidates)) {
  using namespace sharing_d;
  setObjectName(QStringLiteral("explorerSharingCard"));
  addDivider();
  body()->addWidget(partLabel(settingsText("Přidat sdílení", "Add sharing"), this));
  QLabel* shareHint = nullptr;
  QPushButton* addShare = explorer_settings_rows::linkRow(
      QStringLiteral("person_add"), settingsText("Přidat sdílení", "Add sharing"), &shareHint,
      this);
  shareHint->setText(settingsText("Vyberte uživatele, se kterým chcete sdílet svou polohu.",
                                  "Select a user to share your location with."));
  body()->addWidget(addShare);
  connect(addShare, &QPushButton::clicked, this, [this] {
    spawn(showAddShareSheet(), QStringLiteral("ExplorerSharing.addShare"), ErrorKind::caught);
  });
  _shareRows = new QVBoxLayout;
  _shareRows->setSpacing(0);
  body()->addLayout(_shareRows);

  addDivider();
  body()->addWidget(
      partLabel(settingsText("Skupinová a globální pravidla", "Group and global rules"), this));
  QLabel* ruleHint = nullptr;
  QPushButton* addRule = explorer_settings_rows::linkRow(
      QStringLiteral("group_add"), settingsText("Přidat skupinové pravidlo", "Add group rule"),
      &ruleHint, this);
  ruleHint->setText(settingsText("Pravidlo platí pro celou skupinu nebo všechny uživatele.",
                                 "Rule applies to an entire group or all users."));
  body()->addWidget(addRule);
  connect(addRule, &QPushButton::clicked, this, [this] {
    spawn(showAddScopeSheet(), QStringLiteral("ExplorerSharing.addRule"), ErrorKind::caught);
  });
  _scopeRows = new QVBoxLayout;
  _scopeRows->setSpacing(0);
  body()->addLayout(_scopeRows);
  refresh();
}

// Builds the row without putting it into a layout; refresh() does that. The two callbacks are
// connected with the card as context, and they end with the tile too, since its buttons are the
// senders.
QWidget* ExplorerSharingCard::_tile(const QString& objectName, const QString& iconName,
                                    const QString& title, const QString& mode,
                                    std::function<void()> toggle, std::function<void()> remove) {
  using namespace sharing_d;
  const ColorScheme& colors = Theme::instance().colors();
  auto* tile = new QWidget(this);
  tile->setObjectName(objectName);
  auto* row = new QHBoxLayout(tile);
  row->setContentsMargins(12, 6, 4, 6);
  row->setSpacing(16);
  QLabel* leading = icon(iconName, 24, colors.onSurfaceVariant, tile);
  leading->setObjectName(QStringLiteral("explorerSharingIcon"));
  leading->setProperty("iconName", iconName);
  row->addWidget(leading);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(0);
  auto* titleLabel = new QLabel(title, tile);
  // Titles are names of people and groups. By default QLabel guesses the format and would render a
  // name that looks like markup as rich text.
  titleLabel->setTextFormat(Qt::PlainText);
  titleLabel->setObjectName(QStringLiteral("explorerSharingTitle"));
  titleLabel->setWordWrap(true);
  texts->addWidget(titleLabel);
  QLabel* modeLabel = greyText(modeText(mode), tile);
  modeLabel->setObjectName(QStringLiteral("explorerSharingMode"));
  texts->addWidget(modeLabel);
  row->addLayout(texts, 1);

  // The icon shows the mode in force, while the tooltip names the mode a click switches to: a
  // "precise" row has the gps_fixed icon and the tip "Switch to: cell only".
  const bool precise = mode == kPrecise;
  auto* modeButton = new QToolButton(tile);
  modeButton->setObjectName(QStringLiteral("explorerSharingToggle"));
  modeButton->setIcon(
      makeMaterialIcon(precise ? u"gps_fixed" : u"gps_not_fixed", colors.onSurfaceVariant, 20));
  const QString tip = precise ? settingsText("Přepnout na: pouze buňka", "Switch to: cell only")
                              : settingsText("Přepnout na: přesnou polohu", "Switch to: precise");
  modeButton->setToolTip(tip);
  modeButton->setAccessibleName(tip);
  connect(modeButton, &QToolButton::clicked, this, std::move(toggle));
  row->addWidget(modeButton);
  auto* deleteButton = new QToolButton(tile);
  deleteButton->setObjectName(QStringLiteral("explorerSharingDelete"));
  deleteButton->setIcon(makeMaterialIcon(u"delete", colors.error, 20));
  const QString removeText = settingsText("Odebrat", "Remove");
  deleteButton->setToolTip(removeText);
  // Adds the title so that a screen reader can tell the delete buttons of different rows apart, as
  // in "Remove: Ann"; the tooltip is the same on every row.
  deleteButton->setAccessibleName(removeText + QStringLiteral(": ") + title);
  connect(deleteButton, &QToolButton::clicked, this, std::move(remove));
  row->addWidget(deleteButton);
  return tile;
}

void ExplorerSharingCard::refresh() {
  using namespace sharing_d;
  // With the provider gone both lists count as empty, and the card shows its two "none" lines.
  const QList<LocationShareEntry> shares =
      _explorer ? _explorer->outgoingShares() : QList<LocationShareEntry>{};
  const QList<ExplorerShareScope> scopes =
      _explorer ? _explorer->sharingScopes() : QList<ExplorerShareScope>{};
  const QString sharesNow = sharesKey(shares);
  // _shown forces the first pass. The key of an empty list is an empty string, the same as the
  // initial _shownShares, so without the flag a card that starts with no shares would never get
  // its "none" line.
  if (!_shown || sharesNow != _shownShares) {
    _shownShares = sharesNow;
    clearRows(_shareRows);
    for (const LocationShareEntry& entry : shares) {
      // The lambdas copy the entry because `shares` ends with this call. The copy stays in step
      // with the row: the mode is part of the key, so a changed mode remakes the tile with a new
      // copy, and the next toggle starts from the new mode.
      _shareRows->addWidget(_tile(
          QStringLiteral("explorerShareTile"), QStringLiteral("person"), entry.displayName(),
          entry.shareMode, [this, entry] { _changeMode(entry); },
          [this, entry] { _deleteShare(entry); }));
    }
    if (shares.isEmpty()) {
      QLabel* none = greyText(settingsText("Polohu nesdílíte s nikým.",
                                           "You are not sharing your location with anyone."),
                              this);
      none->setObjectName(QStringLiteral("explorerNoShares"));
      none->setContentsMargins(12, 8, 12, 8);
      _shareRows->addWidget(none);
    }
  }
  // Compared apart from the shares, so a change in one list leaves the other list's widgets in
  // place.
  const QString scopesNow = scopesKey(scopes);
  if (!_shown || scopesNow != _shownScopes) {
    _shownScopes = scopesNow;
    clearRows(_scopeRows);
    for (const ExplorerShareScope& scope : scopes) {
      _scopeRows->addWidget(_tile(
          QStringLiteral("explorerScopeTile"),
          scope.scope == kAll ? QStringLiteral("public") : QStringLiteral("group"),
          scopeTitle(scope), scope.shareMode, [this, scope] { _changeScopeMode(scope); },
          [this, scope] { _deleteScope(scope); }));
    }
    if (scopes.isEmpty()) {
      QLabel* none = greyText(settingsText("Žádná skupinová pravidla", "No group rules"), this);
      none->setObjectName(QStringLiteral("explorerNoScopes"));
      none->setContentsMargins(12, 8, 12, 8);
      _scopeRows->addWidget(none);
    }
  }
  _shown = true;
}

void ExplorerSharingCard::_snack(const QString& text) {
  SnackBarOptions options;
  options.text = text;
  options.duration = sharing_d::kSnackDuration;
  SnackBarHost::of(this)->show(std::move(options));
}

// The parameters are taken by value on purpose: a coroutine keeps them in its frame across the
// waits, whereas references to the callers' temporaries would dangle. That also keeps `change`,
// and the mode or target text it captured, alive until the provider has answered.
QCoro::Task<void> ExplorerSharingCard::_apply(std::optional<QString> question, Change change,
                                              QString done, QString failed) {
  QPointer<ExplorerSharingCard> self(this);
  if (question) {
    ConfirmDialogOptions options;
    options.title = sharing_d::settingsText("Odebrat sdílení", "Remove sharing");
    options.message = *question;
    options.confirmLabel = sharing_d::settingsText("Odebrat", "Remove");
    options.cancelLabel = sharing_d::settingsText("Zrušit", "Cancel");
    options.destructive = true;
    const std::optional<bool> answer = co_await showConfirmDialog(this, options);
    // The answer is optional: closing the dialog without choosing gives no value, which compares
    // unequal to true just as false does, so only an explicit yes goes on. `self` is tested first
    // because the card may have been destroyed while the dialog was open.
    if (!self || answer != true) co_return;
  }
  // Read after the question, since the provider can disappear while the dialog is open. Without it
  // `ok` stays false and the failure text is shown.
  QPointer<WorldExplorerProvider> explorer = _explorer;
  bool ok = false;
  if (explorer) {
    const bool applied = co_await change(*explorer);
    ok = applied;
  }
  // The change has already been made or refused here; a destroyed card only means that nobody is
  // told.
  if (!self) co_return;
  self->_snack(ok ? done : failed);
}

// The id and the new mode are worked out before the coroutine starts. A row in "precise" sends
// upsertShare(viewer, "lastCell"), the same call that adds a share. Until refresh() remakes the
// row, a second click sends that same mode again and does not switch back.
void ExplorerSharingCard::_changeMode(const LocationShareEntry& entry) {
  const qint64 viewer = entry.viewerId;
  const QString mode = sharing_d::nextMode(entry.shareMode);
  spawn(_apply(
            std::nullopt,
            [viewer, mode](WorldExplorerProvider& e) { return e.upsertShare(viewer, mode); },
            sharing_d::settingsText("Režim sdílení změněn", "Sharing mode changed"),
            sharing_d::settingsText("Nepodařilo se změnit režim", "Failed to change mode")),
        QStringLiteral("ExplorerSharing.mode"), ErrorKind::caught);
}

// The rule is addressed by its target text, a group id or "all", rather than by the title shown in
// the row. No question is asked, as the change can be undone with the same button.
void ExplorerSharingCard::_changeScopeMode(const ExplorerShareScope& scope) {
  const QString target = sharing_d::targetOf(scope);
  const QString mode = sharing_d::nextMode(scope.shareMode);
  spawn(_apply(
            std::nullopt,
            [target, mode](WorldExplorerProvider& e) { return e.upsertScope(target, mode); },
            sharing_d::settingsText("Režim sdílení změněn", "Sharing mode changed"),
            sharing_d::settingsText("Nepodařilo se změnit režim", "Failed to change mode")),
        QStringLiteral("ExplorerSharing.ruleMode"), ErrorKind::caught);
}

// Passing a question makes _apply wait for a yes before it calls deleteShare.
void ExplorerSharingCard::_deleteShare(const LocationShareEntry& entry) {
  const qint64 viewer = entry.viewerId;
  spawn(_apply(
            sharing_d::settingsText("Přestat sdílet polohu s %1?", "Stop sharing location with %1?")
                .arg(entry.displayName()),
            [viewer](WorldExplorerProvider& e) { return e.deleteShare(viewer); },
            sharing_d::settingsText("Sdílení odebráno", "Sharing removed"),
            sharing_d::settingsText("Nepodařilo se odebrat", "Failed to remove")),
        QStringLiteral("ExplorerSharing.delete"), ErrorKind::caught);
}

// The rule is named in two ways: the question uses the readable title, the call uses the target
// text.
void ExplorerSharingCard::_deleteScope(const ExplorerShareScope& scope) {
  const QString target = sharing_d::targetOf(scope);
  spawn(_apply(
            sharing_d::settingsText("Odebrat pravidlo pro %1?", "Remove rule for %1?")
                .arg(scopeTitle(scope)),
            [target](WorldExplorerProvider& e) { return e.deleteScope(target); },
            sharing_d::settingsText("Pravidlo odebráno", "Rule removed"),
            sharing_d::settingsText("Nepodařilo se odebrat pravidlo", "Failed to remove rule")),
        QStringLiteral("ExplorerSharing.ruleDelete"), ErrorKind::caught);
}

QCoro::Task<void> ExplorerSharingCard::showAddShareSheet() {
  QPointer<ExplorerSharingCard> self(this);
  // An unset std::function would throw when called, so it is tested first and stands for an empty
  // list.
  const QList<std::shared_ptr<Camper>> campers =
      _candidates.campers ? _candidates.campers() : QList<std::shared_ptr<Camper>>{};
  auto* content = new ExplorerAddShareSheet(_explorer, campers);
  const BottomSheetOptions options{0.75, 0.25, 0.95, true};
  const std::optional<QVariant> said = co_await showModalBottomSheet(this, content, options);
  // The sheet's result is the message its _save passed to BottomSheet::close. No value means it
  // was dismissed without one, and then nothing is shown.
  if (!self || !said) co_return;
  self->_snack(said->toString());
}

QCoro::Task<void> ExplorerSharingCard::showAddScopeSheet() {
  QPointer<ExplorerSharingCard> self(this);
  // Read anew at each opening; the sheet itself then leaves out the groups that already have a
  // rule.
  const QList<std::shared_ptr<Group>> groups =
      _candidates.groups ? _candidates.groups() : QList<std::shared_ptr<Group>>{};
  auto* content = new ExplorerAddScopeSheet(_explorer, groups);
  const BottomSheetOptions options{0.5, 0.25, 0.95, true};
  const std::optional<QVariant> said = co_await showModalBottomSheet(this, content, options);
  if (!self || !said) co_return;
  self->_snack(said->toString());
}

// Chains the list together: the model holds the campers with their shared and saving marks, the
// filter narrows them by the search text, and the view shows the filter through the delegate.
// Indexes coming from the view are therefore the filter's, not the model's.
ExplorerAddShareSheet::ExplorerAddShareSheet(WorldExplorerProvider* explorer,
                                             QList<std::shared_ptr<Camper>> campers,
                                             QWidget* parent)
    : QWidget(parent), _explorer(explorer) {
  using namespace sharing_d;
  setObjectName(QStringLiteral("explorerAddShareSheet"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 0, 16, 16);
  column->setSpacing(12);
  column->addWidget(
      sheetTitle(settingsText("Přidat sdílení polohy", "Add location sharing"), this));
  column->addWidget(modeChoice(this, &_mode, nullptr));
  _search = new QLineEdit(this);
  _search->setObjectName(QStringLiteral("explorerShareSearch"));
  const QString hint = settingsText("Hledat...", "Search...");
  _search->setPlaceholderText(hint);
  _search->setAccessibleName(hint);
  _search->setClearButtonEnabled(true);
  QAction* searchIcon = _search->addAction(QIcon(), QLineEdit::LeadingPosition);
  // The action is created with an empty icon, and followTheme fills it in at once.
  followTheme(searchIcon, [searchIcon] {
    searchIcon->setIcon(
        makeMaterialIcon(u"search", Theme::instance().colors().onSurfaceVariant, 20));
  });
  column->addWidget(_search);

  _model = new ExplorerShareCandidateModel(std::move(campers), this);
  // Taken once, when the sheet is built. Campers in this set stay in the model but are marked, and
  // _choose ignores a tap on them.
  QSet<qint64> shared;
  if (_explorer) {
    for (const LocationShareEntry& entry : _explorer->outgoingShares()) shared << entry.viewerId;
  }
  _model->setShared(std::move(shared));
  _filter = new ExplorerShareCandidateFilter(this);
  _filter->setSourceModel(_model);
  _delegate = new ExplorerShareCandidateDelegate(this);
  _list = new QListView(this);
  _list->setObjectName(QStringLiteral("explorerShareCandidates"));
  _list->setAccessibleName(settingsText("Táborníci", "Campers"));
  _list->setFrameShape(QFrame::NoFrame);
  // Lets the view measure one row and use that size for the rest, which holds only while the
  // delegate gives every row the same height.
  _list->setUniformItemSizes(true);
  _list->setSelectionMode(QAbstractItemView::NoSelection);
  _list->setModel(_filter);
  _list->setItemDelegate(_delegate);
  _list->setMinimumHeight(ExplorerShareCandidateDelegate::kRowHeight * 2);
  fitListRowsToViewport(_list);
  column->addWidget(_list, 1);

  connect(_search, &QLineEdit::textChanged, this,
          [this](const QString& text) { _filter->setSearch(text); });
  // clicked covers a tap and activated the Enter key. On platforms where a click also activates,
  // one tap can raise both; the _saving test in _choose stops the second.
  connect(_list, &QListView::clicked, this, &ExplorerAddShareSheet::_choose);
  connect(_list, &QListView::activated, this, &ExplorerAddShareSheet::_choose);
  _turn.setInterval(40);
  connect(&_turn, &QTimer::timeout, this, [this] {
    // One turn takes 15 steps of 24, as 360 / 24 = 15, and at 40 ms a step that is 600 ms. The
    // remainder keeps the phase between 0 and 336: after 336 comes 360 % 360 = 0.
    _phase = (_phase + 24) % 360;
    _delegate->setPhase(_phase);
    _list->viewport()->update();
  });
}

void ExplorerAddShareSheet::_choose(const QModelIndex& index) {
  if (_saving || !index.isValid()) return;
  // The row seen on screen is a row of the filtered list. With a search in force the first visible
  // row may be, say, row 12 of the model, so it has to be mapped back before camperAt is asked.
  const QModelIndex source = _filter->mapToSource(index);
  if (!source.isValid()) return;
  const std::shared_ptr<Camper> camper = _model->camperAt(source.row());
  if (_model->isShared(camper->nId)) return;
  spawn(_save(camper), QStringLiteral("ExplorerSharing.saveShare"), ErrorKind::caught);
}

// The shared_ptr is taken by value so that the camper outlives the wait, as its name is needed for
// the message. QCoro runs a task at once up to its first wait, so _saving is set before _choose
// returns. It is not reset: the sheet closes after success and failure alike, so one opening makes
// one attempt.
QCoro::Task<void> ExplorerAddShareSheet::_save(std::shared_ptr<Camper> camper) {
  QPointer<ExplorerAddShareSheet> self(this);
  _saving = true;
  _model->setSaving(camper->nId);
  _turn.start();
  QPointer<WorldExplorerProvider> explorer = _explorer;
  bool ok = false;
  if (explorer) {
    const bool saved = co_await explorer->upsertShare(camper->nId, _mode);
    ok = saved;
  }
  // Has to come before any further use of members or `this`, because the sheet may have been
  // destroyed during the wait.
  if (!self) co_return;
  const QString said =
      ok ? sharing_d::settingsText("Sdílení přidáno pro ", "Sharing added for ") + camper->sName +
               u' ' + camper->sSurname
         : sharing_d::settingsText("Nepodařilo se přidat sdílení", "Failed to add sharing");
  BottomSheet::close(this, said);
}

QList<ExplorerAddScopeSheet::Choice> ExplorerAddScopeSheet::choices(
    const QList<ExplorerShareScope>& scopes, const QList<std::shared_ptr<Group>>& groups) {
  // Collects the targets that have a rule as text, so that "all" and the group ids can be looked
  // up in one set. With rules for "all" and group 5, and groups 5 and 8 in the camp, only group 8
  // is offered. Null groups are skipped.
  QSet<QString> taken;
  for (const ExplorerShareScope& scope : scopes) taken << sharing_d::targetOf(scope);
  QList<Choice> out;
  if (!taken.contains(sharing_d::kAll))
    out << Choice{sharing_d::settingsText("Všichni", "Everyone"), sharing_d::kAll};
  for (const std::shared_ptr<Group>& group : groups) {
    if (!group) continue;
    const QString id = QString::number(group->nId);
    if (!taken.contains(id)) out << Choice{group->sName, id};
  }
  return out;
}

ExplorerAddScopeSheet::ExplorerAddScopeSheet(WorldExplorerProvider* explorer,
                                             QList<std::shared_ptr<Group>> groups, QWidget* parent)
    : QWidget(parent), _explorer(explorer) {
  using namespace sharing_d;
  setObjectName(QStringLiteral("explorerAddScopeSheet"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 0, 16, 16);
  column->setSpacing(12);
  const QString addText = settingsText("Přidat skupinové pravidlo", "Add group rule");
  column->addWidget(sheetTitle(addText, this));
  column->addWidget(
      themedGreyText(settingsText("Pravidlo platí pro celou skupinu nebo všechny uživatele.",
                                  "Rule applies to an entire group or all users."),
                     this));
  // Worked out once, at construction; a rule added elsewhere while the sheet is open does not
  // shorten the drop-down.
  const QList<Choice> offered =
      choices(_explorer ? _explorer->sharingScopes() : QList<ExplorerShareScope>{}, groups);
  if (offered.isEmpty()) {
    auto* dash = new QLabel(QStringLiteral("—"), this);
    dash->setObjectName(QStringLiteral("explorerNoScopeChoice"));
    column->addWidget(dash);
    column->addStretch(1);
    // Leaves _target and _add null and _modes empty. _save uses the first two without a test,
    // which holds because the button that starts it is created only past this point.
    return;
  }
  auto* label = new QLabel(addText, this);
  label->setFont(Theme::font(TextStyle::BodySmall));
  column->addWidget(label);
  _target = new QComboBox(this);
  _target->setObjectName(QStringLiteral("explorerScopeTarget"));
  _target->setAccessibleName(addText);
  label->setBuddy(_target);
  // The chosen target is "all" until one is picked; without "all" among the choices the first
  // one shows, and is what a save sends.
  int chosen = 0;
  for (const Choice& choice : offered) {
    // count() before addItem is the index the new item is about to get. When "all" is not offered,
    // `chosen` stays 0 and points to the first group.
    if (choice.value == kAll) chosen = _target->count();
    // The value travels as item data because the label cannot identify a target: two groups may
    // bear the same name.
    _target->addItem(choice.label, choice.value);
  }
  _target->setCurrentIndex(chosen);
  column->addWidget(_target);
  // The buttons are collected in _modes so that _save can disable them.
  column->addWidget(modeChoice(this, &_mode, &_modes));
  _add = new QPushButton(addText, this);
  _add->setObjectName(QStringLiteral("explorerScopeAdd"));
  column->addWidget(_add);
  column->addStretch(1);
  connect(_add, &QPushButton::clicked, this, [this] {
    if (_saving) return;
    spawn(_save(), QStringLiteral("ExplorerSharing.saveRule"), ErrorKind::caught);
  });
}

// Locks the target, the modes and the button before the wait, so what the sheet shows stays what
// was sent. As in the other sheet, _saving is not reset, because success and failure both close
// the sheet with a message.
QCoro::Task<void> ExplorerAddScopeSheet::_save() {
  QPointer<ExplorerAddScopeSheet> self(this);
  _saving = true;
  // currentData is the value stored with the item, "all" or a decimal group id, in the form
  // upsertScope takes.
  const QString target = _target->currentData().toString();
  _target->setEnabled(false);
  for (QAbstractButton* mode : _modes) mode->setEnabled(false);
  setButtonBusy(_add, true, _add->text());
  _add->setEnabled(false);
  QPointer<WorldExplorerProvider> explorer = _explorer;
  bool ok = false;
  if (explorer) {
    const bool saved = co_await explorer->upsertScope(target, _mode);
    ok = saved;
  }
  // The sheet may have gone during the wait; the rule may be saved all the same, but no message is
  // handed back.
  if (!self) co_return;
  const QString said =
      ok ? sharing_d::settingsText("Pravidlo přidáno", "Rule added")
         : sharing_d::settingsText("Nepodařilo se přidat pravidlo", "Failed to add rule");
  BottomSheet::close(this, said);
}
