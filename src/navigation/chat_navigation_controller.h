#pragma once
// Opens a chat room from outside any screen (a tapped chat notification): pushes
// "/home/chat/<room as one encoded segment>". While the application has no navigator yet the room
// waits in one pending slot (a later room replaces it) until the sign-in lifecycle asks for it.

#include <QString>
#include <optional>

void navigateToChatRoom(const QString& room);
// When a room is pending: empties the slot and opens the room after the next frame.
void navigateToPendingChatAfterFrameIfAny();
// The room waiting in the slot, if any.
std::optional<QString> pendingChatRoom();
// Empties the slot: the slot lives as long as the process, and a room left in it would open at the
// next sign-in, whoever signs in.
void forgetPendingChatRoom();
