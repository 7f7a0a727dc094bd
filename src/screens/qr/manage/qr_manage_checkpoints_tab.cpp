/*
 * Shows the checkpoints of one game as rows and lets the user add, edit and delete them and print
 * their labels. load fetches _checkpoints from the provider and _rebuild turns them into rows; a
 * successful create, update or delete ends in another load instead of patching the list. An edit
 * travels from CheckpointEditor as a QVariantMap into a QrCheckpointDraft, through requestOf into
 * a QrCheckpointRequest and on to _send. Methods that wait watch the tab with a QPointer, and
 * printing and deleting also hold a pass from _shown for the row that asked.
 */
#include "screens/qr/manage/qr_manage_checkpoints_tab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "models/record_fields.h"
#include "platform/http/http_types.h"
#include "printing/label/label_printer_driver.h"
#include "printing/printer_service.h"
#include "providers/printer_settings_provider.h"
#include "providers/qr_games_provider.h"
#include "registry/app_provider_registry.h"
#include "screens/qr/manage/qr_manage_common.h"
#include "utils/error_utils.h"
#include "utils/spawn.h"
#include "widgets/common/bottom_sheet.h"
#include "widgets/common/icons.h"
#include "widgets/common/progress_ring.h"
#include "widgets/common/pull_to_refresh.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/theme.h"
#include "widgets/qr/qr_picture_view.h"

