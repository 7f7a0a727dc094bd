/*
 * Shows the form that adds a camper or edits one, with the input checks it relies on. A new camper
 * is stored as a pending record through the data provider, which works offline too, while an edit
 * goes straight to the server and is refused offline; both then ask for a sync. The constructor
 * builds the fields and collects closures, icons and error labels that _retranslate, _recolour and
 * _validate later run through. save() validates, locks the button and hands over to _add or _edit,
 * which on success close the page with the result true. The page can disappear during any wait, so
 * the coroutines hold a QPointer to it and test that before touching it again.
 */
#include "screens/campers/add_edit_camper_screen.h"

#include <QComboBox>
#include <QEvent>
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

#include "l10n/app_localizations.h"
#include "navigation/app_navigator.h"
#include "navigation/page_result.h"
#include "providers/auth/auth_provider.h"
#include "providers/diary/data_provider.h"
#include "providers/settings_provider.h"
#include "providers/sync_provider.h"
#include "registry/app_provider_registry.h"
#include "services/api/api_service.h"
#include "services/diary/pending_changes_service.h"
#include "utils/error_utils.h"
#include "utils/spawn.h"
#include "widgets/common/back_button.h"
#include "widgets/common/icons.h"
#include "widgets/common/progress_ring.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/theme.h"

// Text of blanks alone counts as missing, because the test is made on the trimmed text. The caller
// supplies the message, already in the current language.
std::optional<QString> camperRequiredError(const QString& text, const QString& message) {
  if (text.trimmed().isEmpty()) return message;
  return std::nullopt;
}

// The address is optional, so blank text passes. Otherwise there must be exactly one '@' with
// something before it, and the part after it needs a dot that has a character on both sides.
std::optional<QString> camperEmailError(const QString& text) {
  const QString email = text.trimmed();
  if (email.isEmpty()) return std::nullopt;
  const QString message = tr2("Neplatný formát e-mailu", "Invalid e-mail format");
  const qsizetype at = email.indexOf(u'@');
  // indexOf gives -1 without an '@' and 0 when the text starts with it, so one comparison covers
  // both cases.
  if (at < 1 || email.count(u'@') != 1) return message;
  const QString domain = email.mid(at + 1);
  for (qsizetype i = 1; i + 1 < domain.size(); ++i) {
    if (domain.at(i) == u'.') return std::nullopt;
  }
  return message;
}

// Blank text passes because the number is optional. A value must be a plus and twelve digits
// without spaces, which makes 13 characters, the same limit the phone field is built with.
std::optional<QString> camperPhoneError(const QString& text) {
  const QString phone = text.trimmed();
  if (phone.isEmpty()) return std::nullopt;
  // ASCII digits only: a digit of another script is no telephone number here.
  static const QRegularExpression pattern(QStringLiteral("^\\+[0-9]{12}$"));
  if (pattern.match(phone).hasMatch()) return std::nullopt;
  return tr2("Formát: +XXXXXXXXXXXX (13 znaků)", "Format: +XXXXXXXXXXXX (13 characters)");
}

std::optional<QString> camperPasswordError(const QString& text) {
  // Empty text passes: when editing it means that the password is kept. The length is counted in
  // code points, so a character outside the basic plane counts once although QString stores it as
  // two units. The text is not trimmed, so blanks count as well.
  if (text.isEmpty() || text.toUcs4().size() >= 6) return std::nullopt;
  return tr2("Heslo musí mít alespoň 6 znaků", "The password needs at least 6 characters");
}

// Needs an existing registry, as instance() is used unchecked; openCamperForm tests for it first.
// The lambdas keep plain pointers to the providers, so these must outlive the form, and they ask
// for the state at each call, so a change of connection or year while the form is open is noticed.
// The close member is not set here, which makes closeCamperForm go through the navigator.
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
    // The sync runs detached: the form neither waits for it nor learns how it ended.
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

