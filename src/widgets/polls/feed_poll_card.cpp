/*
 * Shows one poll as a card that takes a vote or presents the results, and carries out voting and
 * deletion through the API. The constructor builds the fixed widgets once, mostly without texts;
 * _rebuild() then fills them from _item and creates the rows, and it runs again after a theme or
 * language change and when a vote request ends. vote() and deletePoll() are coroutines that can
 * outlive the card, so after a wait they check a QPointer before they touch a member. _voting
 * links vote() to _rebuild(): while a request is out it refuses a second vote and keeps rebuilt
 * buttons disabled.
 */
#include "widgets/polls/feed_poll_card.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "models/record_fields.h"
#include "services/api/api_service.h"
#include "utils/spawn.h"
#include "widgets/common/chip.h"
#include "widgets/common/dialogs.h"
#include "widgets/common/icons.h"
#include "widgets/common/mounted.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/text_role.h"
#include "widgets/common/theme.h"

namespace {

// The 8-unit bar of one option's share, read from the theme at paint time.
class PollShareBar : public QWidget {
 public:
  PollShareBar(double share, bool mine, QWidget* parent)
      : QWidget(parent), _share(share), _mine(mine) {
    setFixedHeight(8);
  }
  double share() const { return _share; }

 protected:
  void paintEvent(QPaintEvent*) override {
    const ColorScheme& colors = Theme::instance().colors();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colors.surfaceContainerHighest);
    painter.drawRoundedRect(rect(), 4, 4);
    // The track is already drawn at this point, so an option without votes shows an empty bar.
    if (_share <= 0) return;
    QRectF filled = rect();
    // The share is a fraction of 1 and is capped there, so the fill cannot run past the track: at
    // a width of 200 a share of 0.25 fills 50.
    filled.setWidth(filled.width() * std::min(_share, 1.0));
    painter.setBrush(_mine ? colors.primary : colors.secondary);
    painter.drawRoundedRect(filled, 4, 4);
  }

 private:
  double _share;
  bool _mine;
};

// Takes the Czech text first and the English one second, both as UTF-8. The result is a finished
// string, so a text on show must be set again when the language changes.
QString pollCardText(const char* cs, const char* en) {
  return AppLocalizations::pair(QString::fromUtf8(cs), QString::fromUtf8(en));
}

}  // namespace

FeedPollCard::FeedPollCard(PollFeedItem item, std::function<void(const PollFeedItem&)> updated,
                           std::function<void()> deleted, Services services, QWidget* parent)
    : QFrame(parent),
      _item(std::move(item)),
      _updated(std::move(updated)),
      _deleted(std::move(deleted)),
      _services(std::move(services)) {
  setObjectName(QStringLiteral("FeedPollCard"));
  // The feed paints the card's rounded surface under it; a panel frame would square it off.
  setFrameShape(QFrame::NoFrame);
  // Only an unset function is filled in, so a caller can supply its own question. deletePoll()
  // calls confirmDelete without a check and relies on this default. The texts are looked up when
  // the dialog opens, in the language of that moment.
  if (!_services.confirmDelete) {
    _services.confirmDelete = [](QWidget* context) {
      ConfirmDialogOptions options;
      options.title = pollCardText("Smazat anketu?", "Delete poll?");
      options.message = pollCardText("Tato akce je nevratná.", "This action cannot be undone.");
      options.confirmLabel = pollCardText("Vymazat", "Delete");
      options.cancelLabel = pollCardText("Zrušit", "Cancel");
      return showConfirmDialog(context, options);
    };
  }

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 16, 16, 16);
  layout->setSpacing(8);
  auto* header = new QHBoxLayout;
  _icon = new QLabel(this);
  _label = new QLabel(this);
  _label->setObjectName(QStringLiteral("pollLabel"));
  QFont labelFont = Theme::font(TextStyle::LabelMedium);
  labelFont.setWeight(QFont::DemiBold);
  _label->setFont(labelFont);
  auto* chip = new Chip(QString(), this);
  chip->setObjectName(QStringLiteral("closedChip"));
  chip->setFocusPolicy(Qt::NoFocus);
  // Held as a plain QWidget, but _rebuild() casts it back to Chip, so nothing except a Chip may be
  // stored here.
  _closedChip = chip;
  _author = new QLabel(this);
  _author->setObjectName(QStringLiteral("author"));
  // Plain text shows a name exactly as it is written; with Qt's automatic format, markup in it
  // would be rendered.
  _author->setTextFormat(Qt::PlainText);
  _author->setFont(Theme::font(TextStyle::BodySmall));
  _menu = new QToolButton(this);
  _menu->setObjectName(QStringLiteral("pollMenu"));
  _menu->setPopupMode(QToolButton::InstantPopup);
  _menu->setAutoRaise(true);
  // The menu is a child of the button because setMenu() does not take ownership. The delete action
  // has to stay the first one, since _rebuild() sets its label through actions().first().
  auto* menu = new QMenu(_menu);
  QAction* remove = menu->addAction(QString());
  remove->setData(QStringLiteral("delete"));
  connect(remove, &QAction::triggered, this, [this] {
    spawn(deletePoll(), QStringLiteral("FeedPollCard.delete"), ErrorKind::caught);
  });
  _menu->setMenu(menu);
  header->addWidget(_icon);
  header->addWidget(_label);
  header->addWidget(_closedChip);
  header->addStretch(1);
  header->addWidget(_author);
  header->addWidget(_menu);
  layout->addLayout(header);

  _question = new QLabel(this);
  _question->setObjectName(QStringLiteral("question"));
  _question->setTextFormat(Qt::PlainText);
  _question->setWordWrap(true);
  _question->setFont(Theme::font(TextStyle::TitleMedium));
  layout->addWidget(_question);
  _body = new QVBoxLayout;
  _body->setSpacing(8);
  layout->addLayout(_body);

  connect(&Theme::instance(), &Theme::changed, this, [this] { _rebuild(); });
  // Comes last because the rebuild writes to the widgets created above.
  _rebuild();
}