namespace {

// Turns blank text into no value instead of an empty one: three spaces give none, " Oak " gives
// "Oak".
std::optional<QString> unlessBlank(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  return trimmed;
}

// The placeholder vanishes once something is typed, so the label is set as the accessible name as
// well. The field has no parent yet; the caller's layout gives it one.
QLineEdit* field(const QString& label, const QString& text, const char* name) {
  auto* edit = new QLineEdit(text);
  edit->setObjectName(QString::fromLatin1(name));
  edit->setPlaceholderText(label);
  edit->setAccessibleName(label);
  edit->setProperty("variant", QStringLiteral("outlined"));
  return edit;
}

// The editor's content; ends its sheet with the draft, or closes it empty on "Cancel".
class CheckpointEditor : public QWidget {
 public:
  // One form for two cases. With a checkpoint the fields start from its values, and _usePool and
  // _stickers stay null, so later code must test them. Without one, the sticker list comes first
  // and the code field is hidden. The texts leave the form as typed; requestOf interprets them.
  CheckpointEditor(const std::optional<QrCheckpoint>& checkpoint, const QList<QrSticker>& pool) {
    setObjectName(QStringLiteral("checkpointEditor"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    auto* title = new QLabel(checkpoint ? tr2("Upravit stanoviště", "Edit checkpoint")
                                        : tr2("Přidat stanoviště", "Add checkpoint"));
    title->setFont(Theme::font(TextStyle::TitleLarge));
    column->addWidget(title);
    _label = field(tr2("Název", "Label"),
                   checkpoint ? checkpoint->sLabel.value_or(QString()) : QString(), "label");
    column->addWidget(_label);
    auto* numbers = new QHBoxLayout;
    // A new checkpoint starts at 1 point, the value requestOf also falls back to. Its order starts
    // blank, which requestOf leaves out of the request.
    _points =
        field(tr2("Body", "Points"),
              checkpoint ? QString::number(checkpoint->nPoints) : QStringLiteral("1"), "points");
    _order = field(tr2("Pořadí", "Order"),
                   checkpoint ? QString::number(checkpoint->nOrder) : QString(), "order");
    for (QLineEdit* digits : {_points, _order}) {
      // The star accepts an empty field, so blank text still reaches requestOf. The pattern keeps
      // out signs and letters but sets no limit on length; a number too large for 64 bits is dealt
      // with when it is parsed.
      digits->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), digits));
      digits->setInputMethodHints(Qt::ImhDigitsOnly);
      numbers->addWidget(digits, 1);
    }
    column->addLayout(numbers);
    _hint = field(tr2("Nápověda", "Hint"),
                  checkpoint ? checkpoint->sHint.value_or(QString()) : QString(), "hint");
    column->addWidget(_hint);
    _code = field(tr2("Kód stanoviště", "Checkpoint code"),
                  checkpoint ? checkpoint->sCode : QString(), "code");
    if (checkpoint) {
      // A checkpoint's code is printed on its label; it is never changed.
      _ownCode = true;
      _code->setEnabled(false);
      column->addWidget(_code);
    } else {
      auto* poolRow = new QHBoxLayout;
      auto* poolText = new QLabel(tr2("Nálepka ze zásoby", "Sticker from pool"));
      _usePool = new QCheckBox;
      _usePool->setObjectName(QStringLiteral("usePool"));
      _usePool->setProperty("variant", QStringLiteral("switch"));
      _usePool->setAccessibleName(poolText->text());
      // Checked before toggled is connected, so the handler does not run for it. The matching
      // start is set by hand: _ownCode is false from its initialiser, the sticker list is shown
      // and _code is hidden below.
      _usePool->setChecked(true);
      poolRow->addWidget(poolText, 1);
      poolRow->addWidget(_usePool);
      column->addLayout(poolRow);
      _stickers = new QComboBox;
      _stickers->setObjectName(QStringLiteral("stickerChoice"));
      _stickers->setAccessibleName(poolText->text());
      _stickers->setPlaceholderText(poolText->text());
      // The user sees the sticker's code, while the item data carries the id that goes into the
      // draft.
      for (const QrSticker& sticker : pool) _stickers->addItem(sticker.sCode, sticker.nId);
      // Adding the first item to an empty combo box selects it. Going back to -1 shows the
      // placeholder and keeps a sticker nobody chose out of the draft.
      _stickers->setCurrentIndex(-1);
      column->addWidget(_stickers);
      column->addWidget(_code);
      _code->hide();
      connect(_usePool, &QCheckBox::toggled, this, [this](bool on) {
        // The input that is switched off is hidden, not emptied, so switching back finds the
        // earlier entry. The draft can therefore hold both a code and a sticker, and _ownCode
        // alone tells requestOf which one counts.
        _ownCode = !on;
        _stickers->setVisible(on);
        _code->setVisible(!on);
      });
    }
    column->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(tr2("Zrušit", "Cancel"));
    cancel->setProperty("variant", QStringLiteral("text"));
    auto* save = new QPushButton(tr2("Uložit", "Save"));
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    column->addLayout(buttons);
    // The invalid QVariant stands for "Cancel"; showCheckpointDialog tells it from a saved draft
    // with isValid.
    connect(cancel, &QPushButton::clicked, this, [this] { BottomSheet::close(this, QVariant()); });
    connect(save, &QPushButton::clicked, this, [this] {
      QVariantMap draft;
      draft[QStringLiteral("label")] = _label->text();
      draft[QStringLiteral("points")] = _points->text();
      draft[QStringLiteral("order")] = _order->text();
      draft[QStringLiteral("hint")] = _hint->text();
      draft[QStringLiteral("code")] = _code->text();
      draft[QStringLiteral("ownCode")] = _ownCode;
      // The key is left out when no sticker is chosen or, in an edit, no list exists, so the
      // reader does not take a missing choice for id 0.
      if (_stickers && _stickers->currentIndex() >= 0) {
        draft[QStringLiteral("sticker")] = _stickers->currentData();
      }
      BottomSheet::close(this, draft);
    });
  }

 private:
  QLineEdit* _label = nullptr;
  QLineEdit* _points = nullptr;
  QLineEdit* _order = nullptr;
  QLineEdit* _hint = nullptr;
  QLineEdit* _code = nullptr;
  QCheckBox* _usePool = nullptr;
  QComboBox* _stickers = nullptr;
  bool _ownCode = false;
};

}  // namespace

