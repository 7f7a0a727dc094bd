#pragma once
// The layout check's own test: for every rule a small window with that fault planted, which the
// rule must find, and one window without faults, on which no rule may find anything.

#include <QStringList>

namespace layout_check {

// What went wrong: a planted fault that was not found, or a fault found on the clean window. Empty
// when the check works.
QStringList selfTest();

}  // namespace layout_check
