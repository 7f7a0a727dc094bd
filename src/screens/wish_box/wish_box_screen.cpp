/*
 * Lets a user send a wish or a complaint and lets managers read and delete the messages received.
 * The constructor builds the widgets once; from then on the changed signal of WishBoxProvider
 * drives the page, through _showSending for the send button and _rebuildMessages for the list.
 * User actions start the coroutines send and deleteWish, which call the provider, and their effect
 * on the list comes back through that same signal. The screen can be destroyed while a coroutine
 * waits, so each checks a QPointer to the screen before it touches members again.
 */
#include "screens/wish_box/wish_box_screen.h"

#include <QAbstractListModel>
#include <QButtonGroup>
#include <QDateTime>
#include <QEvent>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <stdexcept>

#include "l10n/app_localizations.h"
#include "navigation/app_navigator.h"
#include "providers/auth/auth_provider.h"
#include "providers/wish_box_provider.h"
#include "registry/app_provider_registry.h"
#include "utils/spawn.h"
#include "widgets/common/dialogs.h"
#include "widgets/common/icons.h"
#include "widgets/common/page_title_bar.h"
#include "widgets/common/progress_ring.h"
#include "widgets/common/pull_to_refresh.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/theme.h"
#include "widgets/common/themed_row_delegate.h"

namespace {

// The result is a plain string in one language, so a widget that keeps it needs setting again
// after a language change; _retranslate does that.
QString wishText(const char* cs, const char* en) {
  return AppLocalizations::pair(QString::fromUtf8(cs), QString::fromUtf8(en));
}

// The equal stretches above and below hold the ring in the vertical middle at any page height.
QWidget* wishCenteredProgress(QWidget* parent) {
  auto* page = new QWidget(parent);
  auto* column = new QVBoxLayout(page);
  auto* progress = new ProgressRing(40, page);
  column->addStretch();
  column->addWidget(progress, 0, Qt::AlignCenter);
  column->addStretch();
  return page;
}

// The managers' messages: a card per wish or complaint, newest as the server orders them.
class WishListModel : public QAbstractListModel {
 public:
  // IdRole lets the delegate and the key filter name a message by its id. A row number could point
  // at another message by the time the confirm dialog is answered.
  enum Role { SubtitleRole = Qt::UserRole + 1, ComplaintRole, IdRole };
  using QAbstractListModel::QAbstractListModel;

  void setWishes(QList<Wish> wishes) {
    // The holder notifies on every change of its flags too; the same messages keep the view's
    // scroll position and current row.
    const auto same = [](const Wish& a, const Wish& b) {
      // Covers the id and the fields the cards show. A field newly shown on the card has to be
      // added here, or a change in it alone would never reach the view.
      return a.nId == b.nId && a.sText == b.sText && a.sType == b.sType && a.dCreated == b.dCreated;
    };
    // The form of std::equal with four iterators compares the lengths too: three old messages
    // against the same three plus a new one count as different.
    if (std::equal(wishes.cbegin(), wishes.cend(), _wishes.cbegin(), _wishes.cend(), same)) return;
    // A real difference resets the whole model, which also clears the view's current index, so the
    // Delete key does nothing until a card is current again.
    beginResetModel();
    _wishes = std::move(wishes);
    endResetModel();
  }
  // The list is flat: a valid parent is itself a message and has no rows below it.
  int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : int(_wishes.size());
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.row() >= _wishes.size()) return {};
    const Wish& wish = _wishes[index.row()];
    switch (role) {
      case Qt::DisplayRole:
      case Qt::AccessibleTextRole:
        return wish.sText;
      case SubtitleRole:
        // A message without a date gives an empty string, and both sizeHint and paintRow then
        // leave the date line out.
        return wish.dCreated ? wishCreatedText(*wish.dCreated) : QString();
      case ComplaintRole:
        return wish.sType == WishType::complaint;
      case IdRole:
        return wish.nId;
      default:
        return {};
    }
  }

 private:
  QList<Wish> _wishes;
};

constexpr int kWishCardPadding = 12;
// Split in halves above and below each card by cardRect, so two neighbouring cards stand 8 pixels
// apart.
constexpr int kWishCardGap = 8;
constexpr int kWishDeleteButton = 40;

