#pragma once
// The quizzes' routes below "/home" and what their pictures show beyond the plain locations.

#include <QList>

#include "navigation/router.h"

// "quiz" with ":setId/topics" (and its ":topicId") and ":setId/exam".
QList<AppRoute> quizRoutes();
