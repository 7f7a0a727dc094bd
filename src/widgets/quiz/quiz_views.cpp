/*
 * Builds the widgets that the quiz screens put together: bars, a message view, option tiles and
 * the layout of a whole question. An option tile has one look at a time, and its fill, border,
 * mark and text colour are all worked out from that look, so a screen changes them together
 * through setLook. Colours painted by hand are read from the theme while painting, whereas a
 * button's icon is made again when the theme signals a change. The question layout takes widgets
 * made beforehand and places them in one scrolling column or in two panes.
 */
#include "widgets/quiz/quiz_views.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "config/media_request.h"
#include "config/outside_address.h"
#include "l10n/app_localizations.h"
#include "widgets/common/icons.h"
#include "widgets/common/network_image_view.h"
#include "widgets/common/page_title_bar.h"
#include "widgets/common/progress_ring.h"
#include "widgets/common/text_role.h"

QWidget* quizAppBar(QWidget* parent, QLabel** title, QWidget* action) {
  auto* bar = new QWidget(parent);
  bar->setObjectName(QStringLiteral("quizAppBar"));
  const PageTitleBar top = makePageTitleBar(bar, {16, 12, 16, 4});
  auto* row = top.bar;
  bar->setLayout(row);
  QLabel* label = top.title;
  label->setObjectName(QStringLiteral("quizTitle"));
  // The action becomes a child of the bar, which then deletes it along with its other children. It
  // is added last, so it stands after whatever makePageTitleBar has put in the row.
  if (action) {
    action->setParent(bar);
    row->addWidget(action);
  }
  if (title) *title = label;
  return bar;
}

QWidget* quizCenteredSpinner(QWidget* parent) {
  auto* page = new QWidget(parent);
  auto* column = new QVBoxLayout(page);
  // The equal stretches above and below share the spare height, which keeps the ring in the middle
  // at any page size.
  column->addStretch();
  column->addWidget(new ProgressRing(40, page), 0, Qt::AlignCenter);
  column->addStretch();
  return page;
}

QProgressBar* quizProgressBar(QWidget* parent) {
  auto* bar = new QProgressBar(parent);
  bar->setObjectName(QStringLiteral("quizProgress"));
  // The bar counts whole steps, so a fraction is stored in thousandths. setQuizProgress multiplies
  // by the same 1000, and the two must change together.
  bar->setRange(0, 1000);
  bar->setTextVisible(false);
  bar->setFixedHeight(4);
  return bar;
}

void setQuizProgress(QProgressBar* bar, double fraction) {
  // A count of 0 divided by 0 gives NaN, which std::clamp would let through and which has no
  // defined conversion to int. It shows as an empty bar, and so does an infinite value. Otherwise
  // 3 of 8 gives 0.375 and a value of 375, while 1.2 stops at 1000.
  if (!std::isfinite(fraction)) fraction = 0;
  bar->setValue(static_cast<int>(std::clamp(fraction, 0.0, 1.0) * 1000));
}

namespace {

// The heading is the card's own text and is set again on a language change. The body is the
// caller's text and stays as it was given.
class ExplanationCard : public QWidget {
 public:
  ExplanationCard(const QString& text, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("quizExplanation"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(4);
    _heading = new QLabel(this);
    _heading->setFont(Theme::font(TextStyle::LabelLarge));
    column->addWidget(_heading);
    auto* body = new QLabel(text, this);
    // Plain text shows characters such as < and & as they stand, where the label would otherwise
    // guess whether the text is rich text.
    body->setTextFormat(Qt::PlainText);
    body->setWordWrap(true);
    column->addWidget(body);
    _retranslate();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 12, 12);
    // The colour is looked up at each paint, so a repaint is enough to bring the card to a new
    // theme.
    painter.fillPath(path, Theme::instance().colors().surfaceContainerHighest);
  }
  void changeEvent(QEvent* event) override {
    if (event->type() == QEvent::LanguageChange) _retranslate();
    QWidget::changeEvent(event);
  }

 private:
  void _retranslate() { _heading->setText(tr2("Vysvětlení", "Explanation")); }
  QLabel* _heading = nullptr;
};

}  // namespace

QWidget* quizExplanationCard(const QString& text, QWidget* parent) {
  return new ExplanationCard(text, parent);
}