// Paints a message as a tinted card (the primary container for wishes, the error container for
// complaints) with its whole text wrapped, and a delete button at its end.
class WishCardDelegate : public ThemedRowDelegate {
 public:
  using Delete = std::function<void(qint64 id)>;
  WishCardDelegate(Delete onDelete, QObject* parent)
      : ThemedRowDelegate(0, parent), _onDelete(std::move(onDelete)) {
    setTintsCards(true);
  }

  // The row keeps its full rectangle for the view; only the card is inset. sizeHint adds
  // kWishCardGap to the height to make up for the vertical inset here.
  static QRect cardRect(const QRect& row) {
    return row.adjusted(kSidePadding, kWishCardGap / 2, -kSidePadding, -kWishCardGap / 2);
  }
  // Painting, the click test and the tooltip share this rectangle, so the icon and its active area
  // stay together. With the card's right at 383 and its centre at y 50, the button starts at x =
  // 383 - 40 - 4 = 339 and y = 50 - 20 = 30.
  static QRect deleteRect(const QRect& row) {
    const QRect card = cardRect(row);
    return QRect(card.right() - kWishDeleteButton - 4, card.center().y() - kWishDeleteButton / 2,
                 kWishDeleteButton, kWishDeleteButton);
  }

  // Measures the wrapped text with the fonts and the 2 pixel gap that paintRow uses; a change in
  // one needs the same change in the other, or text is cut off or leaves a hole. A 20 pixel line
  // without a date is raised to the button's 40, and the row becomes 40 + 2 * 12 + 8 = 72 pixels
  // high.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const int rowWidth = option.widget ? option.widget->width() : option.rect.width();
    // The floor keeps the wrapping width positive while the view is still very narrow, where the
    // fixed deductions would exceed the row.
    const int width = std::max(80, textWidth(rowWidth));
    const QFontMetrics text(Theme::font(TextStyle::BodyMedium));
    // The height of 100000 is only room to wrap into; the returned bounds carry the height the
    // text really takes.
    const QRect bounds =
        text.boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, index.data().toString());
    int height = bounds.height();
    if (!index.data(WishListModel::SubtitleRole).toString().isEmpty()) {
      height += QFontMetrics(Theme::font(TextStyle::BodySmall)).height() + 2;
    }
    // Short messages are lower than the delete button, which must still fit inside the card.
    height = std::max(height, kWishDeleteButton);
    return QSize(rowWidth, height + 2 * kWishCardPadding + kWishCardGap);
  }

  // Only the delete button has a tooltip of its own; elsewhere on the row the base delegate
  // decides.
  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override {
    if (event->type() == QEvent::ToolTip && deleteRect(option.rect).contains(event->pos())) {
      QToolTip::showText(event->globalPos(), wishText("Vymazat", "Delete"), view);
      return true;
    }
    return ThemedRowDelegate::helpEvent(event, view, option, index);
  }

  // Acts on the release of the left button inside the delete rectangle. Every other event returns
  // false, which leaves it to the view's own handling.
  bool editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
    // The Delete key reaches the screen's filter on the list instead: the view passes only keys
    // with text to its delegate.
    if (event->type() != QEvent::MouseButtonRelease) return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton ||
        !deleteRect(option.rect).contains(mouse->position().toPoint())) {
      return false;
    }
    // Only the id is handed out. The model stays untouched here, since the user still has to
    // confirm and the card goes only when the provider's list changes.
    if (_onDelete) _onDelete(index.data(WishListModel::IdRole).toLongLong());
    return true;
  }

 protected:
  void paintRow(QPainter* painter, const QStyleOptionViewItem& option, const QRect&,
                const QModelIndex& index, const ColorScheme& colors) const override {
    const bool complaint = index.data(WishListModel::ComplaintRole).toBool();
    const QRect card = cardRect(option.rect);
    QPainterPath path;
    path.addRoundedRect(QRectF(card), 12, 12);
    painter->fillPath(
        path, tinted(complaint ? colors.errorContainer : colors.primaryContainer, option, colors));
    const QColor ink = complaint ? colors.onErrorContainer : colors.onPrimaryContainer;
    // Icon and text start from this inner rectangle, while the delete button is placed from the
    // card itself.
    const QRect inner = card.adjusted(16, kWishCardPadding, -8, -kWishCardPadding);
    paintMaterialIcon(*painter, complaint ? u"flag" : u"star",
                      QRectF(inner.left(), inner.top(), 24, 24), ink);
    const int left = inner.left() + 24 + 16;
    // The text column ends 8 pixels before the delete button, so long messages wrap instead of
    // running under the icon.
    const int width = deleteRect(option.rect).left() - 8 - left;
    const QFont textFont = Theme::font(TextStyle::BodyMedium);
    const QFontMetrics textMetrics(textFont);
    const QString text = index.data().toString();
    // Measured again at the painted width, because the date line is placed directly below the real
    // end of the text.
    const QRect textBounds =
        textMetrics.boundingRect(QRect(left, inner.top(), width, 100000), Qt::TextWordWrap, text);
    painter->setFont(textFont);
    painter->setPen(ink);
    painter->drawText(QRect(left, inner.top(), width, textBounds.height()),
                      Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
    const QString subtitle = index.data(WishListModel::SubtitleRole).toString();
    if (!subtitle.isEmpty()) {
      const QFont small = Theme::font(TextStyle::BodySmall);
      painter->setFont(small);
      painter->setPen(colors.onSurfaceVariant);
      painter->drawText(
          QRect(left, inner.top() + textBounds.height() + 2, width, QFontMetrics(small).height()),
          Qt::AlignLeft | Qt::AlignVCenter, subtitle);
    }
    const QRect remove = deleteRect(option.rect);
    paintMaterialIcon(*painter, u"delete", QRectF(remove.adjusted(8, 8, -8, -8)),
                      colors.onSurfaceVariant);
  }

 private:
  // The fixed parts add up to 108 pixels, taken off the row together with both side paddings. They
  // mirror the offsets in paintRow and deleteRect and have to change with them.
  static int textWidth(int rowWidth) {
    // The card's side padding, its inner padding, the icon and the delete button.
    return rowWidth - 2 * kSidePadding - 16 - 24 - 16 - kWishDeleteButton - 4 - 8;
  }

  Delete _onDelete;
};

}  // namespace

