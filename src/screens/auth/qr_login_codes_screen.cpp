/*
 * Shows the players who have a login code as a list of cards and runs the actions on them.
 * QrLoginCodesProvider holds the data: its changes, like those of the theme and the language, end
 * in _rebuild(), which deletes the whole list and builds it again. Actions start from the floating
 * button, a card or a card's menu as coroutines that take their own copy of the entry, because the
 * card may be gone before they finish. They check that the screen still exists before using it
 * after a wait. A new code from adding a player or regenerating goes straight on to
 * showQrDialog().
 */
#include "screens/auth/qr_login_codes_screen.h"

#include <QAction>
#include <QEvent>
#include <QFontDatabase>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "providers/auth/qr_login_codes_provider.h"
#include "utils/qr_code_image.h"
#include "utils/spawn.h"
#include "widgets/common/bottom_sheet.h"
#include "widgets/common/button_kind.h"
#include "widgets/common/collapsible_header_scaffold.h"
#include "widgets/common/dialogs.h"
#include "widgets/common/icons.h"
#include "widgets/common/progress_ring.h"
#include "widgets/common/theme.h"

namespace {

// The sheet's content: a search over the players without a code; ends the sheet with the picked
// player's person id.
class PlayerPickerSheet : public QWidget {
 public:
  explicit PlayerPickerSheet(QList<QrLoginCode> players) : _players(std::move(players)) {
    auto* column = new QVBoxLayout(this);
    auto* title = new QLabel(tr2("Vyber hráče", "Pick a player"));
    column->addWidget(title);
    // With nobody left to pick, the sheet holds only this message. _search and _rows stay null,
    // which is harmless because _fill() is reached only from the code after the return.
    if (_players.isEmpty()) {
      auto* none =
          new QLabel(tr2("Všichni hráči už mají kód.", "All players already have a code."));
      none->setAlignment(Qt::AlignCenter);
      column->addWidget(none, 1);
      return;
    }
    _search = new QLineEdit;
    _search->setPlaceholderText(tr2("Hledat jméno nebo přezdívku", "Search name or nickname"));
    _search->setAccessibleName(_search->placeholderText());
    _search->setProperty("variant", QStringLiteral("outlined"));
    _search->addAction(
        makeMaterialIcon(QStringLiteral("search"), Theme::instance().colors().onSurfaceVariant),
        QLineEdit::LeadingPosition);
    column->addWidget(_search);
    _rows = new QListWidget;
    column->addWidget(_rows, 1);
    connect(_search, &QLineEdit::textChanged, this, [this] { _fill(); });
    // Return on a row arrives as itemActivated and a single click as itemClicked; both end the
    // sheet with the person id stored in the row.
    connect(_rows, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { BottomSheet::close(this, item->data(Qt::UserRole)); });
    connect(_rows, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { BottomSheet::close(this, item->data(Qt::UserRole)); });
    _fill();
    // The focus is set one turn of the event loop later, because the sheet is put on the screen
    // only after this constructor has returned.
    QTimer::singleShot(0, _search, [search = QPointer<QLineEdit>(_search)] {
      if (search) search->setFocus();
    });
  }

 private:
  // Runs at the start and at each change of the search text. The rows are made anew from _players,
  // which itself is never narrowed, so deleting letters brings players back.
  void _fill() {
    _rows->clear();
    for (const QrLoginCode& player : QrLoginCodesScreen::filterPlayers(_players, _search->text())) {
      QString text = player.displayName();
      // A nickname goes on a second line: "ace" appears as "@ace" under the name. A missing or
      // empty one leaves a row of one line.
      if (player.sNickname && !player.sNickname->isEmpty())
        text += QStringLiteral("\n@") + *player.sNickname;
      auto* item = new QListWidgetItem(
          makeMaterialIcon(QStringLiteral("person"), palette().color(QPalette::Text)), text);
      // The id travels with the row, so the choice does not depend on the row's position, which
      // shifts with the search.
      item->setData(Qt::UserRole, player.nPersonId);
      // The list takes ownership of the item and deletes it at the next clear().
      _rows->addItem(item);
    }
  }

  QList<QrLoginCode> _players;
  QLineEdit* _search = nullptr;
  QListWidget* _rows = nullptr;
};

}  // namespace

