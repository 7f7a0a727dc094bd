#include "screens/placeholder_screen.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "navigation/app_navigator.h"
#include "widgets/common/back_button.h"
#include "widgets/common/theme.h"

PlaceholderScreen::PlaceholderScreen(const QString& screenName, Arguments arguments,
                                     QWidget* parent)
    : QWidget(parent), _screenName(screenName), _arguments(std::move(arguments)) {
  setObjectName(screenName);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 24, 24, 24);
  layout->setSpacing(12);

  // Shown by the navigator while the page lies on top of another.
  layout->addWidget(new BackButton(this), 0, Qt::AlignLeft);

  auto* title = new QLabel(screenName, this);
  title->setTextFormat(Qt::PlainText);
  title->setFont(Theme::font(TextStyle::HeadlineSmall));
  layout->addWidget(title);

  auto* note =
      new QLabel(AppLocalizations::pair(QStringLiteral("Tato obrazovka v této verzi ještě není."),
                                        QStringLiteral("This screen is not in this version yet.")),
                 this);
  note->setWordWrap(true);
  layout->addWidget(note);

  for (const auto& [name, value] : std::as_const(_arguments)) {
    auto* line = new QLabel(name + QStringLiteral(": ") + value, this);
    line->setTextFormat(Qt::PlainText);
    line->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(line);
  }
  layout->addStretch();
}

QString PlaceholderScreen::argument(const QString& name) const {
  for (const auto& [key, value] : _arguments) {
    if (key == name) return value;
  }
  return {};
}
