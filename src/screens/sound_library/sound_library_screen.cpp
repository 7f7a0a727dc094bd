/*
 * Shows the sound library as a grid of playable cells and, for managers, a second tab where
 * proposals are played, approved or rejected. The provider holds the lists: its changed signal
 * runs rebuild, which passes them to the models and picks the loading, empty or content page. The
 * screen itself keeps which keys play, their progress and which proposals are busy, and the
 * pending actions call rebuildPending after changing these. Row actions that wait are coroutines:
 * they take the row's id first, because rows may move meanwhile, and touch the screen afterwards
 * only if it still exists.
 */
#include "screens/sound_library/sound_library_screen.h"

#include <QSet>

#include <QAbstractListModel>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "config/api_config.h"
#include "l10n/app_localizations.h"
#include "navigation/app_navigator.h"
#include "platform/audio/audio_player.h"
#include "providers/auth/auth_provider.h"
#include "providers/sound_library_provider.h"
#include "registry/app_provider_registry.h"
#include "utils/object_gone.h"
#include "utils/spawn.h"
#include "widgets/attachments/sound_grid.h"
#include "widgets/attachments/sound_propose_sheet.h"
#include "widgets/attachments/waveform_view.h"
#include "widgets/common/back_button.h"
#include "widgets/common/button_kind.h"
#include "widgets/common/dialogs.h"
#include "widgets/common/icons.h"
#include "widgets/common/progress_ring.h"
#include "widgets/common/pull_to_refresh.h"
#include "widgets/common/row_list_model.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/theme.h"

namespace {

constexpr int kSoundLongPressMs = 500;
// A 128 px card with a 4 px margin above and below. The buttons start 96 px into the card and are
// 30 px high, so they end at 126; another line in pendingTileRects needs a larger height here.
constexpr int kPendingTileHeight = 136;

QString libraryText(const char* cs, const char* en) {
  return AppLocalizations::pair(QString::fromUtf8(cs), QString::fromUtf8(en));
}

QString actionFailedText() { return libraryText("Akce se nezdařila", "Action failed"); }

struct PendingTileRects {
  QRect emoji, name, proposer, play, strip, reject, approve;
};

// Lays out one tile for both paint and editorEvent, so the areas that take clicks are the ones
// drawn. The offsets are fixed and count on a tile of kPendingTileHeight; only the widths of name,
// proposer and strip follow the tile.
PendingTileRects pendingTileRects(const QRect& tile) {
  const QRect r = tile.adjusted(8, 4, -8, -4);
  PendingTileRects rects;
  rects.emoji = QRect(r.left() + 12, r.top() + 8, 40, 40);
  rects.name = QRect(r.left() + 60, r.top() + 8, r.width() - 72, 22);
  rects.proposer = QRect(r.left() + 60, r.top() + 30, r.width() - 72, 18);
  rects.play = QRect(r.left() + 12, r.top() + 52, 40, 40);
  rects.strip = QRect(r.left() + 60, r.top() + 52, r.width() - 72, 40);
  // The buttons are placed from the right edge. For a tile 400 px wide at x 0, r.right() is 391,
  // so approve covers 279 to 378 and reject 167 to 270, which leaves 8 px between them.
  rects.approve = QRect(r.right() - 112, r.top() + 96, 100, 30);
  rects.reject = QRect(r.right() - 224, r.top() + 96, 104, 30);
  return rects;
}

}  // namespace

// The proposals awaiting moderation, with each tile's playing, progress and busy state.
class PendingModel : public RowListModel<SoundEntry> {
 public:
  enum Role { PlayingRole = Qt::UserRole + 1, ProgressRole, BusyRole };
  using RowListModel::RowListModel;

  // Makes the view ask for every row again when only playing, progress or busy state changed. That
  // state lives outside the rows, so comparing the rows can't reveal it. An empty model has no
  // last row to name, hence the test.
  void touch() {
    if (!rows().isEmpty()) emit dataChanged(index(0), index(int(rows().size()) - 1));
  }
  // Set by the screen, which holds the state; the model only asks at the time a role is read. An
  // unset function reads as false, or as progress 0.0.
  std::function<bool(const QString&)> playing, busy;
  std::function<double(const QString&)> progress;

  QVariant data(const QModelIndex& index, int role) const override {
    const SoundEntry* found = rowOf(index);
    if (!found) return {};
    const SoundEntry& entry = *found;
    switch (role) {
      case Qt::DisplayRole:
      case Qt::AccessibleTextRole:
        return entry.nameCs;
      case PlayingRole:
        return playing && playing(entry.id);
      case ProgressRole:
        return progress ? progress(entry.id) : 0.0;
      case BusyRole:
        return busy && busy(entry.id);
      default:
        return {};
    }
  }
};

