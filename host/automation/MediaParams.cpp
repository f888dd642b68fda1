/*
 * Keeps one envelope per parameter and answers automation calls by passing them to the envelope
 * with that index. Callers add segments or set values; the filter then calls UpdateToPosition
 * before each block, which moves the envelopes to the block's time so that the current values can
 * be read. SetParam also raises a changed flag, which TestAndClearChanged reads and lowers. Edits
 * arriving through the UI callback methods are applied to the envelopes first and then passed on
 * to the host's callback, if one is set. The object counts its own references but sends interface
 * queries to its owner, which comes back through Face for the automation interfaces.
 */
#include "host/automation/MediaParams.h"

#include <cstring>
#include <cwchar>
#include <new>

#include "kvGuids.h"
#include "host/automation/MemoryRange.h"
#include "FrameTime.h"

namespace {

bool IsParamIndex(DWORD index) { return index < kParamCount; }

bool IsTimeReference(const GUID& format) { return IsEqualGUID(format, kvGUID_TIME_REFERENCE); }

// Copies a text into the parameter text and ends it with a zero; commas become zeros
// when it is an enumeration, so each value is a string of its own.
WCHAR* AppendString(WCHAR* at, const WCHAR* text, size_t length, bool splitAtCommas) {
  for (size_t i = 0; i < length; ++i) *at++ = (splitAtCommas && text[i] == L',') ? L'\0' : text[i];
  *at++ = L'\0';
  return at;
}

}  // namespace

HRESULT CreateMediaParams(IUnknown* owner, IAutomation** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (owner == nullptr) return E_POINTER;

  CMediaParams* object = new (std::nothrow) CMediaParams(owner);
  if (object == nullptr) return E_OUTOFMEMORY;
  object->m_envelopes = new (std::nothrow) CParamEnvelope[kParamCount];
  if (object->m_envelopes == nullptr) {
    // Deleted outright because no reference has been handed out yet. The destructor copes with the
    // missing array, since delete[] accepts null.
    delete object;
    return E_OUTOFMEMORY;
  }
  // Descriptors must be bound before the object is handed out, as GetParamInfo and GetParamText
  // read them through the envelopes without a check.
  for (DWORD i = 0; i < kParamCount; ++i)
    object->m_envelopes[i].SetDescriptor(&kParamDescriptors[i]);
  // This is the caller's reference, taken only when nothing can fail any more.
  object->AddRef();
  *out = object;
  return S_OK;
}

// The owner is stored without a reference, and the destructor releases none. The owner holds this
// object, so a counted pointer back would keep both alive for good.
CMediaParams::CMediaParams(IUnknown* owner) : m_owner(owner) {}

CMediaParams::~CMediaParams() {
  if (m_hostCallback != nullptr) m_hostCallback->Release();
  delete[] m_envelopes;
}

// --- IUnknown ---