// Turns an ISO time into local time without leading zeros in the date: "2024-07-05T08:03:00Z"
// reads "5.7.2024 10:03" in a zone two hours ahead of UTC. A time without an offset is taken as
// local already.
QString wishCreatedText(const QString& iso) {
  QDateTime parsed = QDateTime::fromString(iso, Qt::ISODateWithMs);
  if (!parsed.isValid()) parsed = QDateTime::fromString(iso, Qt::ISODate);
  // Text that is no ISO date is shown as it came, so the card still carries what the server sent.
  if (!parsed.isValid()) return iso;
  const QDateTime local = parsed.toLocalTime();
  return QStringLiteral("%1.%2.%3 %4")
      .arg(local.date().day())
      .arg(local.date().month())
      .arg(local.date().year())
      .arg(local.time().toString(QStringLiteral("HH:mm")));
}

// Throws when there is no registry, so callers check for one first, as the route does. The confirm
// service stays unset here and gets its default in the constructor.
WishBoxScreen::Services WishBoxScreen::Services::fromRegistry() {
  AppProviderRegistry* registry = AppProviderRegistry::instance();
  if (!registry) throw std::logic_error("WishBoxScreen: no registry");
  Services s;
  s.wishes = registry->read<WishBoxProvider>();
  AuthProvider* auth = registry->read<AuthProvider>();
  // Captures the plain pointer, so the auth provider has to outlive every copy of these services.
  s.isManager = [auth] { return auth->isManager(); };
  return s;
}

