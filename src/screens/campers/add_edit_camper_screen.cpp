#include "screens/campers/add_edit_camper_screen.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <chrono>

#include "app/app_provider_registry.h"
#include "navigation/app_navigator.h"
#include "navigation/page_result.h"
#include "providers/auth/auth_provider.h"
#include "providers/diary/data_provider.h"
#include "providers/settings_provider.h"
#include "providers/sync_provider.h"
#include "services/api/api_service.h"
#include "services/diary/pending_changes_service.h"
#include "utils/error_utils.h"
#include "utils/spawn.h"
#include "widgets/common/back_button.h"
#include "widgets/common/icons.h"
#include "widgets/common/progress_ring.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/theme.h"

std::optional<QString> camperRequiredError(const QString& text, const QString& message) {
  if (text.trimmed().isEmpty()) return message;
  return std::nullopt;
}

std::optional<QString> camperEmailError(const QString& text) {
  const QString email = text.trimmed();
  if (email.isEmpty()) return std::nullopt;
  const QString message = QStringLiteral("Neplatný formát e-mailu");
  const qsizetype at = email.indexOf(u'@');
  if (at < 1 || email.count(u'@') != 1) return message;
  const QString domain = email.mid(at + 1);
  for (qsizetype i = 1; i + 1 < domain.size(); ++i) {
    if (domain.at(i) == u'.') return std::nullopt;
  }
  return message;
}

std::optional<QString> camperPhoneError(const QString& text) {
  const QString phone = text.trimmed();
  if (phone.isEmpty()) return std::nullopt;
  // ASCII digits only: a digit of another script is no telephone number here.
  static const QRegularExpression pattern(QStringLiteral("^\\+[0-9]{12}$"));
  if (pattern.match(phone).hasMatch()) return std::nullopt;
  return QStringLiteral("Formát: +XXXXXXXXXXXX (13 znaků)");
}

std::optional<QString> camperPasswordError(const QString& text) {
  if (text.isEmpty() || text.toUcs4().size() >= 6) return std::nullopt;
  return QStringLiteral("Heslo musí mít alespoň 6 znaků");
}

AddEditCamperScreen::Services AddEditCamperScreen::Services::fromRegistry() {
  AppProviderRegistry* registry = AppProviderRegistry::instance();
  Services services;
  services.data = registry->read<DataProvider>();
  SyncProvider* sync = registry->read<SyncProvider>();
  SettingsProvider* settings = registry->read<SettingsProvider>();
  AuthProvider* auth = registry->read<AuthProvider>();
  ApiService* api = registry->read<ApiService>();
  services.isOnline = [sync] { return sync->isOnline(); };
  services.selectedYear = [settings] { return settings->selectedYear(); };
  services.requestSync = [sync](std::optional<int> year) {
    spawn(sync->sync(false, year), QStringLiteral("AddEditCamperScreen.sync"));
  };
  services.userId = [auth] { return auth->userId(); };
  services.isManager = [auth] { return auth->isManager(); };
  services.updateCamper = [api](qint64 id, Json changes) {
    return api->updateCamper(id, std::move(changes));
  };
  return services;
}

