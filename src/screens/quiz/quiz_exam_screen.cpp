/*
 * Runs a timed exam page from loading to handing in. Provider notifications reach _rebuild(),
 * which shows the spinner or the error until the requested exam arrives, then copies it into
 * _shown, builds the pages and schedules the countdown. Choices go into _answers, and
 * _updateChrome() brings title, progress, buttons and tiles in line with them and with
 * _currentIndex. Both the submit button and the end of the time lead to _submit(), where
 * _submitting locks answers, arrow keys and ticks while the request runs. Success puts the result
 * page in this page's place; failure unlocks the exam again.
 */
#include "screens/quiz/quiz_exam_screen.h"

#include <QDir>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "navigation/app_navigator.h"
#include "platform/files/private_dirs.h"
#include "platform/image_cache/image_cache.h"
#include "providers/quiz_provider.h"
#include "registry/app_provider_registry.h"
#include "screens/quiz/quiz_result_screen.h"
#include "utils/monotonic_clock.h"
#include "utils/spawn.h"
#include "widgets/common/dialogs.h"
#include "widgets/common/icons.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/text_role.h"
#include "widgets/common/theme.h"
#include "widgets/quiz/quiz_media_widget.h"
#include "widgets/quiz/quiz_views.h"

namespace {

// A folder of this page's own for the exam's option pictures, gone with the page.
QString examPictureFolder() {
  // The counter keeps two pages of one process apart, the process id two processes: the second
  // page of process 4321 gets "exam_4321_2".
  static int next = 0;
  try {
    return privateAccountScratchDir(QStringLiteral("quiz_exam_pictures")) +
           QStringLiteral("/exam_%1_%2").arg(QCoreApplication::applicationPid()).arg(++next);
  } catch (const std::runtime_error&) {
    // An empty name means no folder: the constructor then makes no ImageCache, the tiles get a
    // null one, and the destructor removes nothing.
    return {};
  }
}

}  // namespace

// Leaves the clock null, which the constructor replaces with the system one. A missing registry
// throws std::logic_error.
QuizExamScreen::Services QuizExamScreen::Services::fromRegistry() {
  AppProviderRegistry* registry = AppProviderRegistry::instance();
  if (!registry) throw std::logic_error("QuizExamScreen: no registry");
  Services s;
  s.quiz = registry->read<QuizProvider>();
  return s;
}

