/*
 * Builds the frame of a data-entry page: a title row, a scrolling column of fields and a save
 * button. The add functions append to one column in call order and file most controls in hashes
 * keyed by the widget, so that captions, messages and pickers can be found again from the field
 * pointer alone. showCheck, setFieldVisible and eventFilter work through those hashes.
 * addSaveButton belongs after the fields, because it closes the column with a stretch, and it must
 * have run before setSaving, which uses the button and its ring unchecked.
 */
#include "screens/equipment/equipment_form_page.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "navigation/app_navigator.h"
#include "providers/diary/data_provider.h"
#include "screens/equipment/equipment_navigation.h"
#include "widgets/common/app_date_locale.h"
#include "widgets/common/back_button.h"
#include "widgets/common/dialogs.h"
#include "widgets/common/icons.h"
#include "widgets/common/progress_ring.h"
#include "widgets/common/theme.h"

// Suspends until the dialog is answered. Cancelling and an invalid answer both come back as no
// date, so callers have one refusal to handle. `first` must not be later than `last`, as
// std::clamp requires.
QCoro::Task<std::optional<QDate>> pickEquipmentDate(QWidget* context, QDate initial, QDate first,
                                                    QDate last) {
  auto* dialog = new DialogOverlay(context);
  dialog->setTitle(
      AppLocalizations::pair(QStringLiteral("Vybrat datum"), QStringLiteral("Pick a date")));
  auto* calendar = new QCalendarWidget;
  calendar->setDateRange(first, last);
  // A date outside the range moves to the nearer end: with 1 to 31 May allowed, 3 June opens on 31
  // May.
  calendar->setSelectedDate(std::clamp(initial, first, last));
  calendar->setAccessibleName(dialog->title());
  followAppLanguage(calendar);
  dialog->body()->addWidget(calendar);
  // The button callbacks hold guarded pointers, which turn null when the widgets are deleted, so a
  // late call does nothing.
  QPointer<DialogOverlay> guard(dialog);
  QPointer<QCalendarWidget> picked(calendar);
  dialog->addButton(
      [] { return AppLocalizations::pair(QStringLiteral("Zrušit"), QStringLiteral("Cancel")); },
      QStringLiteral("text"),
      [guard] {
        if (guard) guard->finish(std::nullopt);
      });
  dialog->addButton(QStringLiteral("OK"), QStringLiteral("text"), [guard, picked] {
    if (guard && picked) guard->finish(QVariant(picked->selectedDate()));
  });
  dialog->setInitialFocus(calendar);
  dialog->open();
  const std::optional<QVariant> answer = co_await dialog->result();
  if (!answer || !answer->isValid()) co_return std::nullopt;
  co_return answer->toDate();
}

// The returned function keeps the raw provider pointer, so `data` must outlive it.
std::function<QList<Camper>()> equipmentFormCampers(DataProvider* data) {
  return [data] {
    QList<Camper> campers;
    for (const auto& camper : data->campers()) campers << *camper;
    return campers;
  };
}

EquipmentFormPage::EquipmentFormPage(const QString& objectName, const QString& title,
                                     QWidget* parent)
    : QWidget(parent) {
  setObjectName(objectName);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* header = new QHBoxLayout;
  header->setContentsMargins(8, 8, 8, 8);
  header->addWidget(new BackButton(this));
  auto* heading = new QLabel(title, this);
  heading->setObjectName(QStringLiteral("formTitle"));
  // Plain text keeps a title that contains markup characters from being rendered as rich text.
  heading->setTextFormat(Qt::PlainText);
  heading->setFont(Theme::font(TextStyle::TitleLarge));
  header->addWidget(heading, 1);
  outer->addLayout(header);

  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  _content = new QWidget(scroll);
  _column = new QVBoxLayout(_content);
  _column->setContentsMargins(16, 8, 16, 16);
  _column->setSpacing(6);
  scroll->setWidget(_content);
  outer->addWidget(scroll, 1);
}

namespace {
// A field's label; with an icon for the controls that cannot lead with one themselves.
QWidget* equipmentFormCaption(const QString& text, QWidget* parent, QStringView icon = {}) {
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 4, 0, 0);
  if (!icon.isEmpty()) {
    auto* mark = new QLabel(row);
    mark->setPixmap(
        makeMaterialIcon(icon, Theme::instance().colors().onSurfaceVariant).pixmap(18, 18));
    layout->addWidget(mark);
  }
  auto* label = new QLabel(text, row);
  label->setFont(Theme::font(TextStyle::LabelLarge));
  layout->addWidget(label, 1);
  return row;
}
}  // namespace

// Stacks caption, line and a hidden message label. Registering the line in _fields fixes its place
// in errorTexts, and the two hashes let showCheck and setFieldVisible reach its companions.
QLineEdit* EquipmentFormPage::addLine(const QString& label, QStringView icon) {
  QWidget* caption = equipmentFormCaption(label, _content);
  _column->addWidget(caption);
  auto* line = new QLineEdit(_content);
  _captions.insert(line, caption);
  line->setAccessibleName(label);
  line->addAction(makeMaterialIcon(icon, Theme::instance().colors().onSurfaceVariant),
                  QLineEdit::LeadingPosition);
  _column->addWidget(line);
  auto* error = new QLabel(_content);
  error->setObjectName(QStringLiteral("fieldError"));
  error->setStyleSheet(QStringLiteral("color: #D32F2F;"));
  error->hide();
  _column->addWidget(error);
  _fields << line;
  _errors.insert(line, error);
  return line;
}