namespace {

// Paints a pending tile from the theme at paint time and turns clicks on its three controls into
// calls.
class PendingTileDelegate : public QStyledItemDelegate {
 public:
  PendingTileDelegate(PendingModel* model, QObject* parent)
      : QStyledItemDelegate(parent), _model(model) {}
  std::function<void(int row)> onPlay, onApprove, onReject;

  // The height is constant because the offsets in pendingTileRects are; the width is the one the
  // view offers.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    return {option.rect.width(), kPendingTileHeight};
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    const ColorScheme& colors = Theme::instance().colors();
    // The row number is used directly on the model given at construction, so the view must show
    // that very model with no sorting or filtering proxy between them.
    const SoundEntry& entry = _model->rows()[index.row()];
    const bool playing = index.data(PendingModel::PlayingRole).toBool();
    const bool busy = index.data(PendingModel::BusyRole).toBool();
    const PendingTileRects r = pendingTileRects(option.rect);
    // The view uses one painter for all tiles, so pen, brush, font and render hint are put back by
    // the restore at the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(option.rect.adjusted(8, 4, -8, -4)), 12, 12);
    painter->fillPath(card, colors.surfaceContainerLow);
    QFont font = option.font;
    font.setPointSize(24);
    painter->setFont(font);
    painter->setPen(colors.onSurface);
    painter->drawText(r.emoji, Qt::AlignCenter, entry.emoji);
    font = option.font;
    font.setBold(true);
    painter->setFont(font);
    painter->drawText(r.name, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(font).elidedText(entry.nameCs, Qt::ElideRight, r.name.width()));
    if (entry.proposerName) {
      font = scaledFont(option.font, 0.85);
      painter->setFont(font);
      painter->setPen(colors.onSurfaceVariant);
      painter->drawText(r.proposer, Qt::AlignLeft | Qt::AlignVCenter,
                        libraryText("Navrhl: ", "Proposed by: ") + *entry.proposerName);
    }
    painter->setPen(Qt::NoPen);
    painter->setBrush(colors.secondaryContainer);
    painter->drawEllipse(r.play);
    painter->drawPixmap(
        r.play.adjusted(8, 8, -8, -8),
        materialIconPixmap(playing ? u"stop" : u"play_arrow", 24, colors.onSecondaryContainer));
    if (entry.peaks && !entry.peaks->isEmpty()) {
      // A position goes to waveformLines only for a playing tile; otherwise it gets none, which is
      // different from a position of 0.0.
      const std::optional<double> progress =
          playing ? std::optional<double>(index.data(PendingModel::ProgressRole).toDouble())
                  : std::nullopt;
      QColor faded = colors.primary;
      faded.setAlphaF(0.35);
      for (const WaveformLine& line :
           waveformLines(*entry.peaks, r.strip.width(), r.strip.height(), progress)) {
        painter->setPen(
            QPen(line.faded ? faded : colors.primary, line.width, Qt::SolidLine, Qt::RoundCap));
        painter->drawLine(QPointF(r.strip.left() + line.x, r.strip.top() + line.top),
                          QPointF(r.strip.left() + line.x, r.strip.top() + line.bottom));
      }
    } else {
      // Without peaks a 4 px bar takes the waveform's place. For a playing tile its left half is
      // filled whatever the position: a strip 312 px wide gets 156 px of colour.
      const QRect bar(r.strip.left(), r.strip.center().y() - 2, r.strip.width(), 4);
      painter->fillRect(bar, colors.surfaceContainerHighest);
      if (playing) painter->fillRect(bar.adjusted(0, 0, -bar.width() / 2, 0), colors.primary);
    }
    // A busy tile has both its moderation buttons greyed, matching editorEvent, which ignores them
    // in that state.
    const QColor enabledText = busy ? colors.onSurfaceVariant : colors.primary;
    painter->setPen(enabledText);
    painter->setBrush(Qt::NoBrush);
    painter->setFont(option.font);
    painter->drawText(r.reject, Qt::AlignCenter, libraryText("Zamítnout", "Reject"));
    painter->setPen(Qt::NoPen);
    painter->setBrush(busy ? colors.surfaceContainerHighest : colors.primary);
    painter->drawRoundedRect(r.approve, 15, 15);
    painter->setPen(busy ? colors.onSurfaceVariant : colors.onPrimary);
    painter->drawText(r.approve, Qt::AlignCenter, libraryText("Schválit", "Approve"));
    painter->restore();
  }

