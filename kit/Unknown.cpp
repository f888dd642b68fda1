/*
 * Implements reference counting and self-deletion for kit objects, plus two module-wide counters:
 * one follows construction and destruction, the other server locks. Counts change through
 * interlocked operations, so updates from several threads are not lost.
 */
#include "kit/Unknown.h"

namespace {
volatile LONG g_liveObjects = 0;
volatile LONG g_serverLocks = 0;
}  // namespace

// No reference is taken on outer: the outer object holds the inner one, and a reference back would
// keep both alive for good.
CUnknown::CUnknown(IUnknown* outer)
    : m_owner(outer ? outer
                    : reinterpret_cast<IUnknown*>(static_cast<INonDelegatingUnknown*>(this))) {
  InterlockedIncrement(&g_liveObjects);
}

CUnknown::~CUnknown() { InterlockedDecrement(&g_liveObjects); }

HRESULT STDMETHODCALLTYPE CUnknown::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  // Even when aggregated, this returns the object's own face, whose AddRef slot lands in
  // NonDelegatingAddRef, so the outer object can control this count directly.
  if (riid == IID_IUnknown)
    return KitGetInterface(reinterpret_cast<IUnknown*>(static_cast<INonDelegatingUnknown*>(this)),
                           ppv);
  *ppv = nullptr;
  return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE CUnknown::NonDelegatingAddRef() {
  return static_cast<ULONG>(InterlockedIncrement(&m_refCount));
}

ULONG STDMETHODCALLTYPE CUnknown::NonDelegatingRelease() {
  LONG count = InterlockedDecrement(&m_refCount);
  if (count == 0) {
    // Guard against a release from inside the destructor deleting us twice.
    m_refCount = 1;
    delete this;
    return 0;
  }
  return static_cast<ULONG>(count);
}

HRESULT KitGetInterface(IUnknown* face, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = face;
  face->AddRef();
  return S_OK;
}

LONG KitLiveObjectCount() { return g_liveObjects; }
LONG KitServerLockCount() { return g_serverLocks; }

void KitLockServer(BOOL lock) {
  if (lock)
    InterlockedIncrement(&g_serverLocks);
  else
    InterlockedDecrement(&g_serverLocks);
}