namespace {

QFrame* camperFormCard(const QString& title, QWidget* parent, QVBoxLayout** body) {
  auto* card = new QFrame(parent);
  card->setObjectName(QStringLiteral("card"));
  auto* layout = new QVBoxLayout(card);
  auto* heading = new QLabel(title, card);
  heading->setFont(Theme::font(TextStyle::TitleMedium));
  layout->addWidget(heading);
  *body = layout;
  return card;
}

// Roles of a recipient choice: the full name and the e-mail address shown under it.
constexpr int kRecipientNameRole = Qt::UserRole + 1;
constexpr int kRecipientEmailRole = Qt::UserRole + 2;

// A recipient choice in the open list: the full name over the e-mail address in small grey
// letters; "Žádný" on one line.
class CamperRecipientDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    if (index.data(kRecipientEmailRole).isValid())
      size.setHeight(std::max(size.height(), option.fontMetrics.height() * 2 + 12));
    return size;
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    const QVariant email = index.data(kRecipientEmailRole);
    if (!email.isValid()) {
      QStyledItemDelegate::paint(painter, option, index);
      return;
    }
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    background.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : nullptr;
    if (style) style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);
    const ColorScheme& colors = Theme::instance().colors();
    const QRect text = option.rect.adjusted(12, 4, -12, -4);
    painter->save();
    painter->setFont(option.font);
    painter->setPen(colors.onSurface);
    const QRect nameRect(text.left(), text.top(), text.width(), text.height() / 2);
    painter->drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter,
                      option.fontMetrics.elidedText(index.data(kRecipientNameRole).toString(),
                                                    Qt::ElideRight, text.width()));
    const QFont small = scaledFont(option.font, 0.85);
    painter->setFont(small);
    painter->setPen(colors.grey600);
    const QRect emailRect(text.left(), nameRect.bottom(), text.width(), text.height() / 2);
    painter->drawText(
        emailRect, Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetrics(small).elidedText(email.toString(), Qt::ElideRight, text.width()));
    painter->restore();
  }
};

// The closed recipient field: "<full name> (<e-mail>)" cut with an ellipsis to its width, so a
// long address never widens the form.
class CamperRecipientBox : public QComboBox {
 public:
  explicit CamperRecipientBox(QWidget* parent) : QComboBox(parent) {
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(12);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setItemDelegate(new CamperRecipientDelegate(this));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    option.currentText =
        fontMetrics().elidedText(option.currentText, Qt::ElideRight, field.width() - 4);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
  }
};

QLabel* camperFieldError(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(QStringLiteral("fieldError"));
  label->setStyleSheet(QStringLiteral("color: #D32F2F;"));
  label->hide();
  return label;
}

}  // namespace

