#include "window_class.h"

#include <algorithm>
#include <cctype>
#include <list>

namespace {

// Class atoms live in the same range as on the real system.
constexpr ATOM kFirstClassAtom = 0xC000;

// A list keeps each class at one address while others come and go.
std::list<WindowClass>& Classes() {
  static std::list<WindowClass> classes;
  return classes;
}

bool SameName(const std::string& a, const char* b) {
  return std::equal(a.begin(), a.end(), b, b + std::char_traits<char>::length(b),
                    [](char x, char y) {
                      return std::tolower((unsigned char)x) == std::tolower((unsigned char)y);
                    });
}

std::list<WindowClass>::iterator Find(LPCSTR nameOrAtom) {
  auto& classes = Classes();
  if (nameOrAtom == nullptr) return classes.end();
  if (IS_INTRESOURCE(nameOrAtom)) {
    const ATOM atom = (ATOM)(UINT_PTR)nameOrAtom;
    return std::find_if(classes.begin(), classes.end(),
                        [&](const WindowClass& c) { return c.atom == atom; });
  }
  return std::find_if(classes.begin(), classes.end(),
                      [&](const WindowClass& c) { return SameName(c.name, nameOrAtom); });
}

ATOM NextFreeAtom() {
  for (UINT atom = kFirstClassAtom; atom <= 0xFFFF; ++atom) {
    if (Find(MAKEINTATOM(atom)) == Classes().end()) return (ATOM)atom;
  }
  return 0;
}

}  // namespace

const WindowClass* FindWindowClass(LPCSTR nameOrAtom) {
  auto found = Find(nameOrAtom);
  return found == Classes().end() ? nullptr : &*found;
}

ATOM WINAPI RegisterClassExA(const WNDCLASSEXA* windowClass) {
  if (windowClass == nullptr || windowClass->cbSize != sizeof(WNDCLASSEXA)) return 0;
  const LPCSTR name = windowClass->lpszClassName;
  if (name == nullptr || IS_INTRESOURCE(name) || name[0] == '\0') return 0;
  // A class without a procedure could never take a message.
  if (windowClass->lpfnWndProc == nullptr) return 0;
  if (Find(name) != Classes().end()) return 0;
  const ATOM atom = NextFreeAtom();
  if (atom == 0) return 0;
  WindowClass& added = Classes().emplace_back(WindowClass{atom, name, *windowClass});
  added.record.lpszClassName = added.name.c_str();
  return atom;
}

BOOL WINAPI UnregisterClassA(LPCSTR className, HINSTANCE instance) {
  auto found = Find(className);
  if (found == Classes().end() || found->record.hInstance != instance) return FALSE;
  // Existing windows keep their own copy of the procedure, so they live on without the class.
  Classes().erase(found);
  return TRUE;
}

BOOL WINAPI GetClassInfoExA(HINSTANCE instance, LPCSTR className, LPWNDCLASSEXA windowClass) {
  auto found = Find(className);
  if (found == Classes().end() || found->record.hInstance != instance || windowClass == nullptr) {
    return FALSE;
  }
  *windowClass = found->record;
  // The caller's own string, which outlives the class if it is unregistered.
  windowClass->lpszClassName = className;
  return TRUE;
}
