/*
 * Offers campers in a modal bottom sheet, either to pick one or to tick several. Both widgets keep
 * the full list and derive the model's rows from it on each search change, so a search narrows
 * only what is shown. The widgets just emit a signal with the choice; the two functions at the end
 * connect it to closing the sheet, await the sheet's answer and turn its QVariant back into a
 * typed value. A sheet closed without an answer gives none.
 */
#include "screens/stopwatch/stopwatch_pickers.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "l10n/app_localizations.h"
#include "models/stopwatch/stopwatch_logic.h"
#include "widgets/common/bottom_sheet.h"
#include "widgets/common/icons.h"
#include "widgets/common/theme.h"
#include "widgets/stopwatch/stopwatch_views.h"

namespace {

// Leaves the placeholder and accessible name unset; each picker sets them where it refreshes its
// texts, so they follow the language.
QLineEdit* stopwatchSearchField(QWidget* parent) {
  auto* field = new QLineEdit(parent);
  field->setObjectName(QStringLiteral("camperSearch"));
  field->setClearButtonEnabled(true);
  field->addAction(
      makeMaterialIcon(QStringLiteral("search"), Theme::instance().colors().onSurfaceVariant),
      QLineEdit::LeadingPosition);
  return field;
}

QString stopwatchSearchHint() { return tr2("Hledat táborníka...", "Search camper..."); }

}  // namespace

StopwatchPersonPicker::StopwatchPersonPicker(QList<Camper> campers, QWidget* parent)
    : QWidget(parent), _campers(std::move(campers)) {
  setObjectName(QStringLiteral("StopwatchPersonPickerSheet"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 8, 16, 8);
  _search = stopwatchSearchField(this);
  layout->addWidget(_search);
  _model = new StopwatchCamperModel(false, this);
  _view = makeStopwatchCamperListView(_model, this);
  layout->addWidget(_view, 1);
  // Filters from the full list, not from the rows shown, so deleting a letter brings campers back.
  connect(_search, &QLineEdit::textChanged, this, [this](const QString& text) {
    _model->setRows(filterStopwatchCamperPickerOptions(_campers, text));
  });
  connect(_view, &QListView::clicked, this, [this](const QModelIndex& index) {
    // The row counts within the filtered list: after a search, row 0 is the first match, not the
    // first camper of _campers.
    if (index.isValid()) emit picked(_model->rows().at(index.row()));
  });
  // The first fill uses the same filter with an empty search, so clearing the field later gives
  // the same list.
  _model->setRows(filterStopwatchCamperPickerOptions(_campers, QString()));
  _retranslate();
  // Focus given to the picker goes to the search field, so typing can start at once.
  setFocusProxy(_search);
}

// Refers to the model's own rows, which the next search replaces; copy the list to keep it.
const QList<Camper>& StopwatchPersonPicker::offered() const { return _model->rows(); }

void StopwatchPersonPicker::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) _retranslate();
}

void StopwatchPersonPicker::_retranslate() {
  _search->setPlaceholderText(stopwatchSearchHint());
  _search->setAccessibleName(stopwatchSearchHint());
}

// The ticked ids become a set, so duplicates collapse: 3, 3, 5 count as two selected. Ids without
// a camper in the list remain selected as well.
StopwatchRaceParticipantPicker::StopwatchRaceParticipantPicker(QList<Camper> campers,
                                                               const QList<qint64>& ticked,
                                                               QWidget* parent)
    : QWidget(parent), _campers(std::move(campers)), _selected(ticked.cbegin(), ticked.cend()) {
  setObjectName(QStringLiteral("StopwatchRaceParticipantPickerSheet"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 8, 16, 16);
  auto* header = new QHBoxLayout;
  _title = new QLabel(this);
  _title->setFont(Theme::font(TextStyle::TitleMedium));
  _title->setWordWrap(true);
  _count = new QLabel(this);
  _count->setObjectName(QStringLiteral("selectedCount"));
  _count->setProperty("role", "secondary");
  header->addWidget(_title, 1);
  header->addWidget(_count);
  layout->addLayout(header);
  _search = stopwatchSearchField(this);
  layout->addWidget(_search);
  auto* actions = new QHBoxLayout;
  _selectAll = new QPushButton(this);
  _selectAll->setProperty("variant", QStringLiteral("text"));
  _deselectAll = new QPushButton(this);
  _deselectAll->setProperty("variant", QStringLiteral("text"));
  actions->addWidget(_selectAll);
  actions->addWidget(_deselectAll);
  actions->addStretch(1);
  layout->addLayout(actions);
  _model = new StopwatchCamperModel(true, this);
  // The model gets the address of the set, so later changes need only refreshTicks(), which
  // _update() calls.
  _model->setTicked(&_selected);
  _view = makeStopwatchCamperListView(_model, this);
  layout->addWidget(_view, 1);
  _confirm = new QPushButton(this);
  _confirm->setObjectName(QStringLiteral("confirmParticipants"));
  _confirm->setMinimumHeight(48);
  layout->addWidget(_confirm);

  connect(_search, &QLineEdit::textChanged, this, [this](const QString& text) {
    _model->setRows(filterStopwatchCamperPickerOptions(_campers, text));
  });
  connect(_view, &QListView::clicked, this, [this](const QModelIndex& index) {
    if (index.isValid()) toggle(_model->rows().at(index.row()).nId);
  });
  connect(_selectAll, &QPushButton::clicked, this, &StopwatchRaceParticipantPicker::selectShown);
  connect(_deselectAll, &QPushButton::clicked, this,
          &StopwatchRaceParticipantPicker::deselectShown);
  connect(_confirm, &QPushButton::clicked, this, [this] {
    // A QSet has no defined order, so the ids are sorted to make the result predictable: ticking
    // 7, 2, 5 emits 2, 5, 7. An empty selection can be confirmed too.
    QList<qint64> ids(_selected.cbegin(), _selected.cend());
    std::sort(ids.begin(), ids.end());
    emit confirmed(ids);
  });
  _model->setRows(filterStopwatchCamperPickerOptions(_campers, QString()));
  // Needs all the widgets and the model, so it ends the construction.
  _update();
}

const QList<Camper>& StopwatchRaceParticipantPicker::offered() const { return _model->rows(); }

void StopwatchRaceParticipantPicker::toggle(qint64 camperId) {
  // remove() returns false when the id wasn't there, and only then is it inserted. With {4, 9},
  // toggle(4) leaves {9}, and a second call adds 4 again.
  if (!_selected.remove(camperId)) _selected.insert(camperId);
  _update();
}

// Adds only the rows the search shows and keeps earlier ticks: with 1 ticked and 2 and 3 shown,
// the selection becomes 1, 2, 3.
void StopwatchRaceParticipantPicker::selectShown() {
  for (const Camper& camper : _model->rows()) _selected.insert(camper.nId);
  _update();
}

// Ticks hidden by the search survive: with 1, 2, 3 ticked and only 2 shown, 1 and 3 remain.
void StopwatchRaceParticipantPicker::deselectShown() {
  for (const Camper& camper : _model->rows()) _selected.remove(camper.nId);
  _update();
}

void StopwatchRaceParticipantPicker::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) _update();
}

