/*
 * Walks through a topic's questions one at a time, untimed, showing right and wrong as soon as an
 * option is tapped. The provider holds the questions; this page holds the position, the selected
 * option and the count of correct answers. Each change of that state ends in _rebuild(), which
 * picks the spinner, the message or the practice view, and _showQuestion() then either updates the
 * question on screen or builds a new one. A tap goes to _select(), which reveals the next button;
 * _next() moves on or, after the last question, opens the closing dialog.
 */
#include "screens/quiz/quiz_practice_screen.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "navigation/app_navigator.h"
#include "providers/quiz_provider.h"
#include "utils/spawn.h"
#include "widgets/common/dialogs.h"
#include "widgets/quiz/quiz_media_widget.h"
#include "widgets/quiz/quiz_views.h"

QuizPracticeScreen::QuizPracticeScreen(Services services, qint64 topicId, QString topicName,
                                       QWidget* parent)
    : QWidget(parent),
      _services(std::move(services)),
      _topicId(topicId),
      _topicName(std::move(topicName)) {
  setObjectName(QStringLiteral("QuizPracticeScreen"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(quizAppBar(this, &_title));
  _title->setText(_topicName);
  _body = new QStackedWidget(this);
  _spinner = quizCenteredSpinner(_body);
  _message = new QuizMessageView([this] { _load(); }, _body);
  _practice = new QWidget(_body);
  auto* column = new QVBoxLayout(_practice);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  _progress = quizProgressBar(_practice);
  column->addWidget(_progress);
  _body->addWidget(_spinner);
  _body->addWidget(_message);
  _body->addWidget(_practice);
  layout->addWidget(_body, 1);
  _bottom = new QWidget(this);
  auto* bottomRow = new QHBoxLayout(_bottom);
  bottomRow->setContentsMargins(16, 16, 16, 16);
  _nextButton = new QPushButton(_bottom);
  _nextButton->setObjectName(QStringLiteral("quizNext"));
  _nextButton->setProperty("variant", QStringLiteral("filled"));
  _nextButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  connect(_nextButton, &QPushButton::clicked, this, [this] {
    // The list is fetched at the click, so a reload since the question was shown is taken into
    // account.
    if (_services.quiz) _next(_services.quiz->practiceQuestions());
  });
  bottomRow->addWidget(_nextButton);
  _bottom->hide();
  layout->addWidget(_bottom);
  if (_services.quiz) {
    connect(_services.quiz, &ChangeNotifier::changed, this, [this] { _rebuild(); });
    // Deferred to the event loop so the constructor finishes first; until then _asked is false and
    // the spinner shows.
    QTimer::singleShot(0, this, [this] { _load(); });
  }
  _rebuild();
}

// Serves both the first load and the message view's callback. _asked is set before the request so
// that _rebuild() accepts what it brings.
void QuizPracticeScreen::_load() {
  if (!_services.quiz) return;
  _asked = true;
  spawn(_services.quiz->loadPracticeQuestions(_topicId),
        QStringLiteral("QuizProvider.loadPracticeQuestions"), ErrorKind::caught);
}

void QuizPracticeScreen::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) {
    // Makes _showQuestion() build the widgets anew in the new language. The answer and the
    // position are members of the page, so an answered question comes back answered.
    _shownQuestionId = -1;
    _rebuild();
  }
  QWidget::changeEvent(event);
}

void QuizPracticeScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const bool landscape = _body->width() > _body->height();
  if (landscape != _landscape) {
    _landscape = landscape;
    // The two orientations use different widgets and layouts, so crossing between them needs a new
    // build; other size changes do not.
    _shownQuestionId = -1;
    _rebuild();
  }
}

void QuizPracticeScreen::_rebuild() {
  if (!_services.quiz) return;
  const QuizProvider& quiz = *_services.quiz;
  // What an earlier topic left is not this topic's: only the own request's answer shows.
  const bool own = _asked && quiz.practiceTopicId() == _topicId;
  // Questions of another topic keep the spinner up, even when that topic's load has finished.
  if (quiz.practiceLoading() || !own) {
    _body->setCurrentWidget(_spinner);
    _bottom->hide();
    return;
  }
  if (!quiz.practiceError() && !quiz.practiceQuestions().isEmpty()) {
    _body->setCurrentWidget(_practice);
    _showQuestion();
    return;
  }
  // Reached with an error or with an empty list, which get different texts.
  _message->setMessage(quiz.practiceError()
                           ? tr2("Nepodařilo se načíst data.", "Could not load data.")
                           : tr2("Žádné okruhy", "No topics"),
                       TextStyle::BodyLarge);
  _body->setCurrentWidget(_message);
  _bottom->hide();
}