// Returns the card and hands back its layout and its heading label through the two pointers. The
// heading has no text yet; the caller registers a closure for it in _texts.
QFrame* camperFormCard(QWidget* parent, QVBoxLayout** body, QLabel** heading) {
  auto* card = new QFrame(parent);
  card->setObjectName(QStringLiteral("card"));
  auto* layout = new QVBoxLayout(card);
  *heading = new QLabel(card);
  (*heading)->setFont(Theme::font(TextStyle::TitleMedium));
  layout->addWidget(*heading);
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

  // An entry with an e-mail gets room for two lines of text plus 12 pixels: with a font height of
  // 16 that is at least 44. "Žádný" carries no e-mail role and keeps the standard height.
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
    // With the text cleared the style draws only the row itself, such as the selection background.
    // Otherwise the item's one-line text would appear beneath the two lines painted below.
    background.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : nullptr;
    if (style) style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);
    const ColorScheme& colors = Theme::instance().colors();
    // The inner margins of 4 pixels at the top and bottom fit the height from sizeHint: a row of
    // 44 leaves 36, so the name and the address get 18 each.
    const QRect text = option.rect.adjusted(12, 4, -12, -4);
    // The font and pen are changed below, and the view uses the same painter for the following
    // rows, so its state has to be restored at the end.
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
    // The width hint comes from a minimum of 12 characters instead of the longest entry, and the
    // expanding policy then lets the box fill the form's width.
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(12);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setItemDelegate(new CamperRecipientDelegate(this));
  }

 protected:
  // Draws the frame and arrow first and the label second, so that the text can be shortened
  // between the two steps. The elided text lives in the style option only; the item itself keeps
  // its full text.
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

// The label starts hidden. Its own hidden state is what _retranslate and errorTexts read to tell
// whether an error is on show, so it must be hidden explicitly and not merely left empty.
QLabel* camperFieldError(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(QStringLiteral("fieldError"));
  label->hide();
  return label;
}

}  // namespace