WishBoxScreen::WishBoxScreen(Services services, QWidget* parent)
    : QWidget(parent), _services(std::move(services)) {
  setObjectName(QStringLiteral("WishBoxScreen"));
  // Only an unset service gets the real dialog; a caller that passes its own answers the question
  // itself.
  if (!_services.confirm) {
    _services.confirm = [](QWidget* screen, ConfirmDialogOptions options) {
      return showConfirmDialog(screen, std::move(options));
    };
  }
  // Read once: a role that changes while the screen is open neither adds nor removes the messages
  // tab. A missing isManager counts as no manager.
  _manager = _services.isManager && _services.isManager();

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  const PageTitleBar top = makePageTitleBar(this, {16, 12, 16, 4});
  auto* bar = top.bar;
  _title = top.title;
  layout->addLayout(bar);

  QWidget* write = _buildWriteTab();
  // In the other branch _tabs, _messages and the widgets of that tab are never built, which is why
  // later methods test those pointers before use.
  if (_manager && _services.wishes) {
    _tabs = new QTabWidget(this);
    _tabs->addTab(write, QString());
    _tabs->addTab(_buildMessagesTab(), QString());
    layout->addWidget(_tabs, 1);
    connect(_services.wishes, &ChangeNotifier::changed, this, [this] { _rebuildMessages(); });
    // Loaded once, right after the first frame.
    QPointer<WishBoxProvider> wishes(_services.wishes);
    // The screen is the timer's context, so the call is dropped if the screen goes first; the
    // QPointer covers the provider going first.
    QTimer::singleShot(0, this, [wishes] {
      if (wishes) {
        spawn(wishes->loadWishes(), QStringLiteral("WishBoxProvider.loadWishes"),
              ErrorKind::caught);
      }
    });
  } else {
    layout->addWidget(write, 1);
  }
  if (_services.wishes) {
    // Connected for everyone who has a provider, so for managers each notification updates both
    // the list and the send button.
    connect(_services.wishes, &ChangeNotifier::changed, this, [this] { _showSending(); });
  }
  // Has to follow the building of the tabs: their labels are created empty and get their first
  // texts here.
  _retranslate();
  // The provider may already hold messages or be loading, and no signal would announce that state
  // to a new screen.
  if (_manager) _rebuildMessages();
}

QWidget* WishBoxScreen::_buildWriteTab() {
  auto* page = new QWidget(this);
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(12);
  _note = new QLabel(page);
  _note->setWordWrap(true);
  column->addWidget(_note);

  auto* choices = new QHBoxLayout;
  auto* group = new QButtonGroup(page);
  // Exclusive, so checking one choice unchecks the other and one of the two stays checked.
  group->setExclusive(true);
  _wishChoice = new QPushButton(page);
  _wishChoice->setObjectName(QStringLiteral("wishChoice"));
  _complaintChoice = new QPushButton(page);
  _complaintChoice->setObjectName(QStringLiteral("complaintChoice"));
  for (QPushButton* choice : {_wishChoice, _complaintChoice}) {
    choice->setCheckable(true);
    choice->setProperty("variant", QStringLiteral("outlined"));
    group->addButton(choice);
    choices->addWidget(choice);
  }
  _wishChoice->setChecked(true);
  // Uses clicked rather than toggled: setType calls setChecked itself, which emits toggled but not
  // clicked, so the handler does not start itself again.
  connect(_wishChoice, &QPushButton::clicked, this, [this] { setType(WishType::wish); });
  connect(_complaintChoice, &QPushButton::clicked, this, [this] { setType(WishType::complaint); });
  column->addLayout(choices);

  _text = new QPlainTextEdit(page);
  _text->setObjectName(QStringLiteral("wishText"));
  // Room for five lines of text, with 16 pixels on top for the margins.
  _text->setFixedHeight(_text->fontMetrics().lineSpacing() * 5 + 16);
  _counter = new QLabel(page);
  _counter->setAlignment(Qt::AlignRight);
  _counter->setFont(Theme::font(TextStyle::BodySmall));
  connect(_text, &QPlainTextEdit::textChanged, this, [this] {
    QString text = _text->toPlainText();
    if (text.size() > kMaxLength) {
      // Input stops at the limit: the part past it does not go in.
      text.truncate(kMaxLength);
      // Without the block, setPlainText would emit textChanged and run this handler again from
      // within itself.
      const QSignalBlocker block(_text);
      _text->setPlainText(text);
      // setPlainText puts the cursor at the start; moving it to the end lets typing go on where
      // the text stops.
      QTextCursor cursor = _text->textCursor();
      cursor.movePosition(QTextCursor::End);
      _text->setTextCursor(cursor);
    }
    // Counts UTF-16 units, as the limit does, so a character outside the basic plane adds 2.
    _counter->setText(QStringLiteral("%1/%2").arg(text.size()).arg(kMaxLength));
  });
  // The empty editor has emitted nothing yet, so the first count is written by hand.
  _counter->setText(QStringLiteral("0/%1").arg(kMaxLength));
  column->addWidget(_text);
  column->addWidget(_counter);

  _send = new QPushButton(page);
  _send->setObjectName(QStringLiteral("send"));
  _send->setProperty("variant", QStringLiteral("filled"));
  _send->setIcon(makeMaterialIcon(QStringLiteral("send"), Theme::instance().colors().onPrimary));
  connect(_send, &QPushButton::clicked, this,
          [this] { spawn(send(), QStringLiteral("WishBoxScreen.send"), ErrorKind::caught); });
  column->addWidget(_send);
  column->addStretch(1);
  return page;
}

