#pragma once
// A Gaussian blur of a picture, the same standard deviation across and down: a separable kernel
// (one pass along the rows, one down the columns) reaching 3σ either side, normalised, with the
// picture's edge pixels repeated beyond it. Colours are blurred premultiplied, so a transparent
// ground does not darken the edges of what stands on it.

#include <QImage>

// `source` blurred with the standard deviation `sigma` in its own pixels (a view blurring by
// logical pixels scales σ by its device pixel ratio); a copy of it for σ ≤ 0. The result is
// premultiplied ARGB.
QImage gaussianBlurred(const QImage& source, double sigma);
