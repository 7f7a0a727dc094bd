/*
 * Shows the results of the provider's active event, or a centred label when there are none. The
 * constructor builds the widgets once, and _rebuild then fills the title, the model and the
 * visible page from the provider. It runs at construction, on a language change, and when the
 * provider reports a revision other than the one last shown.
 */
#include "screens/stopwatch/stopwatch_results_screen.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "models/stopwatch/stopwatch_logic.h"
#include "providers/stopwatch/stopwatch_provider.h"
#include "registry/app_provider_registry.h"
#include "widgets/common/page_title_bar.h"
#include "widgets/common/theme.h"
#include "widgets/stopwatch/stopwatch_views.h"

StopwatchResultsScreen* StopwatchResultsScreen::fromRegistry() {
  // Without a registry the screen gets a null provider, which _rebuild treats as no event and no
  // results.
  AppProviderRegistry* registry = AppProviderRegistry::instance();
  return new StopwatchResultsScreen(registry ? registry->read<StopwatchProvider>() : nullptr);
}

StopwatchResultsScreen::StopwatchResultsScreen(StopwatchProvider* stopwatch, QWidget* parent)
    : QWidget(parent), _stopwatch(stopwatch) {
  setObjectName(QStringLiteral("StopwatchResultsScreen"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  const PageTitleBar top = makePageTitleBar(this, {16, 12, 16, 4});
  auto* bar = top.bar;
  _title = top.title;
  layout->addLayout(bar);
  _body = new QStackedWidget(this);
  _empty = new QLabel(_body);
  _empty->setAlignment(Qt::AlignCenter);
  _model = new StopwatchResultsModel(this);
  _view = makeStopwatchResultsView(_model, _body);
  _body->addWidget(_empty);
  _body->addWidget(_view);
  _body->setMaximumWidth(760);
  auto* centre = new QHBoxLayout;
  centre->addStretch(1);
  // With a stretch of 100 against 1 the body takes nearly the full width up to its 760 limit;
  // beyond that the two sides share the rest.
  centre->addWidget(_body, 100);
  centre->addStretch(1);
  layout->addLayout(centre, 1);
  if (_stopwatch)
    connect(_stopwatch, &ChangeNotifier::changed, this, [this] {
      // A tick changes no result.
      if (_stopwatch && _stopwatch->revision() != _model->property("revision").toULongLong())
        _rebuild();
    });
  _rebuild();
}

QString StopwatchResultsScreen::bodyState() const {
  return _body->currentWidget() == _empty ? QStringLiteral("empty") : QStringLiteral("list");
}

void StopwatchResultsScreen::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) _rebuild();
}

void StopwatchResultsScreen::_rebuild() {
  const auto event = _stopwatch ? _stopwatch->activeEvent() : nullptr;
  _title->setText(event ? event->name : QString());
  _empty->setText(tr2("Žádné výsledky", "No results"));
  const auto results =
      _stopwatch ? _stopwatch->results() : QList<std::shared_ptr<StopwatchResult>>();
  // Kept on the model for the check in the constructor's lambda; without it each tick would
  // summarise the results again.
  _model->setProperty("revision", QVariant::fromValue(_stopwatch ? _stopwatch->revision() : 0));
  _model->setSummary(summarizeStopwatchResults(results));
  _body->setCurrentWidget(results.isEmpty() ? static_cast<QWidget*>(_empty) : _view);
}