QrManageCheckpointsTab::QrManageCheckpointsTab(QrGamesProvider* games, qint64 gameId,
                                               QWidget* parent)
    : QWidget(parent), _games(games), _gameId(gameId) {
  setObjectName(QStringLiteral("qrManageCheckpointsTab"));
  _confirm = [](QWidget* context, ConfirmDialogOptions options) {
    return showConfirmDialog(context, std::move(options));
  };
  _printing.settings = []() -> PrinterSettingsProvider* {
    // Looked up for each print, so the tab keeps no pointer to the settings in between. The result
    // is null without a registry, and printCheckpoint treats that like a printer that is not set
    // up.
    AppProviderRegistry* registry = AppProviderRegistry::instance();
    return registry ? registry->read<PrinterSettingsProvider>() : nullptr;
  };
  _printing.send = [](QByteArray bytes, QString host, int port) {
    return PrinterService::instance().sendLabelBytes(std::move(bytes), std::move(host), port);
  };
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  _list = addQrTabList(this, layout, QMargins(16, 8, 16, 88),
                       [this]() -> QCoro::Task<void> { co_await load(); });

  _add = addQrTabAddButton(
      this, QStringLiteral("addCheckpointButton"), QStringLiteral("add"),
      [] { return tr2("Přidat stanoviště", "Add checkpoint"); }, [this] { _rebuild(); });
  connect(_add, &QPushButton::clicked, this, [this] {
    spawn(showCheckpointDialog(std::nullopt),
          QStringLiteral("QrManageCheckpointsTab.showCheckpointDialog"));
  });
  // _rebuild uses _list and _add, so both must exist by now. This call draws the starting state
  // before load begins to fetch.
  _rebuild();
  spawn(load(), QStringLiteral("QrManageCheckpointsTab.load"));
}

// Reads the typed texts. Points that do not parse become 1, while an order that does not parse is
// left out: blank points and blank order give 1 and none, "0" and " 3 " give 0 and 3. Twenty nines
// do not fit 64 bits, so as points they give 1 too.
QrCheckpointRequest QrManageCheckpointsTab::requestOf(const QrCheckpointDraft& draft, bool isNew) {
  QrCheckpointRequest request;
  bool ok = false;
  const qint64 points = draft.points.trimmed().toLongLong(&ok);
  request.points = ok ? points : 1;
  // toLongLong writes ok anew, so the outcome for the points has to be used before this line.
  const qint64 order = draft.order.trimmed().toLongLong(&ok);
  if (ok) request.order = order;
  request.label = unlessBlank(draft.label);
  request.hint = unlessBlank(draft.hint);
  // A new checkpoint names its source, the typed code or the chosen sticker. For an edit both are
  // ignored, although the draft carries the old code and ownCode as true.
  if (isNew) {
    if (draft.ownCode) {
      request.code = draft.code.trimmed();
    } else {
      request.stickerId = draft.stickerId;
    }
  }
  return request;
}

// A checkpoint without a label goes by its code. The row's title and the name of its menu button
// both come from here.
QString QrManageCheckpointsTab::titleOf(const QrCheckpoint& checkpoint) {
  return checkpoint.sLabel ? *checkpoint.sLabel : checkpoint.sCode;
}