QrLoginCodesScreen::QrLoginCodesScreen(QrLoginCodesProvider* codes, QWidget* parent)
    : QWidget(parent), _codes(codes) {
  auto* body = new QWidget;
  _list = new QVBoxLayout(body);
  _scaffold = new CollapsibleHeaderScaffold(tr2("Přihlašovací kódy hráčů", "Player login codes"),
                                            body, this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(_scaffold);

  _add = new QPushButton;
  _add->setObjectName(QStringLiteral("addPlayerButton"));
  _add->setProperty("variant", QStringLiteral("fab"));
  _scaffold->setFloatingActionButton(_add);
  _scaffold->setOnRefresh([this]() -> QCoro::Task<void> {
    QPointer<QrLoginCodesProvider> codes = _codes;
    if (codes) co_await codes->fetch();
  });
  connect(_add, &QPushButton::clicked, this, [this] {
    spawn(addPlayer(), QStringLiteral("QrLoginCodesScreen.addPlayer"), ErrorKind::caught);
  });
  connect(_codes, &ChangeNotifier::changed, this, [this] { _rebuild(); });
  // Goes through _retranslate() and not just _rebuild(), because the icon of the add button is
  // drawn there in a colour of the theme.
  connect(&Theme::instance(), &Theme::changed, this, [this] { _retranslate(); });
  _retranslate();
  // The first fetch starts from the event loop, after the constructor has finished. Until then the
  // list shows what _retranslate() has just built from the provider's present state.
  QTimer::singleShot(0, this, [this] {
    if (_codes)
      spawn(_codes->fetch(), QStringLiteral("QrLoginCodesProvider.fetch"), ErrorKind::caught);
  });
}

// Joins the nickname, if there is one, and the last use with a dot between them; a code without a
// nickname gives the second part alone. Day and month have no leading zero, while hours and
// minutes have two digits, so five past nine reads 09:05.
QString QrLoginCodesScreen::subtitleOf(const QrLoginCode& code) {
  QStringList parts;
  if (code.sNickname && !code.sNickname->isEmpty()) parts << QStringLiteral("@") + *code.sNickname;
  if (code.dtLastUsed) {
    parts << tr2("Naposledy použito: ", "Last used: ") +
                 code.dtLastUsed->toString(QStringLiteral("d.M.yyyy HH:mm"));
  } else {
    parts << tr2("Ještě nepoužito", "Never used");
  }
  return parts.join(QStringLiteral("  ·  "));
}

// Finds the search text anywhere in the name or the nickname, ignoring case and outer spaces: " AN
// " becomes "an" and matches "Hana". Accents do count, so "s" does not find "š". A blank search
// returns all players, a missing name or nickname matches nothing, and the order of the input is
// kept.
QList<QrLoginCode> QrLoginCodesScreen::filterPlayers(const QList<QrLoginCode>& players,
                                                     const QString& search) {
  const QString needle = search.trimmed().toLower();
  if (needle.isEmpty()) return players;
  QList<QrLoginCode> out;
  for (const QrLoginCode& player : players) {
    if (player.sName.value_or(QString()).toLower().contains(needle) ||
        player.sNickname.value_or(QString()).toLower().contains(needle)) {
      out << player;
    }
  }
  return out;
}

void QrLoginCodesScreen::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) _retranslate();
  QWidget::changeEvent(event);
}

// Also serves a change of theme. The cards keep the texts and colours they were made with, so they
// have to be rebuilt along with the title and the button.
void QrLoginCodesScreen::_retranslate() {
  _scaffold->setTitle(tr2("Přihlašovací kódy hráčů", "Player login codes"));
  _add->setText(tr2("Přidat hráče", "Add player"));
  _add->setIcon(makeMaterialIcon(QStringLiteral("person_add"),
                                 Theme::instance().colors().onPrimaryContainer));
  _rebuild();
}

