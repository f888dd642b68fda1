/*
 * Swaps entries in a loaded module's import table for hooks that count, refuse and record its heap
 * calls, and that answer its message boxes, menus, dialogs and registry reads without a user.
 * InstallAllocHooks must run first, since it sets up the lock the tallies take and fills the Real
 * pointers the hooks call through. A measurement then goes WatchThisThread, ArmAllocFailure, the
 * module call, DisarmAllocFailure, CurrentAllocTally. Allocating hooks ask Refuse before the real
 * call and Track after it; freeing hooks call Untrack. Only that module's imports change, so the
 * validator's own allocations are not counted.
 */
#include "tools/validate/AllocHooks.h"

#include <objbase.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

namespace {

struct HookState {
  // Guards the block map, the serial and the watch's counters, which any thread calling a hook may
  // change. The arming fields (thread, counted, failAt, refused) are used without it, because
  // Refuse lets only the armed thread past its first test.
  CRITICAL_SECTION lock;
  volatile DWORD thread = 0;  // the armed thread, 0 when none is
  long counted = 0;
  // Counts from 1, so 0 matches no allocation and the run only counts.
  long failAt = 0;
  bool refused = false;
  struct Block {
    size_t bytes;
    unsigned long serial;
    DWORD thread;  // that took it
    // The first is the return address of the hook itself, the rest come from a stack walk and stay
    // null where the stack ends early.
    void* callers[4];
  };
  // Blocks taken at or before serial watchedSerial that were freed since (the first few).
  struct Freed {
    Block block;
    DWORD thread;  // that freed it
  };
  unsigned long watchedSerial = 0;
  // Goes on counting past the four kept in freed, which is how the description knows to end in
  // dots.
  long freedOld = 0;
  Freed freed[4] = {};
  // What threads other than watchedThread did since the watch began: blocks they took, and
  // blocks held before it that they freed (a thread's runtime data freed as it ends).
  DWORD watchedThread = 0;
  // Signed on purpose: another thread freeing a block older than the watch takes it below zero,
  // which adds that block back to the tally.
  long otherBlocks = 0;
  long long otherBytes = 0;
  // Keyed by address alone, so blocks from malloc, HeapAlloc and CoTaskMemAlloc share one map.
  std::map<void*, Block> live;  // the module's blocks (the validator's own heap holds the map)
  unsigned long serial = 0;
  long long liveBytes = 0;
  void* refusedCallers[4] = {};
};
// Never destroyed: the module frees blocks while the process exits, after static destructors.
HookState& g = *new HookState;

UiAnswers g_answers;
void (*g_abortReport)() = nullptr;

// The functions the module imported, called through.
void*(__cdecl* RealMalloc)(size_t);
void*(__cdecl* RealCalloc)(size_t, size_t);
void*(__cdecl* RealRealloc)(void*, size_t);
void(__cdecl* RealFree)(void*);
LPVOID(WINAPI* RealHeapAlloc)(HANDLE, DWORD, SIZE_T);
LPVOID(WINAPI* RealHeapReAlloc)(HANDLE, DWORD, LPVOID, SIZE_T);
BOOL(WINAPI* RealHeapFree)(HANDLE, DWORD, LPVOID);
LPVOID(WINAPI* RealCoTaskMemAlloc)(SIZE_T);
LPVOID(WINAPI* RealCoTaskMemRealloc)(LPVOID, SIZE_T);
void(WINAPI* RealCoTaskMemFree)(LPVOID);
void(__cdecl* RealAbort)();
int(WINAPI* RealMessageBoxA)(HWND, LPCSTR, LPCSTR, UINT);
BOOL(WINAPI* RealTrackPopupMenu)(HMENU, UINT, int, int, int, HWND, const RECT*);
INT_PTR(WINAPI* RealDialogBoxParamA)(HINSTANCE, LPCSTR, HWND, DLGPROC, LPARAM);
LONG(WINAPI* RealRegOpenKeyExA)(HKEY, LPCSTR, DWORD, REGSAM, PHKEY);
LONG(WINAPI* RealRegQueryValueExA)(HKEY, LPCSTR, LPDWORD, LPDWORD, LPBYTE, LPDWORD);

// True when this allocation is the one to refuse.
bool Refuse(void* caller) {
  // Allocations of other threads pass uncounted, so the numbering repeats from run to run as long
  // as the armed thread does the same work.
  if (g.thread == 0 || GetCurrentThreadId() != g.thread) return false;
  ++g.counted;
  // Counting goes on after the refusal, and equality holds once, so one arming refuses a single
  // allocation. With failAt 3 the calls 1 and 2 succeed, 3 fails, and 4 onward succeed again.
  if (g.counted != g.failAt) return false;
  g.refused = true;
  g.refusedCallers[0] = caller;
  RtlCaptureStackBackTrace(1, 3, g.refusedCallers + 1, nullptr);
  return true;
}

// Records a block the real function returned. A null p is a real failure and leaves the tally
// alone, so hooks can pass their result on unchecked.
void Track(void* p, size_t bytes, void* caller) {
  if (!p) return;
  HookState::Block block = {bytes, 0, GetCurrentThreadId(), {}};
  block.callers[0] = caller;
  RtlCaptureStackBackTrace(1, 3, block.callers + 1, nullptr);
  EnterCriticalSection(&g.lock);
  auto it = g.live.find(p);
  // An address still on record is being replaced, so its old size comes off first; otherwise
  // liveBytes would count both.
  if (it != g.live.end()) g.liveBytes -= static_cast<long long>(it->second.bytes);
  block.serial = ++g.serial;
  if (g.watchedThread && block.thread != g.watchedThread) {
    ++g.otherBlocks;
    g.otherBytes += static_cast<long long>(bytes);
  }
  g.live[p] = block;
  g.liveBytes += static_cast<long long>(bytes);
  LeaveCriticalSection(&g.lock);
}

// Drops a block from the record and keeps the watch's balance. It must run before the memory goes
// back to the heap: once freed, the address may be given to another thread, and a late call would
// erase that thread's new record.
void Untrack(void* p) {
  if (!p) return;
  EnterCriticalSection(&g.lock);
  auto it = g.live.find(p);
  // Blocks taken before the hooks went in are not in the map; freeing them changes no count.
  if (it != g.live.end()) {
    g.liveBytes -= static_cast<long long>(it->second.bytes);
    const DWORD thread = GetCurrentThreadId();
    // A block from before the watch. With 10 blocks at the start and one freed by another thread,
    // live falls to 9 and otherBlocks to -1, so the tally still reads 10. Freed by the watched
    // thread, otherBlocks stays 0 and the tally reads 9.
    if (it->second.serial <= g.watchedSerial) {
      if (g.freedOld < 4) g.freed[g.freedOld] = {it->second, thread};
      ++g.freedOld;
      if (g.watchedThread && thread != g.watchedThread) {
        --g.otherBlocks;
        g.otherBytes -= static_cast<long long>(it->second.bytes);
      }
    } else if (g.watchedThread && it->second.thread != g.watchedThread) {
      --g.otherBlocks;  // taken by another thread since the watch began, counted there
      g.otherBytes -= static_cast<long long>(it->second.bytes);
    }
    g.live.erase(it);
  }
  LeaveCriticalSection(&g.lock);
}

void* __cdecl HookMalloc(size_t n) {
  // The return address is read here and not inside Refuse, so that it names the place in the
  // module that called malloc.
  if (Refuse(__builtin_return_address(0))) {
    errno = ENOMEM;
    return nullptr;
  }
  void* p = RealMalloc(n);
  Track(p, n, __builtin_return_address(0));
  return p;
}

void* __cdecl HookCalloc(size_t n, size_t size) {
  if (Refuse(__builtin_return_address(0))) {
    errno = ENOMEM;
    return nullptr;
  }
  void* p = RealCalloc(n, size);
  // The product matters only when calloc succeeded, as Track ignores a null p.
  Track(p, n * size, __builtin_return_address(0));
  return p;
}

void* __cdecl HookRealloc(void* old, size_t n) {
  // The two special forms of realloc: with no old block it allocates, and may be refused like
  // malloc; with size 0 it frees, which is neither counted nor refused.
  if (n == 0 || !old) {
    if (!old && Refuse(__builtin_return_address(0))) {
      errno = ENOMEM;
      return nullptr;
    }
    if (n == 0) Untrack(old);
    void* p = RealRealloc(old, n);
    Track(p, n, __builtin_return_address(0));
    return p;
  }
  if (Refuse(__builtin_return_address(0))) {
    errno = ENOMEM;
    return nullptr;  // the old block stays as it was
  }
  void* p = RealRealloc(old, n);
  if (p) {
    // Untrack comes before Track because the block may have grown in place: with p equal to old,
    // the other order would erase the new record. On failure neither runs, since the old block is
    // still held.
    Untrack(old);
    Track(p, n, __builtin_return_address(0));
  }
  return p;
}

void __cdecl HookFree(void* p) {
  // The record goes first, while the address still belongs to this block.
  Untrack(p);
  RealFree(p);
}

LPVOID WINAPI HookHeapAlloc(HANDLE heap, DWORD flags, SIZE_T n) {
  if (Refuse(__builtin_return_address(0))) {
    // Callers of the heap API may read the last error, so a refusal sets one as the C runtime
    // hooks set errno.
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  LPVOID p = RealHeapAlloc(heap, flags, n);
  Track(p, n, __builtin_return_address(0));
  return p;
}

LPVOID WINAPI HookHeapReAlloc(HANDLE heap, DWORD flags, LPVOID old, SIZE_T n) {
  // Refused before the real call, so the old block keeps its address, size and record.
  if (Refuse(__builtin_return_address(0))) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  LPVOID p = RealHeapReAlloc(heap, flags, old, n);
  if (p) {
    Untrack(old);
    Track(p, n, __builtin_return_address(0));
  }
  return p;
}

BOOL WINAPI HookHeapFree(HANDLE heap, DWORD flags, LPVOID p) {
  Untrack(p);
  return RealHeapFree(heap, flags, p);
}

LPVOID WINAPI HookCoTaskMemAlloc(SIZE_T n) {
  // A null result is the whole failure signal of this function, so no error code is set.
  if (Refuse(__builtin_return_address(0))) return nullptr;
  LPVOID p = RealCoTaskMemAlloc(n);
  Track(p, n, __builtin_return_address(0));
  return p;
}

LPVOID WINAPI HookCoTaskMemRealloc(LPVOID old, SIZE_T n) {
  if (n != 0 && Refuse(__builtin_return_address(0))) return nullptr;
  LPVOID p = RealCoTaskMemRealloc(old, n);
  // Size 0 frees the old block and returns null, so null alone does not mean failure. Only null
  // with a nonzero size leaves the old block held and on record.
  if (p || n == 0) Untrack(old);
  Track(p, n, __builtin_return_address(0));
  return p;
}

void WINAPI HookCoTaskMemFree(LPVOID p) {
  Untrack(p);
  RealCoTaskMemFree(p);
}

// Ends the process without returning to the module and without running its exit handlers, with 3,
// the exit code the C runtime's abort gives.
void __cdecl HookAbort() {
  if (g_abortReport) g_abortReport();
  TerminateProcess(GetCurrentProcess(), 3);
}

// Appends one text with a bar between entries. An empty text in the middle still shows: "Open", ""
// and "Close" give "Open||Close".
void Note(std::string& list, const char* text) {
  if (!list.empty()) list += "|";
  list += text ? text : "(null)";
}

int WINAPI HookMessageBoxA(HWND, LPCSTR text, LPCSTR, UINT flags) {
  Note(g_answers.messages, text);
  // Takes the declining button of these box types, so the module does not go on with what it asked
  // about.
  switch (flags & MB_TYPEMASK) {
    case MB_OKCANCEL: return IDCANCEL;
    case MB_YESNO: return IDNO;
    case MB_YESNOCANCEL: return IDCANCEL;
    case MB_RETRYCANCEL: return IDCANCEL;
    default: return IDOK;
  }
}

BOOL WINAPI HookTrackPopupMenu(HMENU menu, UINT, int, int, int, HWND, const RECT*) {
  g_answers.menuItems = GetMenuItemCount(menu);
  // Holds the last menu only, while the message texts pile up until the user of Answers clears
  // them.
  g_answers.menuTexts.clear();
  for (int i = 0; i < g_answers.menuItems; ++i) {
    char text[256] = {};
    GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
    Note(g_answers.menuTexts, text);
  }
  // The answer stands for the chosen command itself, as when a menu is tracked with TPM_RETURNCMD.
  return static_cast<BOOL>(g_answers.menuAnswer);
}

// The dialog's own proc, kept here for the wrapper because the dialog's LPARAM is passed through
// untouched and has no room for it.
DLGPROC g_dialogProc = nullptr;

// The answer comes inside WM_INITDIALOG, so that a dialog it ends is never shown: the
// validator runs beside programs that hold the display and takes no activation from them.
INT_PTR CALLBACK WrappedDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SHOWWINDOW && wParam) ++g_answers.dialogsShown;
  const INT_PTR result = g_dialogProc(dialog, message, wParam, lParam);
  if (message == WM_INITDIALOG && g_answers.onDialogShown) g_answers.onDialogShown(dialog);
  return result;
}

