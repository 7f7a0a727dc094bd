#pragma once
// Media for the demo events, so that a fresh stand-in shows a gallery: pictures drawn here (no
// files on disk) and one short clip carried as a resource of the server.

#include <QByteArray>

namespace devserver {

class DiaryStore;

// A 24-bit BMP of `width` × `height`: a diagonal gradient whose hues follow `variant`, with a
// light disc, so that two variants are told apart at a glance.
QByteArray demoPictureBmp(int width, int height, int variant);

// Adds two pictures and the clip to the first demo events (by id), ready with their previews.
// Nothing when the store has no events or already holds attachments.
void seedDemoMedia(DiaryStore& diary);

}  // namespace devserver