  // Hit-tests the release point against the rectangles paint used. Play stays available while the
  // tile is busy, whereas approve and reject do nothing then, which keeps a second click from
  // sending the same decision twice.
  bool editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
    if (event->type() != QEvent::MouseButtonRelease) return false;
    const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
    const PendingTileRects r = pendingTileRects(option.rect);
    const bool busy = index.data(PendingModel::BusyRole).toBool();
    const int row = index.row();
    if (r.play.contains(at) && onPlay) {
      onPlay(row);
    } else if (!busy && r.approve.contains(at) && onApprove) {
      onApprove(row);
    } else if (!busy && r.reject.contains(at) && onReject) {
      onReject(row);
    } else {
      // A release outside the controls, or on a greyed button, is reported as not handled, so the
      // view goes on with its default treatment.
      return false;
    }
    return true;
  }

 private:
  PendingModel* _model;
};

// A page with one centred line; its text is set by the caller (and again on a language switch).
QWidget* emptyStatePage(QLabel** label, QWidget* parent) {
  auto* page = new QWidget(parent);
  auto* column = new QVBoxLayout(page);
  // The stretches of 3 and 7 share out the free height, so the line sits about three tenths of the
  // way down instead of in the middle.
  column->addStretch(3);
  *label = new QLabel(page);
  (*label)->setAlignment(Qt::AlignCenter);
  (*label)->setWordWrap(true);
  column->addWidget(*label);
  column->addStretch(7);
  return page;
}

QWidget* loadingPage(QWidget* parent) {
  auto* page = new QWidget(parent);
  auto* column = new QVBoxLayout(page);
  column->addStretch();
  column->addWidget(new ProgressRing(40, page), 0, Qt::AlignHCenter);
  column->addStretch();
  return page;
}

// These values are used as page indexes of both stacked widgets, so each stack must get its pages
// in this order: loading 0, empty 1, content 2.
enum ListPage { kListLoading, kListEmpty, kListContent };

}  // namespace

// Fills in just the two providers. The function members stay unset, and the constructor replaces
// each unset one with its default.
SoundLibraryScreen::Services SoundLibraryScreen::Services::fromRegistry() {
  AppProviderRegistry* registry = AppProviderRegistry::instance();
  if (!registry) throw std::logic_error("SoundLibraryScreen: no registry");
  Services s;
  s.sounds = registry->read<SoundLibraryProvider>();
  s.auth = registry->read<AuthProvider>();
  return s;
}