// A note is not registered in _fields, _errors or _captions, so showCheck has no label to fill for
// it and setFieldVisible would move only the editor, not its caption.
QPlainTextEdit* EquipmentFormPage::addNote(const QString& label, QStringView icon, int lines) {
  _column->addWidget(equipmentFormCaption(label, _content, icon));
  auto* note = new QPlainTextEdit(_content);
  note->setAccessibleName(label);
  // Tab moves on to the next field instead of being typed into the note.
  note->setTabChangesFocus(true);
  // Fixed room for `lines` rows plus 16 pixels: with a line spacing of 18, three lines give 18 * 3
  // + 16 = 70.
  note->setFixedHeight(note->fontMetrics().lineSpacing() * lines + 16);
  _column->addWidget(note);
  return note;
}

QComboBox* EquipmentFormPage::addChoice(const QString& label, QStringView icon) {
  QWidget* caption = equipmentFormCaption(label, _content, icon);
  _column->addWidget(caption);
  auto* choice = new QComboBox(_content);
  _captions.insert(choice, caption);
  choice->setAccessibleName(label);
  // The width hint comes from 12 characters, not from the longest entry, so a long name cannot
  // widen the column.
  choice->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  choice->setMinimumContentsLength(12);
  auto* error = new QLabel(_content);
  error->setObjectName(QStringLiteral("fieldError"));
  error->setStyleSheet(QStringLiteral("color: #D32F2F;"));
  error->hide();
  _column->addWidget(choice);
  _column->addWidget(error);
  _fields << choice;
  _errors.insert(choice, error);
  return choice;
}

// Built on addLine, so a pick field has the same caption and message handling. The line is
// read-only; its value changes only when code such as `open` sets it.
QLineEdit* EquipmentFormPage::addPickField(const QString& label, QStringView icon,
                                           const QString& hint, std::function<void()> open) {
  QLineEdit* line = addLine(label, icon);
  line->setReadOnly(true);
  line->setPlaceholderText(hint);
  line->setCursor(Qt::PointingHandCursor);
  line->installEventFilter(this);
  _pickers.insert(line, std::move(open));
  return line;
}

// Acts only on lines found in _pickers. A mouse release, Space, Return or Enter calls the picker
// and is swallowed; other events, such as Tab, go on to the line.
bool EquipmentFormPage::eventFilter(QObject* watched, QEvent* event) {
  const auto picker = _pickers.constFind(watched);
  if (picker != _pickers.constEnd()) {
    const bool click = event->type() == QEvent::MouseButtonRelease;
    bool key = false;
    if (event->type() == QEvent::KeyPress) {
      const int code = static_cast<QKeyEvent*>(event)->key();
      key = code == Qt::Key_Space || code == Qt::Key_Return || code == Qt::Key_Enter;
    }
    if (click || key) {
      // The copy keeps the callable alive if opening changes _pickers or deletes the page, and no
      // member is touched after the call.
      const std::function<void()> open = *picker;
      open();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void EquipmentFormPage::addSaveButton(const QString& text, QStringView icon,
                                      std::function<void()> onClick) {
  // Kept as an owned string, because setSaving builds the icon anew long after the caller's view
  // may be gone.
  _saveIcon = icon.toString();
  _save = new QPushButton(text, _content);
  _save->setObjectName(QStringLiteral("formSave"));
  _save->setMinimumHeight(48);
  _save->setIcon(makeMaterialIcon(_saveIcon, Theme::instance().colors().onPrimary));
  _ring = new ProgressRing(18, _save);
  _ring->setColor(QColor(Qt::white));
  _ring->hide();
  connect(_save, &QPushButton::clicked, this, std::move(onClick));
  _column->addSpacing(8);
  _column->addWidget(_save);
  _column->addStretch();
}

QStringList EquipmentFormPage::errorTexts() const {
  QStringList texts;
  for (QWidget* field : _fields) {
    const QLabel* error = _errors.value(field);
    // isHidden reads the label's own flag, so a message counts even while the page is not on
    // screen, when isVisible would be false.
    if (error && !error->isHidden()) texts << error->text();
  }
  return texts;
}

// The verdict depends on the message alone, so a field without a message label still fails its
// check.
bool EquipmentFormPage::showCheck(QWidget* field, const std::optional<QString>& message) {
  QLabel* error = _errors.value(field);
  if (error) {
    error->setText(message.value_or(QString()));
    error->setVisible(message.has_value());
  }
  return !message.has_value();
}

void EquipmentFormPage::setFieldVisible(QWidget* field, bool visible) {
  field->setVisible(visible);
  if (QWidget* caption = _captions.value(field)) caption->setVisible(visible);
  // Showing the field again does not bring the message back; it stays hidden until the next
  // showCheck.
  if (QLabel* error = _errors.value(field); error && !visible) error->hide();
}

void EquipmentFormPage::setSaving(bool saving) {
  _saving = saving;
  // The disabled button keeps a second press from starting another save.
  _save->setEnabled(!saving);
  // While saving the ring stands where the icon stood, before the label.
  _save->setIcon(saving ? QIcon()
                        : makeMaterialIcon(_saveIcon, Theme::instance().colors().onPrimary));
  if (saving) {
    const int label = _save->fontMetrics().horizontalAdvance(_save->text());
    const int ring = _ring->diameter();
    // Places the ring 8 pixels before the centred label. With a width of 300, a label of 100 and a
    // ring of 18 it starts at 100 - 18 - 8 = 74; on a narrow button it stops at 4.
    _ring->move(std::max(4, (_save->width() - label) / 2 - ring - 8), (_save->height() - ring) / 2);
  }
  _ring->setVisible(saving);
}

void EquipmentFormPage::closeSaved() {
  AppNavigator* navigator = equipmentNavigatorOf(this);
  // Popping only while this page is on top keeps a save that ends late from closing another page
  // opened over it.
  if (navigator && navigator->topPage() == this) navigator->popWith(std::any(true));
}
