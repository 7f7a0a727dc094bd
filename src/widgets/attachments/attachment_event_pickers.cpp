/*
 * Builds two pickers over a list of events and turns what the user picks into event ids. Both sort
 * the events once, then rebuild their rows from that sorted list on each change of the search
 * text, with the event id kept in the row's user data. The dialog finishes on the first click on a
 * row. The sheet collects ticks in a list of its own, so they survive the rebuilding, and hands
 * them over when the button is pressed. Each coroutine then waits for the answer as a QVariant and
 * converts it back to ids.
 */
#include "widgets/attachments/attachment_event_pickers.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "services/attachments/attachment_event_choice.h"
#include "widgets/common/bottom_sheet.h"
#include "widgets/common/dialogs.h"
#include "widgets/common/icons.h"
#include "widgets/common/theme.h"

namespace {

QLineEdit* makeEventSearchField() {
  auto* field = new QLineEdit;
  field->setObjectName(QStringLiteral("eventSearch"));
  field->setPlaceholderText(QStringLiteral("Hledat událost..."));
  field->addAction(makeMaterialIcon(u"search", Theme::instance().colors().onSurfaceVariant),
                   QLineEdit::LeadingPosition);
  field->setAccessibleName(field->placeholderText());
  return field;
}

// Event 12 with neither name gives "#12 ? → ?", with the note and the date on further lines when
// present. The two names go in through one arg() call, so a "%3" inside the first name is not
// taken for a placeholder.
QString pickerRowText(const Event& event) {
  QString text = QStringLiteral("#%1 %2 → %3")
                     .arg(event.nId)
                     .arg(event.sOriginatorName.value_or(QStringLiteral("?")),
                          event.sPersonName.value_or(QStringLiteral("?")));
  if (event.sNote && !event.sNote->isEmpty()) text += QLatin1Char('\n') + *event.sNote;
  if (event.dtTimeStamp) {
    text += QLatin1Char('\n') + event.dtTimeStamp->dateTime().toString(QStringLiteral("d.M.yyyy"));
  }
  return text;
}

}  // namespace

QCoro::Task<std::optional<qint64>> showAttachmentEventPickerDialog(QWidget* context,
                                                                   QList<Event> events) {
  const QList<Event> sorted = sortEventsNewestFirst(std::move(events));
  auto* dialog = new DialogOverlay(context);
  dialog->setObjectName(QStringLiteral("attachmentEventPicker"));
  dialog->setTitle(QStringLiteral("Vybrat událost"));
  // The row and button handlers hold this guard rather than the raw pointer, so a click that comes
  // after the dialog is destroyed does nothing.
  QPointer<DialogOverlay> guard(dialog);
  QLineEdit* search = makeEventSearchField();
  dialog->body()->addWidget(search);
  auto* list = new QListWidget;
  list->setObjectName(QStringLiteral("eventList"));
  list->setMinimumSize(360, 320);
  list->setWordWrap(true);
  dialog->body()->addWidget(list);
  // Captures its own copy of the sorted events, because the connection below keeps calling it
  // while the coroutine is suspended.
  auto fill = [list, sorted](const QString& text) {
    list->clear();
    for (const Event& event : sorted) {
      if (!eventMatchesPickerSearch(event, text)) continue;
      auto* item = new QListWidgetItem(pickerRowText(event), list);
      item->setData(Qt::UserRole, event.nId);
    }
  };
  // textChanged has not fired yet, so the full list is filled in by hand.
  fill(QString());
  QObject::connect(search, &QLineEdit::textChanged, list, fill);
  QObject::connect(list, &QListWidget::itemClicked, list, [guard](QListWidgetItem* item) {
    if (guard) guard->finish(item->data(Qt::UserRole));
  });
  dialog->addButton(QStringLiteral("Zrušit"), QStringLiteral("text"), [guard] {
    if (guard) guard->finish(std::nullopt);
  });
  dialog->setInitialFocus(search);
  dialog->open();
  const auto answer = co_await dialog->result();
  // Cancelling finishes with no value, which ends here as no choice.
  if (!answer) co_return std::nullopt;
  co_return answer->toLongLong();
}