void QuizPracticeScreen::_showQuestion() {
  const QList<QuizQuestion>& questions = _services.quiz->practiceQuestions();
  // A reload may bring a shorter list than the one the index was counted in; the practice then
  // goes on from the first question.
  if (_currentIndex >= questions.size()) _currentIndex = 0;
  const QuizQuestion& question = questions[_currentIndex];
  const int count = static_cast<int>(questions.size());
  // The current question counts as done: the second of 8 gives 2 / 8 = 0.25, and the last one
  // fills the bar.
  setQuizProgress(_progress, double(_currentIndex + 1) / count);
  _nextButton->setText(_currentIndex < count - 1 ? tr2("Další otázka", "Next question")
                                                 : tr2("Dokončit", "Finish"));
  _bottom->setVisible(_answered);
  if (_shownQuestionId == question.id && _question) {
    // The same question: only the tiles' looks and the explanation follow the answer.
    for (QuizOptionTile* tile : optionTiles()) {
      const auto option =
          std::find_if(question.options.cbegin(), question.options.cend(),
                       [&](const QuizOption& o) { return o.id == tile->optionId(); });
      const bool correct = option != question.options.cend() && option->isCorrect();
      tile->setLook(_answered ? quizAnsweredLook(_selectedOptionId == tile->optionId(), correct)
                              : QuizOptionTile::Look::plain);
      // Once answered, the tiles get an empty handler. Before that, the handler looks the question
      // up at the tap instead of keeping a reference into the provider's list, which a load may
      // replace.
      tile->setOnTap(_answered ? std::function<void()>() : [this, id = tile->optionId()] {
        _select(_services.quiz->practiceQuestions()[_currentIndex], id);
      });
    }
    // A question without an explanation has no card, so the lookup may find nothing.
    if (auto* card = _question->findChild<QWidget*>(QStringLiteral("quizExplanation")))
      card->setVisible(_answered);
    return;
  }
  _shownQuestionId = question.id;
  if (_question) {
    // Hidden at once so that the old and new question do not share the layout's space; the
    // deletion itself waits for the event loop.
    _question->hide();
    _question->deleteLater();
  }
  auto* holder = new QWidget(_practice);
  auto* column = new QVBoxLayout(holder);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  const QString position = AppLocalizations::of().quizPracticeProgress(_currentIndex + 1, count);
  // Portrait puts the position above the question, landscape under its text. Both labels have the
  // same object name, so positionText() finds whichever exists.
  if (!_landscape) {
    auto* positionLabel = new QLabel(position, holder);
    positionLabel->setObjectName(QStringLiteral("quizPosition"));
    positionLabel->setFont(Theme::font(TextStyle::LabelLarge));
    positionLabel->setContentsMargins(16, 8, 16, 8);
    column->addWidget(positionLabel);
  }
  QuizQuestionParts parts;
  // A view of its own for every question: the previous question's media never stays.
  if (question.mediaUrl && !question.mediaUrl->isEmpty())
    parts.media = new QuizMediaWidget(question.mediaType, *question.mediaUrl, holder);
  parts.text = quizQuestionText(question.text, holder);
  if (_landscape) {
    auto* small = new QLabel(position, holder);
    small->setObjectName(QStringLiteral("quizPosition"));
    small->setFont(Theme::font(TextStyle::LabelSmall));
    parts.underText = small;
  }
  for (const QuizOption& option : question.options) {
    auto* tile = new QuizOptionTile(option, {.weakGreen = 0.10}, nullptr, holder);
    parts.options << tile;
  }
  if (question.explanation && !question.explanation->isEmpty()) {
    parts.afterOptions = quizExplanationCard(*question.explanation, holder);
  }
  column->addWidget(quizQuestionLayout(parts, _landscape, holder), 1);
  _question = holder;
  // The cast relies on the constructor having given _practice a QVBoxLayout. The holder goes below
  // the progress bar and takes the remaining height.
  static_cast<QVBoxLayout*>(_practice->layout())->addWidget(holder, 1);
  _shownQuestionId = question.id;
  // The second pass finds the id and _question set, so it takes the branch for the same question,
  // which sets looks, taps and the explanation's visibility, and returns. Looks are thus decided
  // in one place.
  _showQuestion();
}