// Stacks four pages, for loading, error, no messages and the list; _rebuildMessages picks the one
// shown.
QWidget* WishBoxScreen::_buildMessagesTab() {
  _messages = new QStackedWidget(this);
  _loadingPage = wishCenteredProgress(_messages);
  _errorPage = new QWidget(_messages);
  {
    auto* column = new QVBoxLayout(_errorPage);
    _errorText = new QLabel(_errorPage);
    _errorText->setAlignment(Qt::AlignCenter);
    _retry = new QPushButton(_errorPage);
    _retry->setProperty("variant", QStringLiteral("filled"));
    connect(_retry, &QPushButton::clicked, this, [this] {
      spawn(_services.wishes->loadWishes(), QStringLiteral("WishBoxProvider.loadWishes"),
            ErrorKind::caught);
    });
    column->addStretch();
    column->addWidget(_errorText);
    column->addWidget(_retry, 0, Qt::AlignCenter);
    column->addStretch();
  }
  _emptyText = new QLabel(_messages);
  _emptyText->setAlignment(Qt::AlignCenter);
  _listView = new QListView;
  _listView->setObjectName(QStringLiteral("wishList"));
  _listView->setFrameShape(QFrame::NoFrame);
  _listView->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  _listView->setResizeMode(QListView::Adjust);  // the cards' heights follow the width
  _listView->setWordWrap(true);
  auto* model = new WishListModel(_listView);
  // _rebuildMessages casts this back to WishListModel without a check, so no other kind of model
  // may be stored here.
  _model = model;
  _listView->setModel(model);
  // The button on the card and the Delete key both end in the screen's deleteWish, so neither
  // skips the confirmation.
  _listView->setItemDelegate(new WishCardDelegate(
      [this](qint64 id) {
        spawn(deleteWish(id), QStringLiteral("WishBoxScreen.delete"), ErrorKind::caught);
      },
      _listView));
  _listView->installEventFilter(this);  // the Delete key on a card
  _list = new PullToRefresh(_listView, _messages);
  QPointer<WishBoxProvider> wishes(_services.wishes);
  // Hands on the provider's task, or an empty one that finishes at once when the provider is gone,
  // so the caller gets a task either way. The inner lambda captures nothing, so its coroutine
  // depends on no closure that dies with this expression.
  _list->setOnRefresh([wishes]() -> QCoro::Task<void> {
    return wishes ? wishes->loadWishes() : []() -> QCoro::Task<void> { co_return; }();
  });
  _messages->addWidget(_loadingPage);
  _messages->addWidget(_errorPage);
  _messages->addWidget(_emptyText);
  _messages->addWidget(_list);
  return _messages;
}

// Also checks the matching button, so a call from code leaves the same state as a click. Text
// already typed stays; only the placeholder and accessible name change with the type.
void WishBoxScreen::setType(WishType type) {
  _type = type;
  (type == WishType::wish ? _wishChoice : _complaintChoice)->setChecked(true);
  _retranslate();
}

// Empty when the messages tab was not built. The last return stands for _list, the only page not
// tested before it.
QString WishBoxScreen::messagesState() const {
  if (!_messages) return QString();
  QWidget* current = _messages->currentWidget();
  if (current == _loadingPage) return QStringLiteral("loading");
  if (current == _errorPage) return QStringLiteral("error");
  if (current == _emptyText) return QStringLiteral("empty");
  return QStringLiteral("list");
}