AddEditCamperScreen::AddEditCamperScreen(Services services, std::optional<Camper> camper,
                                         QWidget* parent)
    : QWidget(parent), _services(std::move(services)), _camper(std::move(camper)) {
  setObjectName(QStringLiteral("AddEditCamperScreen"));
  // The mode is fixed by whether a camper was passed in; the closures below take it by value.
  const bool edit = isEditing();
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* header = new QHBoxLayout;
  header->setContentsMargins(8, 8, 8, 8);
  header->addWidget(new BackButton(this));
  auto* title = new QLabel(this);
  title->setFont(Theme::font(TextStyle::TitleLarge));
  // Texts are not set directly but through closures in _texts, which _retranslate runs at the end
  // of the constructor and again after a language change. They outlive the constructor, so they
  // must capture its locals by value.
  _texts << [title, edit] {
    title->setText(edit ? tr2("Upravit táborníka", "Edit camper")
                        : tr2("Přidat táborníka", "Add camper"));
  };
  header->addWidget(title, 1);
  outer->addLayout(header);

  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* content = new QWidget(scroll);
  auto* layout = new QVBoxLayout(content);
  scroll->setWidget(content);
  outer->addWidget(scroll, 1);

  // A field's label and hint, each a Czech and an English text.
  using TextPair = std::pair<const char*, const char*>;
  // Builds the caption, the input with its icon, and below it the optional error label and
  // counter, then returns the input. Each call with withError appends to _errors, so the order of
  // these calls has to match the order of the checks in _validate. A maxLength of 0 means no limit
  // and no counter.
  const auto field = [&](QVBoxLayout* body, TextPair label, TextPair hint, QStringView icon,
                         int maxLength, bool withError) {
    auto* caption = new QLabel(content);
    body->addWidget(caption);
    auto* line = new QLineEdit(content);
    _texts << [caption, line, label, hint] {
      caption->setText(tr2(label.first, label.second));
      line->setPlaceholderText(tr2(hint.first, hint.second));
      line->setAccessibleName(caption->text());
    };
    if (maxLength > 0) line->setMaxLength(maxLength);
    QAction* glyph =
        line->addAction(makeMaterialIcon(icon, Theme::instance().colors().onSurfaceVariant),
                        QLineEdit::LeadingPosition);
    // The icon's name is kept beside its action, because a theme change needs the picture made
    // again in the new colour.
    _fieldIcons << std::pair(glyph, icon.toString());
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
      // size() counts UTF-16 units, as the input's own limit does, so the counter reaches "50/50"
      // exactly when no more can be typed.
      const auto count = [counter, line, maxLength] {
        counter->setText(QStringLiteral("%1/%2").arg(line->text().size()).arg(maxLength));
      };
      // An empty field has sent no textChanged yet, so the first "0/50" must be written by hand.
      count();
      connect(line, &QLineEdit::textChanged, counter, count);
      below->addWidget(counter, 0, Qt::AlignRight | Qt::AlignTop);
      _counters.insert(line, counter);
    }
    body->addLayout(below);
    return line;
  };

  QVBoxLayout* basic = nullptr;
  const auto heading = [this](QLabel* label, const char* cs, const char* en) {
    _texts << [label, cs, en] { label->setText(tr2(cs, en)); };
  };
  QLabel* basicHeading = nullptr;
  layout->addWidget(camperFormCard(content, &basic, &basicHeading));
  heading(basicHeading, "Základní údaje", "Basic details");
  _name = field(basic, {"Jméno *", "First name *"}, {"Zadejte jméno", "Enter the first name"},
                u"person", 50, true);
  _surname = field(basic, {"Příjmení *", "Surname *"}, {"Zadejte příjmení", "Enter the surname"},
                   u"person_outline", 50, true);
  _nickname = field(basic, {"Přezdívka", "Nickname"}, {"Zadejte přezdívku", "Enter a nickname"},
                    u"badge", 50, false);
  auto* groupCaption = new QLabel(content);
  basic->addWidget(groupCaption);
  _group = new QComboBox(content);
  _texts << [groupCaption, group = _group] {
    groupCaption->setText(tr2("Skupina *", "Group *"));
    group->setAccessibleName(groupCaption->text());
  };
  for (const auto& group : _services.data->groups()) _group->addItem(group->sName, group->nId);
  // Adding the first entry to an empty combo box selects it. Without this reset the first group
  // would be taken silently and the required check in _validate could not fail.
  _group->setCurrentIndex(-1);  // nothing chosen yet
  basic->addWidget(_group);
  QLabel* groupError = camperFieldError(content);
  basic->addWidget(groupError);
  // The group's label is added by hand and must stay between the surname and the e-mail, as it is
  // the third check in _validate.
  _errors << groupError;

  QVBoxLayout* contact = nullptr;
  QLabel* contactHeading = nullptr;
  layout->addWidget(camperFormCard(content, &contact, &contactHeading));
  heading(contactHeading, "Kontaktní údaje", "Contact details");
  _email = field(contact, {"E-mail", "E-mail"}, {"jan.novak@example.com", "jan.novak@example.com"},
                 u"email", 150, true);
  _phone =
      field(contact, {"Telefon", "Phone"}, {"+420123456789", "+420123456789"}, u"phone", 13, true);
  _email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
  _phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);

  QVBoxLayout* settings = nullptr;
  QLabel* settingsHeading = nullptr;
  layout->addWidget(camperFormCard(content, &settings, &settingsHeading));
  heading(settingsHeading, "Nastavení", "Settings");
  auto* recipientCaption = new QLabel(content);
  settings->addWidget(recipientCaption);
  _recipient = new CamperRecipientBox(content);
  // Entry 0 stands for no recipient. It has no data, which _add and _edit read as "leave notify
  // unset", and its text comes from the closure below.
  _recipient->addItem(QString());
  _texts << [recipientCaption, recipient = _recipient] {
    recipientCaption->setText(tr2("Notifikace - příjemce", "Notifications - recipient"));
    recipient->setAccessibleName(recipientCaption->text());
    recipient->setPlaceholderText(tr2("Vyberte táborníka", "Choose a camper"));
    recipient->setItemText(0, tr2("Žádný", "None"));
  };
  for (const auto& person : _services.data->campers()) {
    // Campers without an e-mail address are not offered as recipients.
    if (!person->sEmail || person->sEmail->isEmpty()) continue;
    _recipient->addItem(person->fullName() + QStringLiteral(" (") + *person->sEmail + u')',
                        person->nId);
    // The entry was just appended, so its index is the count minus one. The separate name and
    // address feed the delegate's two lines, while the item text serves the closed box.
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
  // This is the last field with an error label, matching the last check in _validate. It has no
  // length limit, and its caption and hint depend on whether a password is being set or replaced.
  _password = field(passwordLayout,
                    edit ? TextPair{"Nové heslo", "New password"} : TextPair{"Heslo", "Password"},
                    edit ? TextPair{"Ponechte prázdné pro zachování", "Leave empty to keep it"}
                         : TextPair{"Min. 6 znaků", "At least 6 characters"},
                    u"lock", 0, true);
  _password->setEchoMode(QLineEdit::Password);
  QAction* toggle = _password->addAction(
      makeMaterialIcon(u"visibility_off", Theme::instance().colors().onSurfaceVariant),
      QLineEdit::TrailingPosition);
  // The icon depends on the echo mode as well as on the colours, so it is redrawn here on a theme
  // change and is not listed in _fieldIcons.
  const auto drawToggle = [this, toggle] {
    const bool hidden = _password->echoMode() == QLineEdit::Password;
    toggle->setIcon(makeMaterialIcon(hidden ? u"visibility_off" : u"visibility",
                                     Theme::instance().colors().onSurfaceVariant));
  };
  connect(toggle, &QAction::triggered, this, [this, drawToggle] {
    const bool hidden = _password->echoMode() == QLineEdit::Password;
    _password->setEchoMode(hidden ? QLineEdit::Normal : QLineEdit::Password);
    drawToggle();
  });
  connect(&Theme::instance(), &Theme::changed, toggle, drawToggle);
  settings->addWidget(_passwordBlock);
  // The camper is read only in edit mode, where one is present. The user's id is text, so the
  // camper's number is turned into text for the comparison.
  const bool self = edit && _services.userId() == QString::number(_camper->nId);
  // The password can be entered for a new camper, on one's own record or by a manager. In other
  // cases the block is hidden, its check is skipped and an empty password is passed on.
  _passwordBlock->setVisible(!edit || self || _services.isManager());

  _save = new QPushButton(content);
  _save->setObjectName(QStringLiteral("camperSave"));
  _save->setIcon(makeMaterialIcon(u"save", Theme::instance().colors().onPrimary));
  // The ring is a child of the button outside any layout, so _setSaving places it by hand.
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
    // If the camper's group is not in the list, findData gives -1 and the choice stays empty, so a
    // group must be picked before saving.
    if (group >= 0) _group->setCurrentIndex(group);
    const qint64 notify = _camper->nNotify.value_or(0);
    // A missing or zero nNotify selects "Žádný" directly; an id that is not among the entries
    // falls back to it on the next line.
    const int recipient = notify == 0 ? 0 : _recipient->findData(notify);
    _recipient->setCurrentIndex(recipient >= 0 ? recipient : 0);
  }
  connect(&Theme::instance(), &Theme::changed, this, [this] { _recolour(); });
  // Both calls need every label, icon and button to exist already, so they come last.
  _recolour();
  _retranslate();
}

