/*
 * Builds and runs one form that serves both a new poll and an existing one; whether _editing holds
 * a poll decides the object name, the texts, the initial values and the API call. The option rows
 * live in _options, whose order is the order on screen and the order sent. Adding or removing a
 * row is followed by _updateOptions, which brings numbering and button visibility back in line
 * with the list. Saving validates all fields, marks the form as submitting, awaits the server, and
 * then either closes the page or makes it usable again with the entered texts intact.
 */
#include "screens/polls/poll_form_screen.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <any>

#include "l10n/app_localizations.h"
#include "navigation/app_navigator.h"
#include "services/api/api_service.h"
#include "utils/spawn.h"
#include "widgets/common/button_kind.h"
#include "widgets/common/icons.h"
#include "widgets/common/page_title_bar.h"
#include "widgets/common/progress_ring.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/text_role.h"
#include "widgets/common/theme.h"

namespace {

QString pollFormText(const char* cs, const char* en) {
  return AppLocalizations::pair(QString::fromUtf8(cs), QString::fromUtf8(en));
}

QString requiredFieldText() {
  return pollFormText("Toto pole je povinné.", "This field is required.");
}

// Starts at the widget itself and climbs the parent chain. It returns null when the page is not
// inside a navigator, and the default close action then does nothing.
AppNavigator* pollFormNavigatorOf(QWidget* widget) {
  for (QWidget* w = widget; w; w = w->parentWidget()) {
    if (auto* navigator = qobject_cast<AppNavigator*>(w)) return navigator;
  }
  return nullptr;
}

// Hidden explicitly, so showing the page does not reveal it; only _validate does. It starts
// without text.
QLabel* pollFormErrorLabel(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(QStringLiteral("fieldError"));
  setTextRole(label, TextRole::error);
  label->setFont(Theme::font(TextStyle::BodySmall));
  label->hide();
  return label;
}

}  // namespace

PollFormScreen::PollFormScreen(Services services, std::optional<Poll> editing, QWidget* parent)
    : QWidget(parent), _services(std::move(services)), _editing(std::move(editing)) {
  setObjectName(_editing ? QStringLiteral("PollEditScreen") : QStringLiteral("PollCreateScreen"));
  // The navigator is searched for when the page closes, not here, because the page may not have
  // been placed inside one yet during construction.
  if (!_services.closeWithTrue) {
    _services.closeWithTrue = [](QWidget* screen) {
      if (AppNavigator* navigator = pollFormNavigatorOf(screen)) navigator->popWith(true);
    };
  }
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  const PageTitleBar top = makePageTitleBar(this, {16, 12, 16, 4});
  auto* bar = top.bar;
  _title = top.title;
  layout->addLayout(bar);

  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* form = new QWidget(scroll);
  auto* column = new QVBoxLayout(form);
  column->setContentsMargins(16, 8, 16, 16);
  column->setSpacing(8);

  _questionLabel = new QLabel(form);
  _question = new QLineEdit(form);
  _question->setObjectName(QStringLiteral("question"));
  _question->setMaxLength(kQuestionMaxLength);
  _questionCounter = new QLabel(form);
  _questionCounter->setAlignment(Qt::AlignRight);
  _questionCounter->setFont(Theme::font(TextStyle::BodySmall));
  _questionError = pollFormErrorLabel(form);
  connect(_question, &QLineEdit::textChanged, this, [this](const QString& text) {
    _questionCounter->setText(QStringLiteral("%1/%2").arg(text.size()).arg(kQuestionMaxLength));
  });
  column->addWidget(_questionLabel);
  column->addWidget(_question);
  column->addWidget(_questionError);
  column->addWidget(_questionCounter);

  _optionsLayout = new QVBoxLayout;
  _optionsLayout->setSpacing(8);
  column->addLayout(_optionsLayout);

  _add = new QPushButton(form);
  _add->setObjectName(QStringLiteral("addOption"));
  setButtonKind(_add, ButtonKind::text);
  _add->setIcon(makeMaterialIcon(QStringLiteral("add"),
                                 buttonContentColor(ButtonKind::text, Theme::instance().colors())));
  connect(_add, &QPushButton::clicked, this, [this] { addOption(); });
  column->addWidget(_add, 0, Qt::AlignLeft);

  _save = new QPushButton(form);
  _save->setObjectName(QStringLiteral("save"));
  _save->setProperty("variant", QStringLiteral("filled"));
  // A slot cannot await, so the task that save() returns is handed to spawn.
  connect(_save, &QPushButton::clicked, this,
          [this] { spawn(save(), QStringLiteral("PollFormScreen.save"), ErrorKind::caught); });
  column->addWidget(_save);
  column->addStretch(1);
  scroll->setWidget(form);
  layout->addWidget(scroll, 1);

  // Loading stops at kMaxOptions, and the loop after it pads with empty rows up to kMinOptions: a
  // poll with one option opens with that option and one blank field, a new poll with two blank
  // fields.
  if (_editing) {
    _question->setText(_editing->sQuestion);
    for (const PollOption& option : _editing->aOptions) {
      if (_options.size() >= kMaxOptions) break;
      _appendOption(option.sText);
    }
  }
  while (_options.size() < kMinOptions) _appendOption(QString());
  // Needed for a new poll: textChanged is not emitted while the question stays empty, so without
  // this the counter would be blank instead of "0/200".
  _questionCounter->setText(
      QStringLiteral("%1/%2").arg(_question->text().size()).arg(kQuestionMaxLength));
  _retranslate();
  _updateOptions();
}

