/*
 * Shows the outcome of a handed-in exam on one page and lets the user walk through its questions
 * on a second one. Both pages own copies of the result and the exam, so they need neither the
 * provider nor the server once built. The result page creates its labels once and only refills
 * their texts, while the review page discards and recreates its question on every step or language
 * change. The verdict, the score and the correct options come from the result, the question texts
 * and options from the exam, and the review joins the two by question id.
 */
#include "screens/quiz/quiz_result_screen.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "navigation/app_navigator.h"
#include "screens/quiz/quiz_sets_screen.h"
#include "widgets/common/icons.h"
#include "widgets/common/text_role.h"
#include "widgets/common/theme.h"
#include "widgets/quiz/quiz_media_widget.h"
#include "widgets/quiz/quiz_views.h"

namespace {

// Pops only while the page is on top. A second click that comes when the page has already been
// popped therefore does not take the page beneath with it.
void popPage(QWidget* page) {
  if (AppNavigator* navigator = quizNavigatorOf(page); navigator && navigator->topPage() == page)
    navigator->maybePop();
}

}  // namespace

// Builds the widgets without their texts. Those come from _retranslate at the end, which needs
// every label and button to exist already.
QuizResultScreen::QuizResultScreen(QuizResult result, QuizExam exam, QWidget* parent)
    : QWidget(parent), _result(std::move(result)), _exam(std::move(exam)) {
  setObjectName(QStringLiteral("QuizResultScreen"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(quizAppBar(this, &_title));
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* content = new QWidget(scroll);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(0);
  const ColorScheme& colors = Theme::instance().colors();
  // The colour is read once, at construction, and stays with the icon as long as the page lives.
  const QColor tone = _result.passed ? colors.green700 : colors.red700;
  auto* icon = new MaterialIconLabel(verdictIcon(), 80, tone, content);
  icon->setObjectName(QStringLiteral("quizVerdictIcon"));
  column->addWidget(icon, 0, Qt::AlignHCenter);
  column->addSpacing(16);
  _verdict = new QLabel(content);
  _verdict->setObjectName(QStringLiteral("quizVerdict"));
  QFont headline = Theme::font(TextStyle::HeadlineSmall);
  headline.setBold(true);
  _verdict->setFont(headline);
  _verdict->setAlignment(Qt::AlignCenter);
  _verdict->setWordWrap(true);
  setTextRole(_verdict, _result.passed ? TextRole::success : TextRole::danger);
  column->addWidget(_verdict);
  column->addSpacing(8);
  _score = new QLabel(content);
  _score->setObjectName(QStringLiteral("quizScore"));
  _score->setFont(Theme::font(TextStyle::TitleLarge));
  _score->setAlignment(Qt::AlignCenter);
  column->addWidget(_score);
  column->addSpacing(4);
  _threshold = new QLabel(content);
  _threshold->setObjectName(QStringLiteral("quizThreshold"));
  _threshold->setAlignment(Qt::AlignCenter);
  _threshold->setWordWrap(true);
  setTextRole(_threshold, TextRole::secondary);
  column->addWidget(_threshold);
  column->addSpacing(32);
  _review = new QPushButton(content);
  _review->setProperty("variant", QStringLiteral("filled"));
  setQuizButtonIcon(_review, QStringLiteral("list"), &ColorScheme::onPrimary);
  // The review gets its own copies of the result and the exam, so it does not refer back to this
  // page.
  connect(_review, &QPushButton::clicked, this, [this] {
    if (AppNavigator* navigator = quizNavigatorOf(this))
      navigator->push(new QuizReviewScreen(_result, _exam));
  });
  column->addWidget(_review);
  column->addSpacing(12);
  _close = new QPushButton(content);
  _close->setProperty("variant", QStringLiteral("outlined"));
  connect(_close, &QPushButton::clicked, this, [this] { popPage(this); });
  column->addWidget(_close);
  column->addStretch(1);
  scroll->setWidget(content);
  layout->addWidget(scroll, 1);
  _retranslate();
}

void QuizResultScreen::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) _retranslate();
  QWidget::changeEvent(event);
}

QString QuizResultScreen::verdictText() const { return _verdict->text(); }