AddEditCamperScreen::AddEditCamperScreen(Services services, std::optional<Camper> camper,
                                         QWidget* parent)
    : QWidget(parent), _services(std::move(services)), _camper(std::move(camper)) {
  setObjectName(QStringLiteral("AddEditCamperScreen"));
  const bool edit = isEditing();
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* header = new QHBoxLayout;
  header->setContentsMargins(8, 8, 8, 8);
  header->addWidget(new BackButton(this));
  auto* title = new QLabel(
      edit ? QStringLiteral("Upravit táborníka") : QStringLiteral("Přidat táborníka"), this);
  title->setFont(Theme::font(TextStyle::TitleLarge));
  header->addWidget(title, 1);
  outer->addLayout(header);

  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* content = new QWidget(scroll);
  auto* layout = new QVBoxLayout(content);
  scroll->setWidget(content);
  outer->addWidget(scroll, 1);

  const auto field = [&](QVBoxLayout* body, const QString& label, const QString& hint,
                         QStringView icon, int maxLength, bool withError) {
    body->addWidget(new QLabel(label, content));
    auto* line = new QLineEdit(content);
    line->setPlaceholderText(hint);
    line->setAccessibleName(label);
    if (maxLength > 0) line->setMaxLength(maxLength);
    line->addAction(makeMaterialIcon(icon, Theme::instance().colors().onSurfaceVariant),
                    QLineEdit::LeadingPosition);
    body->addWidget(line);
    auto* below = new QHBoxLayout;
    below->setContentsMargins(0, 0, 0, 0);
    if (withError) {
      QLabel* error = camperFieldError(content);
      below->addWidget(error, 1);
      _errors << error;
    }
    below->addStretch();
    if (maxLength > 0) {
      auto* counter = new QLabel(content);
      counter->setObjectName(QStringLiteral("fieldCounter"));
      counter->setStyleSheet(QStringLiteral("color: #757575; font-size: 11px;"));
      const auto count = [counter, line, maxLength] {
        counter->setText(QStringLiteral("%1/%2").arg(line->text().size()).arg(maxLength));
      };
      count();
      connect(line, &QLineEdit::textChanged, counter, count);
      below->addWidget(counter, 0, Qt::AlignRight | Qt::AlignTop);
      _counters.insert(line, counter);
    }
    body->addLayout(below);
    return line;
  };

  QVBoxLayout* basic = nullptr;
  layout->addWidget(camperFormCard(QStringLiteral("Základní údaje"), content, &basic));
  _name =
      field(basic, QStringLiteral("Jméno *"), QStringLiteral("Zadejte jméno"), u"person", 50, true);
  _surname = field(basic, QStringLiteral("Příjmení *"), QStringLiteral("Zadejte příjmení"),
                   u"person_outline", 50, true);
  _nickname = field(basic, QStringLiteral("Přezdívka"), QStringLiteral("Zadejte přezdívku"),
                    u"badge", 50, false);
  basic->addWidget(new QLabel(QStringLiteral("Skupina *"), content));
  _group = new QComboBox(content);
  _group->setAccessibleName(QStringLiteral("Skupina *"));
  for (const auto& group : _services.data->groups()) _group->addItem(group->sName, group->nId);
  _group->setCurrentIndex(-1);  // nothing chosen yet
  basic->addWidget(_group);
  QLabel* groupError = camperFieldError(content);
  basic->addWidget(groupError);
  _errors << groupError;

  QVBoxLayout* contact = nullptr;
  layout->addWidget(camperFormCard(QStringLiteral("Kontaktní údaje"), content, &contact));
  _email = field(contact, QStringLiteral("E-mail"), QStringLiteral("jan.novak@example.com"),
                 u"email", 150, true);
  _phone = field(contact, QStringLiteral("Telefon"), QStringLiteral("+420123456789"), u"phone", 13,
                 true);
  _email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
  _phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);

  QVBoxLayout* settings = nullptr;
  layout->addWidget(camperFormCard(QStringLiteral("Nastavení"), content, &settings));
  settings->addWidget(new QLabel(QStringLiteral("Notifikace - příjemce"), content));
  _recipient = new CamperRecipientBox(content);
  _recipient->setAccessibleName(QStringLiteral("Notifikace - příjemce"));
  _recipient->setPlaceholderText(QStringLiteral("Vyberte táborníka"));
  _recipient->addItem(QStringLiteral("Žádný"));
  for (const auto& person : _services.data->campers()) {
    if (!person->sEmail || person->sEmail->isEmpty()) continue;
    _recipient->addItem(person->fullName() + QStringLiteral(" (") + *person->sEmail + u')',
                        person->nId);
    const int added = _recipient->count() - 1;
    _recipient->setItemData(added, person->fullName(), kRecipientNameRole);
    _recipient->setItemData(added, *person->sEmail, kRecipientEmailRole);
    _recipient->setItemData(added, person->fullName() + u'\n' + *person->sEmail,
                            Qt::AccessibleTextRole);
  }
  _recipient->setCurrentIndex(0);
  settings->addWidget(_recipient);

  _passwordBlock = new QWidget(content);
  auto* passwordLayout = new QVBoxLayout(_passwordBlock);
  passwordLayout->setContentsMargins(0, 0, 0, 0);
  auto* divider = new QFrame(_passwordBlock);
  divider->setFrameShape(QFrame::HLine);
  passwordLayout->addWidget(divider);
  _password = field(
      passwordLayout, edit ? QStringLiteral("Nové heslo") : QStringLiteral("Heslo"),
      edit ? QStringLiteral("Ponechte prázdné pro zachování") : QStringLiteral("Min. 6 znaků"),
      u"lock", 0, true);
  _password->setEchoMode(QLineEdit::Password);
  QAction* toggle = _password->addAction(
      makeMaterialIcon(u"visibility_off", Theme::instance().colors().onSurfaceVariant),
      QLineEdit::TrailingPosition);
  connect(toggle, &QAction::triggered, this, [this, toggle] {
    const bool hidden = _password->echoMode() == QLineEdit::Password;
    _password->setEchoMode(hidden ? QLineEdit::Normal : QLineEdit::Password);
    toggle->setIcon(makeMaterialIcon(hidden ? u"visibility" : u"visibility_off",
                                     Theme::instance().colors().onSurfaceVariant));
  });
  settings->addWidget(_passwordBlock);
  const bool self = edit && _services.userId() == QString::number(_camper->nId);
  _passwordBlock->setVisible(!edit || self || _services.isManager());

  _save = new QPushButton(
      edit ? QStringLiteral("Uložit změny") : QStringLiteral("Přidat táborníka"), content);
  _save->setObjectName(QStringLiteral("camperSave"));
  _save->setIcon(makeMaterialIcon(u"save", Theme::instance().colors().onPrimary));
  _savingRing = new ProgressRing(18, _save);
  _savingRing->setColor(QColor(Qt::white));
  _savingRing->hide();
  connect(_save, &QPushButton::clicked, this,
          [this] { spawn(save(), QStringLiteral("AddEditCamperScreen.save")); });
  layout->addWidget(_save);
  layout->addStretch();

  if (edit) {
    _name->setText(_camper->sName);
    _surname->setText(_camper->sSurname);
    _nickname->setText(_camper->sNickname);
    _email->setText(_camper->sEmail.value_or(QString()));
    _phone->setText(_camper->sTel.value_or(QString()));
    const int group = _group->findData(_camper->nGroupId);
    if (group >= 0) _group->setCurrentIndex(group);
    const qint64 notify = _camper->nNotify.value_or(0);
    const int recipient = notify == 0 ? 0 : _recipient->findData(notify);
    _recipient->setCurrentIndex(recipient >= 0 ? recipient : 0);
  }
}