QuizMessageView::QuizMessageView(std::function<void()> onRetry, QWidget* parent) : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(12);
  column->addStretch();
  _text = new QLabel(this);
  _text->setObjectName(QStringLiteral("quizMessage"));
  _text->setAlignment(Qt::AlignCenter);
  _text->setWordWrap(true);
  column->addWidget(_text);
  // An empty function leaves _retry null. retryButton() then returns null, and setMessage has to
  // check for it.
  if (onRetry) {
    _retry = new QPushButton(this);
    _retry->setObjectName(QStringLiteral("quizRetry"));
    _retry->setProperty("variant", QStringLiteral("filled"));
    _retry->setText(tr2("Zkusit znovu", "Try again"));
    // The view is the context of the connection, so the callback is dropped with the view and
    // cannot run after it is gone.
    connect(_retry, &QPushButton::clicked, this, std::move(onRetry));
    column->addWidget(_retry, 0, Qt::AlignCenter);
  }
  column->addStretch();
}

// The view does not listen for language changes itself. Setting the button's text here as well
// brings it to the current language whenever the screen sets its message anew.
void QuizMessageView::setMessage(const QString& text, TextStyle style) {
  _text->setText(text);
  _text->setFont(Theme::font(style));
  if (_retry) _retry->setText(tr2("Zkusit znovu", "Try again"));
}

QString QuizMessageView::message() const { return _text->text(); }

QuizOptionTile::QuizOptionTile(const QuizOption& option, Style style, ImageCache* cache,
                               QWidget* parent)
    : QWidget(parent), _optionId(option.id), _style(style) {
  setObjectName(QStringLiteral("quizOption"));
  // The tile can take focus by Tab as well as by a click, and it needs focus for keyPressEvent to
  // receive Space and Enter.
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_Hover);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 12, 12, 12);
  row->setSpacing(12);
  // A missing address and an empty one are treated alike: no picture widget is made and the text
  // starts at the left margin.
  if (option.imageUrl && !option.imageUrl->isEmpty()) {
    auto* picture = new NetworkImageView(this);
    picture->setObjectName(QStringLiteral("quizOptionPicture"));
    if (cache) picture->setCache(cache);
    picture->setFit(NetworkImageView::Fit::Cover);
    picture->setCornerRadius(8);
    // The size is fixed before any image has loaded, so the row does not jump when the picture
    // arrives.
    picture->setFixedSize(80, 60);
    // An address the server gives for everyone: no credentials go with it.
    picture->setSource(outside_address::quizPicture.read(*option.imageUrl, std::nullopt).url);
    row->addWidget(picture);
  }
  _label = new QLabel(option.text.value_or(QString()), this);
  _label->setTextFormat(Qt::PlainText);
  _label->setWordWrap(true);
  _label->setFont(Theme::font(TextStyle::BodyMedium));
  // The label takes all the spare width, which pushes the mark to the right edge and lines the
  // marks up from tile to tile.
  row->addWidget(_label, 1);
  // The slot only reserves room; paintEvent draws the icon into its geometry. The room is kept in
  // the plain look too, so the text does not wrap differently once a mark appears.
  _markSlot = new QWidget(this);
  _markSlot->setFixedSize(_style.markSize, _style.markSize);
  _markSlot->setAttribute(Qt::WA_TransparentForMouseEvents);
  row->addWidget(_markSlot);
  _applyTextColour();
}

void QuizOptionTile::setLook(Look look) {
  // Setting the same look again costs no repaint. The new look must be stored before
  // _applyTextColour runs, because that reads _look.
  if (_look == look) return;
  _look = look;
  _applyTextColour();
  update();
}

QString QuizOptionTile::text() const { return _label->text(); }

QColor QuizOptionTile::fillColor() const {
  const ColorScheme& c = Theme::instance().colors();
  // Without a default case, a compiler that warns about enums can point out a look added later.
  // The return after the switch covers a value outside the enum.
  switch (_look) {
    case Look::plain:
      return Qt::transparent;
    case Look::chosenCorrect:
      return Theme::withOpacity(c.green700, 0.15);
    case Look::chosenWrong:
      return Theme::withOpacity(c.red700, 0.15);
    case Look::correctNotChosen:
      // The strength comes from the tile's style, so screens can differ here: with the default of
      // 0.10 the fill is fainter than the 0.15 of a chosen option.
      return Theme::withOpacity(c.green700, _style.weakGreen);
    case Look::examChosen:
      return c.primaryContainer;
  }
  return Qt::transparent;
}