// Keeps one entry per card: a message without a date adds an empty string.
QStringList WishBoxScreen::cardSubtitles() const {
  QStringList texts;
  if (!_model) return texts;
  for (int row = 0; row < _model->rowCount(); ++row) {
    texts << _model->index(row, 0).data(WishListModel::SubtitleRole).toString();
  }
  return texts;
}

QCoro::Task<void> WishBoxScreen::send() {
  // The provider's flag stops a second start while a message is on its way, even when send is
  // called without the button.
  if (!_services.wishes || _services.wishes->isSending()) co_return;
  // Taken before the wait, so later edits in the box do not alter what is sent. Text of spaces
  // alone trims to nothing and is not sent.
  const QString text = _text->toPlainText().trimmed();
  if (text.isEmpty()) co_return;
  QPointer<WishBoxScreen> self(this);
  const bool sent = co_await _services.wishes->sendWish(text, _type);
  // Past a co_await the screen may be gone, so nothing of it is touched before this check.
  if (!isMounted(self)) co_return;
  if (sent) {
    // Clearing fires textChanged, which sets the counter back to 0. After a failure the text stays
    // in the box for another try.
    _text->clear();
    showSnackBar(this, wishText("Vzkaz byl odeslán. Děkujeme!", "Message sent. Thank you!"));
    // A manager's own message belongs in the messages tab at once, not after the next refresh.
    if (_manager) co_await _services.wishes->loadWishes();
  } else {
    showSnackBar(this, wishText("Nepodařilo se odeslat vzkaz. Zkus to znovu.",
                                "Could not send message. Please try again."));
  }
}

QCoro::Task<void> WishBoxScreen::deleteWish(qint64 id) {
  QPointer<WishBoxScreen> self(this);
  ConfirmDialogOptions options;
  options.title = wishText("Smazat zprávu?", "Delete message?");
  options.message = wishText("Tato akce je nevratná.", "This action cannot be undone.");
  options.confirmLabel = wishText("Vymazat", "Delete");
  options.cancelLabel = wishText("Zrušit", "Cancel");
  options.destructive = true;
  const std::optional<bool> answer = co_await _services.confirm(this, options);
  // The answer has three states: comparing an empty optional with true also gives "not equal", so
  // a dialog closed without an answer deletes nothing, just like a refusal.
  if (!isMounted(self) || answer != true || !_services.wishes) co_return;
  // Not awaited: the card goes when the holder removes it; a failure shows nothing.
  spawn(_services.wishes->deleteWish(id), QStringLiteral("WishBoxProvider.deleteWish"),
        ErrorKind::caught);
}

void WishBoxScreen::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) {
    _retranslate();
    if (_manager) _rebuildMessages();
  }
}

// Safe to repeat at any time after construction: it sets every text from the current language and
// type. The widgets of the write tab always exist, those of the messages tab only for some users,
// hence the checks on the latter.
void WishBoxScreen::_retranslate() {
  const ColorScheme& colors = Theme::instance().colors();
  _title->setText(wishText("Schránka přání a stížností", "Wish box & complaints"));
  if (_tabs) {
    _tabs->setTabText(0, wishText("Napsat", "Write"));
    _tabs->setTabText(1, wishText("Zprávy táborníků", "Camper messages"));
  }
  _note->setText(wishText("Tvůj vzkaz je anonymní — vedoucí nevidí, od koho pochází.",
                          "Your message is anonymous — leaders cannot see who sent it."));
  _wishChoice->setText(wishText("Přání", "Wish"));
  _wishChoice->setIcon(makeMaterialIcon(QStringLiteral("star"), colors.primary));
  _complaintChoice->setText(wishText("Stížnost", "Complaint"));
  _complaintChoice->setIcon(makeMaterialIcon(QStringLiteral("flag"), colors.primary));
  _text->setPlaceholderText(
      _type == WishType::wish ? wishText("Napiš své přání nebo nápad…", "Write your wish or idea…")
                              : wishText("Napiš svou stížnost…", "Write your complaint…"));
  // The placeholder disappears once text is typed; the accessible name keeps the same prompt
  // available to screen readers.
  _text->setAccessibleName(_text->placeholderText());
  _showSending();
  if (_retry) _retry->setText(wishText("Zkusit znovu", "Try again"));
  if (_errorText)
    _errorText->setText(wishText("Nepodařilo se načíst zprávy.", "Could not load messages."));
  if (_emptyText) _emptyText->setText(wishText("Žádné zprávy táborníků", "No camper messages"));
}

