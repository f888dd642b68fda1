// libstdc++ and libgcc, linked statically with the posix thread model, call ten
// thread functions: mutexes (exception frame registry, emergency exception pool,
// static-local guards), once, a condition (guards) and thread-local keys (the
// exception globals). The thread library that normally supplies them sets
// itself up in this DLL's image the first time one is called, at load: a TLS
// index, a record of the loading thread (an event, a duplicate of the thread's
// handle, heap blocks) and a heap block per mutex, none of which it gives back
// when the DLL is freed while the process goes on. A host that unloads idle
// servers lost two handles, a few hundred bytes and one TLS index per cycle,
// and aborted when the TLS indices ran out after about a thousand cycles.
//
// Defined here, the linker takes these and no part of that library. Mutexes and
// once flags keep all their state in the caller's word and hold no handle or
// heap block; the keys are fiber-local slots, freed at unload.
#include "host/RuntimeThreads.h"

#include <windows.h>

#include <errno.h>
#include <stdint.h>

namespace {

// A mutex is the caller's pointer-sized word. The library's static initialisers
// store -1 (normal), -2 (error-checking, kept as normal here) and -3
// (recursive); pthread_mutex_init stores 0. A normal mutex is 0 when free and 1
// when held; a recursive one is -3 when free and its owner's thread id when
// held (ids are multiples of four, never -3, 0 or 1), with the depth of its
// holding in a small table only the owner touches.
const intptr_t kNormalInit = -1;
const intptr_t kErrorCheckInit = -2;
const intptr_t kRecursiveFree = -3;
const intptr_t kUnlocked = 0;
const intptr_t kLocked = 1;
const long kOnceRunning = 1;
const long kOnceDone = 2;

// Waits held this short are rare (two threads starting or unwinding at once):
// yielding is enough, and a sleeping wait needs nothing to give back.
void Pause(unsigned* spins) {
  if (++*spins < 64)
    YieldProcessor();
  else if (*spins < 128)
    SwitchToThread();
  else
    Sleep(1);
}

intptr_t Exchange(intptr_t* word, intptr_t value, intptr_t expected) {
  return reinterpret_cast<intptr_t>(InterlockedCompareExchangePointer(
      reinterpret_cast<PVOID volatile*>(word), reinterpret_cast<PVOID>(value),
      reinterpret_cast<PVOID>(expected)));
}

intptr_t Read(intptr_t* word) { return Exchange(word, 0, 0); }

struct Depth {
  intptr_t* volatile mutex;
  LONG count;
};
const int kMaxRecursive = 16;  // the runtime has one (the static-local guard's)
Depth g_depths[kMaxRecursive];

// The owner's entry for a recursive mutex; null when the table is full.
Depth* DepthOf(intptr_t* mutex) {
  for (Depth& depth : g_depths) {
    if (depth.mutex == mutex) return &depth;
    if (!depth.mutex && !InterlockedCompareExchangePointer(
                            reinterpret_cast<PVOID volatile*>(&depth.mutex), mutex, nullptr))
      return &depth;
    if (depth.mutex == mutex) return &depth;
  }
  return nullptr;
}

// Thread-local keys are fiber-local slots: the system calls the slot's
// clean-up when a thread ends and, for every thread still holding a value, when
// the slot is freed, as the library did at thread ends.
struct Key {
  DWORD index;
  void (*destructor)(void*);
};
const int kMaxKeys = 4;  // the runtime makes one
Key g_keys[kMaxKeys];
LONG g_keyCount = 0;

template <int N>
void NTAPI KeyCleanUp(void* value) {
  if (value && g_keys[N].destructor) g_keys[N].destructor(value);
}
const PFLS_CALLBACK_FUNCTION kKeyCleanUps[kMaxKeys] = {KeyCleanUp<0>, KeyCleanUp<1>, KeyCleanUp<2>,
                                                       KeyCleanUp<3>};

}  // namespace

