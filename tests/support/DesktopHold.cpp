// Holds the Wine desktop open for a whole test run; scripts/with-wine starts it in each
// prefix and the end of the run (wineserver -k) ends it.
//
// The desktop process of a prefix (explorer.exe /desktop) ends about a second after the
// last program that used the desktop; the next program with a window starts it again,
// and the new desktop process keeps that program's standard error open, so CTest waits
// for it: about 1.3 s more for each test program that shows a window. A message-only
// window is enough to count as a user of the desktop; it shows nothing and takes no
// input, focus or activation from the tests. Creating it starts the desktop process if
// there is none yet; "ready" on standard output says that has happened.
#include <windows.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  HWND window = CreateWindowExW(0, L"STATIC", L"kv desktop hold", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                nullptr, instance, nullptr);
  if (!window) return 1;
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), "ready\n", 6, &written, nullptr);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
  return 0;
}
