// Message boxes without a dialog: the message goes to standard error and the box is answered
// with its default button, as a user pressing Enter would.
#include <windows.h>

#include <array>
#include <vector>

#include "quenvail/platform_messages.h"

namespace {

// The buttons of each box type, left to right; MB_DEFBUTTONn picks the n-th.
const std::array<std::vector<int>, 7> kButtons = {{
    {IDOK},
    {IDOK, IDCANCEL},
    {IDABORT, IDRETRY, IDIGNORE},
    {IDYES, IDNO, IDCANCEL},
    {IDYES, IDNO},
    {IDRETRY, IDCANCEL},
    {IDCANCEL, IDTRYAGAIN, IDCONTINUE},
}};

}  // namespace

int WINAPI MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT type) {
  const UINT kind = type & 0xF;
  if (kind >= kButtons.size()) return 0;
  // A null caption is shown as "Error", as on Windows.
  quenvail::PrintMessageF("%s: %s", caption != nullptr ? caption : "Error",
                          text != nullptr ? text : "");
  const std::vector<int>& buttons = kButtons[kind];
  const UINT defaultButton = (type >> 8) & 0xF;
  return defaultButton < buttons.size() ? buttons[defaultButton] : buttons[0];
}