QuizExamScreen::QuizExamScreen(Services services, qint64 setId, QString setName, QWidget* parent)
    : QWidget(parent), _services(std::move(services)), _setId(setId), _setName(std::move(setName)) {
  setObjectName(QStringLiteral("QuizExamScreen"));
  if (!_services.clock) _services.clock = &MonotonicClock::system();
  _pictureFolder = examPictureFolder();
  if (!_pictureFolder.isEmpty()) {
    ImageCacheOptions options;
    options.directory = _pictureFolder;
    _pictures = new ImageCache(options, this);
  }
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  _time = new QLabel;
  _time->setObjectName(QStringLiteral("quizTime"));
  layout->addWidget(quizAppBar(this, &_title, _time));
  _progress = quizProgressBar(this);
  layout->addWidget(_progress);
  _body = new QStackedWidget(this);
  _spinner = quizCenteredSpinner(_body);
  _error = new QuizMessageView(
      [this] {
        if (!_services.quiz) return;
        // Set before the request, so that the notifications it causes are taken as answers to this
        // page.
        _asked = true;
        spawn(_services.quiz->loadExam(_setId), QStringLiteral("QuizProvider.loadExam"),
              ErrorKind::caught);
      },
      _body);
  _submittingText = new QLabel(_body);
  _submittingText->setAlignment(Qt::AlignCenter);
  _pages = new QStackedWidget(_body);
  _pages->setObjectName(QStringLiteral("quizExamPages"));
  // The casts give the braced list one element type, without which the loop does not compile.
  for (QWidget* page : {_spinner, static_cast<QWidget*>(_error),
                        static_cast<QWidget*>(_submittingText), static_cast<QWidget*>(_pages)})
    _body->addWidget(page);
  layout->addWidget(_body, 1);

  _bottom = new QWidget(this);
  auto* row = new QHBoxLayout(_bottom);
  row->setContentsMargins(16, 8, 16, 16);
  _back = new QPushButton(_bottom);
  _back->setObjectName(QStringLiteral("quizExamBack"));
  _back->setProperty("variant", QStringLiteral("outlined"));
  setQuizButtonIcon(_back, QStringLiteral("arrow_back"), &ColorScheme::primary);
  connect(_back, &QPushButton::clicked, this, [this] { goToPage(_currentIndex - 1); });
  row->addWidget(_back);
  row->addStretch(1);
  _forward = new QPushButton(_bottom);
  _forward->setObjectName(QStringLiteral("quizExamForward"));
  _forward->setProperty("variant", QStringLiteral("tonal"));
  setQuizButtonIcon(_forward, QStringLiteral("arrow_forward"), &ColorScheme::onSecondaryContainer);
  connect(_forward, &QPushButton::clicked, this, [this] { goToPage(_currentIndex + 1); });
  row->addWidget(_forward);
  _submitButton = new QPushButton(_bottom);
  _submitButton->setObjectName(QStringLiteral("quizExamSubmit"));
  _submitButton->setProperty("variant", QStringLiteral("filled"));
  connect(_submitButton, &QPushButton::clicked, this, [this] {
    spawn(_confirmSubmit(), QStringLiteral("QuizExam.confirmSubmit"), ErrorKind::caught);
  });
  row->addWidget(_submitButton);
  layout->addWidget(_bottom);

  // _showTime() sets the label's font and colour role by hand, so a new theme reaches them by
  // running it again.
  connect(&Theme::instance(), &Theme::changed, this, [this] { _showTime(); });
  _timer = new QTimer(this);
  _timer->setInterval(1000);
  connect(_timer, &QTimer::timeout, this, [this] { tick(); });

  if (_services.quiz) {
    connect(_services.quiz, &ChangeNotifier::changed, this, [this] { _rebuild(); });
    // The load waits for the event loop, when the constructor has finished. With this as context
    // object, the call is dropped if the page is destroyed first.
    QTimer::singleShot(0, this, [this] {
      _asked = true;
      spawn(_services.quiz->loadExam(_setId), QStringLiteral("QuizProvider.loadExam"),
            ErrorKind::caught);
    });
  }
  _rebuild();
}

QuizExamScreen::~QuizExamScreen() {
  _timer->stop();
  // The cache goes before its folder. Left to the QWidget base as a child object, it would be
  // deleted after the folder it works in was removed.
  delete _pictures;
  if (!_pictureFolder.isEmpty()) QDir(_pictureFolder).removeRecursively();
}

// Negative input gives "00:00". 65 splits into 65 / 60 = 1 and 65 % 60 = 5, so "01:05"; two digits
// are a minimum width, not a limit.
QString QuizExamScreen::_formatTime(int seconds) {
  if (seconds < 0) seconds = 0;
  return QStringLiteral("%1:%2")
      .arg(seconds / 60, 2, 10, QChar(u'0'))
      .arg(seconds % 60, 2, 10, QChar(u'0'));
}

void QuizExamScreen::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) {
    if (_shown) _buildPages(*_shown);
    _rebuild();
  }
  QWidget::changeEvent(event);
}

void QuizExamScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const bool landscape = _body->width() > _body->height();
  if (landscape != _landscape) {
    _landscape = landscape;
    if (_shown) _buildPages(*_shown);
  }
}

void QuizExamScreen::keyPressEvent(QKeyEvent* event) {
  // The arrows are consumed even on the first and last page, where goToPage() ignores the index
  // outside the exam.
  if (!_submitting && (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right)) {
    goToPage(_currentIndex + (event->key() == Qt::Key_Right ? 1 : -1));
    return;
  }
  QWidget::keyPressEvent(event);
}