void QrLoginCodesScreen::_rebuild() {
  // takeAt() hands over the layout item but not its widget, so each is deleted on its own. For
  // spacings and stretches widget() is null, and deleting null does nothing.
  while (QLayoutItem* item = _list->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  if (!_codes) return;
  const QList<QrLoginCode> withCode = _codes->withCode();
  // The progress circle appears only while there is nothing to show; during a later fetch the
  // existing cards stay in place. Loading is tested before the error, so a retry shows the circle
  // even if the last error is still set.
  if (_codes->isLoading() && withCode.isEmpty()) {
    auto* ring = new ProgressRing(40);
    ring->setObjectName(QStringLiteral("codesLoading"));
    _list->addStretch(1);
    _list->addWidget(ring, 0, Qt::AlignCenter);
    _list->addStretch(1);
    return;
  }
  // As above, an error replaces the list only when it is empty; codes that were already loaded
  // stay visible.
  if (_codes->error() && withCode.isEmpty()) {
    _list->addWidget(new QLabel(tr2("Chyba při načítání kódů.", "Error loading codes.")), 0,
                     Qt::AlignCenter);
    _list->addSpacing(12);
    auto* retry = new QPushButton(tr2("Zkusit znovu", "Try again"));
    connect(retry, &QPushButton::clicked, this, [this] {
      if (_codes)
        spawn(_codes->fetch(), QStringLiteral("QrLoginCodesProvider.fetch"), ErrorKind::caught);
    });
    _list->addWidget(retry, 0, Qt::AlignCenter);
    _list->addStretch(1);
    return;
  }
  // No return is needed here: the loop below has nothing to add, and the closing stretch keeps the
  // message at the top.
  if (withCode.isEmpty()) {
    _list->addSpacing(80);
    auto* empty = new QLabel(tr2("Zatím nikdo nemá kód. Přidej hráče tlačítkem níže.",
                                 "Nobody has a code yet. Add a player with the button below."));
    empty->setWordWrap(true);
    empty->setAlignment(Qt::AlignCenter);
    _list->addWidget(empty);
  }
  for (const QrLoginCode& code : withCode) _list->addWidget(_card(code));
  _list->addStretch(1);
}

QWidget* QrLoginCodesScreen::_card(const QrLoginCode& code) {
  const auto& colors = Theme::instance().colors();
  auto* card = new QFrame;
  card->setObjectName(QStringLiteral("qrLoginCodeCard"));
  card->setProperty("role", QStringLiteral("card"));
  auto* row = new QHBoxLayout(card);
  auto* qrIcon = new QLabel;
  qrIcon->setObjectName(QStringLiteral("qrIcon"));
  qrIcon->setPixmap(
      materialIconPixmap(code.bEnabled ? QStringLiteral("qr_code") : QStringLiteral("qr_code_2"),
                         28, code.bEnabled ? colors.primary : colors.outline, devicePixelRatioF()));
  row->addWidget(qrIcon);
  auto* open = new QPushButton(code.displayName() + u'\n' + subtitleOf(code));
  // The code's name and subtitle, left-aligned as a row of a list.
  setButtonKind(open, ButtonKind::navigation);
  // Only the name is given to assistive tools, without the line break and the subtitle that are
  // part of the button's text.
  open->setAccessibleName(code.displayName());
  row->addWidget(open, 1);
  if (!code.bEnabled) {
    auto* chip = new QLabel(tr2("Zakázáno", "Disabled"));
    chip->setObjectName(QStringLiteral("disabledChip"));
    QFont small = chip->font();
    small.setPixelSize(11);
    chip->setFont(small);
    // The selector names this label's object name, so the border and padding apply to the chip
    // alone.
    chip->setStyleSheet(
        QStringLiteral("QLabel#disabledChip { border: 1px solid %1; border-radius: 8px; "
                       "padding: 2px 8px; color: %2; }")
            .arg(Theme::css(colors.outline), Theme::css(colors.onSurfaceVariant)));
    row->addWidget(chip);
  }
  auto* menuButton = new QToolButton;
  menuButton->setIcon(
      makeMaterialIcon(QStringLiteral("more_vert"), palette().color(QPalette::WindowText)));
  menuButton->setAccessibleName(code.displayName() + QStringLiteral(" …"));
  menuButton->setPopupMode(QToolButton::InstantPopup);
  // A tool button does not take ownership of the menu set on it, so the menu is made its child and
  // is deleted together with the card.
  auto* menu = new QMenu(menuButton);
  // The entry is captured by value: the action goes on after the menu has closed, and a rebuild
  // may delete this card in the meantime. The action strings are internal keys matched in
  // handleAction(), not texts to translate.
  const auto act = [this, code](const QString& action) {
    spawn(handleAction(code, action), QStringLiteral("QrLoginCodesScreen.handleAction"),
          ErrorKind::caught);
  };
  menu->addAction(tr2("Přegenerovat", "Regenerate"), this,
                  [act] { act(QStringLiteral("regenerate")); });
  // Only the switch that changes something is offered: an enabled code can be disabled, a disabled
  // one enabled again.
  if (code.bEnabled) {
    menu->addAction(tr2("Zakázat", "Disable"), this, [act] { act(QStringLiteral("disable")); });
  } else {
    menu->addAction(tr2("Znovu povolit", "Re-enable"), this,
                    [act] { act(QStringLiteral("enable")); });
  }
  menuButton->setMenu(menu);
  row->addWidget(menuButton);
  connect(open, &QPushButton::clicked, this, [this, code] {
    spawn(showQrDialog(code), QStringLiteral("QrLoginCodesScreen.showQrDialog"), ErrorKind::caught);
  });
  if (!code.bEnabled) {
    // Drawn faded, as the reader will not take the code.
    auto* fade = new QGraphicsOpacityEffect(card);
    // The effect applies to the card with all its children, so the icon, text and chip fade
    // together. The card takes ownership of it, and the buttons still work.
    fade->setOpacity(0.55);
    card->setGraphicsEffect(fade);
  }
  return card;
}

// Runs the sheet, the request and the dialog one after the other. A sheet closed without a choice
// ends it, and so does a request that brings back no code.
QCoro::Task<void> QrLoginCodesScreen::addPlayer() {
  QPointer<QrLoginCodesScreen> self(this);
  if (!_codes) co_return;
  BottomSheetOptions options;
  options.initialFraction = 0.7;
  // The players on offer are those without a code at the moment the sheet opens; the sheet keeps
  // that list while it is open.
  const std::optional<QVariant> picked =
      co_await showModalBottomSheet(this, new PlayerPickerSheet(_codes->withoutCode()), options);
  // The screen is tested first, because _codes is one of its members and may be read only while it
  // exists.
  if (!self || !picked || !_codes) co_return;
  const std::optional<QrLoginCode> result = co_await _codes->generate(picked->toLongLong());
  if (!self) co_return;
  if (result && result->sCode) co_await showQrDialog(*result);
}

// Takes its arguments by value, since a coroutine runs on after the caller's temporaries are gone.
// An action other than the three below does nothing.
QCoro::Task<void> QrLoginCodesScreen::handleAction(QrLoginCode entry, QString action) {
  QPointer<QrLoginCodesScreen> self(this);
  if (!_codes) co_return;
  if (action == QStringLiteral("regenerate")) {
    const bool confirmed = co_await _confirm(
        tr2("Přegenerovat kód?", "Regenerate code?"),
        tr2("Vznikne nový kód a všechny dříve vytvořené QR přestanou platit.",
            "A new code will be created and all previously generated QR codes will stop working."));
    // The question may stay open for long, so the screen and the provider are both tested again
    // before the request is made.
    if (!self || !confirmed || !_codes) co_return;
    const std::optional<QrLoginCode> result = co_await _codes->regenerate(entry.nPersonId);
    if (!self) co_return;
    if (result && result->sCode) co_await showQrDialog(*result);
  } else if (action == QStringLiteral("disable")) {
    const bool confirmed = co_await _confirm(
        tr2("Zakázat kód?", "Disable code?"),
        tr2("Čtečka s tímto kódem hráče už nepřihlásí. Kód lze později znovu povolit.",
            "The reader will no longer log the player in with this code. You can re-enable it "
            "later."));
    if (!self || !confirmed || !_codes) co_return;
    co_await _codes->disable(entry.nPersonId);
  } else if (action == QStringLiteral("enable")) {
    // Re-enabling is giving the code out again; no dialog follows.
    co_await _codes->generate(entry.nPersonId);
  }
}

QCoro::Task<bool> QrLoginCodesScreen::_confirm(QString title, QString message) {
  ConfirmDialogOptions options;
  options.title = std::move(title);
  options.message = std::move(message);
  options.cancelLabel = tr2("Zrušit", "Cancel");
  options.confirmLabel = tr2("Pokračovat", "Continue");
  const std::optional<bool> answer = co_await showConfirmDialog(this, std::move(options));
  // A dialog closed without an answer counts as a refusal, so nothing is changed by dismissing it.
  co_return answer.value_or(false);
}

// Shows the entry as it was passed in; later changes in the provider do not reach an open dialog.
// The task ends only when the dialog is closed, so addPlayer() and handleAction() wait for that
// too.
QCoro::Task<void> QrLoginCodesScreen::showQrDialog(QrLoginCode entry) {
  auto* dialog = new DialogOverlay(this);
  dialog->setTitle(entry.displayName());
  // The picture needs both an enabled entry and a code to draw; in any other case the dialog shows
  // the notice below.
  if (entry.bEnabled && entry.sCode) {
    auto* image = new QLabel;
    image->setObjectName(QStringLiteral("qrImage"));
    image->setFixedSize(220, 220);
    image->setAlignment(Qt::AlignCenter);
    image->setPixmap(QPixmap::fromImage(qr_code_image::render(*entry.sCode, 220)));
    image->setAccessibleName(QStringLiteral("QR"));
    dialog->body()->addWidget(image, 0, Qt::AlignCenter);
    dialog->body()->addSpacing(12);
    auto* code = new QLabel(*entry.sCode);
    code->setObjectName(QStringLiteral("qrCodeText"));
    // The code is shown character for character and can be selected, to be copied with the mouse
    // or the keyboard.
    code->setTextFormat(Qt::PlainText);
    code->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(18);
    mono.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    code->setFont(mono);
    dialog->body()->addWidget(code, 0, Qt::AlignCenter);
  } else {
    auto* disabled = new QLabel(tr2("Kód je zakázaný — čtečka jej odmítne.",
                                    "Code is disabled — the reader will reject it."));
    disabled->setAlignment(Qt::AlignCenter);
    dialog->body()->addWidget(disabled);
  }
  // The button's handler holds a guarded pointer, so it does nothing if the dialog is already
  // gone.
  QPointer<DialogOverlay> guard(dialog);
  dialog->addButton(tr2("Zavřít", "Close"), QStringLiteral("text"), [guard] {
    if (guard) guard->finish(true);
  });
  dialog->open();
  // Only the closing matters here; the value passed to finish() is not used.
  co_await dialog->result();
}