// The one place that sets this page's visible texts. It runs after construction and on every
// language change, so a text added to the page belongs here and not in the constructor.
void QuizResultScreen::_retranslate() {
  const AppLocalizations& l = AppLocalizations::of();
  _title->setText(tr2("Výsledek", "Result"));
  _verdict->setText(_result.passed ? tr2("Prošel/a! 🎉", "Passed! 🎉") : tr2("Neprošel/a", "Failed"));
  _score->setText(
      l.quizResultScore(static_cast<int>(_result.score), static_cast<int>(_result.maxScore)));
  _threshold->setText(l.quizResultPassThreshold(static_cast<int>(_result.passScore)));
  _review->setText(tr2("Projít otázky s řešením", "Review with solutions"));
  _close->setText(tr2("Zavřít", "Close"));
}

// Builds the frame that stays for the whole review: bar, progress, an empty body and the bottom
// row. _show fills in the question and decides which of the buttons are visible, so it has to come
// last.
QuizReviewScreen::QuizReviewScreen(QuizResult result, QuizExam exam, QWidget* parent)
    : QWidget(parent), _result(std::move(result)), _exam(std::move(exam)) {
  setObjectName(QStringLiteral("QuizReviewScreen"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  _markSlot = new QWidget;
  // The slot is 36 wide for a mark of 24: the mark sits at the left edge and the other 12 keep it
  // off the end of the bar. The fixed size also keeps the title from shifting while the mark is
  // replaced.
  _markSlot->setFixedSize(24 + 12, 24);
  layout->addWidget(quizAppBar(this, &_title, _markSlot));
  _progress = quizProgressBar(this);
  layout->addWidget(_progress);
  _body = new QWidget(this);
  auto* bodyLayout = new QVBoxLayout(_body);
  bodyLayout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(_body, 1);
  auto* bottom = new QWidget(this);
  auto* row = new QHBoxLayout(bottom);
  row->setContentsMargins(16, 8, 16, 16);
  _back = new QPushButton(bottom);
  _back->setObjectName(QStringLiteral("quizReviewBack"));
  _back->setProperty("variant", QStringLiteral("outlined"));
  setQuizButtonIcon(_back, QStringLiteral("arrow_back"), &ColorScheme::primary);
  // The button carries an icon and no text, so this name is what a screen reader announces.
  _back->setAccessibleName(tr2("Předchozí otázka", "Previous question"));
  connect(_back, &QPushButton::clicked, this, [this] { setCurrentIndex(_currentIndex - 1); });
  row->addWidget(_back);
  row->addStretch(1);
  _forward = new QPushButton(bottom);
  _forward->setObjectName(QStringLiteral("quizReviewForward"));
  _forward->setProperty("variant", QStringLiteral("tonal"));
  setQuizButtonIcon(_forward, QStringLiteral("arrow_forward"), &ColorScheme::onSecondaryContainer);
  _forward->setAccessibleName(tr2("Další otázka", "Next question"));
  connect(_forward, &QPushButton::clicked, this, [this] { setCurrentIndex(_currentIndex + 1); });
  row->addWidget(_forward);
  _close = new QPushButton(bottom);
  _close->setProperty("variant", QStringLiteral("filled"));
  connect(_close, &QPushButton::clicked, this, [this] { popPage(this); });
  row->addWidget(_close);
  layout->addWidget(bottom);
  _show();
}

void QuizReviewScreen::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) _show();
  QWidget::changeEvent(event);
}

void QuizReviewScreen::setCurrentIndex(int index) {
  // An index out of range is ignored, which lets the arrow buttons pass the current index plus or
  // minus one unchecked. With five questions, -1 and 5 do nothing. The current index is ignored
  // too, saving a needless rebuild.
  if (index < 0 || index >= _exam.questions.size() || index == _currentIndex) return;
  _currentIndex = index;
  _show();
}

// Looks the item up by question id and not by position, so the result may list its items in
// another order than the exam or leave some out.
QuizResultItem QuizReviewScreen::currentItem() const {
  QuizResultItem substitute;
  // With -1, no option is marked as correct when the result says nothing about the question,
  // provided ids are not negative.
  substitute.correctOptionId = -1;
  // The current index is 0 even for an exam without questions, so the list must not be read before
  // this check.
  if (_exam.questions.isEmpty()) return substitute;
  const qint64 id = _exam.questions[_currentIndex].id;
  for (const QuizResultItem& item : _result.results) {
    if (item.questionId == id) return item;
  }
  substitute.questionId = id;
  return substitute;
}

QString QuizReviewScreen::titleText() const { return _title->text(); }

