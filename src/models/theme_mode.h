#pragma once
// Which colour scheme the user wants: the desktop's, or always light or dark.

enum class ThemeMode { system, light, dark };
