#include "screens/wish_box/wish_box_screen.h"

#include <QButtonGroup>
#include <QDateTime>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <stdexcept>

#include "app/app_provider_registry.h"
#include "l10n/app_localizations.h"
#include "navigation/app_navigator.h"
#include "providers/auth/auth_provider.h"
#include "providers/wish_box_provider.h"
#include "utils/spawn.h"
#include "widgets/common/back_button.h"
#include "widgets/common/dialogs.h"
#include "widgets/common/icons.h"
#include "widgets/common/pull_to_refresh.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/theme.h"

namespace {

QString wishText(const char* cs, const char* en) {
  return AppLocalizations::pair(QString::fromUtf8(cs), QString::fromUtf8(en));
}

QWidget* wishCenteredProgress(QWidget* parent) {
  auto* page = new QWidget(parent);
  auto* column = new QVBoxLayout(page);
  auto* progress = new QProgressBar(page);
  progress->setRange(0, 0);
  progress->setTextVisible(false);
  progress->setFixedWidth(160);
  column->addStretch();
  column->addWidget(progress, 0, Qt::AlignCenter);
  column->addStretch();
  return page;
}

}  // namespace

QString wishCreatedText(const QString& iso) {
  QDateTime parsed = QDateTime::fromString(iso, Qt::ISODateWithMs);
  if (!parsed.isValid()) parsed = QDateTime::fromString(iso, Qt::ISODate);
  if (!parsed.isValid()) return iso;
  const QDateTime local = parsed.toLocalTime();
  return QStringLiteral("%1.%2.%3 %4")
      .arg(local.date().day())
      .arg(local.date().month())
      .arg(local.date().year())
      .arg(local.time().toString(QStringLiteral("HH:mm")));
}

WishBoxScreen::Services WishBoxScreen::Services::fromRegistry() {
  AppProviderRegistry* registry = AppProviderRegistry::instance();
  if (!registry) throw std::logic_error("WishBoxScreen: no registry");
  Services s;
  s.wishes = registry->read<WishBoxProvider>();
  AuthProvider* auth = registry->read<AuthProvider>();
  s.isManager = [auth] { return auth->isManager(); };
  return s;
}

WishBoxScreen::WishBoxScreen(Services services, QWidget* parent)
    : QWidget(parent), _services(std::move(services)) {
  setObjectName(QStringLiteral("WishBoxScreen"));
  if (!_services.confirm) {
    _services.confirm = [](QWidget* screen, ConfirmDialogOptions options) {
      return showConfirmDialog(screen, std::move(options));
    };
  }
  _manager = _services.isManager && _services.isManager();

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* bar = new QHBoxLayout;
  bar->setContentsMargins(16, 12, 16, 4);
  bar->addWidget(new BackButton(this));
  _title = new QLabel(this);
  _title->setFont(Theme::font(TextStyle::TitleLarge));
  bar->addWidget(_title, 1);
  layout->addLayout(bar);

  QWidget* write = _buildWriteTab();
  if (_manager && _services.wishes) {
    _tabs = new QTabWidget(this);
    _tabs->addTab(write, QString());
    _tabs->addTab(_buildMessagesTab(), QString());
    layout->addWidget(_tabs, 1);
    connect(_services.wishes, &ChangeNotifier::changed, this, [this] { _rebuildMessages(); });
    // Loaded once, right after the first frame.
    QPointer<WishBoxProvider> wishes(_services.wishes);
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
    connect(_services.wishes, &ChangeNotifier::changed, this, [this] {
      const bool sending = _services.wishes->isSending();
      _send->setEnabled(!sending);
      _send->setIcon(
          sending ? QIcon()
                  : makeMaterialIcon(QStringLiteral("send"), Theme::instance().colors().onPrimary));
    });
  }
  _retranslate();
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
  connect(_wishChoice, &QPushButton::clicked, this, [this] { setType(WishType::wish); });
  connect(_complaintChoice, &QPushButton::clicked, this, [this] { setType(WishType::complaint); });
  column->addLayout(choices);

  _text = new QPlainTextEdit(page);
  _text->setObjectName(QStringLiteral("wishText"));
  _text->setFixedHeight(_text->fontMetrics().lineSpacing() * 5 + 16);
  _counter = new QLabel(page);
  _counter->setAlignment(Qt::AlignRight);
  _counter->setFont(Theme::font(TextStyle::BodySmall));
  connect(_text, &QPlainTextEdit::textChanged, this, [this] {
    QString text = _text->toPlainText();
    if (text.size() > kMaxLength) {
      // Input stops at the limit: the part past it does not go in.
      text.truncate(kMaxLength);
      const QSignalBlocker block(_text);
      _text->setPlainText(text);
      QTextCursor cursor = _text->textCursor();
      cursor.movePosition(QTextCursor::End);
      _text->setTextCursor(cursor);
    }
    _counter->setText(QStringLiteral("%1/%2").arg(text.size()).arg(kMaxLength));
  });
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
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* cards = new QWidget(scroll);
  _cards = new QVBoxLayout(cards);
  _cards->setContentsMargins(16, 8, 16, 16);
  _cards->setSpacing(8);
  _cards->addStretch(1);
  scroll->setWidget(cards);
  _list = new PullToRefresh(scroll, _messages);
  QPointer<WishBoxProvider> wishes(_services.wishes);
  _list->setOnRefresh([wishes]() -> QCoro::Task<void> {
    return wishes ? wishes->loadWishes() : []() -> QCoro::Task<void> { co_return; }();
  });
  _messages->addWidget(_loadingPage);
  _messages->addWidget(_errorPage);
  _messages->addWidget(_emptyText);
  _messages->addWidget(_list);
  return _messages;
}