// Builds the widgets first, then sets colours and texts, then connects to the provider and shows
// what it already holds. The order matters: paintScheme, retranslate and rebuild use the widgets
// without testing the ones everybody has.
SoundLibraryScreen::SoundLibraryScreen(Services services, bool openModerationTab, QWidget* parent)
    : QWidget(parent), _services(std::move(services)) {
  setObjectName(QStringLiteral("SoundLibraryScreen"));
  // Each function the caller has set is kept and only the empty ones get a default, so every one
  // of them can be called later without a test.
  if (!_services.makePlayer) _services.makePlayer = [] { return createSystemAudioPlayer(); };
  if (!_services.proposeSheet) {
    SoundLibraryProvider* provider = _services.sounds;
    // Captures the provider and not the screen, so the waiting coroutine needs nothing from the
    // screen's members.
    _services.proposeSheet = [provider](QWidget* context,
                                        bool adminMode) -> QCoro::Task<std::optional<bool>> {
      SoundProposeSheet::Options options;
      options.adminMode = adminMode;
      options.provider = provider;
      const std::optional<bool> sent = co_await showSoundProposeSheet(context, std::move(options));
      co_return sent;
    };
  }
  if (!_services.confirmDelete) {
    _services.confirmDelete = [](QWidget* context) -> QCoro::Task<bool> {
      ConfirmDialogOptions options;
      // The texts are looked up when the dialog opens, so they follow the language in use at that
      // time and not the one at construction.
      options.message = libraryText("Opravdu smazat tento zvuk?", "Really delete this sound?");
      options.confirmLabel = libraryText("Vymazat", "Delete");
      options.cancelLabel = libraryText("Zrušit", "Cancel");
      options.destructive = true;
      const std::optional<bool> yes = co_await showConfirmDialog(context, std::move(options));
      // A dialog that closes without an answer counts as a no.
      co_return yes.value_or(false);
    };
  }
  if (!_services.askReason) {
    _services.askReason = [](QWidget* context) -> QCoro::Task<std::optional<QString>> {
      TextInputDialogOptions options;
      options.title = libraryText("Zamítnout návrh", "Reject proposal");
      options.placeholder =
          libraryText("Důvod zamítnutí (nepovinné)", "Rejection reason (optional)");
      options.confirmLabel = libraryText("Zamítnout", "Reject");
      options.cancelLabel = libraryText("Zrušit", "Cancel");
      // Lets the reason be left blank. An empty string then means "reject without a reason", while
      // no value means the dialog was cancelled; rejectPending tells the two apart.
      options.allowEmpty = true;
      const std::optional<QString> answer =
          co_await showTextInputDialog(context, std::move(options));
      co_return answer;
    };
  }
  if (!_services.isManager) {
    AuthProvider* auth = _services.auth;
    _services.isManager = [auth] { return auth && auth->isManager(); };
  }
  if (!_services.isAdmin) {
    AuthProvider* auth = _services.auth;
    _services.isAdmin = [auth] { return auth && auth->isAdmin(); };
  }
  // Read once, because it decides which widgets exist. A later change of role does not add or
  // remove the moderation tab; canDelete, in contrast, asks again each time.
  _isManager = _services.isManager();

  auto* column = new QVBoxLayout(this);
  auto* bar = new QHBoxLayout;
  bar->addWidget(new BackButton(this));
  _title = new QLabel(this);
  _title->setFont(scaledFont(_title->font(), 1.3));
  bar->addWidget(_title, 1);
  if (_isManager) {
    auto* add = new QToolButton(this);
    add->setObjectName(QStringLiteral("soundLibraryAdd"));
    connect(add, &QToolButton::clicked, this, [this] {
      spawn(openSheet(true), QStringLiteral("SoundLibraryScreen.add"), ErrorKind::caught);
    });
    bar->addWidget(add);
    _addAction = add;
  }
  column->addLayout(bar);

  // The gallery.
  _galleryStack = new QStackedWidget;
  _galleryStack->addWidget(loadingPage(_galleryStack));
  // The empty page is a list view without a model, with the label laid out on its viewport. That
  // lets PullToRefresh wrap it as it wraps the grid, so an empty gallery can be refreshed too.
  auto* galleryEmpty = new QListView;
  galleryEmpty->setFrameShape(QFrame::NoFrame);
  auto* emptyPull = new PullToRefresh(galleryEmpty, _galleryStack);
  _galleryEmpty = new QLabel(galleryEmpty->viewport());
  _galleryEmpty->setAlignment(Qt::AlignCenter);
  _galleryEmpty->setWordWrap(true);
  auto* emptyColumn = new QVBoxLayout(galleryEmpty->viewport());
  emptyColumn->addStretch(3);
  emptyColumn->addWidget(_galleryEmpty);
  emptyColumn->addStretch(7);
  _galleryStack->addWidget(emptyPull);
  _galleryModel = new SoundGridModel(this);
  _grid = new SoundGridView;
  _grid->setObjectName(QStringLiteral("soundLibraryGallery"));
  _grid->setModel(_galleryModel);
  auto* gridPull = new PullToRefresh(_grid, _galleryStack);
  _galleryStack->addWidget(gridPull);
  // Shared by the empty page and the grid. A pull passes true to fetchGallery, where the first
  // load below passes false.
  const auto refreshGallery = [this]() -> QCoro::Task<void> {
    co_await _services.sounds->fetchGallery(true);
  };
  emptyPull->setOnRefresh(refreshGallery);
  gridPull->setOnRefresh(refreshGallery);
  connect(_grid, &QListView::clicked, this,
          [this](const QModelIndex& index) { playCell(index.row()); });
  connect(_grid, &QListView::activated, this,
          [this](const QModelIndex& index) { playCell(index.row()); });
  // A long press on a cell deletes it (administrators).
  auto* hold = new QTimer(this);
  _hold = hold;
  hold->setSingleShot(true);
  hold->setInterval(kSoundLongPressMs);
  // Each press notes its row on the timer and starts the full 500 ms again. A release after 300 ms
  // stops the timer in eventFilter, so nothing is deleted; a press still held at 500 ms fires it.
  connect(_grid, &QListView::pressed, hold, [hold](const QModelIndex& index) {
    hold->setProperty("row", index.row());
    hold->start();
  });
  connect(hold, &QTimer::timeout, this, [this, hold] {
    // Ends the long press quietly for users who may not delete; deleteCell makes the same test for
    // itself.
    if (!canDelete()) return;
    spawn(deleteCell(hold->property("row").toInt()), QStringLiteral("SoundLibraryScreen.delete"),
          ErrorKind::caught);
  });
  // Mouse events of an item view arrive at its viewport, so a filter on the grid itself would miss
  // the release.
  _grid->viewport()->installEventFilter(this);

  QWidget* galleryPage = _galleryStack;
  // Only managers get the tabs and the pending list. For others those members are never assigned,
  // which is why retranslate, paintScheme and rebuildPending test for them first.
  if (_isManager) {
    _tabs = new QTabWidget(this);
    _tabs->setObjectName(QStringLiteral("soundLibraryTabs"));
    _tabs->addTab(galleryPage, QString());
    _pendingStack = new QStackedWidget;
    _pendingStack->addWidget(loadingPage(_pendingStack));
    _pendingStack->addWidget(emptyStatePage(&_pendingEmpty, _pendingStack));
    _pendingModel = new PendingModel(this);
    _pendingModel->playing = [this](const QString& id) { return _playing.contains(id); };
    _pendingModel->busy = [this](const QString& id) { return _busy.contains(id); };
    _pendingModel->progress = [this](const QString& id) { return _progress.value(id, 0.0); };
    _pendingList = new QListView;
    _pendingList->setObjectName(QStringLiteral("soundLibraryPending"));
    _pendingList->setModel(_pendingModel);
    // A tile has no selected look; its clicks are taken by the delegate's editorEvent.
    _pendingList->setSelectionMode(QAbstractItemView::NoSelection);
    auto* delegate = new PendingTileDelegate(_pendingModel, _pendingList);
    delegate->onPlay = [this](int row) { togglePendingPlay(row); };
    delegate->onApprove = [this](int row) {
      spawn(approvePending(row), QStringLiteral("SoundLibraryScreen.approve"), ErrorKind::caught);
    };
    delegate->onReject = [this](int row) {
      spawn(rejectPending(row), QStringLiteral("SoundLibraryScreen.reject"), ErrorKind::caught);
    };
    _pendingList->setItemDelegate(delegate);
    auto* pendingPull = new PullToRefresh(_pendingList, _pendingStack);
    pendingPull->setOnRefresh(
        [this]() -> QCoro::Task<void> { co_await _services.sounds->fetchPending(); });
    _pendingStack->addWidget(pendingPull);
    _tabs->addTab(_pendingStack, QString());
    _badge = new QLabel(_tabs);
    _badge->setObjectName(QStringLiteral("soundLibraryBadge"));
    _badge->setAlignment(Qt::AlignCenter);
    _badge->setMinimumWidth(18);
    // Index 1 is the moderation tab just added; retranslate names the tabs by the same fixed
    // indexes.
    _tabs->tabBar()->setTabButton(1, QTabBar::RightSide, _badge);
    // The request for the moderation tab takes effect only here, so a user who is no manager lands
    // on the gallery even when the route asked for moderation.
    if (openModerationTab) _tabs->setCurrentIndex(1);
    column->addWidget(_tabs, 1);
  } else {
    column->addWidget(galleryPage, 1);
  }

  _propose = new QPushButton(this);
  _propose->setObjectName(QStringLiteral("soundLibraryPropose"));
  setButtonKind(_propose, ButtonKind::fab);
  connect(_propose, &QPushButton::clicked, this, [this] {
    spawn(openSheet(false), QStringLiteral("SoundLibraryScreen.propose"), ErrorKind::caught);
  });
  column->addWidget(_propose, 0, Qt::AlignRight);

  // The icons and the badge are drawn in the scheme's inks, so drawn again when it changes.
  paintScheme();
  connect(&Theme::instance(), &Theme::changed, this, &SoundLibraryScreen::paintScheme);
  // Gives every label and button its text for the first time; they were created without one.
  retranslate();
  connect(_services.sounds, &ChangeNotifier::changed, this, &SoundLibraryScreen::rebuild);
  // Shows lists the provider already has, since its changed signal may not come again for them.
  rebuild();
  // The loads start once the first frame is out.
  QTimer::singleShot(0, this, [this] {
    // The screen is the timer's context object, so if it is destroyed before the timer fires, no
    // load is started.
    spawn(_services.sounds->fetchGallery(false),
          QStringLiteral("SoundLibraryProvider.fetchGallery"), ErrorKind::caught);
    if (_isManager) {
      spawn(_services.sounds->fetchPending(), QStringLiteral("SoundLibraryProvider.fetchPending"),
            ErrorKind::caught);
    }
  });
}

