/*
 * Shows the sticker pool under two filters and asks the server for new batches. The filter
 * controls write _batch and _unusedOnly and then start load(), which fetches with these values,
 * fills _stickers and _loading and draws through _rebuild(). Generating goes the same way: the
 * dialog's answer is sent off, and load() runs again if that brought a change. The filters have to
 * be set before load() is called, because it copies them when it starts.
 */
#include "screens/qr/manage/qr_manage_stickers_tab.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "models/record_fields.h"
#include "platform/http/http_types.h"
#include "providers/qr_games_provider.h"
#include "screens/qr/manage/qr_manage_common.h"
#include "utils/spawn.h"
#include "widgets/common/dialogs.h"
#include "widgets/common/icons.h"
#include "widgets/common/progress_ring.h"
#include "widgets/common/pull_to_refresh.h"
#include "widgets/common/theme.h"
#include "widgets/qr/qr_picture_view.h"

namespace {

// Makes a field that takes the digits 0 to 9 or nothing. The validator is what keeps other
// characters out; the input hint merely suggests a number keyboard. The field is the validator's
// parent and so deletes it.
QLineEdit* digitsField(const QString& label, const QString& text, const char* name) {
  auto* edit = new QLineEdit(text);
  edit->setObjectName(QString::fromLatin1(name));
  edit->setPlaceholderText(label);
  edit->setAccessibleName(label);
  edit->setProperty("variant", QStringLiteral("outlined"));
  edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edit));
  edit->setInputMethodHints(Qt::ImhDigitsOnly);
  return edit;
}

}  // namespace

QrManageStickersTab::QrManageStickersTab(QrGamesProvider* games, QWidget* parent)
    : QWidget(parent), _games(games) {
  setObjectName(QStringLiteral("qrManageStickersTab"));
  const auto& colors = Theme::instance().colors();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 8, 16, 16);
  auto* filters = new QHBoxLayout;
  _batchField = digitsField(tr2("Číslo dávky", "Batch number"), QString(), "batchFilter");
  _clear = new QToolButton;
  _clear->setObjectName(QStringLiteral("clearBatch"));
  _clear->setIcon(makeMaterialIcon(QStringLiteral("close"), colors.onSurfaceVariant));
  _clear->setToolTip(tr2("Zrušit filtr", "Clear filter"));
  _clear->setAccessibleName(_clear->toolTip());
  _clear->hide();
  filters->addWidget(_batchField, 1);
  filters->addWidget(_clear);
  auto* unusedText = new QLabel(tr2("Jen nevyužité", "Unused only"));
  QFont small = unusedText->font();
  small.setPixelSize(12);
  unusedText->setFont(small);
  _unused = new QCheckBox;
  _unused->setObjectName(QStringLiteral("unusedOnly"));
  _unused->setProperty("variant", QStringLiteral("switch"));
  _unused->setAccessibleName(unusedText->text());
  filters->addWidget(unusedText);
  filters->addWidget(_unused);
  layout->addLayout(filters);

  // Pulling the list down repeats the load with the filters now in force.
  _list = addQrTabList(this, layout, QMargins(0, 8, 0, 8),
                       [this]() -> QCoro::Task<void> { co_await load(); });

  auto* generate = new QPushButton(tr2("Generovat nálepky", "Generate stickers"));
  generate->setObjectName(QStringLiteral("generateStickers"));
  generate->setIcon(makeMaterialIcon(QStringLiteral("add"), colors.onPrimary));
  layout->addWidget(generate);

  // The flag is stored first, since load() reads it right away.
  connect(_unused, &QCheckBox::toggled, this, [this](bool on) {
    _unusedOnly = on;
    spawn(load(), QStringLiteral("QrManageStickersTab.load"));
  });
  // Only the done key filters; typing alone does not.
  connect(_batchField, &QLineEdit::returnPressed, this, [this] {
    // An empty field is valid for the validator, so the done key works there too: it yields no
    // number, which lifts the batch filter and hides the clear button.
    _batch = numberIn(_batchField->text());
    _clear->setVisible(_batch.has_value());
    spawn(load(), QStringLiteral("QrManageStickersTab.load"));
  });
  // Clearing the field does not send returnPressed, so the filter, the button and the reload are
  // each handled here.
  connect(_clear, &QToolButton::clicked, this, [this] {
    _batchField->clear();
    _batch.reset();
    _clear->hide();
    spawn(load(), QStringLiteral("QrManageStickersTab.load"));
  });
  connect(generate, &QPushButton::clicked, this, [this] {
    spawn(showGenerateDialog(), QStringLiteral("QrManageStickersTab.showGenerateDialog"));
  });
  // The label and the generate button are not members, so the callback carries their pointers. The
  // rows get their texts and colours when they are made, hence the rebuild at the end.
  followQrLook(this, [this, unusedText, generate] {
    const auto& look = Theme::instance().colors();
    _batchField->setPlaceholderText(tr2("Číslo dávky", "Batch number"));
    _batchField->setAccessibleName(_batchField->placeholderText());
    _clear->setIcon(makeMaterialIcon(QStringLiteral("close"), look.onSurfaceVariant));
    _clear->setToolTip(tr2("Zrušit filtr", "Clear filter"));
    _clear->setAccessibleName(_clear->toolTip());
    unusedText->setText(tr2("Jen nevyužité", "Unused only"));
    _unused->setAccessibleName(unusedText->text());
    generate->setText(tr2("Generovat nálepky", "Generate stickers"));
    generate->setIcon(makeMaterialIcon(QStringLiteral("add"), look.onPrimary));
    _rebuild();
  });
  // Gives the tab a first drawing before the request is sent off; load() draws it again through
  // its callback.
  _rebuild();
  spawn(load(), QStringLiteral("QrManageStickersTab.load"));
}