BOOL(WINAPI* RealEndDialog)(HWND, INT_PTR);

BOOL WINAPI HookEndDialog(HWND dialog, INT_PTR result) {
  // Nothing here clears this again, so it must be reset before a dialog whose ending is to be
  // observed.
  g_answers.dialogEnded = true;
  return RealEndDialog(dialog, result);
}

INT_PTR WINAPI HookDialogBoxParamA(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC proc,
                                   LPARAM param) {
  // Without a callback the dialog runs unwrapped and waits for its user; dialogsShown is then not
  // counted either.
  if (!g_answers.onDialogShown) return RealDialogBoxParamA(instance, name, owner, proc, param);
  const DLGPROC outer = g_dialogProc;
  g_dialogProc = proc;
  const INT_PTR result = RealDialogBoxParamA(instance, name, owner, WrappedDialogProc, param);
  g_dialogProc = outer;
  return result;
}

bool AnswerPluginPath() { return !g_answers.pluginPath.empty(); }

LONG WINAPI HookRegOpenKeyExA(HKEY root, LPCSTR subkey, DWORD options, REGSAM access, PHKEY out) {
  const LONG result = RealRegOpenKeyExA(root, subkey, options, access, out);
  // The real registry comes first: a key that opens is used as it is, and only a failed open under
  // the machine root is replaced.
  if (result == ERROR_SUCCESS || !AnswerPluginPath() || root != HKEY_LOCAL_MACHINE || !subkey)
    return result;
  bool classKey = false;
  // Looks for the part at every position, in any case, so "SOFTWARE\Classes\CLSID\{...}" matches
  // at offset 17.
  for (const char* p = subkey; *p && !classKey; ++p) classKey = _strnicmp(p, "CLSID\\", 6) == 0;
  if (!classKey) return result;
  // An unregistered class: a key that exists stands in, and PluginPath is answered below.
  return RealRegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_QUERY_VALUE, out);
}

