#include "screens/auth/server_selection_screen.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <chrono>
#include <functional>

#include "config/api_config.h"
#include "config/server_origin.h"
#include "navigation/app_navigator.h"
#include "platform/http/http_client.h"
#include "providers/settings_provider.h"
#include "services/api/api_service.h"
#include "utils/spawn.h"
#include "widgets/common/adaptive_page.h"
#include "widgets/common/back_button.h"
#include "widgets/common/button_kind.h"
#include "widgets/common/icons.h"
#include "widgets/common/progress_ring.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/theme.h"

namespace {

constexpr std::chrono::seconds kListTimeout{10};
constexpr int kMaxColumnWidth = 600;
// A radio button's own height is its text's (20 px), too small a target to hit; the card's top
// margin gives up what the taller button takes.
constexpr int kServerRadioHeight = 28;

// A card of the list: the whole card chooses its entry, not only the radio button.
class ServerCard : public QFrame {
 public:
  ServerCard(std::function<void()> onChoose, QWidget* parent)
      : QFrame(parent), _onChoose(std::move(onChoose)) {
    setObjectName(QStringLiteral("serverCard"));
    setCursor(Qt::PointingHandCursor);
  }

  void setHighlighted(bool highlighted) {
    _highlighted = highlighted;
    restyle();
  }

  void restyle() {
    const auto& c = Theme::instance().colors();
    const QColor background =
        _highlighted ? Theme::withOpacity(c.primaryContainer, 0.6) : c.surfaceContainerLow;
    const QColor border = _highlighted ? c.primary : c.outlineVariant;
    setStyleSheet(QStringLiteral("QFrame#serverCard { background: %1; border: %2px solid %3; "
                                 "border-radius: 12px; }")
                      .arg(Theme::css(background))
                      .arg(_highlighted ? 2 : 1)
                      .arg(Theme::css(border)));
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
      _onChoose();
    }
    QFrame::mouseReleaseEvent(event);
  }

 private:
  std::function<void()> _onChoose;
  bool _highlighted = false;
};

// "Its text form" of a member of the list: texts as they are, numbers and booleans as JSON writes
// them, nested values as JSON; an absent or null member is the empty text.
QString memberText(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return {};
  if (const std::optional<QString> text = json::toString(*it)) return *text;
  return QString::fromUtf8(json::dump(*it));
}

}  // namespace