extern "C" {

int pthread_mutex_init(intptr_t* mutex, const void* /*attributes*/) {
  *mutex = kUnlocked;
  return 0;
}

int pthread_mutex_destroy(intptr_t* /*mutex*/) { return 0; }

int pthread_mutex_lock(intptr_t* mutex) {
  intptr_t value = Read(mutex);
  if (value == kNormalInit || value == kErrorCheckInit) {
    Exchange(mutex, kUnlocked, value);
    value = Read(mutex);
  }
  if (value != kUnlocked && value != kLocked) {  // recursive
    const intptr_t self = static_cast<intptr_t>(GetCurrentThreadId());
    if (value != self) {
      for (unsigned spins = 0; Exchange(mutex, self, kRecursiveFree) != kRecursiveFree;)
        Pause(&spins);
    }
    Depth* depth = DepthOf(mutex);
    if (!depth) {
      if (value != self) Exchange(mutex, kRecursiveFree, self);
      return EAGAIN;
    }
    ++depth->count;
    return 0;
  }
  for (unsigned spins = 0; Exchange(mutex, kLocked, kUnlocked) != kUnlocked;) Pause(&spins);
  return 0;
}

int pthread_mutex_unlock(intptr_t* mutex) {
  const intptr_t self = static_cast<intptr_t>(GetCurrentThreadId());
  if (Read(mutex) == self) {
    Depth* depth = DepthOf(mutex);
    if (depth && --depth->count > 0) return 0;
    Exchange(mutex, kRecursiveFree, self);
    return 0;
  }
  InterlockedExchangePointer(reinterpret_cast<PVOID volatile*>(mutex),
                             reinterpret_cast<PVOID>(kUnlocked));
  return 0;
}

// Callers wait in a loop on their own condition, as the interface asks of
// them (a wait may end without a signal); so a wait lets others run and returns.
int pthread_cond_wait(intptr_t* /*condition*/, intptr_t* mutex) {
  pthread_mutex_unlock(mutex);
  Sleep(1);
  return pthread_mutex_lock(mutex);
}

int pthread_cond_broadcast(intptr_t* /*condition*/) { return 0; }

int pthread_once(long* once, void (*function)(void)) {
  LONG volatile* state = reinterpret_cast<LONG volatile*>(once);
  if (InterlockedCompareExchange(state, kOnceDone, kOnceDone) == kOnceDone) return 0;
  if (InterlockedCompareExchange(state, kOnceRunning, 0) == 0) {
    function();
    InterlockedExchange(state, kOnceDone);
    return 0;
  }
  for (unsigned spins = 0; InterlockedCompareExchange(state, kOnceDone, kOnceDone) != kOnceDone;)
    Pause(&spins);
  return 0;
}

int pthread_key_create(unsigned* key, void (*destructor)(void*)) {
  LONG slot = InterlockedIncrement(&g_keyCount) - 1;
  if (slot >= kMaxKeys) {
    InterlockedDecrement(&g_keyCount);
    return EAGAIN;
  }
  g_keys[slot].destructor = destructor;
  DWORD index = FlsAlloc(kKeyCleanUps[slot]);
  g_keys[slot].index = index;
  if (index == FLS_OUT_OF_INDEXES) return EAGAIN;
  *key = index;
  return 0;
}

void* pthread_getspecific(unsigned key) {
  DWORD error = GetLastError();  // callers may sit between a call and its GetLastError
  void* value = FlsGetValue(key);
  SetLastError(error);
  return value;
}

int pthread_setspecific(unsigned key, const void* value) {
  return FlsSetValue(key, const_cast<void*>(value)) ? 0 : ENOMEM;
}

}  // extern "C"

void ReleaseRuntimeThreads() {
  LONG count = g_keyCount < kMaxKeys ? g_keyCount : kMaxKeys;
  for (LONG i = 0; i < count; ++i) {
    if (g_keys[i].index != FLS_OUT_OF_INDEXES) FlsFree(g_keys[i].index);  // runs the clean-ups
    g_keys[i].index = FLS_OUT_OF_INDEXES;
  }
  g_keyCount = 0;
}