namespace {

// The sheet's content: the search, the ticked rows and the confirming button.
class AttachmentLinkEventList : public QWidget {
 public:
  explicit AttachmentLinkEventList(QList<Event> events) : _events(std::move(events)) {
    setObjectName(QStringLiteral("attachmentLinkEventSheet"));
    auto* layout = new QVBoxLayout(this);
    _search = makeEventSearchField();
    layout->addWidget(_search);
    _list = new QListWidget;
    _list->setObjectName(QStringLiteral("eventList"));
    _list->setMinimumHeight(240);
    layout->addWidget(_list, 1);
    _confirm = new QPushButton;
    _confirm->setObjectName(QStringLiteral("linkConfirm"));
    _confirm->setIcon(makeMaterialIcon(u"link", Theme::instance().colors().onPrimary));
    layout->addWidget(_confirm);
    // The new text is not passed on, since _fill() reads the field itself and so also works for
    // the first fill.
    connect(_search, &QLineEdit::textChanged, this, [this] { _fill(); });
    // _chosen keeps the order of ticking: ticking 5 and 9, then unticking and ticking 5 again,
    // gives 9, 5. The contains() test keeps an id from entering twice when an item reports a
    // change while already ticked.
    connect(_list, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
      const qint64 id = item->data(Qt::UserRole).toLongLong();
      const bool ticked = item->checkState() == Qt::Checked;
      if (ticked && !_chosen.contains(id)) _chosen.append(id);
      if (!ticked) _chosen.removeAll(id);
      _refreshButton();
    });
    connect(_confirm, &QPushButton::clicked, this, [this] {
      if (_chosen.isEmpty()) return;
      QVariantList ids;
      // The ids travel as a QVariantList, which showAttachmentLinkEventSheet() unpacks with
      // toList().
      for (qint64 id : _chosen) ids << id;
      BottomSheet::close(this, ids);
    });
    // Comes last because filling also updates the button, so all three widgets must exist by now.
    _fill();
  }

 private:
  void _fill() {
    // Without the blocker, setting the id of a new row would emit itemChanged while the row has no
    // check state yet. The handler would read that as unticked and drop the id from _chosen, so
    // every search would lose ticks.
    const QSignalBlocker blocker(_list);
    _list->clear();
    for (const Event& event : _events) {
      if (!eventMatchesLinkSearch(event, _search->text())) continue;
      QString text = event.sPersonName.value_or(QStringLiteral("Neznámá osoba"));
      if (event.sNote && !event.sNote->isEmpty()) {
        // Just the first line of the note, to keep the rows short.
        text += QLatin1Char('\n') + event.sNote->section(QLatin1Char('\n'), 0, 0);
      }
      auto* item = new QListWidgetItem(text, _list);
      item->setData(Qt::UserRole, event.nId);
      item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
      // Restores the tick of an event that an earlier search had hidden.
      item->setCheckState(_chosen.contains(event.nId) ? Qt::Checked : Qt::Unchecked);
    }
    _refreshButton();
  }
  // Counts all chosen events, including those the current search hides, since those are linked
  // too.
  void _refreshButton() {
    _confirm->setEnabled(!_chosen.isEmpty());
    _confirm->setText(_chosen.isEmpty() ? QStringLiteral("Vyberte události")
                                        : QStringLiteral("Přiřadit (%1)").arg(_chosen.size()));
  }

  QList<Event> _events;
  QList<qint64> _chosen;
  QLineEdit* _search;
  QListWidget* _list;
  QPushButton* _confirm;
};

}  // namespace

QCoro::Task<std::optional<QList<qint64>>> showAttachmentLinkEventSheet(QWidget* context,
                                                                       QList<Event> events) {
  auto* content = new AttachmentLinkEventList(sortEventsNewestFirst(std::move(events)));
  BottomSheetOptions options;
  options.initialFraction = 0.7;
  options.minFraction = 0.4;
  options.maxFraction = 0.95;
  const std::optional<QVariant> answer = co_await showModalBottomSheet(context, content, options);
  if (!answer) co_return std::nullopt;
  QList<qint64> ids;
  for (const QVariant& id : answer->toList()) ids << id.toLongLong();
  co_return ids;
}
