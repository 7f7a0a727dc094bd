/*
 * Builds the rules of a game as a column of labels and can show that column in a dialog. The
 * content widget reads its data once, while it is constructed, and keeps no reference to it. The
 * dialog puts a fresh content widget into a scroll area of limited height and adds a button that
 * closes it.
 */
#include "widgets/arcade/game_help_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "l10n/app_localizations.h"
#include "widgets/common/dialogs.h"
#include "widgets/common/icons.h"
#include "widgets/common/theme.h"

namespace {

// Plain text keeps a rule with characters such as < or & from being read as markup.
QLabel* helpLabel(const QString& text, TextStyle style, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setFont(Theme::font(style));
  return label;
}

}  // namespace

GameHelpContent::GameHelpContent(const GameHelpData& data, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("gameHelpContent"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  // The layout adds no gaps of its own; the spacings between the items are the only ones.
  column->setSpacing(0);
  column->addWidget(helpLabel(data.intro, TextStyle::BodyLarge, this));
  column->addSpacing(16);
  auto* rulesHeading =
      helpLabel(AppLocalizations::pair(QStringLiteral("Pravidla"), QStringLiteral("Rules")),
                TextStyle::TitleSmall, this);
  rulesHeading->setObjectName(QStringLiteral("gameHelpRulesHeading"));
  column->addWidget(rulesHeading);
  column->addSpacing(8);
  for (const QString& rule : data.rules) {
    // The bullet stands apart, so a long rule wraps under its own text.
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    auto* bullet = helpLabel(QStringLiteral("• "), TextStyle::BodyMedium, this);
    bullet->setWordWrap(false);
    row->addWidget(bullet, 0, Qt::AlignTop);
    auto* text = helpLabel(rule, TextStyle::BodyMedium, this);
    text->setObjectName(QStringLiteral("gameHelpRule"));
    // Its first line level with the bullet however high the row is laid out.
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    row->addWidget(text, 1);
    column->addLayout(row);
    column->addSpacing(6);
  }
  if (data.controls) {
    // Adds to the 6 left after each rule, so the heading stands 18 below the last one.
    column->addSpacing(12);
    auto* heading =
        helpLabel(AppLocalizations::pair(QStringLiteral("Ovládání"), QStringLiteral("Controls")),
                  TextStyle::TitleSmall, this);
    heading->setObjectName(QStringLiteral("gameHelpControlsHeading"));
    column->addWidget(heading);
    column->addSpacing(6);
    column->addWidget(helpLabel(*data.controls, TextStyle::BodyMedium, this));
  }
  // Room to spare (a tall panel) stays below the texts instead of spreading them apart.
  column->addStretch(1);
}

void GameHelpDialog::show(QWidget* context, const GameHelpData& data) {
  auto* dialog = new DialogOverlay(context);
  dialog->setObjectName(QStringLiteral("gameHelpDialog"));
  dialog->setTitle(data.title);
  auto* header = new QLabel(dialog);
  header->setPixmap(materialIconPixmap(u"help_outline", 24, Theme::instance().colors().primary));
  dialog->body()->addWidget(header);
  auto* scroll = new QScrollArea(dialog);
  scroll->setObjectName(QStringLiteral("gameHelpScroll"));
  // The content takes the width of the view, so its labels wrap there instead of scrolling
  // sideways.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  // Created without a parent, because the scroll area takes ownership of it.
  scroll->setWidget(new GameHelpContent(data));
  // The upper limit below is kept from falling under this one: a window 1000 high allows 600, one
  // 300 high would allow 180 and gets 200.
  scroll->setMinimumHeight(200);
  // Long rules scroll inside the dialog instead of stretching it past the window.
  scroll->setMaximumHeight(std::max(200, static_cast<int>(context->window()->height() * 0.6)));
  dialog->body()->addWidget(scroll);
  // The button's callback holds a guarded pointer, so a call after the dialog is gone does
  // nothing.
  QPointer<DialogOverlay> guard(dialog);
  dialog->addButton(
      [] { return AppLocalizations::pair(QStringLiteral("Zavřít"), QStringLiteral("Close")); },
      QStringLiteral("text"),
      [guard] {
        if (guard) guard->finish(std::nullopt);
      });
  dialog->open();
}