// Takes the checkpoint by value, since a load may replace _checkpoints while this waits for the
// settings or the printer.
QCoro::Task<void> QrManageCheckpointsTab::printCheckpoint(QrCheckpoint checkpoint) {
  QPointer<QrManageCheckpointsTab> self(this);
  // Taken before the first wait, while the row that asked is the one on screen; a pass taken later
  // would stand for whatever row is there by then.
  const QrShownRows::Pass row = _shown.pass(checkpoint.nId);
  QPointer<PrinterSettingsProvider> settings(_printing.settings ? _printing.settings() : nullptr);
  // The settings may be read here for the first time: their stored values are still on the way.
  if (settings) co_await settings->ensureLoaded();
  if (!self) co_return;
  // The settings are held weakly and may have gone during their load, so they are tested again. An
  // empty host means no printer is set: the user is told for 4 seconds and no label is built.
  if (!settings || settings->labelPrinterHost().isEmpty()) {
    SnackBarOptions note;
    note.text = QStringLiteral(
        "Štítková tiskárna není nastavena. Nastavte ji v Nastavení → "
        "Tiskárny.");
    note.duration = std::chrono::milliseconds(4000);
    SnackBarHost::of(this)->show(std::move(note));
    co_return;
  }
  // Stands on the label when the provider is gone or its list holds no game with this id.
  QString gameName = QStringLiteral("QR hra");
  if (_games) {
    for (const QrGame& game : _games->allGames()) {
      if (game.nId == _gameId) {
        gameName = game.sName;
        break;
      }
    }
  }
  // Copied before the send, so the driver type and the address belong together and settings is not
  // needed after the next wait.
  const LabelPrinterType type = settings->labelPrinterType();
  const QString host = settings->labelPrinterHost();
  const int port = settings->labelPrinterPort();
  // The label carries the texts as they are: a letter the printer's Latin-1 lacks (ř, č, ů …)
  // fails the build and is told, instead of a label that reads other than the checkpoint.
  std::optional<QString> failure;
  try {
    // Choosing the driver, building the label and sending it share one catch. The text is made
    // inside the handler, where current_exception still refers to the error, and is shown after
    // it. An empty failure means the label went out.
    const std::unique_ptr<LabelPrinterDriver> driver = LabelPrinterDriver::forType(type);
    QByteArray bytes = driver->buildCheckpointLabel(checkpoint, gameName);
    co_await _printing.send(std::move(bytes), host, port);
  } catch (const std::exception&) {
    failure = describeError(std::current_exception());
  }
  // Told only while the checkpoint's row is shown: never under a row that took its place.
  if (!self || !QrShownRows::stillShown(row)) co_return;
  if (failure) {
    showSnackBar(this, QStringLiteral("Tisk selhal: ") + *failure, SnackBarVariant::Error);
  } else {
    showSnackBar(this, QStringLiteral("Štítek vytištěn ✓"));
  }
}

// Hands loadQrTabList the fetch as a function, not as a started task, together with the addresses
// of _checkpoints and _loading and a way to redraw. The constructor, the list's own reload and
// each successful change come through here. Without a provider it returns and leaves the list as
// it is.
QCoro::Task<void> QrManageCheckpointsTab::load() {
  QPointer<QrGamesProvider> games = _games;
  if (!games) co_return;
  const auto request = [games, gameId = _gameId] {
    return games->fetchCheckpointsForManage(gameId);
  };
  const auto rebuild = [this] { _rebuild(); };
  co_await loadQrTabList<QrCheckpoint>(this, request, &_checkpoints, &_loading, rebuild);
}

void QrManageCheckpointsTab::_rebuild() {
  // Hidden during a load, so no new checkpoint is begun from it until the list has settled.
  _add->setVisible(!_loading);
  if (!resetQrTabList(_list, _loading, _checkpoints.isEmpty(),
                      tr2("Žádná stanoviště", "No checkpoints"), QStringLiteral("noCheckpoints"))) {
    // After a load that brought no rows the record is emptied, so an older pass has no row left to
    // stand for. During a load it is kept: a print or a delete question that is still waiting can
    // then find its row again once the list is back.
    if (!_loading) _shown.clear();
    return;
  }
  fillQrTabList(
      _list, _checkpoints, [this](const QrCheckpoint& checkpoint) { return _row(checkpoint); },
      &_shown);
}