QColor QuizOptionTile::borderColor() const {
  const ColorScheme& c = Theme::instance().colors();
  switch (_look) {
    case Look::plain:
      return c.outlineVariant;
    // Both correct looks share one border, so the strength of the fill, and the outlined mark
    // where the style asks for it, tell them apart.
    case Look::chosenCorrect:
    case Look::correctNotChosen:
      return c.green700;
    case Look::chosenWrong:
      return c.red700;
    case Look::examChosen:
      return c.primary;
  }
  return c.outlineVariant;
}

int QuizOptionTile::borderWidth() const { return _look == Look::examChosen ? 2 : 1; }

QString QuizOptionTile::markIcon() const {
  switch (_look) {
    case Look::plain:
      // The empty name tells paintEvent to draw no mark.
      return {};
    case Look::chosenCorrect:
      return QStringLiteral("check_circle");
    case Look::chosenWrong:
      return QStringLiteral("cancel");
    case Look::correctNotChosen:
      return _style.outlinedWeakMark ? QStringLiteral("check_circle_outline")
                                     : QStringLiteral("check_circle");
    case Look::examChosen:
      return QStringLiteral("radio_button_checked");
  }
  return {};
}

void QuizOptionTile::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // A pen is centred on its path, so half of the border would fall outside the widget and be cut
  // off. Moving the path in by half the width keeps it whole: 0.5 for a border of 1, and 1 for the
  // exam border of 2.
  const qreal half = borderWidth() / 2.0;
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), 12, 12);
  painter.fillPath(path, fillColor());
  QColor border = borderColor();
  // The focus colour appears only while the tile has a callback to run. Without one, a focused
  // tile keeps the border of its look, so a result is not hidden. QWidget repaints on a change of
  // focus by itself.
  if (hasFocus() && _onTap) border = Theme::instance().colors().primary;
  painter.setPen(QPen(border, borderWidth()));
  painter.drawPath(path);
  const QString icon = markIcon();
  if (!icon.isEmpty()) {
    const ColorScheme& c = Theme::instance().colors();
    // Green is left for the two correct looks. The plain look does not get this far, as its icon
    // name is empty.
    const QColor colour = _look == Look::chosenWrong  ? c.red700
                          : _look == Look::examChosen ? c.primary
                                                      : c.green700;
    paintMaterialIcon(painter, icon, QRectF(_markSlot->geometry()), colour);
  }
}

void QuizOptionTile::mousePressEvent(QMouseEvent* event) {
  // Taken here, also when it lands on the text: the release then comes back to the tile.
  if (event->button() == Qt::LeftButton && _onTap) {
    event->accept();
    return;
  }
  // The base class ignores the press, so a tile without a callback lets it travel on to its
  // parent.
  QWidget::mousePressEvent(event);
}

void QuizOptionTile::mouseReleaseEvent(QMouseEvent* event) {
  // Having taken the press, the tile also gets a release that happens outside it. The check on the
  // rectangle lets the user cancel by dragging away: on a tile 300 wide, a release at x = 320 does
  // nothing.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _onTap) {
    _onTap();
    return;
  }
  QWidget::mouseReleaseEvent(event);
}

void QuizOptionTile::keyPressEvent(QKeyEvent* event) {
  // Key_Return is the main key and Key_Enter the one on the number pad. Other keys, and these when
  // there is no callback, go on to the base class.
  if ((event->key() == Qt::Key_Space || event->key() == Qt::Key_Return ||
       event->key() == Qt::Key_Enter) &&
      _onTap) {
    _onTap();
    return;
  }
  QWidget::keyPressEvent(event);
}

void QuizOptionTile::changeEvent(QEvent* event) {
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
    _applyTextColour();
  QWidget::changeEvent(event);
}

void QuizOptionTile::_applyTextColour() {
  // A change event may be delivered before the constructor has made the label.
  if (!_label) return;
  // The chosen exam option lies on the primary container and needs the text colour that belongs to
  // it. The other looks are clear or thin tints, on which the normal text colour is kept.
  setTextRole(_label, _look == Look::examChosen ? TextRole::onPrimaryContainer : TextRole::normal);
}

