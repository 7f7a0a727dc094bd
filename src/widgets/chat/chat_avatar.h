#pragma once
// The chat's round avatar: the nickname's first character in upper case, "?" for none.

#include <QLabel>

#include "widgets/common/theme.h"

inline QLabel* makeChatAvatar(const QString& nickname, QWidget* parent) {
  auto* avatar =
      new QLabel(nickname.isEmpty() ? QStringLiteral("?") : nickname.left(1).toUpper(), parent);
  avatar->setObjectName(QStringLiteral("avatar"));
  avatar->setTextFormat(Qt::PlainText);
  avatar->setAlignment(Qt::AlignCenter);
  avatar->setFixedSize(40, 40);
  // The colours come from the scheme: set again at each switch, or a list opened in one scheme
  // keeps its avatars in it.
  const auto colour = [avatar] {
    const ColorScheme& colors = Theme::instance().colors();
    avatar->setStyleSheet(
        QStringLiteral("border-radius: 20px; background: %1; color: %2;")
            .arg(Theme::css(colors.primaryContainer), Theme::css(colors.onPrimaryContainer)));
  };
  colour();
  QObject::connect(&Theme::instance(), &Theme::changed, avatar, colour);
  return avatar;
}