// Must follow each change of _selected, since the counter, the confirm button and the ticks are
// brought up to date only here. The number covers the whole selection, including campers the
// search hides.
void StopwatchRaceParticipantPicker::_update() {
  const int n = static_cast<int>(_selected.size());
  _title->setText(tr2("Účastníci závodu", "Race participants"));
  _count->setText(tr2("Vybráno: %1", "Selected: %1").arg(n));
  _search->setPlaceholderText(stopwatchSearchHint());
  _search->setAccessibleName(stopwatchSearchHint());
  _selectAll->setText(tr2("Vybrat vše", "Select all"));
  _deselectAll->setText(tr2("Odznačit vše", "Deselect all"));
  _confirm->setText(tr2("Potvrdit (%1 účastníků)", "Confirm (%1 participants)").arg(n));
  _model->refreshTicks();
}

QCoro::Task<std::optional<Camper>> showStopwatchPersonPicker(QWidget* context,
                                                             QList<Camper> campers) {
  auto* picker = new StopwatchPersonPicker(std::move(campers));
  QObject::connect(picker, &StopwatchPersonPicker::picked, picker, [picker](const Camper& c) {
    // Only the id goes through the sheet's QVariant; the camper is found again from it below.
    BottomSheet::close(picker, QVariant::fromValue(c.nId));
  });
  // Copied before the wait, because the picker may be gone once the sheet has closed. The search
  // is still empty here, so later typing doesn't shorten this list.
  const QList<Camper> offered = picker->offered();
  BottomSheetOptions options;
  options.initialFraction = 0.6;
  options.minFraction = 0.4;
  options.maxFraction = 0.9;
  const std::optional<QVariant> answer = co_await showModalBottomSheet(context, picker, options);
  if (!answer) co_return std::nullopt;
  const qint64 id = answer->toLongLong();
  for (const Camper& camper : offered) {
    if (camper.nId == id) co_return camper;
  }
  // Reached when the answer matches no offered camper; the caller sees the same as for a dismissed
  // sheet.
  co_return std::nullopt;
}

QCoro::Task<std::optional<QList<qint64>>> showStopwatchRaceParticipantPicker(QWidget* context,
                                                                             QList<Camper> campers,
                                                                             QList<qint64> ticked) {
  auto* picker = new StopwatchRaceParticipantPicker(std::move(campers), ticked);
  QObject::connect(picker, &StopwatchRaceParticipantPicker::confirmed, picker,
                   [picker](const QList<qint64>& ids) {
                     // The ids are wrapped one by one into a QVariantList and unwrapped in the
                     // same order below, so they stay sorted.
                     QVariantList values;
                     for (const qint64 id : ids) values << id;
                     BottomSheet::close(picker, values);
                   });
  BottomSheetOptions options;
  options.initialFraction = 0.8;
  options.minFraction = 0.5;
  options.maxFraction = 0.95;
  const std::optional<QVariant> answer = co_await showModalBottomSheet(context, picker, options);
  // None means the sheet was dismissed, while a confirmed empty selection comes back as an empty
  // list. Callers must tell them apart: the first changes nothing, the second clears the
  // participants.
  if (!answer) co_return std::nullopt;
  QList<qint64> ids;
  for (const QVariant& value : answer->toList()) ids << value.toLongLong();
  co_return ids;
}
