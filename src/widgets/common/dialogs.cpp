/*
 * Builds modal dialogs on a card and lets coroutines wait for their answers. Each helper creates
 * an overlay, fills its body and button row, opens it and suspends on result(). A button hands its
 * value to finish(), which is what result() then delivers, and the helper converts that to its own
 * optional type. The confirm dialog keeps false for cancel apart from none for dismissal, while
 * the text dialog gives none for both. Button callbacks reach the overlay through a QPointer, so a
 * click after its destruction does nothing.
 */
#include "widgets/common/dialogs.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "l10n/app_localizations.h"
#include "services/auth/account_lifecycle.h"
#include "widgets/common/theme.h"

namespace {

constexpr int kDialogMaxWidth = 560;
constexpr int kMinWidth = 280;

class DialogCard : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::instance().colors().surfaceContainerHigh);
    p.drawRoundedRect(QRectF(rect()), 28, 28);
  }
};

QString okText() { return QStringLiteral("OK"); }
QString cancelText() {
  return AppLocalizations::pair(QStringLiteral("Zrušit"), QStringLiteral("Cancel"));
}

// A button whose label follows the language while the dialog is open.
class DialogButton : public QPushButton {
 public:
  // The base class is initialised before _label, so label() is called while the function is still
  // intact and is moved from afterwards.
  DialogButton(std::function<QString()> label, QWidget* parent)
      : QPushButton(label(), parent), _label(std::move(label)) {
    setAccessibleName(text());
  }

 protected:
  void changeEvent(QEvent* e) override {
    if (e->type() == QEvent::LanguageChange) {
      setText(_label());
      setAccessibleName(text());
    }
    QPushButton::changeEvent(e);
  }

 private:
  std::function<QString()> _label;
};

// The given label, or the default one (which then follows the language).
std::function<QString()> labelOr(const QString& given, QString (*fallback)()) {
  // Returns the function itself, not its result, so that a DialogButton can ask it again on a
  // language change; a given label is captured by value and stays the same.
  if (given.isEmpty()) return fallback;
  return [given] { return given; };
}

}  // namespace

DialogOverlay::DialogOverlay(QWidget* context) : ModalOverlay(context) {
  _card = new DialogCard(this);
  auto* column = new QVBoxLayout(_card);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(16);
  _title = new QLabel(_card);
  _title->setTextFormat(Qt::PlainText);
  _title->setWordWrap(true);
  _title->setFont(Theme::font(TextStyle::HeadlineSmall));
  // Hidden until setTitle gets a non-empty text, so an untitled dialog leaves no gap above its
  // content.
  _title->hide();
  column->addWidget(_title);
  _body = new QVBoxLayout();
  _body->setSpacing(12);
  column->addLayout(_body);
  _buttons = new QHBoxLayout();
  _buttons->setSpacing(8);
  // The stretch comes first and so pushes the buttons to the end of the row. It is an item without
  // a widget, which loops over _buttons have to skip.
  _buttons->addStretch(1);
  column->addSpacing(8);
  column->addLayout(_buttons);
}

void DialogOverlay::setTitle(const QString& title) {
  _title->setText(title);
  _title->setVisible(!title.isEmpty());
  setAccessibleName(title);
}

QString DialogOverlay::title() const { return _title->text(); }

QPushButton* DialogOverlay::addButton(const QString& text, const QString& variant,
                                      std::function<void()> onClick) {
  return addButton([text] { return text; }, variant, std::move(onClick));
}

QPushButton* DialogOverlay::addButton(std::function<QString()> label, const QString& variant,
                                      std::function<void()> onClick) {
  auto* button = new DialogButton(std::move(label), _card);
  if (!variant.isEmpty()) button->setProperty("variant", variant);
  button->setAutoDefault(false);
  // With the overlay as context object, the connection ends when the overlay is destroyed. An
  // empty onClick is allowed.
  connect(button, &QPushButton::clicked, this, [onClick = std::move(onClick)] {
    if (onClick) onClick();
  });
  _buttons->addWidget(button);
  return button;
}

QRect DialogOverlay::panelGeometry() const { return _card->geometry(); }

