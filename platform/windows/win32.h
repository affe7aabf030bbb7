#pragma once

// <windows.h> as every backend includes it: no min/max macros, and no
// MessageBox macro, which would rename Ui::MessageBox (call MessageBoxW by
// its name). Include this instead of <windows.h>, first among the Win32
// headers.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif

#include <windows.h>

#undef MessageBox