LONG WINAPI HookRegQueryValueExA(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                                 LPDWORD bytes) {
  // Goes by the value's name alone, whatever the key, so registered classes get the answered
  // folder too. Other values are read from the key really opened.
  if (!AnswerPluginPath() || !name || _stricmp(name, "PluginPath") != 0)
    return RealRegQueryValueExA(key, name, reserved, type, data, bytes);
  // Counts the closing null, as registry string sizes do. A path of 4 characters needs 5 bytes: a
  // null data returns just that size, and a buffer of 4 gets ERROR_MORE_DATA with 5 in *bytes.
  const DWORD needed = static_cast<DWORD>(g_answers.pluginPath.size() + 1);
  if (type) *type = REG_SZ;
  if (!bytes) return ERROR_INVALID_PARAMETER;
  if (data && *bytes < needed) {
    *bytes = needed;
    return ERROR_MORE_DATA;
  }
  if (data) std::memcpy(data, g_answers.pluginPath.c_str(), needed);
  *bytes = needed;
  return ERROR_SUCCESS;
}

// Points the module's import of dll!function at replacement; the old target in *original.
bool PatchImport(HMODULE module, const char* dll, const char* function, void* replacement,
                 void** original) {
  BYTE* base = reinterpret_cast<BYTE*>(module);
  const IMAGE_DOS_HEADER* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const IMAGE_NT_HEADERS* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (dir.VirtualAddress == 0) return false;
  for (const IMAGE_IMPORT_DESCRIPTOR* d =
           reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress);
       d->Name; ++d) {
    // The search goes on past a descriptor without the function, since a module may list the same
    // DLL more than once.
    if (_stricmp(reinterpret_cast<const char*>(base + d->Name), dll) != 0) continue;
    // Two tables run in step: names still holds the imported names, while the loader has
    // overwritten slots with the addresses the module calls through.
    const IMAGE_THUNK_DATA* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(
        base + (d->OriginalFirstThunk ? d->OriginalFirstThunk : d->FirstThunk));
    IMAGE_THUNK_DATA* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk);
    for (; names->u1.AddressOfData; ++names, ++slots) {
      // An import by ordinal carries no name to compare.
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      const IMAGE_IMPORT_BY_NAME* byName =
          reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      if (std::strcmp(reinterpret_cast<const char*>(byName->Name), function) != 0) continue;
      DWORD protection = 0;
      // The import table may lie in read-only pages, so the page is opened for the write and then
      // given its former protection back.
      if (!VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE,
                          &protection))
        return false;
      *original = reinterpret_cast<void*>(slots->u1.Function);
      slots->u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
      VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, protection, &protection);
      return true;
    }
  }
  return false;
}

