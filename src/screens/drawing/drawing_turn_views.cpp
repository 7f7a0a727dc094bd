/*
 * Builds the widgets for looking at turns and answering them: a picture taken from a payload, a
 * card for one turn, and the history, guess and vote sheets. A picture tries the embedded bytes,
 * then the link, and otherwise falls back to a message or a blank space. The history sheet loads
 * its turns itself through the loader it is given. The guess and vote sheets send nothing: they
 * pass a text or an index to BottomSheet::close, and the flow that opened the sheet acts on it.
 */
#include "screens/drawing/drawing_turn_views.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>

#include "l10n/app_localizations.h"
#include "screens/drawing/drawing_game_texts.h"
#include "screens/drawing/drawing_icons.h"
#include "screens/drawing/drawing_turn_pictures.h"
#include "utils/spawn.h"
#include "widgets/common/bottom_sheet.h"
#include "widgets/common/icons.h"
#include "widgets/common/network_image_view.h"
#include "widgets/common/progress_ring.h"
#include "widgets/common/theme.h"

namespace drawing_turn_views_detail {

QLabel* textLabel(const QString& text, TextStyle style, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  // Names, guesses and server messages pass through here. Plain text keeps a label from reading
  // them as markup, which it would otherwise detect by itself.
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setFont(Theme::font(style));
  return label;
}

// An icon beside a title with an optional second line; an empty line leaves the second label out
// altogether.
QWidget* messageRow(const QString& icon, const QString& title, const QString& line,
                    QWidget* parent) {
  auto* row = new QWidget(parent);
  row->setObjectName(QStringLiteral("drawingMessageRow"));
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(8, 8, 8, 8);
  layout->setSpacing(12);
  layout->addWidget(drawingIconLabel(icon, 28, &ColorScheme::outline, row), 0, Qt::AlignTop);
  auto* column = new QVBoxLayout;
  column->addWidget(textLabel(title, TextStyle::TitleSmall, row));
  if (!line.isEmpty()) {
    auto* secondary = textLabel(line, TextStyle::BodySmall, row);
    secondary->setProperty("role", "secondary");
    column->addWidget(secondary);
  }
  layout->addLayout(column, 1);
  return row;
}

QString cannotShow() { return tr2("Kresbu nejde zobrazit", "Drawing cannot be shown"); }

// The sheet's header: a title, a line under it and the close button.
QWidget* sheetHeader(const QString& title, const QString& subtitle, QWidget* parent) {
  auto* header = new QWidget(parent);
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(0, 0, 0, 0);
  auto* texts = new QVBoxLayout;
  texts->addWidget(textLabel(title, TextStyle::TitleLarge, header));
  if (!subtitle.isEmpty()) {
    auto* line = textLabel(subtitle, TextStyle::BodySmall, header);
    line->setProperty("role", "secondary");
    texts->addWidget(line);
  }
  // The stretch gives the texts all the spare width, which keeps the close button at the right
  // edge.
  row->addLayout(texts, 1);
  auto* close = new QToolButton(header);
  close->setObjectName(QStringLiteral("drawingSheetClose"));
  close->setAutoRaise(true);
  setDrawingButtonIcon(close, QStringLiteral("close"), &ColorScheme::onSurfaceVariant);
  close->setToolTip(tr2("Zrušit", "Cancel"));
  close->setAccessibleName(tr2("Zrušit", "Cancel"));
  // Answers an invalid QVariant, which the flows tell apart from a guess or an index. The header
  // is only the starting point for finding the sheet, so the same header serves all three sheets.
  QObject::connect(close, &QToolButton::clicked, header,
                   [header] { BottomSheet::close(header, QVariant()); });
  row->addWidget(close, 0, Qt::AlignTop);
  return header;
}

QWidget* centredSpinner(QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* column = new QVBoxLayout(box);
  column->addStretch();
  column->addWidget(new ProgressRing(40, box), 0, Qt::AlignCenter);
  column->addStretch();
  return box;
}

// The guess's field: one line that grows to three as the text wraps; Enter submits, Shift+Enter
// starts a new line.
class GuessField : public QPlainTextEdit {
 public:
  GuessField(std::function<void()> onSubmit, QWidget* parent)
      : QPlainTextEdit(parent), _onSubmit(std::move(onSubmit)) {
    // Tab moves on to the submit button instead of writing a tab into the guess.
    setTabChangesFocus(true);
    // Wrapping follows the widget's width, so a change of width can change the number of lines;
    // resizeEvent therefore measures again.
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    connect(this, &QPlainTextEdit::textChanged, this, [this] { fitLines(); });
    fitLines();
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    // Return and the number pad's Enter are different keys in Qt.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && !(event->modifiers() & Qt::ShiftModifier)) {
      if (_onSubmit) _onSubmit();
      // The event is not passed on, otherwise the editor would also insert a line break.
      return;
    }
    QPlainTextEdit::keyPressEvent(event);
  }
  void resizeEvent(QResizeEvent* event) override {
    // The base class goes first, so that the text is wrapped to the new width before its lines are
    // counted.
    QPlainTextEdit::resizeEvent(event);
    fitLines();
  }

