// The process entry of a program that starts in WinMain (quenvail::entry): nothing but the call.
#include "quenvail/win32_entry.h"

int main(int argc, char** argv) { return QvRunWinMain(argc, argv); }