STDMETHODIMP CMediaParams::QueryInterface(REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  // Identity is settled here and not by the owner: COM expects the same pointer for each IUnknown
  // query on an object, so the cast goes through one fixed base.
  if (IsEqualIID(riid, __uuidof(IUnknown))) {
    *ppv = static_cast<IMediaParams*>(this);
    AddRef();
    return S_OK;
  }
  // The owner routes the four automation faces back here, and answers every other one.
  IUnknown* owner = m_owner;
  // Tested and called through one local copy, so both steps use the same pointer. Without an
  // owner, IUnknown is the one interface this method can give.
  if (owner == nullptr) {
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  return owner->QueryInterface(riid, ppv);
}

// Answers from this object alone. The owner's query lands here, so forwarding an unknown interface
// back to the owner would recurse without end; instead the result is null with E_NOINTERFACE, and
// the owner goes on to its base class. Each interface needs its own cast because each base has its
// own table pointer.
HRESULT CMediaParams::Face(REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  IUnknown* face = nullptr;
  if (IsEqualIID(riid, __uuidof(IMediaParams)))
    face = static_cast<IMediaParams*>(this);
  else if (IsEqualIID(riid, __uuidof(IMediaParamInfo)))
    face = static_cast<IMediaParamInfo*>(this);
  else if (IsEqualIID(riid, IID_IMediaParamsSetUICallback))
    face = static_cast<IMediaParamsSetUICallback*>(this);
  else if (IsEqualIID(riid, IID_IMediaParamsUICallback))
    face = static_cast<IMediaParamsUICallback*>(this);
  *ppv = face;
  if (face == nullptr) return E_NOINTERFACE;
  AddRef();
  return S_OK;
}

STDMETHODIMP_(ULONG) CMediaParams::AddRef() {
  return static_cast<ULONG>(InterlockedIncrement(&m_refCount));
}

STDMETHODIMP_(ULONG) CMediaParams::Release() {
  // The new count is kept in a local because the member is gone once the object has deleted
  // itself.
  const LONG count = InterlockedDecrement(&m_refCount);
  if (count == 0) delete this;
  return static_cast<ULONG>(count);
}

// --- IMediaParams ---

STDMETHODIMP CMediaParams::AddEnvelope(DWORD index, DWORD count, MP_ENVELOPE_SEGMENT* segments) {
  if (!IsParamIndex(index) && index != kAllParams) return E_INVALIDARG;
  // Success comes before the pointer is examined, so a null segment array is fine with a count of
  // zero.
  if (count == 0) return S_OK;
  // Keeps the byte size in the next check within 32 bits. A product that wrapped would look small
  // and let a far too large count through.
  if (count > MAXDWORD / sizeof(MP_ENVELOPE_SEGMENT)) return E_INVALIDARG;
  if (!IsReadableRange(segments, count * sizeof(MP_ENVELOPE_SEGMENT))) return E_POINTER;

  const double samplesPer100ns = SamplesPer100ns(m_sampleRate);
  if (index != kAllParams) return m_envelopes[index].AddSegments(count, segments, samplesPer100ns);
  for (DWORD i = 0; i < kParamCount; ++i) {
    // Stops at the first envelope that fails; those before it keep the segments they have already
    // taken.
    const HRESULT hr = m_envelopes[i].AddSegments(count, segments, samplesPer100ns);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

STDMETHODIMP CMediaParams::FlushEnvelope(DWORD index, REFERENCE_TIME start, REFERENCE_TIME end) {
  if (!IsParamIndex(index) && index != kAllParams) return E_INVALIDARG;
  if (start > end) return E_INVALIDARG;
  if (index != kAllParams) return m_envelopes[index].FlushSegments(start, end);
  for (DWORD i = 0; i < kParamCount; ++i) m_envelopes[i].FlushSegments(start, end);
  return S_OK;
}

STDMETHODIMP CMediaParams::GetParam(DWORD index, MP_DATA* value) {
  if (!IsParamIndex(index)) return E_INVALIDARG;
  if (value == nullptr) return E_POINTER;
  return m_envelopes[index].GetValue(value);
}

STDMETHODIMP CMediaParams::SetParam(DWORD index, MP_DATA value) {
  if (!IsParamIndex(index)) return E_INVALIDARG;
  const HRESULT hr = m_envelopes[index].SetValue(value);
  SetChangedFlag();  // after the value, so whoever sees the flag finds the new value
  return hr;
}

// Reference time is the one format accepted and is already in use, so nothing is stored and the
// time data is ignored.
STDMETHODIMP CMediaParams::SetTimeFormat(GUID format, MP_TIMEDATA) {
  return IsTimeReference(format) ? S_OK : E_INVALIDARG;
}

// --- The object's own operations ---

HRESULT CMediaParams::TestAndClearChanged() {
  // Reading and clearing are a single exchange, so a change raised in between cannot be lost. Both
  // results count as success, so callers must compare with S_OK and not use SUCCEEDED.
  return InterlockedExchange(&m_changedFlag, FALSE) ? S_OK : S_FALSE;
}

void CMediaParams::SetChangedFlag() { InterlockedExchange(&m_changedFlag, TRUE); }

// --- IMediaParamInfo ---

STDMETHODIMP CMediaParams::GetParamCount(DWORD* count) {
  if (count == nullptr) return E_POINTER;
  *count = kParamCount;
  return S_OK;
}

STDMETHODIMP CMediaParams::GetParamInfo(DWORD index, MP_PARAMINFO* info) {
  if (!IsParamIndex(index)) return E_INVALIDARG;
  if (!IsWritableRange(info, sizeof(MP_PARAMINFO))) return E_POINTER;
  std::memcpy(info, &m_envelopes[index].Descriptor().info, sizeof(MP_PARAMINFO));
  return S_OK;
}

// Lays out label, unit text and any enumeration values as zero-terminated strings one after
// another in a single block, closed by one more zero. The caller owns the block and frees it with
// CoTaskMemFree.
STDMETHODIMP CMediaParams::GetParamText(DWORD index, WCHAR** text) {
  if (!IsParamIndex(index)) return E_INVALIDARG;
  if (text == nullptr) return E_POINTER;
  *text = nullptr;

  const ParamDescriptor& descriptor = m_envelopes[index].Descriptor();
  // The fixed-size fields are read within their size even if a zero is missing.
  const size_t labelLength = wcsnlen(descriptor.info.szLabel, ARRAYSIZE(descriptor.info.szLabel));
  const size_t unitLength =
      wcsnlen(descriptor.info.szUnitText, ARRAYSIZE(descriptor.info.szUnitText));
  const WCHAR* enumText = descriptor.enumText;
  const size_t enumLength = enumText != nullptr ? wcslen(enumText) : 0;
  // The 3 covers the zeros after label and unit and the closing one; an enumeration adds its
  // length and its own zero, while its commas are replaced in place. A four-letter label, no unit
  // and "Off,On" need 4 + 0 + 3 + 7 = 14 characters.
  const size_t units = labelLength + unitLength + 3 + (enumText != nullptr ? enumLength + 1 : 0);

  WCHAR* buffer = static_cast<WCHAR*>(CoTaskMemAlloc(units * sizeof(WCHAR)));
  if (buffer == nullptr) return E_OUTOFMEMORY;
  WCHAR* at = AppendString(buffer, descriptor.info.szLabel, labelLength, false);
  at = AppendString(at, descriptor.info.szUnitText, unitLength, false);
  if (enumText != nullptr) at = AppendString(at, enumText, enumLength, true);
  *at = L'\0';
  *text = buffer;
  return S_OK;
}

STDMETHODIMP CMediaParams::GetNumTimeFormats(DWORD* count) {
  if (count == nullptr) return E_POINTER;
  *count = 1;
  return S_OK;
}

STDMETHODIMP CMediaParams::GetSupportedTimeFormat(DWORD formatIndex, GUID* format) {
  if (format == nullptr) return E_POINTER;
  if (formatIndex != 0) return E_INVALIDARG;
  *format = kvGUID_TIME_REFERENCE;
  return S_OK;
}

STDMETHODIMP CMediaParams::GetCurrentTimeFormat(GUID* format, MP_TIMEDATA*) {
  if (format == nullptr) return E_POINTER;
  *format = kvGUID_TIME_REFERENCE;
  return S_OK;
}

// --- IMediaParamsSetUICallback ---

STDMETHODIMP CMediaParams::SetUICallback(IMediaParamsUICallback* callback) {
  // The new callback is referenced before the swap and the old one released after it, so setting
  // the same callback again never drops its count to zero. Null removes the callback; the
  // destructor releases whichever is left.
  if (callback != nullptr) callback->AddRef();
  IMediaParamsUICallback* old = static_cast<IMediaParamsUICallback*>(
      InterlockedExchangePointer(reinterpret_cast<void* volatile*>(&m_hostCallback), callback));
  if (old != nullptr) old->Release();
  return S_OK;
}

// --- IMediaParamsUICallback ---

void CMediaParams::SetCapturing(const DWORD* indexes, DWORD count, BOOL capturing) {
  // Indexes out of range are passed over silently, whereas ParamsChanged stops at one with an
  // error. A count of zero never touches the array, so it may be null.
  for (DWORD i = 0; i < count; ++i)
    if (IsParamIndex(indexes[i])) m_envelopes[indexes[i]].SetCapturing(capturing);
}

STDMETHODIMP CMediaParams::ParamsBeginCapture(DWORD* indexes, DWORD count) {
  if (count != 0 && indexes == nullptr) return E_POINTER;
  SetCapturing(indexes, count, TRUE);
  IMediaParamsUICallback* host = HostCallback();
  return host != nullptr ? host->ParamsBeginCapture(indexes, count) : S_OK;
}

STDMETHODIMP CMediaParams::ParamsChanged(DWORD* indexes, DWORD count, MP_DATA* values) {
  if (count != 0 && (indexes == nullptr || values == nullptr)) return E_POINTER;
  // Values are applied in order before the host hears of them. A failure returns at once, with the
  // earlier values already set and the host not told.
  for (DWORD i = 0; i < count; ++i) {
    const HRESULT hr = SetParam(indexes[i], values[i]);
    if (FAILED(hr)) return hr;
  }
  IMediaParamsUICallback* host = HostCallback();
  return host != nullptr ? host->ParamsChanged(indexes, count, values) : S_OK;
}

STDMETHODIMP CMediaParams::ParamsEndCapture(DWORD* indexes, DWORD count) {
  if (count != 0 && indexes == nullptr) return E_POINTER;
  SetCapturing(indexes, count, FALSE);
  IMediaParamsUICallback* host = HostCallback();
  return host != nullptr ? host->ParamsEndCapture(indexes, count) : S_OK;
}

// --- For the engine and the filter ---

float CMediaParams::CurrentValue(int index) {
  // The sign is tested before the cast, which would turn a negative index into a large unsigned
  // one.
  if (index < 0 || static_cast<DWORD>(index) >= kParamCount) return 0.0f;
  return m_envelopes[index].CurrentValue();
}

void CMediaParams::CurrentValues(float* out, int count) {
  if (out == nullptr) return;
  // Fills the whole requested count, with zeros past the last parameter, so a larger array holds
  // no leftovers.
  for (int i = 0; i < count; ++i)
    out[i] = static_cast<DWORD>(i) < kParamCount ? m_envelopes[i].CurrentValue() : 0.0f;
}

// Brings every envelope to the reference time of the block's first frame. The changed
// flag is left alone: the engine compares the pulled values itself, so raising it here
// would only force a recomputation and an editor redisplay on blocks where nothing moved.
HRESULT CMediaParams::UpdateToPosition(LONGLONG framePosition) {
  // Converted once for the whole loop, so the envelopes are evaluated at the same instant.
  const REFERENCE_TIME time = FrameToReferenceTime(framePosition, SamplesPer100ns(m_sampleRate));
  HRESULT hr = S_OK;
  for (DWORD i = 0; i < kParamCount; ++i) {
    hr = m_envelopes[i].UpdateValue(time);
    // Envelopes after the failing one are not updated for this block.
    if (FAILED(hr)) return hr;
  }
  return hr;
}