ServerSelectionScreen::ServerSelectionScreen(SettingsProvider* settings, QWidget* parent)
    : QWidget(parent), _settings(settings), _servers{builtInEntry()} {
  setAccessibleName(QStringLiteral("Vyberte server"));

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* columnHost = new QWidget(this);
  columnHost->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
  auto* adaptive = new AdaptivePage(columnHost, kMaxColumnWidth, this);
  adaptive->setPadding(QMargins(24, 16, 24, 24));
  outer->addWidget(adaptive);
  auto* column = new QVBoxLayout(columnHost);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  // Shown by the navigator only when the screen is pushed on top of another page.
  _back = new BackButton(columnHost);
  column->addWidget(_back, 0, Qt::AlignLeft);
  column->addSpacing(8);

  auto* title = new QLabel(QStringLiteral("Vyberte server"), columnHost);
  QFont titleFont = Theme::font(TextStyle::HeadlineMedium);
  titleFont.setBold(true);
  title->setFont(titleFont);
  title->setWordWrap(true);
  column->addWidget(title);
  column->addSpacing(8);
  auto* subtitle = new QLabel(
      QStringLiteral(
          "Připojte se k serveru ORVIK. Vyberte ze seznamu nebo zadejte vlastní adresu."),
      columnHost);
  subtitle->setProperty("role", "secondary");
  subtitle->setFont(Theme::font(TextStyle::BodyLarge));
  subtitle->setWordWrap(true);
  column->addWidget(subtitle);
  column->addSpacing(24);

  // While loading the ring takes the list's place, centred in the free height.
  _loadingArea = new QWidget(columnHost);
  auto* loadingColumn = new QVBoxLayout(_loadingArea);
  loadingColumn->setContentsMargins(0, 0, 0, 0);
  _progress = new ProgressRing(40, _loadingArea);
  loadingColumn->addWidget(_progress, 0, Qt::AlignCenter);
  column->addWidget(_loadingArea, 1);

  _scroll = new QScrollArea(columnHost);
  _scroll->setWidgetResizable(true);
  _scroll->setFrameShape(QFrame::NoFrame);
  _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* listHost = new QWidget(_scroll);
  _cards = new QVBoxLayout(listHost);
  _cards->setContentsMargins(0, 0, 0, 0);
  _cards->setSpacing(8);
  _scroll->setWidget(listHost);
  column->addWidget(_scroll, 1);

  // The custom address card lives for the whole screen, so its field keeps what was typed.
  _customCard = new ServerCard([this] { choose(kCustomValue); }, listHost);
  auto* customColumn = new QVBoxLayout(_customCard);
  customColumn->setContentsMargins(12, 6, 16, 12);
  customColumn->setSpacing(4);
  _customRadio = new QRadioButton(QStringLiteral("Vlastní adresa"), _customCard);
  _customRadio->setAutoExclusive(false);
  _customRadio->setAccessibleName(QStringLiteral("Vlastní adresa"));
  _customRadio->setFont(Theme::font(TextStyle::TitleMedium));
  _customRadio->setMinimumHeight(kServerRadioHeight);
  connect(_customRadio, &QRadioButton::clicked, this, [this] { choose(kCustomValue); });
  customColumn->addWidget(_customRadio);
  _customHint = new QLabel(QStringLiteral("Zadejte URL serveru ručně"), _customCard);
  _customHint->setProperty("role", "secondary");
  _customHint->setFont(Theme::font(TextStyle::BodySmall));
  _customHint->setContentsMargins(30, 0, 0, 0);
  customColumn->addWidget(_customHint);
  _customField = new QLineEdit(_customCard);
  _customField->setPlaceholderText(QStringLiteral("https://orvik.mujtabor.cz"));
  _customField->setAccessibleName(QStringLiteral("Adresa serveru"));
  _customField->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase);
  _customField->hide();
  connect(_customField, &QLineEdit::textChanged, this, [this] { _refresh(); });
  connect(_customField, &QLineEdit::returnPressed, this, [this] {
    if (_continue->isEnabled()) _continue->click();
  });
  customColumn->addWidget(_customField);

  column->addSpacing(16);
  _continue = new QPushButton(QStringLiteral("Pokračovat"), columnHost);
  _continue->setAccessibleName(QStringLiteral("Pokračovat"));
  _continue->setMinimumHeight(48);
  _continue->setAutoDefault(false);
  connect(_continue, &QPushButton::clicked, this,
          [this] { spawn(_confirm(), QStringLiteral("ServerSelectionScreen._confirm")); });
  column->addWidget(_continue);

  auto restyle = [this] {
    for (const Card& card : std::as_const(_cardWidgets))
      static_cast<ServerCard*>(card.frame)->restyle();
    static_cast<ServerCard*>(_customCard)->restyle();
  };
  restyle();
  connect(&Theme::instance(), &Theme::changed, this, restyle);

  _rebuildList();
  spawn(_fetchServers(), QStringLiteral("ServerSelectionScreen._fetchServers"));
}

ServerSelectionScreen::~ServerSelectionScreen() = default;

ServerSelectionScreen::ServerEntry ServerSelectionScreen::builtInEntry() {
  const QString url = ApiConfig::defaultBaseUrl();
  return {QStringLiteral("Orvik (") + serverDisplayName(url) + u')', url};
}

std::optional<QList<ServerSelectionScreen::ServerEntry>> ServerSelectionScreen::parseServerList(
    const Json& body) {
  if (!body.is_object()) return std::nullopt;
  const auto servers = body.find("servers");
  if (servers == body.end() || !servers->is_array()) return std::nullopt;
  QList<ServerEntry> entries;
  for (const Json& element : *servers) {
    if (!element.is_object()) continue;
    ServerEntry entry{memberText(element, "name"), memberText(element, "url")};
    if (entry.url.isEmpty()) continue;
    entries.append(std::move(entry));
  }
  return entries;
}

std::optional<QString> ServerSelectionScreen::effectiveUrl() const {
  if (_customMode) {
    const QString typed = _customField->text().trimmed();
    if (typed.isEmpty()) return std::nullopt;
    return typed;
  }
  return _selectedUrl;
}

void ServerSelectionScreen::choose(const QString& value) {
  if (value == kCustomValue) {
    _customMode = true;
    _selectedUrl.reset();
    _refresh();
    _customField->setFocus(Qt::OtherFocusReason);
  } else {
    _selectedUrl = value;
    _customMode = false;
    _refresh();
  }
}

QCoro::Task<void> ServerSelectionScreen::_fetchServers() {
  QPointer<ServerSelectionScreen> self(this);
  // Not the server client: the download host gets no token and none of its headers. The client is
  // the screen's child, so closing the screen cancels the download.
  http::ClientOptions options;
  options.connectTimeout = kListTimeout;
  options.receiveTimeout = kListTimeout;
  auto* client = new http::HttpClient(std::move(options), this);
  std::optional<QList<ServerEntry>> fetched;
  try {
    const http::HttpResponse response = co_await client->get(ApiConfig::serverListUrl());
    fetched = parseServerList(response.data);
  } catch (const std::exception&) {
    // No network, a time-out or a failure status: the list stays as it is.
  }
  if (!self) co_return;
  client->deleteLater();
  if (!isMounted(self)) co_return;
  if (fetched && !fetched->isEmpty()) {
    _servers = *fetched;
    _rebuildList();
  }
  _loading = false;
  _refresh();
}