QList<QLineEdit*> PollFormScreen::optionFields() const {
  QList<QLineEdit*> fields;
  for (const OptionRow& row : _options) fields << row.field;
  return fields;
}

QList<QPushButton*> PollFormScreen::removeButtons() const {
  QList<QPushButton*> buttons;
  for (const OptionRow& row : _options) buttons << row.remove;
  return buttons;
}

// Entry 0 belongs to the question and entry i + 1 to option i. isHidden is used rather than
// isVisible because the latter is also false for every label while the page itself is not on
// screen.
QStringList PollFormScreen::fieldErrors() const {
  QStringList errors{_questionError->isHidden() ? QString() : _questionError->text()};
  for (const OptionRow& row : _options) {
    errors << (row.error->isHidden() ? QString() : row.error->text());
  }
  return errors;
}

// Adds a row without checking kMaxOptions and without numbering it; callers check the limit first
// and run _updateOptions afterwards. The row's widgets are owned by their Qt parents, while
// OptionRow only points to them.
void PollFormScreen::_appendOption(const QString& text) {
  OptionRow row;
  row.row = new QWidget(this);
  auto* grid = new QVBoxLayout(row.row);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(2);
  row.label = new QLabel(row.row);
  auto* line = new QHBoxLayout;
  row.field = new QLineEdit(text, row.row);
  row.field->setObjectName(QStringLiteral("option"));
  // Setting the limit also cuts a longer initial text to 100 characters, so the counter filled in
  // below shows the length actually kept.
  row.field->setMaxLength(kOptionMaxLength);
  row.remove = new QPushButton(row.row);
  row.remove->setObjectName(QStringLiteral("removeOption"));
  row.remove->setFlat(true);
  row.remove->setIcon(
      makeMaterialIcon(QStringLiteral("remove_circle_outline"), Theme::instance().colors().error));
  line->addWidget(row.field, 1);
  line->addWidget(row.remove);
  row.counter = new QLabel(row.row);
  row.counter->setAlignment(Qt::AlignRight);
  row.counter->setFont(Theme::font(TextStyle::BodySmall));
  row.error = pollFormErrorLabel(row.row);
  grid->addWidget(row.label);
  grid->addLayout(line);
  grid->addWidget(row.error);
  grid->addWidget(row.counter);
  QLabel* counter = row.counter;
  const auto count = [counter](const QString& value) {
    counter->setText(QStringLiteral("%1/%2").arg(value.size()).arg(kOptionMaxLength));
  };
  count(row.field->text());
  // The counter label is the connection's context object, so the connection ends with the label
  // and the captured pointer is not used after its deletion.
  connect(row.field, &QLineEdit::textChanged, counter, count);
  QWidget* rowWidget = row.row;
  // Captures the row widget instead of an index, because indexes shift. After the first of rows A,
  // B and C is removed, B sits at index 0, and its button must still remove B.
  connect(row.remove, &QPushButton::clicked, this, [this, rowWidget] {
    for (int i = 0; i < _options.size(); ++i) {
      if (_options[i].row == rowWidget) {
        removeOption(i);
        return;
      }
    }
  });
  _optionsLayout->addWidget(row.row);
  _options << row;
}

void PollFormScreen::addOption() {
  if (_options.size() >= kMaxOptions) return;
  _appendOption(QString());
  _updateOptions();
}

// Does nothing at the minimum of two rows or for an index outside the list, so the form cannot
// fall below kMinOptions.
void PollFormScreen::removeOption(int index) {
  if (_options.size() <= kMinOptions || index < 0 || index >= _options.size()) return;
  const OptionRow row = _options.takeAt(index);
  _optionsLayout->removeWidget(row.row);
  // Deletion is deferred because this usually runs inside the clicked signal of a button in that
  // very row; deleting it at once would destroy the sender while it is still emitting. The row has
  // already left _options, so no later loop reaches it.
  row.row->deleteLater();
  _updateOptions();
}