QString QuizReviewScreen::verdictIcon() const {
  return currentItem().correct ? QStringLiteral("check_circle") : QStringLiteral("cancel");
}

// Redraws the page for the current index. The constructor, a change of index and a change of
// language all come through here, so everything that depends on the question or the language is
// set anew.
void QuizReviewScreen::_show() {
  const int count = static_cast<int>(_exam.questions.size());
  _close->setText(tr2("Zavřít", "Close"));
  if (_question) {
    // Deletion waits for the event loop, so the old question is hidden at once; otherwise it would
    // share the body with the new one until then. Clearing the pointer keeps the accessors from
    // finding its tiles.
    _question->hide();
    _question->deleteLater();
    _question = nullptr;
  }
  // The mark is a plain label that starts none of the calls leading here, so it can be deleted
  // immediately. On the first run the pointer is null, which delete accepts.
  delete _mark;
  _mark = nullptr;
  if (count == 0) {
    // An exam without questions has nothing to review: an empty page and the way out.
    _title->setText(QStringLiteral("0 / 0"));
    setQuizProgress(_progress, 0);
    _back->hide();
    _forward->hide();
    _close->show();
    return;
  }
  const QuizQuestion& question = _exam.questions[_currentIndex];
  const QuizResultItem item = currentItem();
  // Positions count from 1 for the reader: index 0 of 5 shows as "1 / 5".
  _title->setText(QStringLiteral("%1 / %2").arg(_currentIndex + 1).arg(count));
  const ColorScheme& colors = Theme::instance().colors();
  _mark = new MaterialIconLabel(verdictIcon(), 24, item.correct ? colors.green700 : colors.red700,
                                _markSlot);
  _mark->setObjectName(QStringLiteral("quizReviewMark"));
  // The slot has no layout, so the mark is placed by hand. It also needs its own show call, since
  // a child added to a parent that is already visible stays hidden.
  _mark->move(0, 0);
  _mark->show();
  // The question on show counts as done: index 2 of 4 gives 0.75 and the last one gives 1. The
  // cast keeps the division from being cut to a whole number.
  setQuizProgress(_progress, double(_currentIndex + 1) / count);
  auto* holder = new QWidget(_body);
  auto* column = new QVBoxLayout(holder);
  column->setContentsMargins(0, 0, 0, 0);
  QuizQuestionParts parts;
  // A view of its own for every question: each shows its own media.
  if (question.mediaUrl && !question.mediaUrl->isEmpty())
    parts.media = new QuizMediaWidget(question.mediaType, *question.mediaUrl, holder);
  parts.text = quizQuestionText(question.text, holder);
  for (const QuizOption& option : question.options) {
    // The tiles only display here: they get no callback for a choice and, below, no keyboard
    // focus.
    auto* tile =
        new QuizOptionTile(option, {.weakGreen = 0.08, .outlinedWeakMark = true}, nullptr, holder);
    tile->setFocusPolicy(Qt::NoFocus);
    // Chosen and correct are judged separately. If option 7 was chosen and 9 is correct, tile 7
    // gets (true, false), tile 9 gets (false, true) and the rest (false, false); a right choice
    // gets both flags on one tile.
    tile->setLook(
        quizAnsweredLook(item.chosenOptionId == option.id, item.correctOptionId == option.id));
    parts.options << tile;
  }
  if (question.explanation && !question.explanation->isEmpty())
    parts.afterOptions = quizExplanationCard(*question.explanation, holder);
  column->addWidget(quizQuestionLayout(parts, false, holder));
  _body->layout()->addWidget(holder);
  _question = holder;
  _back->setVisible(_currentIndex > 0);
  // Forward and close take turns at the right end. Of three questions, the first shows forward,
  // the second back and forward, the third back and close. A single question shows close alone.
  const bool last = _currentIndex == count - 1;
  _forward->setVisible(!last);
  _close->setVisible(last);
}

QList<QuizOptionTile*> QuizReviewScreen::optionTiles() const {
  // Searching below the current holder leaves out tiles of an earlier question that still await
  // deletion. An exam without questions has no holder and gives an empty list.
  return _question ? _question->findChildren<QuizOptionTile*>() : QList<QuizOptionTile*>();
}
QuizMediaWidget* QuizReviewScreen::media() const {
  return _question ? _question->findChild<QuizMediaWidget*>() : nullptr;
}