// A player can outlive the screen, as playSoundOn holds a share of it while it waits. The
// connections would otherwise last until the QObject base is destroyed, after the sets and models
// their handlers use, so they are cut here first.
SoundLibraryScreen::~SoundLibraryScreen() {
  for (const auto& player : std::as_const(_players))
    disconnect(player.get(), nullptr, this, nullptr);
}

bool SoundLibraryScreen::eventFilter(QObject* watched, QEvent* event) {
  // A press that ends, or leaves its cell, is no long press.
  if (_hold && watched == _grid->viewport() &&
      (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::Leave)) {
    _hold->stop();
  }
  // The filter only stops the timer. The event goes on to the grid, which needs the release to
  // report a click.
  return QWidget::eventFilter(watched, event);
}

void SoundLibraryScreen::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) retranslate();
}

void SoundLibraryScreen::retranslate() {
  _title->setText(libraryText("Zvuková knihovna", "Sound library"));
  _galleryEmpty->setText(libraryText("Zatím žádné zvuky", "No sounds yet"));
  _propose->setText(libraryText("Navrhnout zvuk", "Propose sound"));
  _propose->setAccessibleName(_propose->text());
  // Present for managers only. The button shows just an icon, so its tooltip also serves as the
  // name for screen readers.
  if (_addAction) {
    _addAction->setToolTip(libraryText("Přidat zvuk", "Add sound"));
    _addAction->setAccessibleName(_addAction->toolTip());
  }
  if (_tabs) {
    _tabs->setTabText(0, libraryText("Galerie", "Gallery"));
    _tabs->setTabText(1, libraryText("Moderace", "Moderation"));
    _pendingEmpty->setText(libraryText("Žádné čekající návrhy", "No pending proposals"));
    // The tiles' captions are painted from the language at paint time.
    _pendingList->viewport()->update();
  }
}