void AddEditCamperScreen::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) _retranslate();
  QWidget::changeEvent(event);
}

void AddEditCamperScreen::_retranslate() {
  for (const std::function<void()>& text : _texts) text();
  _save->setText(_saving       ? tr2("Ukládám...", "Saving...")
                 : isEditing() ? tr2("Uložit změny", "Save changes")
                               : tr2("Přidat táborníka", "Add camper"));
  // The errors on show are said again in the new language; none appears that was not shown.
  QList<QLabel*> hidden;
  for (QLabel* error : std::as_const(_errors)) {
    // isVisibleTo asks whether the label would show together with the page. isVisible would be
    // false for every label while the page itself is not on screen.
    if (!error->isVisibleTo(this)) hidden << error;
  }
  if (hidden.size() == _errors.size()) return;
  // Validation rewrites and shows errors for all fields from the current input, so the ones hidden
  // before are hidden again afterwards. An error whose field has been corrected in the meantime
  // disappears here too.
  _validate();
  for (QLabel* error : std::as_const(hidden)) error->hide();
}

void AddEditCamperScreen::_recolour() {
  const ColorScheme& colors = Theme::instance().colors();
  for (const auto& [action, name] : std::as_const(_fieldIcons))
    action->setIcon(makeMaterialIcon(name, colors.onSurfaceVariant));
  // During a save the ring takes the icon's place. _setSaving makes the icon again afterwards, in
  // the colours valid by then.
  if (!_saving) _save->setIcon(makeMaterialIcon(u"save", colors.onPrimary));
  for (QLabel* counter : std::as_const(_counters))
    counter->setStyleSheet(
        QStringLiteral("color: %1; font-size: 11px;").arg(Theme::css(colors.grey600)));
  for (QLabel* error : std::as_const(_errors))
    error->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(colors.error)));
}

