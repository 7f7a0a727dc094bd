#pragma once
// A multi-line field that is one line high when empty and grows with its text (wrapped lines
// included) up to a limit, where it starts to scroll.

class QPlainTextEdit;

// From now on keeps `edit` as high as its lines need, at least one line and at most
// `maximumHeight` pixels.
void growWithText(QPlainTextEdit* edit, int maximumHeight);