// Sets the button fully from the provider's flag rather than toggling it, so it can run on each
// notification and from _retranslate.
void WishBoxScreen::_showSending() {
  const bool sending = _services.wishes && _services.wishes->isSending();
  _send->setEnabled(!sending);
  _send->setText(wishText("Odeslat", "Send"));
  _send->setAccessibleName(_send->text());
  // While sending, a small ring takes the icon's place and the label stays.
  if (sending && !_sendRing) {
    // Created at the first sending and reused after that; the event filter, installed along with
    // it, keeps it in place when the button is resized.
    _sendRing = new ProgressRing(18, _send);
    _sendRing->setObjectName(QStringLiteral("sendingRing"));
    _send->installEventFilter(this);
  }
  const QColor ink = Theme::instance().colors().onPrimary;
  // A transparent icon of the same size holds the space, so the label does not jump when the ring
  // replaces the arrow.
  QPixmap blank(18, 18);
  blank.fill(Qt::transparent);
  _send->setIconSize(QSize(18, 18));
  _send->setIcon(sending ? QIcon(blank) : makeMaterialIcon(QStringLiteral("send"), ink));
  if (_sendRing) {
    // The ring shows only while the button is disabled, so it takes the colour of the disabled
    // label.
    _sendRing->setColor(_send->palette().color(QPalette::Disabled, QPalette::ButtonText));
    _sendRing->setVisible(sending);
    // Comes after the text and icon size are set, because the position is worked out from both.
    _placeSendRing();
  }
}

void WishBoxScreen::_placeSendRing() {
  if (!_sendRing) return;
  // Where the style draws the icon: icon and label centred together, 4 pixels apart.
  const int textWidth = _send->fontMetrics().horizontalAdvance(_send->text());
  // With a label 50 pixels wide the content is 18 + 4 + 50 = 72; in a button 200 wide the ring
  // then starts at (200 - 72) / 2 = 64. A label wider than the button would give a negative start,
  // which the next line raises to 0.
  const int contentWidth = _send->iconSize().width() + 4 + textWidth;
  const int x = std::max(0, (_send->width() - contentWidth) / 2);
  _sendRing->move(x, (_send->height() - _sendRing->height()) / 2);
}

// Serves two widgets: the send button's resizes, which pass on to the button, and the Delete key
// on the list, which is consumed only if a card is current.
bool WishBoxScreen::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _send && event->type() == QEvent::Resize) _placeSendRing();
  if (watched == _listView && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
    const QModelIndex current = _listView->currentIndex();
    if (current.isValid()) {
      const qint64 id = current.data(WishListModel::IdRole).toLongLong();
      spawn(deleteWish(id), QStringLiteral("WishBoxScreen.delete"), ErrorKind::caught);
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void WishBoxScreen::_rebuildMessages() {
  // The first test covers screens without the messages tab, so callers need not check for it.
  if (!_messages || !_services.wishes) return;
  const WishBoxProvider& provider = *_services.wishes;
  // The model is brought up to date before any page is chosen, so the list never appears with
  // older messages than the provider holds.
  static_cast<WishListModel*>(_model)->setWishes(provider.wishes());
  // The order decides when several states hold: loading hides an earlier error, and an error hides
  // messages still held. The empty page therefore means a finished load without an error.
  if (provider.isLoading()) {
    _messages->setCurrentWidget(_loadingPage);
    return;
  }
  if (provider.error()) {
    _messages->setCurrentWidget(_errorPage);
    return;
  }
  if (provider.wishes().isEmpty()) {
    _messages->setCurrentWidget(_emptyText);
    return;
  }
  _messages->setCurrentWidget(_list);
}