QWidget* QrManageCheckpointsTab::_row(const QrCheckpoint& checkpoint) {
  const auto& colors = Theme::instance().colors();
  const auto [row, line] = makeQrTabRow(QStringLiteral("qrManageCheckpointRow"), 4);
  // The order number in a circle, which the checkpoint's picture covers once it has come.
  auto* number = new QLabel(QString::number(checkpoint.nOrder));
  number->setObjectName(QStringLiteral("checkpointAvatar"));
  number->setAlignment(Qt::AlignCenter);
  number->setProperty("keepsLanguage", true);
  number->setStyleSheet(
      QStringLiteral("QLabel#checkpointAvatar { background: %1; color: %2; "
                     "border-radius: 20px; }")
          .arg(Theme::css(colors.primaryContainer), Theme::css(colors.onPrimaryContainer)));
  // A square of 40 with a radius of 20, half its side, comes out as a circle. The number label's
  // style uses the same 20, so the outline stays the same when the picture covers it.
  auto* avatar = new QrPictureView(QSize(40, 40), 20, number);
  avatar->setObjectName(QStringLiteral("checkpointPicture"));
  avatar->setSource(checkpoint.sImageUrl, _pictureToken);
  line->addWidget(avatar);
  auto* texts = new QVBoxLayout;
  auto* title = new QLabel(titleOf(checkpoint));
  title->setObjectName(QStringLiteral("checkpointTitle"));
  // QLabel by default guesses from the content whether a text is rich text. As plain text, a label
  // with markup in it is shown as it was typed.
  title->setTextFormat(Qt::PlainText);
  title->setWordWrap(true);
  // 5 points and the code "AB12" read "5 b.  ·  AB12".
  auto* subtitle = new QLabel(QString::number(checkpoint.nPoints) + QStringLiteral(" b.  ·  ") +
                              checkpoint.sCode);
  subtitle->setTextFormat(Qt::PlainText);
  subtitle->setWordWrap(true);
  subtitle->setProperty("keepsLanguage", true);
  texts->addWidget(title);
  texts->addWidget(subtitle);
  line->addLayout(texts, 1);
  auto* menuButton = new QToolButton;
  menuButton->setObjectName(QStringLiteral("checkpointMenuButton"));
  menuButton->setIcon(makeMaterialIcon(QStringLiteral("more_vert"), colors.onSurface));
  menuButton->setToolTip(tr2("Akce", "Actions"));
  // The title is part of the name, since the buttons of different rows would otherwise sound alike
  // to a screen reader.
  menuButton->setAccessibleName(titleOf(checkpoint) + QStringLiteral(" …"));
  menuButton->setPopupMode(QToolButton::InstantPopup);
  // setMenu does not take ownership, so the button is made the menu's parent and the menu goes
  // away with its row.
  auto* menu = new QMenu(menuButton);
  // Captures the checkpoint by value, because a reload may replace _checkpoints while the row's
  // menu is open. The key passed on is what handleAction compares, whatever language the entry is
  // shown in.
  const auto act = [this, checkpoint](const QString& action) {
    spawn(handleAction(checkpoint, action), QStringLiteral("QrManageCheckpointsTab.handleAction"));
  };
  menu->addAction(makeMaterialIcon(QStringLiteral("print"), colors.onSurface),
                  QStringLiteral("Tisknout štítek"), this, [act] { act(QStringLiteral("print")); })
      ->setData(QStringLiteral("print"));
  menu->addAction(makeMaterialIcon(QStringLiteral("edit"), colors.onSurface),
                  tr2("Upravit stanoviště", "Edit checkpoint"), this,
                  [act] { act(QStringLiteral("edit")); })
      ->setData(QStringLiteral("edit"));
  menu->addAction(makeMaterialIcon(QStringLiteral("delete"), colors.error),
                  tr2("Vymazat", "Delete"), this, [act] { act(QStringLiteral("delete")); })
      ->setData(QStringLiteral("delete"));
  menuButton->setMenu(menu);
  line->addWidget(menuButton);
  return row;
}