QString AddEditCamperScreen::counterText(const QLineEdit* field) const {
  const QLabel* counter = _counters.value(field);
  return counter ? counter->text() : QString();
}

bool AddEditCamperScreen::showsPassword() const { return _passwordBlock->isVisibleTo(this); }

QStringList AddEditCamperScreen::errorTexts() const {
  QStringList texts;
  for (const QLabel* error : _errors) {
    if (error->isVisibleTo(this)) texts << error->text();
  }
  return texts;
}

bool AddEditCamperScreen::_validate() {
  const std::optional<QString> checks[] = {
      camperRequiredError(_name->text(), QStringLiteral("Jméno je povinné")),
      camperRequiredError(_surname->text(), QStringLiteral("Příjmení je povinné")),
      _group->currentIndex() >= 0 ? std::nullopt
                                  : std::optional<QString>(QStringLiteral("Vyberte skupinu")),
      camperEmailError(_email->text()),
      camperPhoneError(_phone->text()),
      showsPassword() ? camperPasswordError(_password->text()) : std::nullopt,
  };
  bool ok = true;
  for (int i = 0; i < _errors.size(); ++i) {
    _errors.at(i)->setText(checks[i].value_or(QString()));
    _errors.at(i)->setVisible(checks[i].has_value());
    ok = ok && !checks[i];
  }
  return ok;
}

void AddEditCamperScreen::_setSaving(bool saving) {
  _saving = saving;
  _save->setEnabled(!saving);
  _save->setText(saving        ? QStringLiteral("Ukládám...")
                 : isEditing() ? QStringLiteral("Uložit změny")
                               : QStringLiteral("Přidat táborníka"));
  // While saving the ring stands where the icon stood, before the label.
  _save->setIcon(saving ? QIcon()
                        : makeMaterialIcon(u"save", Theme::instance().colors().onPrimary));
  if (saving) {
    const int label = _save->fontMetrics().horizontalAdvance(_save->text());
    const int ring = _savingRing->diameter();
    const int x = std::max(4, (_save->width() - label) / 2 - ring - 8);
    _savingRing->move(x, (_save->height() - ring) / 2);
  }
  _savingRing->setVisible(saving);
}

QCoro::Task<void> AddEditCamperScreen::save() {
  if (_saving || !_validate()) co_return;
  QPointer<AddEditCamperScreen> self(this);
  _setSaving(true);
  if (isEditing()) {
    co_await _edit();
  } else {
    co_await _add();
  }
  if (self) self->_setSaving(false);
}