bool FeedPollCard::showsResults() const {
  return _item.poll && (_item.poll->nMyVote.has_value() || _item.poll->bClosed);
}

void FeedPollCard::changeEvent(QEvent* event) {
  QFrame::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) _rebuild();
}

// The entry must carry a poll here. The header widgets are updated in place, while the rows are
// thrown away and built anew, because a vote turns buttons into result blocks.
void FeedPollCard::_rebuild() {
  const ColorScheme& colors = Theme::instance().colors();
  const Poll& poll = *_item.poll;
  _icon->setPixmap(
      materialIconPixmap(QStringLiteral("poll"), 16, colors.primary, devicePixelRatioF()));
  _label->setText(pollCardText("Anketa", "Poll"));
  setTextRole(_label, TextRole::primary);
  static_cast<Chip*>(_closedChip)->setText(pollCardText("Uzavřeno", "Closed"));
  _closedChip->setVisible(poll.bClosed);
  _author->setText(poll.sOriginatorName.value_or(QString()));
  _author->setVisible(poll.sOriginatorName.has_value() && !poll.sOriginatorName->isEmpty());
  // Asked again at each rebuild; without an isManager function the menu stays hidden.
  const bool manager = _services.isManager && _services.isManager();
  _menu->setVisible(manager);
  _menu->setIcon(makeMaterialIcon(QStringLiteral("more_vert"), colors.onSurfaceVariant));
  _menu->setAccessibleName(pollCardText("Další možnosti", "More options"));
  _menu->menu()->actions().first()->setText(pollCardText("Vymazat", "Delete"));
  _question->setText(poll.sQuestion);

  // The old rows are hidden at once: until they are deleted they would lie over the new ones.
  while (QLayoutItem* child = _body->takeAt(0)) {
    // takeAt() hands over the layout item but not its widget, which still belongs to the card, so
    // the two are deleted separately.
    if (QWidget* widget = child->widget()) {
      widget->hide();
      // Deletion waits for the event loop, as a row button may still be handling its click.
      widget->deleteLater();
    }
    if (QLayout* inner = child->layout()) {
      while (QLayoutItem* innerChild = inner->takeAt(0)) {
        if (QWidget* w = innerChild->widget()) {
          w->hide();
          w->deleteLater();
        }
        delete innerChild;
      }
    }
    delete child;
  }
  // These lists point to the widgets just given up for deletion; their readers must not receive
  // them any more.
  _optionButtons.clear();
  _percentLabels.clear();
  _marked.clear();

  if (!showsResults()) {
    for (const PollOption& option : poll.aOptions) {
      auto* button = new QPushButton(option.sText, this);
      button->setObjectName(QStringLiteral("pollOption"));
      button->setProperty("variant", QStringLiteral("outlined"));
      button->setStyleSheet(QStringLiteral("text-align: left;"));
      // A theme or language change can rebuild the rows during a request; the new buttons must
      // then start disabled like the old ones.
      button->setEnabled(!_voting);
      button->setAccessibleName(option.sText);
      // Copied by value, because the reference to the option is gone by the time of the click.
      const qint64 optionId = option.nId;
      connect(button, &QPushButton::clicked, this, [this, optionId] {
        spawn(vote(optionId), QStringLiteral("FeedPollCard.vote"), ErrorKind::caught);
      });
      _body->addWidget(button);
      _optionButtons << button;
    }
    return;
  }

  const qint64 total = poll.totalVotes();
  for (const PollOption& option : poll.aOptions) {
    // A poll that closed before the user voted has no nMyVote, so no row is marked.
    const bool mine = poll.nMyVote && *poll.nMyVote == option.nId;
    if (mine) _marked << option.nId;
    auto* block = new QWidget(this);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* row = new QHBoxLayout;
    auto* check = new QLabel(block);
    // The label keeps its width without an icon too, so the option texts start at the same place
    // in each row.
    check->setFixedSize(18, 18);
    if (mine) {
      check->setPixmap(materialIconPixmap(QStringLiteral("check_circle"), 18, colors.primary,
                                          devicePixelRatioF()));
    }
    auto* text = new QLabel(option.sText, block);
    text->setTextFormat(Qt::PlainText);
    QFont textFont = Theme::font(TextStyle::BodyMedium);
    textFont.setWeight(mine ? QFont::DemiBold : QFont::Normal);
    text->setFont(textFont);
    const int percent = pollOptionPercent(option.nVotes, total);
    auto* percentLabel = new QLabel(QStringLiteral("%1 %").arg(percent), block);
    percentLabel->setObjectName(QStringLiteral("percent"));
    row->addWidget(check);
    row->addWidget(text, 1);
    row->addWidget(percentLabel);
    column->addLayout(row);
    // A poll without votes must not divide by zero. The cast avoids integer division: 1 of 4 votes
    // gives 0.25 instead of 0.
    const double share = total == 0 ? 0.0 : static_cast<double>(option.nVotes) / total;
    column->addWidget(new PollShareBar(share, mine, block));
    _body->addWidget(block);
    _percentLabels << percentLabel;
  }
}