// An empty checkpoint means a new one. The tab can go during each wait, so self is tested before
// the sheet opens and again before the answer is used.
QCoro::Task<void> QrManageCheckpointsTab::showCheckpointDialog(
    std::optional<QrCheckpoint> checkpoint) {
  QPointer<QrManageCheckpointsTab> self(this);
  QPointer<QrGamesProvider> games = _games;
  if (!games) co_return;
  // Stays empty for an edit, where the editor offers no stickers.
  QList<QrSticker> pool;
  if (!checkpoint) {
    // Fetched anew for every new checkpoint; a failure, or a list that does not read, leaves the
    // pool empty (own code still) and the editor opens all the same.
    try {
      pool = co_await games->fetchStickers(true);
    } catch (const RecordTypeError& error) {
      qWarning().noquote() << QStringLiteral("[QR] stickers unreadable: ") +
                                  QString::fromUtf8(error.what());
      pool.clear();
    }
    if (!self) co_return;
  }
  BottomSheetOptions options;
  options.initialFraction = 0.85;
  options.maxFraction = 1.0;
  const std::optional<QVariant> answer =
      co_await showModalBottomSheet(this, new CheckpointEditor(checkpoint, pool), options);
  // Nothing is sent when the tab is gone, the sheet closed without an answer, or "Cancel" gave an
  // invalid value. A saved draft is valid even if its texts are blank.
  if (!self || !answer || !answer->isValid()) co_return;
  const QVariantMap map = answer->toMap();
  QrCheckpointDraft draft;
  draft.label = map.value(QStringLiteral("label")).toString();
  draft.points = map.value(QStringLiteral("points")).toString();
  draft.order = map.value(QStringLiteral("order")).toString();
  draft.hint = map.value(QStringLiteral("hint")).toString();
  draft.code = map.value(QStringLiteral("code")).toString();
  draft.ownCode = map.value(QStringLiteral("ownCode")).toBool();
  // A missing key would read as 0 and pass for an id, so the key is tested and stickerId stays
  // empty without it.
  if (map.contains(QStringLiteral("sticker"))) {
    draft.stickerId = map.value(QStringLiteral("sticker")).toLongLong();
  }
  const QrCheckpointRequest request = requestOf(draft, !checkpoint);
  std::optional<qint64> id;
  // In _send the presence of this id decides between update and create.
  if (checkpoint) id = checkpoint->nId;
  co_await _send(request, id);
}

// The update passes neither code nor sticker, so an edit cannot change the code. An error is
// collected in failure and shown after the wait; the list is loaded again after success and left
// alone after an error.
QCoro::Task<void> QrManageCheckpointsTab::_send(QrCheckpointRequest request,
                                                std::optional<qint64> checkpointId) {
  QPointer<QrManageCheckpointsTab> self(this);
  QPointer<QrGamesProvider> games = _games;
  if (!games) co_return;
  std::exception_ptr failure;
  if (checkpointId) {
    co_await qrAttempt(games->updateCheckpoint(*checkpointId, request.points, request.hint,
                                               request.label, request.order),
                       &failure);
  } else {
    co_await qrAttempt(games->createCheckpoint(_gameId, request.points, request.code, request.hint,
                                               request.label, request.order, request.stickerId),
                       &failure);
  }
  if (!self) co_return;
  if (failure) {
    showQrFailure(this, failure);
    co_return;
  }
  co_await load();
}

// Print and edit hand over to their own methods, and print takes a pass of its own there. A key
// that is none of the three does nothing.
QCoro::Task<void> QrManageCheckpointsTab::handleAction(QrCheckpoint checkpoint, QString action) {
  QPointer<QrManageCheckpointsTab> self(this);
  // Taken before the question is shown, so the later test is about the row the user clicked.
  const QrShownRows::Pass row = _shown.pass(checkpoint.nId);
  if (action == u"print") {
    co_await printCheckpoint(checkpoint);
    co_return;
  }
  if (action == u"edit") {
    co_await showCheckpointDialog(checkpoint);
    co_return;
  }
  if (action != u"delete") co_return;
  ConfirmDialogOptions options;
  options.title = tr2("Smazat stanoviště?", "Delete checkpoint?");
  options.cancelLabel = tr2("Zrušit", "Cancel");
  options.confirmLabel = tr2("Vymazat", "Delete");
  options.destructive = true;
  // A dialog closed without an answer gives an empty value, which counts as no below.
  const std::optional<bool> answer = co_await _confirm(this, std::move(options));
  // The row that asked must still be there: a reload meanwhile may have taken it away.
  if (!self || !answer.value_or(false) || !QrShownRows::stillShown(row)) co_return;
  QPointer<QrGamesProvider> games = _games;
  if (!games) co_return;
  // The list is loaded again only when the delete reports a change. The tab is tested once more,
  // because it may have closed during the call.
  const bool changed = co_await qrChanged(this, games->deleteCheckpoint(checkpoint.nId));
  if (changed && self) co_await load();
}