namespace {
// Closes `page` with `result` when it is the navigator's top page.
void closeCamperForm(QWidget* page, const std::function<void(bool)>& close, bool result) {
  if (close) {
    close(result);
    return;
  }
  AppNavigator* navigator = appNavigatorKey();
  if (navigator && navigator->topPage() == page) navigator->popWith(std::any(result));
}
}  // namespace

QCoro::Task<void> AddEditCamperScreen::_add() {
  QPointer<AddEditCamperScreen> self(this);
  PendingCamperInput input;
  input.name = _name->text();
  input.surname = _surname->text();
  input.nickname = _nickname->text();
  input.email = _email->text();
  input.telephone = _phone->text();
  input.password = showsPassword() ? _password->text() : QString();
  input.groupId = _group->currentData().toLongLong();
  if (_recipient->currentData().isValid()) input.notify = _recipient->currentData().toLongLong();
  const std::shared_ptr<PendingCamper> record = createPendingCamper(input);
  const bool online = _services.isOnline();
  const std::optional<int> year = _services.selectedYear();
  const std::function<void(std::optional<int>)> requestSync = _services.requestSync;
  std::optional<QString> failure;
  try {
    co_await _services.data->addPendingCamper(record);
  } catch (const std::exception& error) {
    failure = describeError(error);
  }
  if (failure) {
    // Nothing was queued: the form stays as it was, so the leader can try again.
    if (self) showSnackBar(self, *failure, SnackBarVariant::Error);
    co_return;
  }
  if (online && requestSync) requestSync(year);
  if (!self) co_return;
  QWidget* window = self->window();
  showSnackBar(window, online ? QStringLiteral("Táborník uložen a odesílá se...")
                              : QStringLiteral("Táborník uložen lokálně (odešle se po připojení)"));
  closeCamperForm(self, _services.close, true);
}

QCoro::Task<void> AddEditCamperScreen::_edit() {
  QPointer<AddEditCamperScreen> self(this);
  if (!_services.isOnline()) {
    SnackBarOptions options;
    options.text = QStringLiteral("Editace je možná pouze online");
    options.duration = std::chrono::seconds(4);
    SnackBarHost::of(this)->show(options);
    co_return;
  }
  CamperUpdateInput input;
  input.name = _name->text();
  input.surname = _surname->text();
  input.nickname = _nickname->text();
  input.email = _email->text();
  input.tel = _phone->text();
  input.password = showsPassword() ? _password->text() : QString();
  input.groupId = _group->currentData().toLongLong();
  if (_recipient->currentData().isValid()) input.notify = _recipient->currentData().toLongLong();
  const std::optional<int> year = _services.selectedYear();
  const std::function<void(std::optional<int>)> requestSync = _services.requestSync;
  std::optional<QString> failure;
  bool passwordChanged = false;
  try {
    const Json answer =
        co_await _services.updateCamper(_camper->nId, buildCamperUpdatePayload(input));
    const Json* data = answer.is_object() ? record_json::member(answer, "data") : nullptr;
    if (data && data->is_object()) {
      const Json* changed = record_json::member(*data, "passwordChanged");
      passwordChanged = changed && changed->is_boolean() && changed->get<bool>();
    }
  } catch (const std::exception& error) {
    failure = describeError(error);
  }
  if (!self) co_return;
  if (failure) {
    showSnackBar(self, *failure, SnackBarVariant::Error);
    co_return;
  }
  if (requestSync) requestSync(year);
  showSnackBar(self->window(), passwordChanged ? QStringLiteral("Táborník upraven (heslo změněno)")
                                               : QStringLiteral("Táborník upraven"));
  closeCamperForm(self, _services.close, true);
}

QCoro::Task<bool> openCamperForm(std::optional<Camper> camper) {
  AppNavigator* navigator = appNavigatorKey();
  if (!navigator || !AppProviderRegistry::instance()) co_return false;
  auto* page =
      new AddEditCamperScreen(AddEditCamperScreen::Services::fromRegistry(), std::move(camper));
  const std::optional<bool> saved = co_await pushForResult<bool>(navigator, page);
  co_return saved.value_or(false);
}
