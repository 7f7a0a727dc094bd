/*
 * Shows the quiz sets with the history of attempts in two tabs, and the topics of one set on a
 * page of its own. The screens keep no quiz data themselves: they ask the provider to load, listen
 * to its change signal and redraw from what it holds. Every view is a stack of spinner, error,
 * empty and list pages, of which a rebuild picks one. The first loads start from a zero timer,
 * after construction has finished. Opening a set or topic goes through the push function of the
 * services, with the name sent along as the extra argument.
 */
#include "screens/quiz/quiz_sets_screen.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "navigation/app_navigator.h"
#include "navigation/router.h"
#include "providers/quiz_provider.h"
#include "registry/app_provider_registry.h"
#include "utils/spawn.h"
#include "widgets/common/chip.h"
#include "widgets/common/icons.h"
#include "widgets/common/list_rows.h"
#include "widgets/common/theme.h"
#include "widgets/quiz/quiz_list_rows.h"
#include "widgets/quiz/quiz_views.h"

// These three builders have to agree with the route table: set 1 gives "/home/quiz/1/topics", and
// topic 11 in it "/home/quiz/1/topics/11".
QString quizTopicsLocation(qint64 setId) {
  return QStringLiteral("/home/quiz/%1/topics").arg(setId);
}
QString quizExamLocation(qint64 setId) { return QStringLiteral("/home/quiz/%1/exam").arg(setId); }
QString quizPracticeLocation(qint64 setId, qint64 topicId) {
  return QStringLiteral("/home/quiz/%1/topics/%2").arg(setId).arg(topicId);
}

// Takes the nearest navigator among the page and its parents, and the application's own when there
// is none. A page inside a nested navigator is thus pushed and popped where it lives.
AppNavigator* quizNavigatorOf(QWidget* page) {
  for (QWidget* widget = page; widget; widget = widget->parentWidget()) {
    if (auto* navigator = qobject_cast<AppNavigator*>(widget)) return navigator;
  }
  return appNavigatorKey();
}