// Returns at once while a request is out, when the results are already shown or without an API. A
// failed request and an answer of the wrong shape end alike: a message appears and the buttons
// work again.
QCoro::Task<void> FeedPollCard::vote(qint64 optionId) {
  if (_voting || showsResults() || !_services.api) co_return;
  QPointer<FeedPollCard> self(this);
  _voting = true;
  for (QPushButton* button : _optionButtons) button->setEnabled(false);
  // A copy kept in the coroutine's frame: between the request and the mounted check the code uses
  // only such locals, never a member.
  const Poll current = *_item.poll;
  std::optional<Poll> voted;
  try {
    const Json data = co_await _services.api->votePoll(current.nId, optionId);
    const auto options = data.find("aOptions");
    if (options == data.end() || !options->is_array()) {
      // Caught below like a failed request, so an answer without the list never reaches the entry.
      throw RecordTypeError("vote: \"aOptions\" must be a list.");
    }
    QList<PollOption> read;
    for (const Json& option : *options) read << PollOption::fromJson(option);
    voted = current.copyWithVote(optionId, std::move(read));
  } catch (const std::exception&) {
    voted.reset();
  }
  if (!isMounted(self)) co_return;
  // Cleared before either rebuild, which enables the buttons according to this flag.
  _voting = false;
  if (!voted) {
    showSnackBar(this, pollCardText("Hlasování se nezdařilo.", "Voting failed."));
    _rebuild();
    co_return;
  }
  // The entry gets a new Poll object; whoever shares the old one keeps it unchanged.
  _item.poll = std::make_shared<Poll>(std::move(*voted));
  _rebuild();
  // Last: the feed may replace this card when it takes the entry.
  if (_updated) _updated(_item);
}

QCoro::Task<void> FeedPollCard::deletePoll() {
  if (!_services.api) co_return;
  QPointer<FeedPollCard> self(this);
  const std::optional<bool> answer = co_await _services.confirmDelete(this);
  // A dismissed dialog gives an empty answer and a refusal gives false; both end here, and only
  // true goes on to the request.
  if (!isMounted(self) || answer != true) co_return;
  const qint64 pollId = _item.poll->nId;
  bool deleted = false;
  try {
    co_await _services.api->deletePoll(pollId);
    deleted = true;
  } catch (const std::exception&) {
    deleted = false;  // silent: the card stays
  }
  // The card does not remove itself: it only reports the deletion, and its owner decides what
  // happens to it.
  if (!isMounted(self) || !deleted) co_return;
  if (_deleted) _deleted();
}