std::optional<qint64> QrManageStickersTab::numberIn(const QString& text) {
  bool ok = false;
  // Spaces around the number are ignored and the base is ten, so " 0012 " gives 12. Empty text
  // fails, and so does a number too big for 64 bits, such as twenty nines, although the field
  // accepts its digits.
  const qint64 value = text.trimmed().toLongLong(&ok);
  if (!ok) return std::nullopt;
  return value;
}

QCoro::Task<void> QrManageStickersTab::load() {
  QPointer<QrGamesProvider> games = _games;
  if (!games) co_return;
  // The filters are copied into the request, so a filter changed while this one is under way
  // belongs to the next load and does not alter this one.
  const auto request = [games, unusedOnly = _unusedOnly, batch = _batch] {
    return games->fetchStickers(unusedOnly, batch);
  };
  const auto rebuild = [this] { _rebuild(); };
  co_await loadQrTabList<QrSticker>(this, request, &_stickers, &_loading, rebuild);
}

void QrManageStickersTab::_rebuild() {
  if (!resetQrTabList(_list, _loading, _stickers.isEmpty(), tr2("Žádné nálepky", "No stickers"),
                      QStringLiteral("noStickers"))) {
    return;
  }
  // No record of shown rows is passed: a sticker's row has no action that would have to find it
  // again after a wait.
  fillQrTabList(
      _list, _stickers, [this](const QrSticker& sticker) { return _row(sticker); }, nullptr);
}