// Runs again at every provider notification, so it works out the view from the current state. Once
// _shown is set, the provider's loading and error flags no longer matter here.
void QuizExamScreen::_rebuild() {
  _submittingText->setText(tr2("Odesílám…", "Submitting…"));
  _error->setMessage(tr2("Nepodařilo se načíst data.", "Could not load data."),
                     TextStyle::BodyLarge);
  if (_shown) {
    // The exam on the pages stays until the page leaves, whatever the holder loads later.
    _body->setCurrentWidget(_submitting ? static_cast<QWidget*>(_submittingText) : _pages);
    _updateChrome();
    return;
  }
  const QuizProvider* quiz = _services.quiz;
  // Only the exam this page asked for: an earlier visit's exam is not shown nor timed.
  const bool own = quiz && _asked && quiz->examSetId() == _setId;
  // Loading is tested before the error, so a retry shows the spinner and not the failure of the
  // attempt before it.
  if (!quiz || quiz->examLoading() || !_asked) {
    _title->setText(_setName);
    _time->clear();
    _body->setCurrentWidget(_spinner);
    _progress->hide();
    _bottom->hide();
    return;
  }
  // An exam of another set ends here too: with examSetId() 7 and _setId 9, own is false and the
  // error view shows.
  if (quiz->examError() || !quiz->exam() || !own) {
    _title->setText(_setName);
    _time->clear();
    _body->setCurrentWidget(_error);
    _progress->hide();
    _bottom->hide();
    return;
  }
  _shown = *quiz->exam();
  _buildPages(*_shown);
  _body->setCurrentWidget(_pages);
  _updateChrome();
  if (!_timerStarted && !_timeUp) {
    // A limit of -5 becomes 0 and one of 3,000,000,000 becomes INT_MAX, so the narrowing to int
    // cannot wrap.
    const int limit = static_cast<int>(std::clamp<qint64>(_shown->timeLimitSec, 0, INT_MAX));
    QPointer<QuizExamScreen> self(this);
    // The countdown starts on a later pass of the event loop, so the time spent building the pages
    // is not counted.
    QTimer::singleShot(0, this, [self, limit] {
      if (self && !self->_timerStarted) self->_startTimer(limit);
    });
    // The label shows the full limit until _startTimer() runs; _updateChrome() above still worked
    // with zeros.
    _remaining = limit;
    _limit = limit;
    _showTime();
  }
}

// Makes one page per question in exam order, so a page's index is its question's index. The
// choices live in _answers, not in the pages, and so outlast them.
void QuizExamScreen::_buildPages(const QuizExam& exam) {
  while (_pages->count() > 0) {
    QWidget* page = _pages->widget(0);
    _pages->removeWidget(page);
    page->hide();
    // Without a parent the old page is out of optionTiles()' reach at once, though its deletion
    // waits for the event loop.
    page->setParent(nullptr);
    page->deleteLater();
  }
  for (const QuizQuestion& question : exam.questions) {
    auto* page = new QWidget(_pages);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    QuizQuestionParts parts;
    if (question.mediaUrl && !question.mediaUrl->isEmpty())
      parts.media = new QuizMediaWidget(question.mediaType, *question.mediaUrl, page);
    parts.text = quizQuestionText(question.text, page);
    for (const QuizOption& option : question.options) {
      auto* tile = new QuizOptionTile(option, {.markSize = 24}, _pictures, page);
      const qint64 questionId = question.id;
      tile->setOnTap([this, questionId, id = option.id] { choose(questionId, id); });
      tile->setProperty("questionId", questionId);
      parts.options << tile;
    }
    column->addWidget(quizQuestionLayout(parts, _landscape, page));
    _pages->addWidget(page);
  }
  if (exam.questions.isEmpty()) _pages->addWidget(new QWidget(_pages));
  // Removing pages moves the stack's own index, so the member restores it. With no questions the
  // upper bound is max(0, -1) = 0, which keeps the clamp's range valid.
  _currentIndex = std::clamp(_currentIndex, 0, std::max(0, int(exam.questions.size()) - 1));
  _pages->setCurrentIndex(_currentIndex);
}

void QuizExamScreen::_updateChrome() {
  if (!_shown) return;
  const int count = static_cast<int>(_shown->questions.size());
  _title->setText(
      AppLocalizations::of().quizExamQuestion(count == 0 ? 0 : _currentIndex + 1, count));
  _progress->show();
  setQuizProgress(_progress, count == 0 ? 0.0 : double(_answers.size()) / count);
  _bottom->setVisible(!_submitting);
  _back->setVisible(_currentIndex > 0);
  // An empty exam counts as being on its last page; otherwise it would have no submit button.
  const bool last = count == 0 || _currentIndex == count - 1;
  _forward->setVisible(!last);
  _submitButton->setVisible(last);
  _submitButton->setText(tr2("Odeslat test", "Submit exam"));
  _back->setAccessibleName(tr2("Předchozí otázka", "Previous question"));
  _forward->setAccessibleName(tr2("Další otázka", "Next question"));
  // Covers the tiles of every page, not just the visible one, so turning to another page finds its
  // choice already marked.
  for (QuizOptionTile* tile : optionTiles()) {
    const qint64 questionId = tile->property("questionId").toLongLong();
    tile->setLook(_answers.value(questionId) == tile->optionId() ? QuizOptionTile::Look::examChosen
                                                                 : QuizOptionTile::Look::plain);
  }
  _showTime();
}