namespace {

QString couldNotLoad() { return tr2("Nepodařilo se načíst data.", "Could not load data."); }

// Returns the view and hands its model out through the second parameter. The model and the
// delegate are children of the view, so they live exactly as long as it does.
QListView* quizListView(QWidget* parent, QuizRowModel** model) {
  auto* view = new QListView(parent);
  view->setFrameShape(QFrame::NoFrame);
  view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  view->setSpacing(0);
  view->setContentsMargins(0, 8, 0, 8);
  // Qt then measures one row and uses its size for all, which is quick but requires every row to
  // have the same height.
  view->setUniformItemSizes(true);
  *model = new QuizRowModel(view);
  view->setModel(*model);
  view->setItemDelegate(new QuizRowDelegate(view));
  fitListRowsToViewport(view);
  return view;
}

// Names the page on show by comparing pointers. Whatever is not one of the three given pages
// counts as the list, so a further page in a stack would need its own case here.
QString stateOf(QStackedWidget* stack, QWidget* spinner, QWidget* error, QWidget* empty) {
  QWidget* current = stack->currentWidget();
  if (current == spinner) return QStringLiteral("loading");
  if (current == error) return QStringLiteral("error");
  if (current == empty) return QStringLiteral("empty");
  return QStringLiteral("list");
}

// One set: its tag and name, and the two ways in.
QWidget* setCard(const QuizSet& set, const QuizSetsScreen::Services& services, QWidget* parent) {
  auto* card = new QFrame(parent);
  card->setObjectName(QStringLiteral("quizSetCard"));
  card->setProperty("card", true);
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(12);
  auto* top = new QHBoxLayout;
  top->setSpacing(8);
  if (set.groupTag && !set.groupTag->isEmpty()) {
    auto* tag = new Chip(*set.groupTag, card);
    tag->setObjectName(QStringLiteral("quizSetTag"));
    QFont bold = tag->font();
    bold.setBold(true);
    tag->setFont(bold);
    top->addWidget(tag);
  }
  auto* name = new QLabel(set.name, card);
  // Names come from the server, so they are shown literally: a name with angle brackets is not
  // taken for rich text.
  name->setTextFormat(Qt::PlainText);
  name->setWordWrap(true);
  name->setFont(Theme::font(TextStyle::TitleMedium));
  top->addWidget(name, 1);
  column->addLayout(top);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(8);
  auto* practice = new QPushButton(tr2("Procvičování", "Practice"), card);
  practice->setProperty("variant", QStringLiteral("outlined"));
  setQuizButtonIcon(practice, QStringLiteral("menu_book"), &ColorScheme::primary);
  auto* exam = new QPushButton(tr2("Ostrý test", "Exam"), card);
  exam->setProperty("variant", QStringLiteral("filled"));
  setQuizButtonIcon(exam, QStringLiteral("assignment"), &ColorScheme::onPrimary);
  for (QPushButton* button : {practice, exam}) {
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Equal stretch together with the expanding policy gives both buttons the same share of the
    // width.
    buttons->addWidget(button, 1);
  }
  const QVariantMap extra{{QStringLiteral("setName"), set.name}};
  // The handlers capture copies of the push function, the id and the name. The set belongs to the
  // provider's list, which can be replaced while this card still exists, so a reference to it
  // could dangle.
  const auto push = services.push;
  const qint64 id = set.id;
  QObject::connect(practice, &QPushButton::clicked, card,
                   [push, id, extra] { push(quizTopicsLocation(id), extra); });
  QObject::connect(exam, &QPushButton::clicked, card,
                   [push, id, extra] { push(quizExamLocation(id), extra); });
  column->addLayout(buttons);
  return card;
}

// Starts a load without waiting for it. The outcome reaches the screens through the provider's
// change signal, not through a return value.
void startLoad(QuizProvider* quiz, QCoro::Task<void> (QuizProvider::*load)(), const char* what) {
  spawn((quiz->*load)(), QString::fromLatin1(what), ErrorKind::caught);
}

}  // namespace

QuizSetsScreen::Services QuizSetsScreen::Services::fromRegistry() {
  AppProviderRegistry* registry = AppProviderRegistry::instance();
  // Callers have to make sure a registry exists, as the routes do before they build a screen.
  if (!registry) throw std::logic_error("QuizSetsScreen: no registry");
  Services s;
  s.quiz = registry->read<QuizProvider>();
  return s;
}