QuizOptionTile::Look quizAnsweredLook(bool chosen, bool correct) {
  // The order matters: once this line has failed, a chosen option must be wrong. If the user
  // picked option 7 and option 9 is right, 7 becomes chosenWrong, 9 correctNotChosen and the rest
  // plain.
  if (chosen && correct) return QuizOptionTile::Look::chosenCorrect;
  if (chosen) return QuizOptionTile::Look::chosenWrong;
  if (correct) return QuizOptionTile::Look::correctNotChosen;
  return QuizOptionTile::Look::plain;
}

namespace {

// The line between the two panes, in the outline-variant colour of the scheme shown.
class QuizDivider : public QWidget {
 public:
  explicit QuizDivider(QWidget* parent) : QWidget(parent) { setFixedWidth(1); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter(this).fillRect(rect(), Theme::instance().colors().outlineVariant);
  }
};

QScrollArea* quizScrollPane(QWidget* parent, QVBoxLayout** column, QMargins margins) {
  auto* scroll = new QScrollArea(parent);
  scroll->setFrameShape(QFrame::NoFrame);
  // The content follows the width of the viewport, so long texts wrap. That is needed because the
  // horizontal scroll bar is switched off.
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* content = new QWidget(scroll);
  *column = new QVBoxLayout(content);
  (*column)->setContentsMargins(margins);
  (*column)->setSpacing(0);
  // The scroll area takes ownership of the content here, with its layout already set. Callers fill
  // the column afterwards through the pointer they were given.
  scroll->setWidget(content);
  return scroll;
}

void addOptions(QVBoxLayout* column, const QuizQuestionParts& parts) {
  for (QWidget* option : parts.options) {
    column->addWidget(option);
    column->addSpacing(8);
  }
  if (parts.afterOptions) {
    // Each option, the last one too, is followed by 8, so this widget starts 12 below the last
    // option.
    column->addSpacing(4);
    column->addWidget(parts.afterOptions);
  }
}

}  // namespace

QLabel* quizQuestionText(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QStringLiteral("quizQuestionText"));
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setFont(Theme::font(TextStyle::TitleMedium));
  return label;
}

// The text is required, while the media and the two extra widgets may be null. Widgets that are
// placed become children of the pane they land in and are deleted with it.
QWidget* quizQuestionLayout(const QuizQuestionParts& parts, bool landscape, QWidget* parent) {
  if (!landscape) {
    QVBoxLayout* column = nullptr;
    QScrollArea* scroll = quizScrollPane(parent, &column, QMargins(16, 16, 16, 80));
    if (parts.media) {
      column->addWidget(parts.media);
      column->addSpacing(12);
    }
    column->addWidget(parts.text);
    column->addSpacing(16);
    addOptions(column, parts);
    column->addStretch(1);
    // This widget gets no place in the portrait column and keeps the parent it had. Left visible,
    // it could show at a stray position there.
    if (parts.underText) parts.underText->hide();
    return scroll;
  }
  auto* panes = new QWidget(parent);
  auto* row = new QHBoxLayout(panes);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  QVBoxLayout* left = nullptr;
  // Both panes have a stretch of 1 and the divider a fixed width, so 801 is shared out as 400, 1
  // and 400. Each pane scrolls on its own, and the options stay put while a long question is read.
  row->addWidget(quizScrollPane(panes, &left, QMargins(16, 16, 16, 16)), 1);
  if (parts.media) {
    left->addWidget(parts.media);
    left->addSpacing(12);
  }
  left->addWidget(parts.text);
  if (parts.underText) {
    left->addSpacing(8);
    left->addWidget(parts.underText);
  }
  left->addStretch(1);
  auto* divider = new QuizDivider(panes);
  row->addWidget(divider);
  QVBoxLayout* right = nullptr;
  row->addWidget(quizScrollPane(panes, &right, QMargins(12, 16, 12, 80)), 1);
  addOptions(right, parts);
  right->addStretch(1);
  return panes;
}

// The colour is passed as a pointer to a member of the scheme, not as a value, so each run of
// `apply` reads it from the scheme in force at that time.
void setQuizButtonIcon(QAbstractButton* button, const QString& name, QColor ColorScheme::*colour) {
  const auto apply = [button, name, colour] {
    button->setIcon(makeMaterialIcon(name, Theme::instance().colors().*colour));
  };
  apply();
  // The button is the context, so the connection ends with it. Calling this again for the same
  // button adds a connection; they run in the order they were made, so the latest icon is the one
  // that remains.
  QObject::connect(&Theme::instance(), &Theme::changed, button, apply);
}
