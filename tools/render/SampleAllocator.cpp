/*
 * Lends a fixed set of AudioSample objects, all cut from one heap block, through IMemAllocator.
 * SetProperties records the sizes, Commit allocates, GetBuffer lends and ReturnSample takes back;
 * a caller waits in GetBuffer until a sample returns or Decommit ends the wait. The lists, the
 * committed flag and the waiter count are guarded by one lock. Each sample lent holds a reference
 * on the allocator, which keeps the memory alive while it is out.
 */
#include "tools/render/SampleAllocator.h"
#include <vfwmsgs.h>
#include <new>
#include "tools/render/AudioSample.h"

namespace {
const long kMaxBuffers = 64;
const long kMaxBufferBytes = 64 << 20;
// Answered only by SampleAllocator, with the object itself.
const GUID kSelf = {0x6f1d2c4e, 0x93b5, 0x4a7d, {0x8e, 0x21, 0x5c, 0x0b, 0x7a, 0x44, 0xd9, 0x13}};
}  // namespace

SampleAllocator::SampleAllocator() = default;

SampleAllocator::~SampleAllocator() { FreeBuffers(); }

HRESULT SampleAllocator::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  if (riid == kSelf) {
    *ppv = this;
    AddRef();
    return S_OK;
  }
  if (riid == IID_IUnknown || riid == IID_IMemAllocator) {
    *ppv = static_cast<IMemAllocator*>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

ULONG SampleAllocator::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&m_refs)); }

ULONG SampleAllocator::Release() {
  const LONG refs = InterlockedDecrement(&m_refs);
  if (refs == 0) delete this;
  return static_cast<ULONG>(refs);
}

// Needs the exclusive lock, or sole ownership as in the destructor, and no sample lent out. m_free
// repeats pointers owned by m_samples, so it is cleared without deleting.
void SampleAllocator::FreeBuffers() {
  for (AudioSample* s : m_samples) delete s;
  m_samples.clear();
  m_free.clear();
  HeapFree(GetProcessHeap(), 0, m_memory);
  m_memory = nullptr;
  m_memoryBytes = 0;
}

HRESULT SampleAllocator::SetProperties(ALLOCATOR_PROPERTIES* request,
                                       ALLOCATOR_PROPERTIES* actual) {
  if (!request || !actual) return E_POINTER;
  const long align = request->cbAlign < 1 ? 1 : request->cbAlign;
  // A power of two has a single bit set, so align & (align - 1) is 0 for 16 but 8 for 24.
  if ((align & (align - 1)) != 0 || request->cbPrefix < 0 || request->cBuffers < 1 ||
      request->cbBuffer < 1 || request->cBuffers > kMaxBuffers ||
      request->cbBuffer > kMaxBufferBytes)
    return VFW_E_BADALIGN;
  AcquireSRWLockExclusive(&m_lock);
  HRESULT hr = S_OK;
  // Sizes can change only while decommitted and with all samples back, since FreeBuffers deletes
  // the samples and their memory.
  if (m_committed)
    hr = VFW_E_ALREADY_COMMITTED;
  else if (m_free.size() != m_samples.size())
    hr = VFW_E_BUFFERS_OUTSTANDING;
  if (SUCCEEDED(hr)) {
    FreeBuffers();
    m_props = *request;
    m_props.cbAlign = align;
    *actual = m_props;
  }
  ReleaseSRWLockExclusive(&m_lock);
  return hr;
}

HRESULT SampleAllocator::GetProperties(ALLOCATOR_PROPERTIES* props) {
  if (!props) return E_POINTER;
  AcquireSRWLockShared(&m_lock);
  *props = m_props;
  ReleaseSRWLockShared(&m_lock);
  return S_OK;
}

HRESULT SampleAllocator::Commit() {
  AcquireSRWLockExclusive(&m_lock);
  HRESULT hr = S_OK;
  // Buffers survive Decommit, so a later Commit with unchanged properties finds m_samples filled
  // and just sets the flag.
  if (m_props.cBuffers < 1) {
    hr = VFW_E_SIZENOTSET;
  } else if (m_samples.empty()) {
    // Each buffer starts on the requested alignment after its prefix.
    const long align = m_props.cbAlign;
    // Rounded up so that each following buffer is aligned as well: no prefix, 1000 bytes and
    // alignment 16 give a stride of 1008. The extra align bytes in the total make room for moving
    // the first buffer up.
    const long stride = (m_props.cbPrefix + m_props.cbBuffer + align - 1) / align * align;
    m_memoryBytes = static_cast<SIZE_T>(stride) * m_props.cBuffers + align;
    m_memory = static_cast<BYTE*>(HeapAlloc(GetProcessHeap(), 0, m_memoryBytes));
    if (!m_memory) hr = E_OUTOFMEMORY;
    const uintptr_t base = reinterpret_cast<uintptr_t>(m_memory);
    // With alignment 16, no prefix and a block at address 4104, the remainder is 8, so the first
    // buffer starts 8 bytes in, at 4112. The outer % turns a full step of 16 into 0 when the
    // address already fits.
    BYTE* first =
        m_memory + ((align - (base + m_props.cbPrefix) % align) % align) + m_props.cbPrefix;
    for (long i = 0; SUCCEEDED(hr) && i < m_props.cBuffers; ++i) {
      AudioSample* s = new (std::nothrow) AudioSample(this, first + i * stride, m_props.cbBuffer);
      if (!s) {
        hr = E_OUTOFMEMORY;
        break;
      }
      m_samples.push_back(s);
      m_free.push_back(s);
    }
    // All or nothing: samples made before the failure are removed, so the next Commit starts
    // afresh.
    if (FAILED(hr)) FreeBuffers();
  }
  if (SUCCEEDED(hr)) m_committed = true;
  ReleaseSRWLockExclusive(&m_lock);
  return hr;
}