template <typename Fn>
bool Patch(HMODULE module, const char* dll, const char* function, Fn replacement, Fn* original,
           std::string* hooked) {
  void* old = nullptr;
  // A function the module does not import is left out of hooked, and its Real pointer stays null;
  // its hook is then never entered through that table.
  if (!PatchImport(module, dll, function, reinterpret_cast<void*>(replacement), &old)) return false;
  *original = reinterpret_cast<Fn>(old);
  if (!hooked->empty()) *hooked += " ";
  *hooked += function;
  return true;
}

}  // namespace

bool InstallAllocHooks(HMODULE module, std::string* hooked) {
  static bool installed = false;
  static bool found = false;
  static std::string names;
  // The first call decides for the whole process: later calls patch nothing, whatever module they
  // pass, and repeat the first result and names.
  if (!installed) {
    installed = true;
    // Must precede the first Patch, because a redirected function may be called from another
    // thread at once.
    InitializeCriticalSection(&g.lock);
    bool heap = Patch(module, "msvcrt.dll", "malloc", HookMalloc, &RealMalloc, &names);
    // Not short-circuited, so free is redirected even when malloc was not found. Only these two
    // decide the result; the other imports are optional.
    heap &= Patch(module, "msvcrt.dll", "free", HookFree, &RealFree, &names);
    Patch(module, "msvcrt.dll", "calloc", HookCalloc, &RealCalloc, &names);
    Patch(module, "msvcrt.dll", "realloc", HookRealloc, &RealRealloc, &names);
    Patch(module, "kernel32.dll", "HeapAlloc", HookHeapAlloc, &RealHeapAlloc, &names);
    Patch(module, "kernel32.dll", "HeapReAlloc", HookHeapReAlloc, &RealHeapReAlloc, &names);
    Patch(module, "kernel32.dll", "HeapFree", HookHeapFree, &RealHeapFree, &names);
    Patch(module, "ole32.dll", "CoTaskMemAlloc", HookCoTaskMemAlloc, &RealCoTaskMemAlloc, &names);
    Patch(module, "ole32.dll", "CoTaskMemRealloc", HookCoTaskMemRealloc, &RealCoTaskMemRealloc,
          &names);
    Patch(module, "ole32.dll", "CoTaskMemFree", HookCoTaskMemFree, &RealCoTaskMemFree, &names);
    Patch(module, "msvcrt.dll", "abort", HookAbort, &RealAbort, &names);
    Patch(module, "user32.dll", "MessageBoxA", HookMessageBoxA, &RealMessageBoxA, &names);
    Patch(module, "user32.dll", "TrackPopupMenu", HookTrackPopupMenu, &RealTrackPopupMenu, &names);
    Patch(module, "user32.dll", "DialogBoxParamA", HookDialogBoxParamA, &RealDialogBoxParamA,
          &names);
    Patch(module, "user32.dll", "EndDialog", HookEndDialog, &RealEndDialog, &names);
    Patch(module, "advapi32.dll", "RegOpenKeyExA", HookRegOpenKeyExA, &RealRegOpenKeyExA, &names);
    Patch(module, "advapi32.dll", "RegQueryValueExA", HookRegQueryValueExA, &RealRegQueryValueExA,
          &names);
    found = heap;
  }
  if (hooked) *hooked = names;
  return found;
}