void QuizExamScreen::goToPage(int index) {
  if (!_shown || index < 0 || index >= _shown->questions.size()) return;
  _currentIndex = index;
  _pages->setCurrentIndex(index);
  _updateChrome();
}

void QuizExamScreen::choose(qint64 questionId, qint64 optionId) {
  if (_submitting) return;
  _answers.set(questionId, optionId);
  _updateChrome();
}

void QuizExamScreen::_showTime() {
  if (!_shown) return;
  // _remaining can be negative when a tick comes late, say -3; the label then stays at "00:00".
  _time->setText(_formatTime(std::clamp(_remaining, 0, _limit)));
  QFont font = Theme::font(TextStyle::TitleMedium);
  const bool low = _remaining < 60;
  font.setBold(low);
  _time->setFont(font);
  // The figures of the usual fonts are of one width: the label keeps its size as it counts down.
  _time->setMinimumWidth(QFontMetrics(font).horizontalAdvance(_formatTime(_limit)));
  setTextRole(_time, low ? TextRole::danger : TextRole::normal);
  _time->setProperty("low", low);
}

void QuizExamScreen::_startTimer(int seconds) {
  _timerStarted = true;
  _limit = seconds;
  _remaining = seconds;
  _startMicros = _services.clock->nowMicroseconds();
  _timer->stop();
  if (_services.ticking) _timer->start();
  _showTime();
}

// Carries on after a failed submission. _startMicros was not moved, so the wait counted as exam
// time, and the immediate tick() begins the time-up at once if the limit passed meanwhile.
void QuizExamScreen::_resumeTimer() {
  if (_timeUp || !_timerStarted) return;
  if (_services.ticking) _timer->start();
  tick();
}

bool QuizExamScreen::timerRunning() const { return _timerStarted && !_timeUp && !_submitting; }

// Whole seconds, rounded down: 1,999,999 microseconds still count as 1.
int QuizExamScreen::_elapsedSeconds() const {
  return static_cast<int>((_services.clock->nowMicroseconds() - _startMicros) / 1'000'000);
}

void QuizExamScreen::tick() {
  if (!AppNavigator::isMounted(this) || !_timerStarted || _timeUp || _submitting) return;
  // Worked out from the start instead of subtracting one: a limit of 600 with 125 seconds elapsed
  // leaves 475, however many ticks arrived.
  _remaining = _limit - _elapsedSeconds();
  _showTime();
  if (_remaining > 0) return;
  // Set before the dialog is spawned, so later ticks return at the top and cannot open a second
  // one.
  _timeUp = true;
  _timer->stop();
  spawn(_handleTimeUp(), QStringLiteral("QuizExam.timeUp"), ErrorKind::caught);
}

void QuizExamScreen::runOutOfTime() {
  if (!_timerStarted || _timeUp || _submitting) return;
  // Moves the start back by the whole limit, so tick() finds 0 left. The qint64 matters: 3600 *
  // 1'000'000 does not fit in a 32-bit int.
  _startMicros = _services.clock->nowMicroseconds() - qint64(_limit) * 1'000'000;
  tick();
}

// The dialog's answer is not looked at: however it ends, the submission follows if the page is
// still mounted. That check comes first because the page may be destroyed while the coroutine
// waits.
QCoro::Task<void> QuizExamScreen::_handleTimeUp() {
  QPointer<QuizExamScreen> self(this);
  auto* dialog = new DialogOverlay(this);
  dialog->setObjectName(QStringLiteral("quizTimeUp"));
  dialog->setDismissible(false);
  dialog->setTitle(tr2("Čas vypršel", "Time's up"));
  auto* text = new QLabel(
      tr2("Test bude automaticky odeslán.", "The exam will be submitted automatically."), dialog);
  text->setWordWrap(true);
  dialog->body()->addWidget(text);
  dialog->addButton(tr2("Odeslat", "Submit"), QStringLiteral("text"),
                    [dialog] { dialog->finish(QVariant(true)); });
  dialog->open();
  co_await dialog->result();
  if (!isMounted(self)) co_return;
  co_await _submit();
}

