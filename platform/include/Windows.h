// The spelling ported code uses for <windows.h> (file names are case-sensitive here).
#pragma once

#include "windows.h"