void WishBoxScreen::setType(WishType type) {
  _type = type;
  (type == WishType::wish ? _wishChoice : _complaintChoice)->setChecked(true);
  _retranslate();
}

QString WishBoxScreen::messagesState() const {
  if (!_messages) return QString();
  QWidget* current = _messages->currentWidget();
  if (current == _loadingPage) return QStringLiteral("loading");
  if (current == _errorPage) return QStringLiteral("error");
  if (current == _emptyText) return QStringLiteral("empty");
  return QStringLiteral("list");
}

QStringList WishBoxScreen::cardSubtitles() const {
  QStringList texts;
  for (const QLabel* label : _subtitles) texts << (label ? label->text() : QString());
  return texts;
}

QCoro::Task<void> WishBoxScreen::send() {
  if (!_services.wishes || _services.wishes->isSending()) co_return;
  const QString text = _text->toPlainText().trimmed();
  if (text.isEmpty()) co_return;
  QPointer<WishBoxScreen> self(this);
  const bool sent = co_await _services.wishes->sendWish(text, _type);
  if (!isMounted(self)) co_return;
  if (sent) {
    _text->clear();
    showSnackBar(this, wishText("Vzkaz byl odeslán. Děkujeme!", "Message sent. Thank you!"));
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
  _text->setAccessibleName(_text->placeholderText());
  _send->setText(wishText("Odeslat", "Send"));
  if (_retry) _retry->setText(wishText("Zkusit znovu", "Try again"));
  if (_errorText)
    _errorText->setText(wishText("Nepodařilo se načíst zprávy.", "Could not load messages."));
  if (_emptyText) _emptyText->setText(wishText("Žádné zprávy táborníků", "No camper messages"));
}

void WishBoxScreen::_rebuildMessages() {
  if (!_messages || !_services.wishes) return;
  const WishBoxProvider& provider = *_services.wishes;
  while (_cards->count() > 1) {
    QLayoutItem* item = _cards->takeAt(0);
    if (QWidget* widget = item->widget()) widget->deleteLater();
    delete item;
  }
  _subtitles.clear();
  _deleteButtons.clear();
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
  const ColorScheme& colors = Theme::instance().colors();
  QWidget* container = _cards->parentWidget();
  for (int i = 0; i < provider.wishes().size(); ++i) {
    const Wish& wish = provider.wishes()[i];
    const bool complaint = wish.sType == WishType::complaint;
    auto* card = new QFrame(container);
    card->setObjectName(complaint ? QStringLiteral("complaintCard") : QStringLiteral("wishCard"));
    card->setAutoFillBackground(true);
    QPalette palette = card->palette();
    palette.setColor(QPalette::Window, complaint ? colors.errorContainer : colors.primaryContainer);
    card->setPalette(palette);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(16, 12, 8, 12);
    auto* icon = new QLabel(card);
    icon->setPixmap(materialIconPixmap(
        complaint ? QStringLiteral("flag") : QStringLiteral("star"), 24,
        complaint ? colors.onErrorContainer : colors.onPrimaryContainer, devicePixelRatioF()));
    auto* texts = new QVBoxLayout;
    auto* title = new QLabel(wish.sText, card);
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    texts->addWidget(title);
    QLabel* subtitle = nullptr;
    if (wish.dCreated) {
      subtitle = new QLabel(wishCreatedText(*wish.dCreated), card);
      subtitle->setTextFormat(Qt::PlainText);
      subtitle->setFont(Theme::font(TextStyle::BodySmall));
      texts->addWidget(subtitle);
    }
    auto* remove = new QPushButton(card);
    remove->setFlat(true);
    remove->setIcon(makeMaterialIcon(QStringLiteral("delete"), colors.onSurfaceVariant));
    remove->setToolTip(wishText("Vymazat", "Delete"));
    remove->setAccessibleName(remove->toolTip());
    const qint64 id = wish.nId;
    connect(remove, &QPushButton::clicked, this, [this, id] {
      spawn(deleteWish(id), QStringLiteral("WishBoxScreen.delete"), ErrorKind::caught);
    });
    row->addWidget(icon);
    row->addLayout(texts, 1);
    row->addWidget(remove);
    _subtitles << subtitle;
    _deleteButtons << remove;
    _cards->insertWidget(i, card);
  }
  _messages->setCurrentWidget(_list);
}