QCoro::Task<void> QuizExamScreen::_confirmSubmit() {
  if (!_shown || _submitting) co_return;
  QPointer<QuizExamScreen> self(this);
  const int unanswered = static_cast<int>(_shown->questions.size()) - _answers.size();
  ConfirmDialogOptions options;
  options.title = tr2("Odeslat test?", "Submit exam?");
  options.message = unanswered < 1
                        ? tr2("Zodpověděl/a jsi všechny otázky.", "You answered all questions.")
                        : AppLocalizations::of().quizExamConfirmUnanswered(unanswered);
  options.confirmLabel = tr2("Odeslat", "Submit");
  options.cancelLabel = tr2("Zrušit", "Cancel");
  const std::optional<bool> confirmed = co_await showConfirmDialog(this, std::move(options));
  // A refusal and an empty answer both leave the exam as it is. If the time ran out behind this
  // dialog, _submit() turns away a second call while one is running.
  if (!isMounted(self) || confirmed != true) co_return;
  co_await _submit();
}

QCoro::Task<void> QuizExamScreen::_submit() {
  if (_submitting || !_shown || !_services.quiz) co_return;
  QPointer<QuizExamScreen> self(this);
  // Up to time-up the time taken is the clock's, never beyond the limit (a machine that slept
  // past it has not yet counted it up); at time-up it is exactly the limit, which counting ticks
  // reaches whenever the last tick comes (a limit of 0 counts the one tick that ended it).
  if (!_timeUp && _timerStarted) _remaining = _limit - _elapsedSeconds();
  // With a limit of 600 and 380 left this gives 220. If 900 seconds have elapsed, _remaining is
  // -300 and the resulting 900 is cut to 600.
  const int duration =
      _timeUp ? std::max(_limit, 1) : std::clamp(_limit - _remaining, 0, std::max(_limit, 1));
  // Set before the first co_await, so choices, ticks and a second submission are already shut out
  // when the coroutine suspends.
  _submitting = true;
  _timer->stop();
  _rebuild();
  QPointer<QuizProvider> quiz(_services.quiz);
  std::optional<QuizResult> result;
  try {
    result = co_await quiz->submitExam(_answers, duration, _setId);
  } catch (const std::exception&) {
    // An exception and an empty result take the same failure path below.
    result.reset();
  }
  if (!isMounted(self)) co_return;
  if (result) {
    auto* page = new QuizResultScreen(*result, *_shown);
    AppNavigator* navigator = quizNavigatorOf(this);
    if (!navigator) {
      // The new page has no parent yet, so it has to be deleted here.
      delete page;
      co_return;
    }
    // The result takes the exam's place: going back from it skips the exam.
    QList<AppNavigator::Page> pages = navigator->pages();
    for (AppNavigator::Page& entry : pages) {
      if (entry.widget == this) entry = AppNavigator::Page{page, entry.location, nullptr};
    }
    navigator->setPages(pages);
    co_return;
  }
  // Cleared first: otherwise _rebuild() would keep the submitting text and the tick in
  // _resumeTimer() would return early.
  _submitting = false;
  _rebuild();
  showSnackBar(this, tr2("Nepodařilo se odeslat test. Zkus to znovu.",
                         "Could not submit exam. Please try again."));
  _resumeTimer();
}

QString QuizExamScreen::state() const {
  QWidget* current = _body->currentWidget();
  if (current == _spinner) return QStringLiteral("loading");
  if (current == _error) return QStringLiteral("error");
  if (current == _submittingText) return QStringLiteral("submitting");
  return QStringLiteral("exam");
}

QString QuizExamScreen::titleText() const { return _title->text(); }
// The bar counts in thousandths: a value of 250 is 0.25.
double QuizExamScreen::progress() const { return _progress->value() / 1000.0; }
QList<QuizOptionTile*> QuizExamScreen::optionTiles() const {
  return _pages->findChildren<QuizOptionTile*>();
}