void DialogOverlay::layoutPanel() {
  // Leaves 24 on each side, within limits: a 1000 wide window gives 560, a 400 wide one 352, a 300
  // wide one 280. A window narrower than 280 gives the card its whole width, since the lower limit
  // drops with it and stays below the upper one.
  const int w = std::clamp(width() - 48, std::min(kMinWidth, width()), kDialogMaxWidth);
  // Answers too long to stand side by side in a narrow window stand one above the other, each
  // with its whole label.
  int needed = 0;
  int shown = 0;
  for (int i = 0; i < _buttons->count(); ++i) {
    QWidget* button = _buttons->itemAt(i)->widget();
    // isHidden() tells whether a button was hidden explicitly; isVisible() would also be false for
    // all of them while the overlay itself is not shown yet.
    if (!button || button->isHidden()) continue;
    needed += button->sizeHint().width();
    ++shown;
  }
  needed += std::max(0, shown - 1) * _buttons->spacing();
  const QMargins margins = _card->layout()->contentsMargins();
  // For example, a card 280 wide has 232 between its margins, so two buttons of 120 with the gap
  // of 8 need 248 and are stacked.
  _buttons->setDirection(needed > w - margins.left() - margins.right() ? QBoxLayout::TopToBottom
                                                                       : QBoxLayout::LeftToRight);
  // Changing the direction invalidates the layout, so it is redone here before the height is
  // measured. Wrapped labels make that height depend on the width.
  _card->layout()->activate();
  int h = _card->layout()->hasHeightForWidth() ? _card->layout()->totalHeightForWidth(w)
                                               : _card->sizeHint().height();
  h = std::min(h, height() - 48);
  _card->setGeometry((width() - w) / 2, (height() - h) / 2, w, h);
}

QWidget* DialogOverlay::initialFocus() {
  if (_initialFocus) return _initialFocus;
  // The last button that does not destroy anything: Return or Space on the button that has the
  // focus at the start must never discard what the user has.
  for (int i = _buttons->count() - 1; i >= 0; --i) {
    auto* w = _buttons->itemAt(i)->widget();
    // Buttons are searched from the end. If each visible one is "danger", or there are none, the
    // overlay takes the focus itself. A widget given to setInitialFocus skips this check.
    if (w && w->isVisibleTo(_card) && w->property("variant").toString() != u"danger") return w;
  }
  return this;
}

// The options are taken by value because the coroutine frame must own them; a reference could
// dangle once the caller goes on after the first suspension.
QCoro::Task<std::optional<bool>> showConfirmDialog(QWidget* context, ConfirmDialogOptions options) {
  auto* dialog = new DialogOverlay(context);
  dialog->setTitle(options.title);
  if (!options.message.isEmpty()) {
    auto* message = new QLabel(options.message);
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);
    message->setProperty("role", "secondary");
    message->setFont(Theme::font(TextStyle::BodyMedium));
    dialog->body()->addWidget(message);
    // Without a title, screen readers get the message as the dialog's name; setTitle has just set
    // an empty one.
    if (options.title.isEmpty()) dialog->setAccessibleName(options.message);
  }
  QPointer<DialogOverlay> guard(dialog);
  auto* cancel =
      dialog->addButton(labelOr(options.cancelLabel, cancelText), QStringLiteral("text"), [guard] {
        if (guard) guard->finish(false);
      });
  auto* confirm = dialog->addButton(
      labelOr(options.confirmLabel, okText),
      options.destructive ? QStringLiteral("danger") : QStringLiteral("text"), [guard] {
        if (guard) guard->finish(true);
      });
  // A destructive question starts on cancel, so a stray Return does not confirm it.
  dialog->setInitialFocus(options.destructive ? cancel : confirm);
  dialog->open();
  // From here on just the answer is used; the dialog pointer must not be relied on after the wait.
  const auto answer = co_await dialog->result();
  if (!answer) co_return std::nullopt;
  co_return answer->toBool();
}