 private:
  void fitLines() {
    // A plain text document's layout reports its height in lines, not in pixels, so this is the
    // count of wrapped lines.
    const auto lines = static_cast<int>(document()->documentLayout()->documentSize().height());
    const int shown = std::clamp(lines, 1, 3);
    // A bar only once the text outgrows the three lines shown.
    setVerticalScrollBarPolicy(lines > 3 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    const QMargins margins = contentsMargins();
    // For five lines of text, a line spacing of 20, a document margin of 4 and contents margins of
    // 1 above and below, this gives 3 * 20 + 8 + 2 = 70.
    const int height = shown * fontMetrics().lineSpacing() +
                       2 * static_cast<int>(document()->documentMargin()) + margins.top() +
                       margins.bottom();
    // Setting the height causes a resize, which calls this method again; the comparison ends that
    // round.
    if (height != this->height()) setFixedHeight(height);
  }

  std::function<void()> _onSubmit;
};

}  // namespace drawing_turn_views_detail

using namespace drawing_turn_views_detail;

// ---- One picture ----

DrawingPictureView::DrawingPictureView(const Json& payload, const std::optional<QString>& token,
                                       Fallback fallback, QWidget* parent)
    : QWidget(parent), _fallback(std::move(fallback)) {
  setObjectName(QStringLiteral("drawingPicture"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  if (const std::optional<QByteArray> bytes = _drawingBytesFrom(payload)) {
    // Bytes that decode as Base64 but hold no readable image do not end the search: the link is
    // tried next.
    if (_embedded.loadFromData(*bytes)) {
      _source = QStringLiteral("bytes");
      // Nothing is added to the layout in this case; paintEvent draws the image on the widget
      // itself.
      return;
    }
  }
  if (const std::optional<QString> url = _drawingImageUrlFrom(payload)) {
    const MediaRequest request = drawingPictureRequest(*url, token);
    // An empty request address means there is nothing to fetch, and the picture counts as missing.
    if (!request.url.isEmpty()) {
      _source = QStringLiteral("link");
      _network = new NetworkImageView(this);
      _network->setFit(NetworkImageView::Fit::Contain);
      _network->setCornerRadius(8);
      _network->setPreferredSize(QSize(320, 240));
      _network->setMinimumHeight(160);
      layout->addWidget(_network);
      // Connected before the source is set, so that a failure reported straight away is not lost.
      // The link is copied into the lambda because the local value is gone by then.
      connect(_network, &NetworkImageView::stateChanged, this,
              [this, line = *url](NetworkImageView::State state) {
                if (state != NetworkImageView::State::Failed) return;
                // If the caller gave no second line, the link that failed is shown there.
                if (_fallback.line.isEmpty()) _fallback.line = line;
                showFallback(true);
              });
      _network->setSource(request.url, request.headers);
      return;
    }
  }
  showFallback(false);
}

// Serves both a payload without a picture and a link that failed to load; the difference shows in
// the source's name and in the icon.
void DrawingPictureView::showFallback(bool failed) {
  _source = failed ? QStringLiteral("failed") : QStringLiteral("missing");
  if (_network) _network->hide();
  // The row is made once, however often a failure is reported.
  if (_row) return;
  // A caller that sets a height wants blank space of that height instead of a message, as the vote
  // cards do.
  if (_fallback.emptyHeight > 0) {
    _row = new QWidget(this);
    _row->setFixedHeight(_fallback.emptyHeight);
  } else {
    const QString icon = failed ? QStringLiteral("broken_image_outlined") : _fallback.icon;
    _row = messageRow(icon, _fallback.title.isEmpty() ? cannotShow() : _fallback.title,
                      _fallback.line, this);
  }
  layout()->addWidget(_row);
  // The row came after the first layout when a link fails late, so the parent has to ask for the
  // size again.
  updateGeometry();
}

// For an embedded image the hint is 320 wide with the height that goes with it; otherwise the
// layout's contents decide.
QSize DrawingPictureView::sizeHint() const {
  if (!_embedded.isNull()) return QSize(320, heightForWidth(320));
  return QWidget::sizeHint();
}

int DrawingPictureView::heightForWidth(int width) const {
  if (_embedded.isNull() || _embedded.width() <= 0) return QWidget::heightForWidth(width);
  // Keeps the image's proportions up to a height of 480. At a width of 320 an image of 1024 x 768
  // gets 240, while one of 400 x 1200 would need 960 and gets 480.
  return std::min(width * _embedded.height() / _embedded.width(), 480);
}

void DrawingPictureView::paintEvent(QPaintEvent*) {
  // Links and fallback rows are child widgets and paint themselves.
  if (_embedded.isNull()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.setRenderHint(QPainter::Antialiasing);
  // Fitted whole and centred: in a widget of 480 x 240 an image of 1024 x 768 becomes 320 x 240
  // and starts at x 80.
  const QSize fitted = _embedded.size().scaled(size(), Qt::KeepAspectRatio);
  const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2),
                     fitted);
  QPainterPath clip;
  clip.addRoundedRect(target, 8, 8);
  // The image is cut to the same corner radius of 8 that the network view is given.
  painter.setClipPath(clip);
  painter.drawImage(target, _embedded);
}

// ---- A turn's card ----

QWidget* makeTurnPreviewCard(const CreativeTurn& turn, const QString& label,
                             const std::optional<QString>& token, QWidget* parent) {
  // The payload type chooses the card's content: a guess shows its text, a vote only says that it
  // is one, and anything else is treated as a drawing.
  auto* card = new QFrame(parent);
  card->setObjectName(QStringLiteral("drawingTurnCard"));
  card->setProperty("card", true);
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(12, 12, 12, 12);
  column->setSpacing(8);
  column->addWidget(textLabel(label, TextStyle::TitleSmall, card));
  if (turn.payloadType == QLatin1String("guess_v1")) {
    // The text comes from the server, so a missing key or a value that is not a string is handled
    // as an empty guess.
    const auto text = turn.payload.find("text");
    const QString guess = text != turn.payload.end() && text->is_string()
                              ? QString::fromStdString(text->get<std::string>())
                              : QString();
    auto* row = new QHBoxLayout;
    row->addWidget(
        drawingIconLabel(QStringLiteral("chat_bubble_outline"), 20, &ColorScheme::outline, card));
    row->addWidget(textLabel(guess.isEmpty() ? cannotShow() : tr2("Hádání: ", "Guess: ") + guess,
                             TextStyle::BodyMedium, card),
                   1);
    column->addLayout(row);
  } else if (turn.payloadType == QLatin1String("vote_v1")) {
    auto* row = new QHBoxLayout;
    row->addWidget(
        drawingIconLabel(QStringLiteral("thumb_up_outlined"), 20, &ColorScheme::outline, card));
    row->addWidget(textLabel(tr2("Hlasování", "Vote"), TextStyle::BodyMedium, card), 1);
    column->addLayout(row);
  } else {
    DrawingPictureView::Fallback fallback;
    // Names the payload type under the message when the picture cannot be shown. As long as it is
    // not empty, it also keeps a failed link's address off the card.
    fallback.line = turn.payloadType;
    column->addWidget(new DrawingPictureView(turn.payload, token, fallback, card));
  }
  return card;
}

// ---- The history sheet ----

GameDetailSheet::GameDetailSheet(CreativeGame game, std::optional<QString> token, Loader loader,
                                 QWidget* parent)
    : QWidget(parent),
      _game(std::move(game)),
      _token(std::move(token)),
      _loader(std::move(loader)) {
  setObjectName(QStringLiteral("drawingGameDetail"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 8, 16, 16);
  column->setSpacing(16);
  column->addWidget(sheetHeader(drawingGameTitle(_game), _gameSubtitle(_game), this));
  // Kept apart from the header, so that load can clear and refill this part alone.
  _body = new QVBoxLayout;
  _body->setSpacing(16);
  _body->addWidget(centredSpinner(this));
  column->addLayout(_body);
  column->addStretch();
  // Comes last because the task may run up to its first wait within this call, and load needs
  // _body to exist.
  spawn(load(), QStringLiteral("GameDetailSheet.load"), ErrorKind::caught);
}

// Searches the children, so the list is empty until the turns have been loaded.
QList<DrawingPictureView*> GameDetailSheet::pictures() const {
  return findChildren<DrawingPictureView*>();
}

QCoro::Task<void> GameDetailSheet::load() {
  QPointer<GameDetailSheet> self(this);
  // Stays unset if the load failed, which is how an error is told apart from a game without turns.
  std::optional<QList<CreativeTurn>> turns;
  QString failure;
  try {
    // The loader is called inside the try block as well, so an exception thrown there lands in the
    // error row too.
    auto pending = _loader();
    turns = co_await std::move(pending);
  } catch (const std::exception& error) {
    failure = QString::fromUtf8(error.what());
  }
  // The sheet can be closed during the wait; from here on its members are used.
  if (!self) co_return;
  // Removes the spinner. The layout does not own the widgets it places, so the widget and its item
  // are deleted separately.
  while (QLayoutItem* item = _body->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  if (!turns) {
    _state = QStringLiteral("error");
    _body->addWidget(messageRow(QStringLiteral("error_outline"),
                                tr2("Tahy se nepodařilo načíst", "Could not load turns"), failure,
                                this));
    co_return;
  }
  if (turns->isEmpty()) {
    _state = QStringLiteral("empty");
    _body->addWidget(
        messageRow(QStringLiteral("image_not_supported_outlined"), tr2("Žádné tahy", "No turns"),
                   tr2("Server pro tuhle hru zatím nevrátil žádné uložené kresby.",
                       "The server has not returned any saved drawings for this game yet."),
                   this));
    co_return;
  }
  _state = QStringLiteral("list");
  for (int i = 0; i < turns->size(); ++i) {
    // Turns are numbered from 1 in the order in which the server returned them.
    const QString label = tr2("Tah ", "Turn ") + QString::number(i + 1);
    _labels << label;
    _body->addWidget(makeTurnPreviewCard((*turns)[i], label, _token, this));
  }
}

// ---- The guess sheet ----

GuessSheet::GuessSheet(std::optional<QByteArray> bytes, std::optional<QString> url,
                       std::optional<QString> token, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("drawingGuessSheet"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 8, 16, 16);
  column->setSpacing(12);
  // The sheet's picture: what the caller found, embedded first.
  Json payload = Json::object();
  // The picture is packed into a payload again, so the picture view can treat it like that of any
  // turn. toBase64 writes the padded standard alphabet, which _base64Bytes accepts.
  if (bytes)
    payload["imageBase64"] = bytes->toBase64().toStdString();
  else if (url)
    payload["imageUrl"] = url->toStdString();
  DrawingPictureView::Fallback fallback;
  fallback.icon = QStringLiteral("image_not_supported_outlined");
  fallback.title = tr2("Obrázek pro hádání není k dispozici", "No image available for guessing");
  // A blank that is not empty: it counts as a line the caller gave, so a failed link's address
  // does not appear in its place.
  fallback.line = QStringLiteral(" ");
  _picture = new DrawingPictureView(payload, token, fallback, this);
  column->addWidget(_picture, 1);
  // Enter in the field and the button below both end in _submit_, so the two follow the same
  // rules.
  _field = new GuessField([this] { _submit_(); }, this);
  _field->setObjectName(QStringLiteral("drawingGuessField"));
  _field->setPlaceholderText(tr2("Napiš svůj tip…", "Write your guess…"));
  _field->setAccessibleName(tr2("Napiš svůj tip…", "Write your guess…"));
  column->addWidget(_field);
  _submit = new QPushButton(tr2("Odeslat tip", "Submit guess"), this);
  _submit->setProperty("variant", QStringLiteral("filled"));
  column->addWidget(_submit);
  connect(_submit, &QPushButton::clicked, this, [this] { _submit_(); });
  // Giving the focus to the sheet puts the cursor into the field.
  setFocusProxy(_field);
  // Made last, so that it comes last in the tab order and the field takes the focus as the sheet
  // opens; shown first.
  column->insertWidget(0,
                       sheetHeader(tr2("Co je na obrázku?", "What's in the picture?"), {}, this));
}

// A guess of nothing but spaces is ignored and the sheet stays open. Otherwise the trimmed text
// becomes the sheet's answer.
void GuessSheet::_submit_() {
  const QString guess = _field->toPlainText().trimmed();
  if (guess.isEmpty()) return;
  BottomSheet::close(this, guess);
}

// ---- The vote sheet ----

VoteSheet::VoteSheet(QList<CreativeTurn> candidates, QList<CreativeGameParticipant> participants,
                     std::optional<QString> token, QWidget* parent)
    : QWidget(parent), _candidates(std::move(candidates)), _participants(std::move(participants)) {
  setObjectName(QStringLiteral("drawingVoteSheet"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 8, 16, 16);
  column->setSpacing(12);
  column->addWidget(sheetHeader(tr2("Vyber nejlepší kresbu", "Pick the best drawing"), {}, this));
  // Without candidates there is no card to choose, so the vote button below stays disabled and the
  // sheet can only be closed.
  if (_candidates.isEmpty()) {
    column->addWidget(
        messageRow(QStringLiteral("image_not_supported_outlined"), tr2("Žádné tahy", "No turns"),
                   tr2("Server pro tuhle hru zatím nevrátil žádné uložené kresby.",
                       "The server has not returned any saved drawings for this game yet."),
                   this));
  }
  for (int i = 0; i < _candidates.size(); ++i) {
    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("drawingVoteCard"));
    card->setCursor(Qt::PointingHandCursor);
    auto* inner = new QVBoxLayout(card);
    inner->setContentsMargins(8, 8, 8, 8);
    DrawingPictureView::Fallback fallback;
    // A drawing that cannot be shown leaves 80 px of blank space, so its card can still be seen
    // and chosen.
    fallback.emptyHeight = 80;
    inner->addWidget(new DrawingPictureView(_candidates[i].payload, token, fallback, card));
    const QString name = _playerName(_candidates[i].personId);
    auto* check = drawingIconLabel(QStringLiteral("check_circle"), 18, &ColorScheme::primary, card);
    check->hide();
    if (!name.isEmpty()) {
      auto* row = new QHBoxLayout;
      row->addWidget(check);
      row->addWidget(textLabel(name, TextStyle::BodyMedium, card), 1);
      inner->addLayout(row);
    }
    // A card without a player's name is announced by its position, counted from 1.
    card->setAccessibleName(name.isEmpty() ? tr2("Tah ", "Turn ") + QString::number(i + 1) : name);
    // A QFrame has no click signal, so the sheet watches the card's events and finds the card in
    // eventFilter.
    card->installEventFilter(this);
    auto* fade = new QVariantAnimation(card);
    fade->setDuration(150);
    // The card's own index, captured by value; the loop variable is gone when the animation runs.
    const int at = i;
    connect(fade, &QVariantAnimation::valueChanged, this, [this, at](const QVariant& value) {
      _emphasis[at] = value.toDouble();
      styleCard(at);
    });
    // The cards, check marks, animations and emphasis values are parallel lists under one index,
    // which is also the candidate's. An entry has to be added to all four together.
    _cards << card;
    _checks << check;
    _fades << fade;
    _emphasis << 0.0;
    column->addWidget(card);
  }
  column->addStretch();
  _vote = new QPushButton(tr2("Hlasovat", "Vote"), this);
  _vote->setObjectName(QStringLiteral("drawingVoteButton"));
  _vote->setProperty("variant", QStringLiteral("filled"));
  // Enabled by select once a card has been chosen.
  _vote->setEnabled(false);
  connect(_vote, &QPushButton::clicked, this, [this] {
    // The answer is the index in the candidates; the flow looks the turn up in its own list.
    if (_selected) BottomSheet::close(this, *_selected);
  });
  column->addWidget(_vote);
  // An index out of range keeps the choice and only draws the borders again.
  select(-1);
  // The borders carry fixed colours in their style sheets, so they have to be written again for a
  // new theme. The choice stays as it is.
  connect(&Theme::instance(), &Theme::changed, this, [this] { select(-1); });
}

bool VoteSheet::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease) {
    // An object that is not one of the cards gives -1 and is left alone. The event is passed on in
    // either case.
    const auto index = _cards.indexOf(qobject_cast<QFrame*>(watched));
    if (index >= 0) select(static_cast<int>(index));
  }
  return QWidget::eventFilter(watched, event);
}

QString VoteSheet::_playerName(const std::optional<qint64>& personId) const {
  if (!personId) return {};
  for (const CreativeGameParticipant& participant : _participants) {
    // A participant whose name is blank is skipped, and without a match the card gets no name row.
    if (participant.personId == personId && !participant.displayName.trimmed().isEmpty())
      return participant.displayName;
  }
  return {};
}

// Moves the choice and brings every card in line with it, so the card chosen before fades back
// while the new one fades in.
void VoteSheet::select(int index) {
  if (index >= 0 && index < _candidates.size()) _selected = index;
  for (int i = 0; i < _cards.size(); ++i) {
    const double target = _selected == i ? 1.0 : 0.0;
    QVariantAnimation* fade = _fades[i];
    // A fade still under way is stopped first; its last value stays in _emphasis.
    fade->stop();
    // A card already at its target is only styled again, which is what redraws it after a change
    // of theme.
    if (_emphasis[i] == target) {
      styleCard(i);
    } else {
      // Starts from the present value, not from 0 or 1: a card left at 0.4 by an interrupted fade
      // goes on from 0.4 without a jump.
      fade->setStartValue(_emphasis[i]);
      fade->setEndValue(target);
      fade->start();
    }
    _checks[i]->setVisible(_selected == i);
  }
  _vote->setEnabled(_selected.has_value());
}

void VoteSheet::styleCard(int i) {
  // From the outline's 1 px to the primary colour's 2.5 px as the emphasis goes from 0 to 1.
  const double t = _emphasis[i];
  // Read anew on each call, so a fade that runs during a change of theme picks up the new colours.
  const ColorScheme& colors = Theme::instance().colors();
  const QColor from = colors.outline;
  const QColor to = colors.primary;
  // Each channel is mixed separately: 0 gives the outline's value, 1 the primary colour's and 0.5
  // the middle of the two.
  const QColor mixed = QColor::fromRgbF(from.redF() + (to.redF() - from.redF()) * t,
                                        from.greenF() + (to.greenF() - from.greenF()) * t,
                                        from.blueF() + (to.blueF() - from.blueF()) * t);
  // Labels are QFrames too, so the selector names the card's object to keep the border off its
  // children. At an emphasis of 0.5 the width is 1.0 + 0.75, written as "1.75px".
  _cards[i]->setStyleSheet(
      QStringLiteral("QFrame#drawingVoteCard { border: %1px solid %2; border-radius: 12px; }")
          .arg(1.0 + 1.5 * t, 0, 'f', 2)
          .arg(mixed.name()));
}