QuizSetsScreen::QuizSetsScreen(Services services, QWidget* parent)
    : QWidget(parent), _services(std::move(services)) {
  setObjectName(QStringLiteral("QuizSetsScreen"));
  // A push function given by the caller is kept. The default is set before any card is built,
  // because the cards copy it.
  if (!_services.push)
    _services.push = [](const QString& l, std::any e) { pushTo(l, std::move(e)); };
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(quizAppBar(this, &_title));
  _tabs = new QTabWidget(this);
  _tabs->setDocumentMode(true);

  QuizProvider* quiz = _services.quiz;
  _sets = new QStackedWidget(_tabs);
  _setsSpinner = quizCenteredSpinner(_sets);
  _setsError = new QuizMessageView(
      [quiz] { startLoad(quiz, &QuizProvider::loadSets, "QuizProvider.loadSets"); }, _sets);
  // No callback is given, so the empty page has nothing to retry, unlike the error page above.
  _setsEmpty = new QuizMessageView({}, _sets);
  auto* scroll = new QScrollArea(_sets);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  _setsList = new QWidget(scroll);
  _setCards = new QVBoxLayout(_setsList);
  _setCards->setContentsMargins(12, 8, 12, 8);
  _setCards->setSpacing(12);
  scroll->setWidget(_setsList);
  // The order matters: the scroll area comes last and so gets index 3, by which _rebuildSets
  // selects it.
  for (QWidget* page : {_setsSpinner, static_cast<QWidget*>(_setsError),
                        static_cast<QWidget*>(_setsEmpty), static_cast<QWidget*>(scroll)})
    _sets->addWidget(page);

  _history = new QStackedWidget(_tabs);
  _historySpinner = quizCenteredSpinner(_history);
  _historyError = new QuizMessageView(
      [quiz] { startLoad(quiz, &QuizProvider::loadAttempts, "QuizProvider.loadAttempts"); },
      _history);
  _historyEmpty = new QWidget(_history);
  {
    auto* column = new QVBoxLayout(_historyEmpty);
    column->addStretch();
    column->addWidget(new MaterialIconLabel(QStringLiteral("history"), 64,
                                            Theme::instance().colors().outline, _historyEmpty),
                      0, Qt::AlignCenter);
    column->addSpacing(16);
    _historyEmptyText = new QLabel(_historyEmpty);
    _historyEmptyText->setFont(Theme::font(TextStyle::TitleMedium));
    _historyEmptyText->setAlignment(Qt::AlignCenter);
    column->addWidget(_historyEmptyText);
    column->addStretch();
  }
  _historyList = quizListView(_history, &_historyModel);
  _historyList->setObjectName(QStringLiteral("quizHistoryList"));
  // Rows cannot be tapped.
  _historyList->setSelectionMode(QAbstractItemView::NoSelection);
  for (QWidget* page : {_historySpinner, static_cast<QWidget*>(_historyError), _historyEmpty,
                        static_cast<QWidget*>(_historyList)})
    _history->addWidget(page);

  _tabs->addTab(_sets, QString());
  _tabs->addTab(_history, QString());
  layout->addWidget(_tabs, 1);
  // The tab titles start empty and are filled here, once both tabs and every label exist.
  _retranslate();
  if (quiz) {
    connect(quiz, &ChangeNotifier::changed, this, [this] { _rebuild(); });
    // Both after the first frame, together: neither waits for the other.
    QPointer<QuizProvider> holder(quiz);
    QTimer::singleShot(0, this, [holder] {
      if (!holder) return;
      startLoad(holder, &QuizProvider::loadSets, "QuizProvider.loadSets");
      startLoad(holder, &QuizProvider::loadAttempts, "QuizProvider.loadAttempts");
    });
  }
  // Shows what the provider already holds, without waiting for the loads above to start.
  _rebuild();
}

void QuizSetsScreen::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) {
    _retranslate();
    // The cards take their button texts when they are built, so a new language needs new cards and
    // not just new labels.
    _rebuild();
  }
  QWidget::changeEvent(event);
}

void QuizSetsScreen::_retranslate() {
  _title->setText(tr2("Kvízy", "Quizzes"));
  _tabs->setTabText(0, tr2("Sady", "Sets"));
  _tabs->setTabText(1, tr2("Historie", "History"));
  _historyEmptyText->setText(tr2("Zatím žádné pokusy", "No attempts yet"));
  _setsError->setMessage(couldNotLoad(), TextStyle::BodyLarge);
  _historyError->setMessage(couldNotLoad(), TextStyle::BodyLarge);
  _setsEmpty->setMessage(tr2("Žádné sady kvízů", "No quiz sets available"), TextStyle::TitleMedium);
}

void QuizSetsScreen::_rebuild() {
  // Without a provider the stacks stay on the page added first, the spinner.
  if (!_services.quiz) return;
  _rebuildSets();
  _rebuildHistory();
}