// Derives labels and visibility from the current list, so it must run after every change to it.
// Removing the first of three rows turns "Option 2" into "Option 1" and hides both remaining
// remove buttons; a sixth row hides the add button.
void PollFormScreen::_updateOptions() {
  for (int i = 0; i < _options.size(); ++i) {
    const QString label = pollFormText("Možnost %1", "Option %1").arg(i + 1);
    _options[i].label->setText(label);
    _options[i].field->setAccessibleName(label);
    _options[i].remove->setVisible(_options.size() > kMinOptions);
    _options[i].remove->setAccessibleName(pollFormText("Odebrat možnost", "Remove option"));
  }
  _add->setVisible(_options.size() < kMaxOptions);
}

// Rewrites fixed texts only, leaving what the user typed and which errors are visible alone. It
// also passes _submitting to the save button, which is why save() calls it when the busy state
// changes.
void PollFormScreen::_retranslate() {
  _title->setText(_editing ? pollFormText("Upravit anketu", "Edit poll")
                           : pollFormText("Nová anketa", "New poll"));
  _questionLabel->setText(pollFormText("Otázka", "Question"));
  _question->setPlaceholderText(
      pollFormText("Na co chcete hlasovat?", "What do you want to vote on?"));
  _question->setAccessibleName(_questionLabel->text());
  _add->setText(pollFormText("Přidat možnost", "Add option"));
  setButtonBusy(
      _save, _submitting,
      _editing ? pollFormText("Uložit", "Save") : pollFormText("Vytvořit anketu", "Create poll"));
  _questionError->setText(requiredFieldText());
  for (OptionRow& row : _options) row.error->setText(requiredFieldText());
  _updateOptions();
}

void PollFormScreen::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) _retranslate();
}

// Checks every field without stopping at the first failure, so all errors appear together. Text of
// spaces only counts as empty: a question of "  " with options "A" and "" marks the question and
// the second option.
bool PollFormScreen::_validate() {
  bool valid = true;
  const auto check = [&valid](QLineEdit* field, QLabel* error) {
    const bool empty = field->text().trimmed().isEmpty();
    // A row added through addOption has no error text yet, so it is set here before the label can
    // be shown.
    error->setText(requiredFieldText());
    error->setVisible(empty);
    valid = valid && !empty;
  };
  check(_question, _questionError);
  for (const OptionRow& row : _options) check(row.field, row.error);
  return valid;
}

// Everything up to the first co_await runs directly within the call. _submitting is therefore
// already set when control returns to the event loop, and a second call during the request ends at
// once.
QCoro::Task<void> PollFormScreen::save() {
  if (_submitting || !_services.api) co_return;
  if (!_validate()) co_return;
  // The page can be destroyed while the request is running; after the await, no member may be
  // touched until this pointer has been checked.
  QPointer<PollFormScreen> self(this);
  _submitting = true;
  _save->setEnabled(false);
  _retranslate();
  QList<QString> options;
  for (const OptionRow& row : _options) {
    const QString text = row.field->text().trimmed();
    if (!text.isEmpty()) options << text;
  }
  // The question, options and poll id are locals of the coroutine, so they outlive the suspension
  // and later typing does not alter what is being sent.
  const QString question = _question->text().trimmed();
  const bool editing = _editing.has_value();
  const qint64 pollId = editing ? _editing->nId : 0;
  bool saved = false;
  try {
    if (editing) {
      co_await _services.api->updatePoll(pollId, question, options);
    } else {
      co_await _services.api->createPoll(question, options);
    }
    saved = true;
  } catch (const std::exception&) {
    saved = false;
  }
  if (!isMounted(self)) co_return;
  if (saved) {
    showSnackBar(this, editing ? pollFormText("Uložit", "Save")
                               : pollFormText("Anketa byla vytvořena.", "Poll created."));
    _submitting = false;
    _save->setEnabled(true);
    // Comes last because closing may end the page's life; the submitting state is reset before it
    // and nothing is accessed after it.
    _services.closeWithTrue(this);
    co_return;
  }
  // On failure the page stays open with its fields unchanged, and clearing _submitting before
  // _retranslate takes the button out of its busy state so that saving can be tried again.
  showSnackBar(this, pollFormText("Nepodařilo se vytvořit anketu.", "Could not create poll."));
  _submitting = false;
  _save->setEnabled(true);
  _retranslate();
}