QWidget* QrManageStickersTab::_row(const QrSticker& sticker) {
  const auto& colors = Theme::instance().colors();
  const auto [row, line] = makeQrTabRow(QStringLiteral("qrManageStickerRow"), 2);
  // The sticker's own picture, or a QR icon while there is none.
  auto* icon = new QLabel;
  icon->setObjectName(QStringLiteral("stickerIcon"));
  icon->setAlignment(Qt::AlignCenter);
  // Drawn for the screen's pixel ratio, so that the icon stays sharp on a dense display.
  icon->setPixmap(
      materialIconPixmap(QStringLiteral("qr_code"), 28, colors.onSurface, devicePixelRatioF()));
  auto* picture = new QrPictureView(QSize(40, 40), 4, icon);
  picture->setObjectName(QStringLiteral("stickerPicture"));
  // A row gets the token held at the moment it is built, which is why the token has to be set
  // before the rows come.
  picture->setSource(sticker.sImageUrl, _pictureToken);
  line->addWidget(picture);
  auto* texts = new QVBoxLayout;
  auto* code = new QLabel(sticker.sCode);
  // Plain text keeps a code with characters such as "<" from being read as markup.
  code->setTextFormat(Qt::PlainText);
  code->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  code->setProperty("keepsLanguage", true);
  texts->addWidget(code);
  // Tests whether there is a batch, not its value: batch 0 is shown as well.
  if (sticker.nBatch) {
    auto* batch = new QLabel(QStringLiteral("Dávka ") + QString::number(*sticker.nBatch));
    batch->setProperty("keepsLanguage", true);
    texts->addWidget(batch);
  }
  line->addLayout(texts, 1);
  auto* chip = new QLabel(sticker.bUsed ? tr2("Použitá", "Used") : tr2("Volná", "Free"));
  chip->setObjectName(QStringLiteral("stickerChip"));
  QFont small = chip->font();
  small.setPixelSize(11);
  chip->setFont(small);
  // An alpha of 30 out of 255 is about 12 %, a faint green. HexArgb writes the alpha first, giving
  // "#1e4caf50", the order in which a Qt style sheet reads eight digits.
  QColor free(0x4C, 0xAF, 0x50);
  free.setAlpha(30);
  chip->setStyleSheet(
      QStringLiteral("QLabel#stickerChip { background: %1; border-radius: 8px; padding: 2px 8px; }")
          .arg(sticker.bUsed ? Theme::css(colors.surfaceContainerHighest)
                             : free.name(QColor::HexArgb)));
  line->addWidget(chip);
  return row;
}

// Asks for a count and an optional batch, then has the server make the stickers. A count that is
// empty, zero or too big to read leaves the dialog open, so an answer that comes back holds a
// number above zero.
QCoro::Task<void> QrManageStickersTab::showGenerateDialog() {
  QPointer<QrManageStickersTab> self(this);
  auto* dialog = new DialogOverlay(this);
  dialog->setObjectName(QStringLiteral("generateDialog"));
  dialog->setTitle(tr2("Generovat nálepky", "Generate stickers"));
  auto* count = digitsField(tr2("Počet", "Count"), QStringLiteral("10"), "stickerCount");
  auto* batch = digitsField(tr2("Číslo dávky", "Batch number"), QString(), "stickerBatch");
  dialog->body()->addWidget(count);
  dialog->body()->addSpacing(8);
  dialog->body()->addWidget(batch);
  QPointer<DialogOverlay> guard(dialog);
  dialog->addButton(tr2("Zrušit", "Cancel"), QStringLiteral("text"), [guard] {
    if (guard) guard->finish(std::nullopt);
  });
  dialog->addButton(tr2("Uložit", "Save"), QString(), [guard, count, batch] {
    if (!guard) return;
    // No upper limit here; the server decides how many it makes at once.
    if (numberIn(count->text()).value_or(0) <= 0) return;
    // The texts go out as count, then batch, and are read back by position: "10" and "" become ten
    // stickers with no batch number given.
    guard->finish(QStringList{count->text(), batch->text()});
  });
  dialog->setInitialFocus(count);
  dialog->open();
  const std::optional<QVariant> answer = co_await dialog->result();
  // The tab may have gone while the dialog was open (the page closed under it).
  if (!self || !answer) co_return;
  QPointer<QrGamesProvider> games = _games;
  if (!games) co_return;
  const QStringList form = answer->toStringList();
  const qint64 howMany = numberIn(form.value(0)).value_or(0);
  const std::optional<qint64> into = numberIn(form.value(1));
  // The batch comes first in this call, the reverse of the form's order.
  const bool changed = co_await qrChanged(this, games->generateStickers(into, howMany));
  // The reload keeps the filters, so with another batch filtered the new stickers do not appear
  // until the filter is lifted.
  if (changed && self) co_await load();
}
