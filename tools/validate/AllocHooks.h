// Allocation failure injected into one loaded module: its imports of the heap functions
// (malloc, calloc, realloc, free of the C runtime, which the statically linked C++ library's
// operator new calls too; HeapAlloc and HeapFree; CoTaskMemAlloc and CoTaskMemFree) are
// redirected to counting stand-ins. While armed on a thread, the stand-ins count that
// thread's allocations and fail the one numbered failAt. Every block the module holds is
// tallied, so a test sees what a refused call left behind. The module itself is unchanged
// on disk and behaves as shipped whenever nothing is armed.
#pragma once
#include <windows.h>

#include <string>

// Redirects the module's imports (once per process); false when the heap imports were not
// found. hooked lists what was redirected.
bool InstallAllocHooks(HMODULE module, std::string* hooked);

// Fails the failAt-th allocation the calling thread makes through the module from now on
// (failAt 0: counts, fails none).
void ArmAllocFailure(long failAt);
// Stops counting; true when the failAt-th allocation was reached and refused.
bool DisarmAllocFailure();
// Where the refused allocation was made: return addresses as offsets into module.
std::string RefusedCallers(HMODULE module);
// Allocations counted since the last ArmAllocFailure.
long AllocationsCounted();

// The blocks the module allocated (through the hooks) and has not freed.
struct AllocTally {
  long blocks = 0;
  long long bytes = 0;
  unsigned long serial = 0;  // of the last block taken, to find the blocks taken since
  bool operator==(const AllocTally& o) const { return blocks == o.blocks && bytes == o.bytes; }
  bool operator!=(const AllocTally& o) const { return !(*this == o); }
};
// The tally, less what other threads did since WatchThisThread: the blocks they took and
// the earlier blocks they freed (a thread's runtime data is freed when the thread ends,
// whenever that is).
AllocTally CurrentAllocTally();
// Starts the watch on the calling thread: returns the tally then.
AllocTally WatchThisThread();
// The blocks taken since a tally and still held: their sizes and callers (offsets into module).
std::string DescribeBlocksSince(const AllocTally& since, HMODULE module);
// The blocks held when the watch began and freed since (by any thread): sizes, the threads
// that took and freed them, callers (offsets into module).
std::string DescribeOldBlocksFreed(HMODULE module);
// A block of the module's that the caller frees itself (CoTaskMemFree of a returned array):
// frees it and drops it from the tally.
void FreeModuleTaskMemory(void* block);

// What the module's user interface would show or wait for, answered at once: message boxes
// (their texts collected), popup menus (answered with menuAnswer) and modal dialogs (a
// dialog proc hook sees WM_INITDIALOG first and may end the dialog by itself).
struct UiAnswers {
  UINT menuAnswer = 0;    // the command TrackPopupMenu returns (0: none)
  int menuItems = -1;     // the items of the last menu shown
  std::string menuTexts;  // their texts, "|" between
  std::string messages;   // the message box texts, "|" between
  // Called after the dialog's own WM_INITDIALOG, before it shows; null leaves the dialog to
  // its user.
  void (*onDialogShown)(HWND dialog) = nullptr;
  int dialogsShown = 0;      // dialogs that became visible all the same
  bool dialogEnded = false;  // set when the module calls EndDialog
  // A folder answered as the registry's PluginPath of every class key (empty: the registry's).
  std::string pluginPath;
};
UiAnswers& Answers();

// Called when the module aborts (an exception it did not catch): prints where and ends.
void SetAbortReport(void (*report)());