// The checks have an order: loading comes before an error, and an error before an empty list.
// During a reload the spinner therefore covers the old cards, and a failed load shows its error
// even if sets are still held.
void QuizSetsScreen::_rebuildSets() {
  const QuizProvider& quiz = *_services.quiz;
  if (quiz.setsLoading()) {
    _sets->setCurrentWidget(_setsSpinner);
    return;
  }
  if (quiz.setsError()) {
    _sets->setCurrentWidget(_setsError);
    return;
  }
  if (quiz.sets().isEmpty()) {
    _sets->setCurrentWidget(_setsEmpty);
    return;
  }
  // Empties the layout, including the stretch at its end, which has no widget. The layout gives up
  // ownership of an item it hands out, so the item is deleted here. A card is deleted later, since
  // one of its own buttons may be handling a click at this moment.
  while (QLayoutItem* item = _setCards->takeAt(0)) {
    if (QWidget* widget = item->widget()) widget->deleteLater();
    delete item;
  }
  for (const QuizSet& set : quiz.sets()) _setCards->addWidget(setCard(set, _services, _setsList));
  // The stretch takes the spare height, so a few cards stay at the top at their natural size.
  _setCards->addStretch(1);
  _sets->setCurrentIndex(3);
}

// Follows the same order of checks as the sets, but independently of them: one tab can show an
// error while the other shows its list.
void QuizSetsScreen::_rebuildHistory() {
  const QuizProvider& quiz = *_services.quiz;
  if (quiz.attemptsLoading()) {
    _history->setCurrentWidget(_historySpinner);
    return;
  }
  if (quiz.attemptsError()) {
    _history->setCurrentWidget(_historyError);
    return;
  }
  if (quiz.attempts().isEmpty()) {
    _history->setCurrentWidget(_historyEmpty);
    return;
  }
  const ColorScheme& colors = Theme::instance().colors();
  QList<QuizRow> rows;
  for (const QuizAttempt& attempt : quiz.attempts()) {
    QuizRow row;
    row.id = attempt.id;
    row.title = attempt.setName;
    const QString date = quizAttemptDateText(attempt.createdAt());
    // A time that does not read shows as the server wrote it.
    row.subtitle = date.isEmpty() ? attempt.created : date;
    row.icon = attempt.passed ? QStringLiteral("check") : QStringLiteral("close");
    row.tint = attempt.passed ? colors.green700 : colors.red700;
    // The score reads like "8/10" for 8 points out of 10.
    row.trailing = QStringLiteral("%1/%2").arg(attempt.score).arg(attempt.maxScore);
    rows << row;
  }
  _historyModel->setRows(std::move(rows));
  _history->setCurrentWidget(_historyList);
}

QString QuizSetsScreen::setsState() const {
  return stateOf(_sets, _setsSpinner, _setsError, _setsEmpty);
}
QString QuizSetsScreen::historyState() const {
  return stateOf(_history, _historySpinner, _historyError, _historyEmpty);
}
// Reads the model's rows, so it gives the dates as last put into the list, even while the spinner
// or the error page is on show.
QStringList QuizSetsScreen::attemptDates() const {
  QStringList dates;
  for (const QuizRow& row : _historyModel->rows()) dates << row.subtitle;
  return dates;
}