void ArmAllocFailure(long failAt) {
  g.counted = 0;
  g.failAt = failAt;
  g.refused = false;
  // Set last: it is what turns counting on, so the counters are already fresh when Refuse first
  // looks at them.
  g.thread = GetCurrentThreadId();
}

bool DisarmAllocFailure() {
  // Stops the counting but keeps the count and the refused callers, which can still be read
  // afterwards.
  g.thread = 0;
  return g.refused;
}

long AllocationsCounted() { return g.counted; }

AllocTally CurrentAllocTally() {
  AllocTally t;
  EnterCriticalSection(&g.lock);
  // Takes the other threads' share out, so two tallies compare equal when the watched thread left
  // nothing behind. They compare only within one watch, since a new one sets that share back to
  // zero.
  t.blocks = static_cast<long>(g.live.size()) - g.otherBlocks;
  t.bytes = g.liveBytes - g.otherBytes;
  t.serial = g.serial;
  LeaveCriticalSection(&g.lock);
  return t;
}

// Writes addresses as offsets from the module's base, which stay the same wherever it is loaded:
// base 0x10000000 and caller 0x10001234 give " +0x1234". A frame outside the module is printed the
// same way, cut to 32 bits.
static std::string Callers(void* const (&callers)[4], HMODULE module) {
  std::string text;
  for (void* caller : callers) {
    if (!caller) continue;
    char line[24];
    std::snprintf(line, sizeof line, " +0x%lx",
                  static_cast<unsigned long>(reinterpret_cast<ULONG_PTR>(caller) -
                                             reinterpret_cast<ULONG_PTR>(module)));
    text += line;
  }
  return text;
}