HRESULT SampleAllocator::Decommit() {
  AcquireSRWLockExclusive(&m_lock);
  // Samples still lent stay valid and come back through ReturnSample later; the memory is kept.
  m_committed = false;
  ReleaseSRWLockExclusive(&m_lock);
  WakeAllConditionVariable(&m_returned);  // a waiter in GetBuffer gives up
  return S_OK;
}

HRESULT SampleAllocator::GetBuffer(IMediaSample** sample, REFERENCE_TIME* start,
                                   REFERENCE_TIME* end, DWORD flags) {
  (void)start;
  (void)end;
  if (!sample) return E_POINTER;
  *sample = nullptr;
  AcquireSRWLockExclusive(&m_lock);
  // The condition is tested again after each wake, because wakes can be spurious or another thread
  // may have taken the sample first.
  while (m_committed && m_free.empty() && !(flags & AM_GBF_NOWAIT)) {
    ++m_waiting;
    SleepConditionVariableSRW(&m_returned, &m_lock, INFINITE, 0);
    --m_waiting;
  }
  // Decommit takes precedence over a free sample. With AM_GBF_NOWAIT an empty list gives
  // VFW_E_TIMEOUT at once.
  HRESULT hr = !m_committed ? VFW_E_NOT_COMMITTED : m_free.empty() ? VFW_E_TIMEOUT : S_OK;
  AudioSample* s = nullptr;
  if (SUCCEEDED(hr)) {
    s = m_free.back();
    m_free.pop_back();
  }
  ReleaseSRWLockExclusive(&m_lock);
  if (!s) return hr;
  // Done outside the lock: the sample has left the free list, so no other caller of GetBuffer can
  // get it. ReturnSample drops this reference.
  AddRef();  // held while the sample is out
  s->Reset();
  s->AddRef();
  *sample = s;
  return S_OK;
}

HRESULT SampleAllocator::ReleaseBuffer(IMediaSample* sample) {
  if (!sample) return E_POINTER;
  AcquireSRWLockShared(&m_lock);
  bool ours = false;
  // Compares addresses only, so a foreign sample is refused without being used, and the downcast
  // below is reached just for samples of this allocator.
  for (AudioSample* s : m_samples) ours = ours || static_cast<IMediaSample*>(s) == sample;
  ReleaseSRWLockShared(&m_lock);
  if (!ours) return E_INVALIDARG;
  ReturnSample(static_cast<AudioSample*>(sample));
  return S_OK;
}

// Finds out whether an allocator is of this class: a foreign one does not know kSelf and gives
// null. The pointer returned carries no reference and is good only while the caller holds the
// allocator.
SampleAllocator* SampleAllocator::From(IMemAllocator* allocator) {
  void* self = nullptr;
  if (!allocator || FAILED(allocator->QueryInterface(kSelf, &self)) || !self) return nullptr;
  SampleAllocator* own = static_cast<SampleAllocator*>(self);
  own->Release();  // the caller holds the allocator
  return own;
}

// True for a sample of this allocator whose data pointer lies outside the allocator's own block,
// that is, one currently showing memory from elsewhere.
bool SampleAllocator::Lent(IMediaSample* sample) {
  BYTE* buffer = nullptr;
  if (!sample || FAILED(sample->GetPointer(&buffer)) || !buffer) return false;
  AcquireSRWLockShared(&m_lock);
  bool ours = false;
  for (AudioSample* s : m_samples) ours = ours || static_cast<IMediaSample*>(s) == sample;
  const bool inOwn = m_memory && buffer >= m_memory && buffer < m_memory + m_memoryBytes;
  ReleaseSRWLockShared(&m_lock);
  return ours && !inOwn;
}

void SampleAllocator::ReturnSample(AudioSample* sample) {
  AcquireSRWLockExclusive(&m_lock);
  m_free.push_back(sample);
  // Read under the lock, where GetBuffer changes it. One sample came back, so waking one waiter is
  // enough.
  const bool waited = m_waiting > 0;
  ReleaseSRWLockExclusive(&m_lock);
  if (waited) WakeConditionVariable(&m_returned);  // a wake costs even with no one to wake
  // Must stay last: this may be the final reference, and then the object is deleted and no member
  // can be touched.
  Release();
}