// Kinds with a count of zero are left out: 2 changes, 0 saved games and 1 error report give two
// lines.
QString accountItemsLostText(const AccountItemCounts& counts) {
  const AppLocalizations& texts = AppLocalizations::of();
  QStringList lines;
  if (counts.changes > 0) lines << texts.unsyncedChangesLost(counts.changes);
  if (counts.savedGames > 0) lines << texts.savedGamesLost(counts.savedGames);
  if (counts.errorReports > 0) lines << texts.errorReportsLost(counts.errorReports);
  return lines.join(u'\n');
}

namespace {

// Enter in the one-line field confirms, as in every desktop input dialog.
class SubmitFilter : public QObject {
 public:
  SubmitFilter(std::function<void()> submit, QObject* parent)
      : QObject(parent), _submit(std::move(submit)) {}

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(e)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        _submit();
        // The key is consumed even when submit rejects the text, so the line edit does not handle
        // it as well.
        return true;
      }
    }
    return false;
  }

 private:
  std::function<void()> _submit;
};

}  // namespace

QCoro::Task<std::optional<QString>> showTextInputDialog(QWidget* context,
                                                        TextInputDialogOptions options) {
  auto* dialog = new DialogOverlay(context);
  dialog->setTitle(options.title);
  if (!options.message.isEmpty()) {
    auto* message = new QLabel(options.message);
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);
    message->setProperty("role", "secondary");
    dialog->body()->addWidget(message);
  }
  QPointer<DialogOverlay> guard(dialog);
  std::function<QString()> text;
  QWidget* field = nullptr;
  if (options.multiline) {
    auto* edit = new QPlainTextEdit(options.initialText);
    edit->setPlaceholderText(options.placeholder);
    edit->setMinimumHeight(96);
    edit->setTabChangesFocus(true);
    text = [edit] { return edit->toPlainText(); };
    field = edit;
  } else {
    auto* edit = new QLineEdit(options.initialText);
    edit->setPlaceholderText(options.placeholder);
    // The line edit enforces the limit itself and also cuts a longer initial text. QPlainTextEdit
    // has no such limit, which is why acceptable() checks the length again.
    if (options.maxLength > 0) edit->setMaxLength(options.maxLength);
    text = [edit] { return edit->text(); };
    field = edit;
  }
  field->setAccessibleName(!options.placeholder.isEmpty() ? options.placeholder : options.title);
  dialog->body()->addWidget(field);

  const bool allowEmpty = options.allowEmpty;
  const int maxLength = options.maxLength;
  // The one rule for both the button's enabled state and the submission. With a limit of 10, 12
  // characters are refused; three spaces are refused unless allowEmpty is set; " a " passes and is
  // returned with its spaces.
  auto acceptable = [text, allowEmpty, maxLength] {
    const QString value = text();
    if (maxLength > 0 && value.size() > maxLength) return false;
    return allowEmpty || !value.trimmed().isEmpty();
  };
  // Enter in the line edit gets here without going through the button, so the text is checked
  // again even though the button may be disabled. The guard is tested first because text() reads a
  // field that belongs to the dialog.
  auto submit = [guard, text, acceptable] {
    if (guard && acceptable()) guard->finish(text());
  };
  dialog->addButton(labelOr(options.cancelLabel, cancelText), QStringLiteral("text"), [guard] {
    if (guard) guard->finish(std::nullopt);
  });
  QPushButton* confirm =
      dialog->addButton(labelOr(options.confirmLabel, okText), QStringLiteral("text"), submit);
  auto update = [confirm, acceptable] { confirm->setEnabled(acceptable()); };
  if (auto* line = qobject_cast<QLineEdit*>(field)) {
    QObject::connect(line, &QLineEdit::textChanged, confirm, update);
    // The filter is a child of the field, so both are destroyed together. The multi-line field
    // gets none, and Enter starts a new line there.
    line->installEventFilter(new SubmitFilter(submit, line));
    line->selectAll();
  } else if (auto* plain = qobject_cast<QPlainTextEdit*>(field)) {
    QObject::connect(plain, &QPlainTextEdit::textChanged, confirm, update);
  }
  // The initial text was set before textChanged was connected, so the button's first state has to
  // be worked out by hand.
  update();
  dialog->setInitialFocus(field);
  dialog->open();
  const auto answer = co_await dialog->result();
  if (!answer) co_return std::nullopt;
  co_return answer->toString();
}