void SoundLibraryScreen::paintScheme() {
  const ColorScheme& colors = Theme::instance().colors();
  _propose->setIcon(makeMaterialIcon(u"add", buttonContentColor(ButtonKind::fab, colors)));
  // qobject_cast gives null for a null pointer, so this also covers users without the add button.
  if (auto* add = qobject_cast<QToolButton*>(_addAction)) {
    add->setIcon(makeMaterialIcon(u"library_add", colors.onSurfaceVariant));
  }
  if (_badge) {
    // The 9 px radius is half the badge's minimum width of 18 px, which gives it round ends.
    _badge->setStyleSheet(
        QStringLiteral("background: %1; color: %2; border-radius: 9px; padding: 0 5px;")
            .arg(Theme::css(colors.error), Theme::css(colors.onError)));
  }
}

QWidget* SoundLibraryScreen::proposeButton() const { return _propose; }

// Read on every use: it follows a change of the signed-in user.
bool SoundLibraryScreen::canDelete() const { return _services.isAdmin(); }

// Runs on every change of the provider, whichever list it concerns.
void SoundLibraryScreen::rebuild() {
  const SoundLibraryProvider& sounds = *_services.sounds;
  // The rows are replaced only when they differ, so a change that concerns something else leaves
  // the grid's rows alone.
  if (_galleryModel->rows() != sounds.gallery()) _galleryModel->setRows(sounds.gallery());
  // The loading page is for an empty list only: a refresh with sounds already present keeps the
  // grid in view, and an empty list with no load running shows the empty text.
  _galleryStack->setCurrentIndex(sounds.gallery().isEmpty()
                                     ? (sounds.isGalleryLoading() ? kListLoading : kListEmpty)
                                     : kListContent);
  rebuildPending();
}

// Called for changes of the provider's list and also for the screen's own playing, progress and
// busy changes. Does nothing for users without a moderation tab.
void SoundLibraryScreen::rebuildPending() {
  if (!_pendingModel) return;
  const SoundLibraryProvider& sounds = *_services.sounds;
  if (_pendingModel->rows() != sounds.pending()) {
    _pendingModel->setRows(sounds.pending());
  } else {
    // With equal rows the change may be in the state kept outside them, so the tiles are asked to
    // redraw without replacing the rows.
    _pendingModel->touch();
  }
  _pendingStack->setCurrentIndex(sounds.pending().isEmpty()
                                     ? (sounds.isPendingLoading() ? kListLoading : kListEmpty)
                                     : kListContent);
  const qsizetype count = sounds.pending().size();
  _badge->setText(QString::number(count));
  // With nothing pending the badge disappears instead of showing 0.
  _badge->setVisible(count > 0);
}