QCoro::Task<void> ServerSelectionScreen::_confirm() {
  const std::optional<QString> url = effectiveUrl();
  if (!url || _saving || !_settings) co_return;
  if (!ApiConfig::normalizeBaseUrl(*url)) {
    // The server client would refuse it after it had been stored; say so before anything changes.
    showSnackBar(this, ApiService::invalidServerUrlText(*url), SnackBarVariant::Error);
    co_return;
  }
  QPointer<ServerSelectionScreen> self(this);
  SettingsProvider* settings = _settings;
  _saving = true;
  _refresh();
  try {
    co_await settings->setServer(*url);
  } catch (...) {
    if (isMounted(self)) {
      _saving = false;
      _refresh();
    }
    throw;
  }
  if (!isMounted(self)) co_return;
  // Pushed on top of another page (from the sign-in screen): back to it. As the first page the
  // screen stays until the router moves on.
  AppNavigator* navigator = appNavigatorKey();
  const bool onTop = navigator && navigator->topPage() &&
                     (navigator->topPage() == this || navigator->topPage()->isAncestorOf(this));
  if (onTop && navigator->canPop()) navigator->maybePop();
  if (!isMounted(self)) co_return;
  _saving = false;
  _refresh();
}

void ServerSelectionScreen::_rebuildList() {
  // Empty the column (the old cards go, the custom card stays for re-adding) and fill it anew.
  while (QLayoutItem* item = _cards->takeAt(0)) delete item;
  // Never called from a card's own click, so the old cards can go at once.
  for (const Card& card : std::as_const(_cardWidgets)) delete card.frame;
  _cardWidgets.clear();
  QWidget* listHost = _scroll->widget();
  for (const ServerEntry& entry : std::as_const(_servers)) {
    auto* card = new ServerCard([this, url = entry.url] { choose(url); }, listHost);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(12, 6, 16, 12);
    column->setSpacing(2);
    auto* radio = new QRadioButton(literalButtonText(entry.name), card);
    radio->setAutoExclusive(false);
    radio->setAccessibleName(entry.name);
    radio->setAccessibleDescription(entry.url);
    radio->setFont(Theme::font(TextStyle::TitleMedium));
    radio->setMinimumHeight(kServerRadioHeight);
    connect(radio, &QRadioButton::clicked, this, [this, url = entry.url] { choose(url); });
    column->addWidget(radio);
    auto* url = new QLabel(entry.url, card);
    url->setTextFormat(Qt::PlainText);
    url->setProperty("role", "secondary");
    url->setFont(Theme::font(TextStyle::BodySmall));
    url->setContentsMargins(30, 0, 0, 0);
    url->setWordWrap(true);
    column->addWidget(url);
    card->restyle();
    _cards->addWidget(card);
    _cardWidgets.append(Card{card, radio, entry.url});
  }
  _cards->addWidget(_customCard);
  _cards->addStretch(1);
  // Tab goes through the cards in their order, then to the button.
  QWidget* previous = nullptr;
  for (const Card& card : std::as_const(_cardWidgets)) {
    if (previous) setTabOrder(previous, card.radio);
    previous = card.radio;
  }
  if (previous) setTabOrder(previous, _customRadio);
  setTabOrder(_customRadio, _customField);
  setTabOrder(_customField, _continue);
  _refresh();
}

void ServerSelectionScreen::_refresh() {
  _loadingArea->setVisible(_loading);
  _scroll->setVisible(!_loading);
  const QString groupValue = _customMode ? kCustomValue : _selectedUrl.value_or(QString());
  for (const Card& card : std::as_const(_cardWidgets)) {
    card.radio->setChecked(card.value == groupValue);
    static_cast<ServerCard*>(card.frame)
        ->setHighlighted(!_customMode && _selectedUrl && card.value == *_selectedUrl);
  }
  _customRadio->setChecked(_customMode);
  static_cast<ServerCard*>(_customCard)->setHighlighted(_customMode);
  _customField->setVisible(_customMode);
  _customHint->setVisible(!_customMode);
  _continue->setEnabled(effectiveUrl().has_value() && !_saving);
  setButtonBusy(_continue, _saving, QStringLiteral("Pokračovat"));
}