// The first tap is final, so a question can raise _correctCount at most once. An id that matches
// no option still marks the question as answered, but not as correct.
void QuizPracticeScreen::_select(const QuizQuestion& question, qint64 optionId) {
  if (_answered) return;
  const auto option = std::find_if(question.options.cbegin(), question.options.cend(),
                                   [&](const QuizOption& o) { return o.id == optionId; });
  _selectedOptionId = optionId;
  _answered = true;
  if (option != question.options.cend() && option->isCorrect()) ++_correctCount;
  _rebuild();
}

void QuizPracticeScreen::_next(const QList<QuizQuestion>& questions) {
  // With 5 questions, index 3 moves on to 4, and index 4 opens the closing dialog. The selection
  // is cleared before _rebuild(), or the next question would appear already answered.
  if (_currentIndex < questions.size() - 1) {
    ++_currentIndex;
    _selectedOptionId.reset();
    _answered = false;
    _rebuild();
    return;
  }
  spawn(_showComplete(static_cast<int>(questions.size())), QStringLiteral("QuizPractice.complete"),
        ErrorKind::caught);
}

QCoro::Task<void> QuizPracticeScreen::_showComplete(int total) {
  QPointer<QuizPracticeScreen> self(this);
  auto* dialog = new DialogOverlay(this);
  dialog->setObjectName(QStringLiteral("quizPracticeComplete"));
  dialog->setDismissible(false);
  dialog->setTitle(tr2("Procvičování dokončeno", "Practice complete"));
  auto* body =
      new QLabel(AppLocalizations::of().quizPracticeCompleteBody(_correctCount, total), dialog);
  body->setWordWrap(true);
  dialog->body()->addWidget(body);
  dialog->addButton(tr2("Zavřít", "Close"), QStringLiteral("text"),
                    [dialog] { dialog->finish(QVariant(false)); });
  dialog->addButton(tr2("Začít znovu", "Restart"), QStringLiteral("text"),
                    [dialog] { dialog->finish(QVariant(true)); });
  dialog->open();
  const std::optional<QVariant> answer = co_await dialog->result();
  // The page may be gone by the time the dialog closes. An empty answer leaves the last question
  // on screen.
  if (!isMounted(self) || !answer) co_return;
  if (answer->toBool()) {
    // Starts over with the questions already loaded, without a new request. In a topic of one
    // question the id stays the same, and _showQuestion() just sets its tiles back to plain.
    _currentIndex = 0;
    _selectedOptionId.reset();
    _answered = false;
    _correctCount = 0;
    _rebuild();
    co_return;
  }
  // Pops just when this page is on top, so that closing the dialog cannot take away another page
  // opened over it.
  if (AppNavigator* navigator = quizNavigatorOf(this); navigator && navigator->topPage() == this) {
    navigator->maybePop();
  }
}

QString QuizPracticeScreen::state() const {
  if (_body->currentWidget() == _spinner) return QStringLiteral("loading");
  if (_body->currentWidget() == _message) return QStringLiteral("message");
  return QStringLiteral("practice");
}
QString QuizPracticeScreen::message() const { return _message->message(); }
QString QuizPracticeScreen::positionText() const {
  const QLabel* label =
      _question ? _question->findChild<QLabel*>(QStringLiteral("quizPosition")) : nullptr;
  return label ? label->text() : QString();
}
double QuizPracticeScreen::progress() const { return _progress->value() / 1000.0; }
QList<QuizOptionTile*> QuizPracticeScreen::optionTiles() const {
  // Searches the current question alone, so tiles of a replaced question that still await deletion
  // are left out.
  return _question ? _question->findChildren<QuizOptionTile*>() : QList<QuizOptionTile*>();
}
QuizMediaWidget* QuizPracticeScreen::media() const {
  return _question ? _question->findChild<QuizMediaWidget*>() : nullptr;
}
bool QuizPracticeScreen::showsExplanation() const {
  const QWidget* card =
      _question ? _question->findChild<QWidget*>(QStringLiteral("quizExplanation")) : nullptr;
  // isHidden() tells whether the card itself was hidden; isVisible() would also be false whenever
  // the window around it is not shown.
  return card && !card->isHidden();
}
QString QuizPracticeScreen::questionText() const {
  const QLabel* label =
      _question ? _question->findChild<QLabel*>(QStringLiteral("quizQuestionText")) : nullptr;
  return label ? label->text() : QString();
}
