#pragma once
// The box engine's umbrella header for code built with Qt. Qt defines `emit` as a macro, and the
// engine's change notifier has a method of that name; the macro is set aside while the engine's
// headers are read.

#pragma push_macro("emit")
#undef emit
#include "qorm/qorm.h"
#pragma pop_macro("emit")