std::string RefusedCallers(HMODULE module) { return Callers(g.refusedCallers, module); }

AllocTally WatchThisThread() {
  AllocTally t;
  EnterCriticalSection(&g.lock);
  g.watchedThread = GetCurrentThreadId();
  // Marks the boundary: blocks with this serial or a lower one are old, higher ones were taken
  // during the watch.
  g.watchedSerial = g.serial;
  g.freedOld = 0;
  g.otherBlocks = 0;
  g.otherBytes = 0;
  // Needs no correction, as the other threads' share was zeroed just above under the same lock.
  t.blocks = static_cast<long>(g.live.size());
  t.bytes = g.liveBytes;
  t.serial = g.serial;
  LeaveCriticalSection(&g.lock);
  return t;
}

std::string DescribeOldBlocksFreed(HMODULE module) {
  std::string text;
  EnterCriticalSection(&g.lock);
  for (long i = 0; i < g.freedOld && i < 4; ++i) {
    const HookState::Freed& f = g.freed[i];
    char line[128];
    std::snprintf(
        line, sizeof line, "%s%lu bytes (block %lu of thread %lu, freed by thread %lu%s) from",
        text.empty() ? "" : "; ", static_cast<unsigned long>(f.block.bytes), f.block.serial,
        static_cast<unsigned long>(f.block.thread), static_cast<unsigned long>(f.thread),
        f.thread == GetCurrentThreadId() ? ", this one" : "");
    text += line + Callers(f.block.callers, module);
  }
  // Four are described at most; the dots say that more were freed.
  if (g.freedOld > 4) text += " ...";
  LeaveCriticalSection(&g.lock);
  return text;
}

std::string DescribeBlocksSince(const AllocTally& since, HMODULE module) {
  std::string text;
  int shown = 0;
  EnterCriticalSection(&g.lock);
  for (const auto& entry : g.live) {
    const HookState::Block& b = entry.second;
    if (b.serial <= since.serial) continue;
    // Leaves out what CurrentAllocTally leaves out, so the list explains a difference between
    // tallies and nothing else.
    if (g.watchedThread && b.thread != g.watchedThread) continue;
    if (++shown > 4) {
      text += " ...";
      break;
    }
    char line[48];
    std::snprintf(line, sizeof line, "%s%lu bytes from", text.empty() ? "" : "; ",
                  static_cast<unsigned long>(b.bytes));
    text += line + Callers(b.callers, module);
  }
  LeaveCriticalSection(&g.lock);
  return text;
}

void FreeModuleTaskMemory(void* block) {
  // The validator's own CoTaskMemFree does not pass through the hook, so without this the block
  // would go on being tallied as held.
  Untrack(block);
  CoTaskMemFree(block);
}

// One shared set of answers: fill it in before calling into the module, and read what the hooks
// collected afterwards.
UiAnswers& Answers() { return g_answers; }

void SetAbortReport(void (*report)()) { g_abortReport = report; }
