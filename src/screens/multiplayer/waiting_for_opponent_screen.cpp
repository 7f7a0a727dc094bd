/*
 * Lays out a page with a back button and title on top and an icon and message held in the vertical
 * middle by two equal stretches. The texts are fixed at construction; only the icon is redrawn
 * later, when the theme changes.
 */
#include "screens/multiplayer/waiting_for_opponent_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "widgets/common/back_button.h"
#include "widgets/common/icons.h"
#include "widgets/common/theme.h"

WaitingForOpponentScreen::WaitingForOpponentScreen(QString title, QString message, QWidget* parent)
    : QWidget(parent), _title(std::move(title)), _message(std::move(message)) {
  setObjectName(QStringLiteral("WaitingForOpponentScreen"));
  auto* column = new QVBoxLayout(this);
  auto* bar = new QHBoxLayout;
  bar->addWidget(new BackButton(this));
  auto* heading = new QLabel(_title, this);
  heading->setObjectName(QStringLiteral("waitingTitle"));
  heading->setFont(Theme::font(TextStyle::TitleLarge));
  // With its default format QLabel guesses whether text is rich, so a title such as "<b>x</b>"
  // would lose its tags. Plain text shows it as written.
  heading->setTextFormat(Qt::PlainText);
  bar->addWidget(heading, 1);
  column->addLayout(bar);
  column->addStretch(1);
  auto* icon = new QLabel(this);
  // The hourglass follows a switch of the theme.
  auto paintIcon = [icon] {
    icon->setPixmap(makeMaterialIcon(u"hourglass_empty", Theme::instance().colors().grey600, 48)
                        .pixmap(48, 48));
  };
  paintIcon();
  // The label is the context of the connection, so Qt drops the connection when the label is
  // destroyed and the captured pointer is not used afterwards.
  connect(&Theme::instance(), &Theme::changed, icon, paintIcon);
  icon->setAlignment(Qt::AlignCenter);
  column->addWidget(icon);
  auto* text = new QLabel(_message, this);
  text->setObjectName(QStringLiteral("waitingMessage"));
  text->setAlignment(Qt::AlignCenter);
  // A long message breaks into lines instead of forcing the page wider.
  text->setWordWrap(true);
  text->setTextFormat(Qt::PlainText);
  column->addWidget(text);
  column->addStretch(1);
}