// Answers the player of a key, creating and connecting it on first use and keeping it in _players
// for the next time. Keys are "g:" or "p:" before the sound's id, so the gallery and the
// moderation list never share a player, even for the same id.
AudioPlayer* SoundLibraryScreen::playerFor(const QString& key) {
  auto it = _players.find(key);
  if (it != _players.end()) return it->get();
  std::shared_ptr<AudioPlayer> player = _services.makePlayer();
  AudioPlayer* raw = player.get();
  connect(raw, &AudioPlayer::playingChanged, this, [this, key](bool playing) {
    // Only the end of playing is handled here; playCell and togglePendingPlay record the start
    // themselves, before the player reports it.
    if (playing) return;
    _playing.remove(key);
    _progress.remove(key);
    _galleryModel->setHighlighted(_playing);
    rebuildPending();
  });
  connect(raw, &AudioPlayer::completed, this, [this, key] {
    _playing.remove(key);
    _progress.remove(key);
    _galleryModel->setHighlighted(_playing);
    rebuildPending();
  });
  connect(raw, &AudioPlayer::positionChanged, this, [this, key](qint64 ms) {
    // The key's two-character prefix is cut off to find the proposal: "p:42" looks for id 42. If
    // no pending entry has that id, no progress is stored.
    for (const SoundEntry& entry : _services.sounds->pending()) {
      if (entry.id == key.mid(2) && entry.durationMs > 0) {
        // The share played: 1500 ms of a 6000 ms sound gives 0.25. The test above avoids dividing
        // by a zero duration, and the clamp keeps a position past the stated length at 1.0.
        _progress[key] = std::clamp(double(ms) / entry.durationMs, 0.0, 1.0);
        rebuildPending();
      }
    }
  });
  _players.insert(key, player);
  return raw;
}

namespace {

// Plays `url` on `player`; on failure runs `failed` while `screen` still exists.
QCoro::Task<void> playSoundOn(QPointer<QWidget> screen, std::shared_ptr<AudioPlayer> player,
                              QString url, std::function<void()> failed) {
  bool ok = true;
  try {
    // The parameters are taken by value and live in the coroutine's frame, so the player stays
    // alive through this wait even if the screen drops it.
    co_await player->play(url, std::nullopt);
  } catch (const ObjectGone&) {
    // Not treated as a failed playback: nothing is logged and `failed` is not run.
    co_return;
  } catch (const std::exception& e) {
    // The error text passes through withoutTokens before it reaches the log.
    qInfo().noquote() << "[SoundLibrary] playback failed:"
                      << withoutTokens(QString::fromUtf8(e.what()));
    ok = false;
  }
  // The callers' `failed` functions capture the bare screen pointer, so they may run only while
  // the QPointer still holds.
  if (!ok && screen) failed();
}

}  // namespace

// Starts a cell's sound from a click or activation. A cell that is already playing starts again
// instead of stopping, and other cells' players are left running.
void SoundLibraryScreen::playCell(int row) {
  const QString id = _galleryModel->idAt(row);
  // An empty id means there is no such row; this must come before the row is used as an index
  // below.
  if (id.isEmpty()) return;
  const SoundEntry entry = _galleryModel->rows()[row];
  const QString key = QStringLiteral("g:") + id;
  AudioPlayer* player = playerFor(key);
  // Stop has to come before the insert. If it reports playingChanged(false) directly, the handler
  // in playerFor removes the key, and a key inserted earlier would be lost.
  player->stop();
  _playing.insert(key);
  QSet<QString> highlighted;
  // The grid knows its cells by bare id, so gallery keys lose their prefix and the others are left
  // out: "g:7" and "p:9" give just 7.
  for (const QString& k : std::as_const(_playing)) {
    if (k.startsWith(u"g:")) highlighted << k.mid(2);
  }
  _galleryModel->setHighlighted(highlighted);
  spawn(playSoundOn(this, _players.value(key), ApiConfig::soundFileUrl(entry.url),
                    [this, key] {
                      _playing.remove(key);
                      _galleryModel->setHighlighted(QString());
                    }),
        QStringLiteral("SoundLibraryScreen.play"), ErrorKind::caught);
}