QString AddEditCamperScreen::counterText(const QLineEdit* field) const {
  // A field built without a limit, such as the password, has no entry in _counters, so the lookup
  // gives null and the result is empty.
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
  // The entries pair with _errors by index: name, surname, group, e-mail, phone, password. A new
  // field with an error label needs its check at the same position here, because the loop below
  // runs over _errors and indexes this array.
  const std::optional<QString> checks[] = {
      camperRequiredError(_name->text(), tr2("Jméno je povinné", "The first name is required")),
      camperRequiredError(_surname->text(), tr2("Příjmení je povinné", "The surname is required")),
      _group->currentIndex() >= 0
          ? std::nullopt
          : std::optional<QString>(tr2("Vyberte skupinu", "Choose a group")),
      camperEmailError(_email->text()),
      camperPhoneError(_phone->text()),
      showsPassword() ? camperPasswordError(_password->text()) : std::nullopt,
  };
  bool ok = true;
  // The loop does not stop at the first failure, so every wrong field shows its message at once
  // and old messages are cleared.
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
  _save->setText(saving        ? tr2("Ukládám...", "Saving...")
                 : isEditing() ? tr2("Uložit změny", "Save changes")
                               : tr2("Přidat táborníka", "Add camper"));
  // While saving the ring stands where the icon stood, before the label.
  _save->setIcon(saving ? QIcon()
                        : makeMaterialIcon(u"save", Theme::instance().colors().onPrimary));
  if (saving) {
    // Measured after setText, so the width is that of the saving label. The ring ends 8 pixels
    // before the centred text: a button 300 wide with a label of 80 and a ring of 18 gives x = 110
    // - 18 - 8 = 84. A narrow button keeps it at least 4 pixels from the edge.
    const int label = _save->fontMetrics().horizontalAdvance(_save->text());
    const int ring = _savingRing->diameter();
    const int x = std::max(4, (_save->width() - label) / 2 - ring - 8);
    _savingRing->move(x, (_save->height() - ring) / 2);
  }
  _savingRing->setVisible(saving);
}

QCoro::Task<void> AddEditCamperScreen::save() {
  // The _saving test stops a second save started from code while one runs; the disabled button
  // stops clicks.
  if (_saving || !_validate()) co_return;
  QPointer<AddEditCamperScreen> self(this);
  _setSaving(true);
  if (isEditing()) {
    co_await _edit();
  } else {
    co_await _add();
  }
  // After a successful save the page may already be closed and deleted, so the button is unlocked
  // only if it still exists.
  if (self) self->_setSaving(false);
}

namespace {
// Closes `page` with `result` when it is the navigator's top page.
void closeCamperForm(QWidget* page, const std::function<void(bool)>& close, bool result) {
  // A close function given in the services replaces the navigator entirely.
  if (close) {
    close(result);
    return;
  }
  AppNavigator* navigator = appNavigatorKey();
  // During the wait another page may have come on top or this one may have been left; popping
  // without the test would close the wrong page. The result is stored as a plain bool, the type
  // openCamperForm waits for.
  if (navigator && navigator->topPage() == page) navigator->popWith(std::any(result));
}
}  // namespace

QCoro::Task<void> AddEditCamperScreen::_add() {
  // Everything needed from the form and its services is read before the wait. The sync can
  // therefore still be requested for the stored record when the page has gone in the meantime.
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
  // Requested only once the record is stored. Offline the record simply stays pending.
  if (online && requestSync) requestSync(year);
  if (!self) co_return;
  // The message goes to the window because the form is closed right after it.
  QWidget* window = self->window();
  showSnackBar(window,
               online ? tr2("Táborník uložen a odesílá se...", "Camper saved and being sent...")
                      : tr2("Táborník uložen lokálně (odešle se po připojení)",
                            "Camper saved locally (it is sent once online)"));
  closeCamperForm(self, _services.close, true);
}

QCoro::Task<void> AddEditCamperScreen::_edit() {
  QPointer<AddEditCamperScreen> self(this);
  // Edits are not queued like new campers, so without a connection nothing is sent and the form
  // stays open with its input.
  if (!_services.isOnline()) {
    SnackBarOptions options;
    options.text = tr2("Editace je možná pouze online", "Editing is possible only online");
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
    // The password counts as changed only when the answer holds {"data": {"passwordChanged":
    // true}}. A missing member or another type leads to the plain message, not to a failure. The
    // pointers refer into answer and must not be used after it.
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
  // The edit went to the server alone, so a sync is requested for the year that was selected when
  // saving began.
  if (requestSync) requestSync(year);
  showSnackBar(self->window(), passwordChanged ? tr2("Táborník upraven (heslo změněno)",
                                                     "Camper updated (password changed)")
                                               : tr2("Táborník upraven", "Camper updated"));
  closeCamperForm(self, _services.close, true);
}

// Returns true only when the form closed itself after a save. Leaving it without a result gives no
// value and so false, as does a missing navigator or registry.
QCoro::Task<bool> openCamperForm(std::optional<Camper> camper) {
  AppNavigator* navigator = appNavigatorKey();
  if (!navigator || !AppProviderRegistry::instance()) co_return false;
  auto* page =
      new AddEditCamperScreen(AddEditCamperScreen::Services::fromRegistry(), std::move(camper));
  const std::optional<bool> saved = co_await pushForResult<bool>(navigator, page);
  co_return saved.value_or(false);
}