QuizTopicsScreen::QuizTopicsScreen(Services services, qint64 setId, QString setName,
                                   QWidget* parent)
    : QWidget(parent), _services(std::move(services)), _setId(setId), _setName(std::move(setName)) {
  setObjectName(QStringLiteral("QuizTopicsScreen"));
  if (!_services.push)
    _services.push = [](const QString& l, std::any e) { pushTo(l, std::move(e)); };
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(quizAppBar(this, &_title));
  _title->setText(_setName);
  _body = new QStackedWidget(this);
  _spinner = quizCenteredSpinner(_body);
  QPointer<QuizProvider> holder(_services.quiz);
  // The retry captures the weak pointer and the set's id instead of the screen, and does nothing
  // once the provider is gone.
  _error = new QuizMessageView(
      [holder, setId] {
        if (holder)
          spawn(holder->loadTopics(setId), QStringLiteral("QuizProvider.loadTopics"),
                ErrorKind::caught);
      },
      _body);
  _empty = new QuizMessageView({}, _body);
  _list = quizListView(_body, &_model);
  _list->setObjectName(QStringLiteral("quizTopicList"));
  connect(_list, &QListView::clicked, this, [this](const QModelIndex& index) {
    // The row travels inside the index, so the id and title belong to the row that was clicked.
    // The title goes along as a plain string, the type the practice route expects.
    const QuizRow row = index.data(QuizRowModel::RowRole).value<QuizRow>();
    _services.push(quizPracticeLocation(_setId, row.id), row.title);
  });
  connect(_list, &QListView::activated, this, [this](const QModelIndex& index) {
    if (!_list->hasFocus()) return;
    const QuizRow row = index.data(QuizRowModel::RowRole).value<QuizRow>();
    _services.push(quizPracticeLocation(_setId, row.id), row.title);
  });
  for (QWidget* page : {_spinner, static_cast<QWidget*>(_error), static_cast<QWidget*>(_empty),
                        static_cast<QWidget*>(_list)})
    _body->addWidget(page);
  layout->addWidget(_body, 1);
  if (_services.quiz) {
    connect(_services.quiz, &ChangeNotifier::changed, this, [this] { _rebuild(); });
    QTimer::singleShot(0, this, [this, holder, setId] {
      if (!holder) return;
      // Set before the load starts, so that a change signal raised while it starts is already
      // judged as the answer to this screen's own request.
      _asked = true;
      spawn(holder->loadTopics(setId), QStringLiteral("QuizProvider.loadTopics"),
            ErrorKind::caught);
      // The flag alone can change which page is right, so the screen redraws even if the provider
      // has sent no signal.
      _rebuild();
    });
  }
  _rebuild();
}

void QuizTopicsScreen::changeEvent(QEvent* event) {
  // The bar's title is the set's name and needs no translation; the other texts are all set again
  // by the rebuild.
  if (event->type() == QEvent::LanguageChange) _rebuild();
  QWidget::changeEvent(event);
}

void QuizTopicsScreen::_rebuild() {
  if (!_services.quiz) return;
  const QuizProvider& quiz = *_services.quiz;
  // The provider holds the topics of one set at a time. If set 2 is opened while it still holds
  // those of set 1, this is false, and before the request the spinner shows instead of the other
  // set's topics or error.
  const bool held = quiz.topicsSetId() == _setId;
  _error->setMessage(couldNotLoad(), TextStyle::BodyLarge);
  _empty->setMessage(tr2("Žádné okruhy", "No topics"), TextStyle::TitleMedium);
  // Before its own request this screen shows only what belongs to its set.
  if (quiz.topicsLoading() || (!_asked && !held)) {
    _body->setCurrentWidget(_spinner);
    return;
  }
  if (quiz.topicsError()) {
    _body->setCurrentWidget(_error);
    return;
  }
  // Once the request has been made and neither loading nor an error is reported, topics of another
  // set count as none, so they cannot appear under this set's title.
  if (!held || quiz.topics().isEmpty()) {
    _body->setCurrentWidget(_empty);
    return;
  }
  QList<QuizRow> rows;
  for (const QuizTopic& topic : quiz.topics()) {
    QuizRow row;
    row.id = topic.id;
    row.title = topic.name;
    row.subtitle = AppLocalizations::of().quizTopicQuestions(static_cast<int>(topic.questionCount));
    row.icon = QStringLiteral("menu_book");
    row.chevron = true;
    rows << row;
  }
  _model->setRows(std::move(rows));
  _body->setCurrentWidget(_list);
}

QString QuizTopicsScreen::state() const { return stateOf(_body, _spinner, _error, _empty); }

// Returns the question counts as worded in the rows, not the topics' names, and like the dates
// above they are those last put into the model.
QStringList QuizTopicsScreen::topicLines() const {
  QStringList lines;
  for (const QuizRow& row : _model->rows()) lines << row.subtitle;
  return lines;
}