// Starts a proposal's sound, or stops it when its key is already marked as playing.
void SoundLibraryScreen::togglePendingPlay(int row) {
  if (!_pendingModel || row < 0 || row >= _pendingModel->rows().size()) return;
  // A copy, because rebuildPending below may replace the model's rows before the entry's url is
  // used.
  const SoundEntry entry = _pendingModel->rows()[row];
  const QString key = QStringLiteral("p:") + entry.id;
  AudioPlayer* player = playerFor(key);
  if (_playing.contains(key)) {
    player->stop();
    // Removed here as well as in the player's handlers, so the state is right whether or not stop
    // reports a change at once; removing an absent key does no harm.
    _playing.remove(key);
    _progress.remove(key);
    rebuildPending();
    return;
  }
  // Stopped before the key is inserted, for the same reason as in playCell.
  player->stop();
  _playing.insert(key);
  rebuildPending();
  spawn(playSoundOn(this, _players.value(key), ApiConfig::soundFileUrl(entry.url),
                    [this, key] {
                      _playing.remove(key);
                      rebuildPending();
                    }),
        QStringLiteral("SoundLibraryScreen.playPending"), ErrorKind::caught);
}

QCoro::Task<void> SoundLibraryScreen::deleteCell(int row) {
  QPointer<SoundLibraryScreen> self(this);
  // The row is turned into an id before the dialog opens; by the time it is answered, the same row
  // may hold another sound.
  const QString id = _galleryModel->idAt(row);
  if (id.isEmpty() || !canDelete()) co_return;
  const bool yes = co_await _services.confirmDelete(this);
  // The screen may have been closed while the dialog was open, so nothing of it is read before
  // this test.
  if (!yes || !self) co_return;
  SoundLibraryProvider* sounds = _services.sounds;
  bool ok = true;
  try {
    co_await sounds->remove(id);
  } catch (const std::exception&) {
    ok = false;
  }
  // The removal finishes even if the screen is gone by now; just the message is dropped.
  if (!self) co_return;
  showSnackBar(this, ok ? libraryText("Zvuk smazán", "Sound deleted") : actionFailedText());
}

QCoro::Task<void> SoundLibraryScreen::approvePending(int row) {
  if (!_pendingModel || row < 0 || row >= _pendingModel->rows().size()) co_return;
  const QString id = _pendingModel->rows()[row].id;
  SoundLibraryProvider* sounds = _services.sounds;
  // A coroutine lambda reads its captures from the lambda object, which must therefore outlive the
  // wait. runPendingAction takes it by value and so keeps a copy in its own frame until the action
  // ends.
  auto action = [sounds, id]() -> QCoro::Task<void> { co_await sounds->approve(id); };
  co_await runPendingAction(id, action, libraryText("Zvuk schválen", "Sound approved"));
}

QCoro::Task<void> SoundLibraryScreen::rejectPending(int row) {
  if (!_pendingModel || row < 0 || row >= _pendingModel->rows().size()) co_return;
  QPointer<SoundLibraryScreen> self(this);
  const QString id = _pendingModel->rows()[row].id;
  const std::optional<QString> answer = co_await _services.askReason(this);
  // No value means the dialog was cancelled, which leaves the proposal as it was. An empty answer
  // goes on.
  if (!answer || !self) co_return;
  const QString trimmed = answer->trimmed();
  // A blank reason is sent as no reason: "  " becomes nullopt, while " too loud " becomes "too
  // loud".
  const std::optional<QString> reason =
      trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
  SoundLibraryProvider* sounds = _services.sounds;
  auto action = [sounds, id, reason]() -> QCoro::Task<void> {
    co_await sounds->reject(id, reason);
  };
  co_await runPendingAction(id, action, libraryText("Návrh zamítnut", "Proposal rejected"));
}

// Common course of approve and reject: mark the proposal busy, run the action, unmark it and show
// the result. The mark is kept by id, so it stays with its proposal if the rows move.
QCoro::Task<void> SoundLibraryScreen::runPendingAction(QString id,
                                                       std::function<QCoro::Task<void>()> action,
                                                       QString success) {
  QPointer<SoundLibraryScreen> self(this);
  // Set before the first wait, so the buttons are already disabled while the request runs.
  _busy.insert(id);
  rebuildPending();
  bool ok = true;
  try {
    co_await action();
  } catch (const std::exception&) {
    ok = false;
  }
  if (!self) co_return;
  // Cleared after success and failure alike; after a failure the proposal can then be tried again.
  _busy.remove(id);
  rebuildPending();
  showSnackBar(this, ok ? success : actionFailedText());
}

QCoro::Task<void> SoundLibraryScreen::openSheet(bool adminMode) {
  QPointer<SoundLibraryScreen> self(this);
  const std::optional<bool> sent = co_await _services.proposeSheet(this, adminMode);
  // Goes on only after a sheet that answered true; a dismissed sheet has no value. Others than
  // managers have no pending list to load, so for them the work ends here.
  if (!self || !sent || !*sent || !_isManager) co_return;
  co_await _services.sounds->fetchPending();
}
