/*
 * Loads the effect's DLL and runs the effect between a test source and a test sink without a
 * filter graph. Chain creates the three filters, connects them with a chosen stream format, and
 * changes their states in the order the data flow needs. Push fills one sample, tells the sink pin
 * what to expect and delivers it, and the sink counts deviations in its findings instead of
 * failing the call. A chain is used as Create, Connect, Run, any number of Push calls, Stop and
 * Destroy; the destructor also calls Destroy.
 */
#include "tools/validate/ValidateChain.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <uuids.h>

#include "kvGuids.h"

namespace {
const CLSID CLSID_ValidateSource = {
    0x6E0B9C11, 0x5A1C, 0x4E1B, {0x9B, 0x7E, 0x2C, 0x4F, 0x8D, 0x3A, 0x01, 0x01}};
const CLSID CLSID_ValidateSink = {
    0x6E0B9C11, 0x5A1C, 0x4E1B, {0x9B, 0x7E, 0x2C, 0x4F, 0x8D, 0x3A, 0x01, 0x02}};

// Trailing bytes that do not fill a whole value are ignored, and an empty buffer counts as finite.
template <typename T>
bool AllFinite(const BYTE* p, long bytes) {
  const T* v = reinterpret_cast<const T*>(p);
  for (long i = 0; i < bytes / static_cast<long>(sizeof(T)); ++i)
    if (!std::isfinite(v[i])) return false;
  return true;
}
}  // namespace

std::string StreamFormat::Describe() const {
  char text[96];
  std::snprintf(text, sizeof text, "tag %u, %u ch, %lu Hz, %u bit, %lu-byte format", tag, channels,
                static_cast<unsigned long>(rate), bits, static_cast<unsigned long>(formatBytes));
  return text;
}

void MakeStreamType(CMediaType* mt, const StreamFormat& f) {
  mt->Clear();
  mt->majortype = MEDIATYPE_Audio;
  mt->subtype = f.tag == WAVE_FORMAT_IEEE_FLOAT ? MEDIASUBTYPE_IEEE_FLOAT : MEDIASUBTYPE_PCM;
  mt->formattype = FORMAT_WaveFormatEx;
  mt->bFixedSizeSamples = TRUE;
  WAVEFORMATEXTENSIBLE wf = {};
  wf.Format.wFormatTag = f.tag;
  wf.Format.nChannels = f.channels;
  wf.Format.nSamplesPerSec = f.rate;
  wf.Format.wBitsPerSample = f.bits;
  // Two channels of 32 bits give 8 bytes a frame, which at 48000 Hz makes 384000 bytes a second.
  wf.Format.nBlockAlign = static_cast<WORD>(f.channels * f.bits / 8);
  wf.Format.nAvgBytesPerSec = wf.Format.nBlockAlign * f.rate;
  if (f.tag == WAVE_FORMAT_EXTENSIBLE) {
    wf.Format.cbSize = 22;
    wf.Samples.wValidBitsPerSample = f.bits;
    wf.SubFormat = MEDIASUBTYPE_IEEE_FLOAT;
  }
  mt->lSampleSize = wf.Format.nBlockAlign;
  // Lets a test offer a shortened format block, such as 16 bytes without cbSize; a larger request
  // is cut to the structure's size.
  const ULONG bytes = f.formatBytes < sizeof(wf) ? f.formatBytes : static_cast<ULONG>(sizeof(wf));
  mt->SetFormat(reinterpret_cast<const BYTE*>(&wf), bytes);
}

// --- source ---

CValidateSourcePin::CValidateSourcePin(CValidateSource* filter, CCritSec* lock)
    : CBaseOutputPin(filter, lock, L"Out") {}

// Accepts nothing but the type set by Connect, so the effect cannot negotiate a different one.
HRESULT CValidateSourcePin::CheckMediaType(const CMediaType* mt) {
  return mt->Equals(offered) ? S_OK : S_FALSE;
}

HRESULT CValidateSourcePin::GetMediaType(int position, CMediaType* mt) {
  if (position < 0) return E_INVALIDARG;
  if (position > 0 || offered.IsEmpty()) return VFW_S_NO_MORE_ITEMS;
  return mt->Set(offered);
}

HRESULT CValidateSourcePin::DecideBufferSize(IMemAllocator* allocator,
                                             ALLOCATOR_PROPERTIES* request) {
  ALLOCATOR_PROPERTIES want = *request, actual = {};
  // At least two buffers are requested, and the size is raised to bufferBytes but never lowered.
  if (want.cBuffers < 2) want.cBuffers = 2;
  if (want.cbBuffer < bufferBytes) want.cbBuffer = bufferBytes;
  if (want.cbAlign < 1) want.cbAlign = 1;
  return allocator->SetProperties(&want, &actual);
}

CValidateSource::CValidateSource() : CBaseFilter(nullptr, &lock, CLSID_ValidateSource) {
  m_pin = new CValidateSourcePin(this, &lock);
}

CValidateSource::~CValidateSource() { delete m_pin; }

// Delivers one sample on the caller's thread. The expectations must be set before Deliver, because
// the sink compares against them when the effect passes the sample on. Without a start time the
// sample carries no time at all.
HRESULT CValidateSource::Push(const void* bytes, long length, bool discontinuity,
                              const REFERENCE_TIME* start, bool finite, CValidateSinkPin* expect) {
  IMediaSample* sample = nullptr;
  HRESULT hr = m_pin->GetDeliveryBuffer(&sample, nullptr, nullptr, 0);
  if (FAILED(hr)) return hr;
  BYTE* p = nullptr;
  sample->GetPointer(&p);
  // A longer input is cut to the buffer, and the sink is told the shortened length.
  if (length > sample->GetSize()) length = sample->GetSize();
  if (length > 0) std::memcpy(p, bytes, static_cast<size_t>(length));
  sample->SetActualDataLength(length);
  sample->SetDiscontinuity(discontinuity);
  // The stop time is just one unit after the start, whatever the length of the audio.
  REFERENCE_TIME s = start ? *start : 0, e = s + 1;
  sample->SetTime(start ? &s : nullptr, start ? &e : nullptr);
  if (expect) {
    expect->expectedBuffer = p;
    expect->expectedMaxBytes = length;
    expect->inputFinite = finite;
  }
  hr = m_pin->Deliver(sample);
  sample->Release();
  return hr;
}

// --- sink ---

CValidateSinkPin::CValidateSinkPin(CValidateSink* filter, CCritSec* lock)
    : CBaseInputPin(filter, lock, L"In") {}

HRESULT CValidateSinkPin::CheckMediaType(const CMediaType* mt) {
  return mt->majortype == MEDIATYPE_Audio ? S_OK : S_FALSE;
}

// Checks what the effect delivers against the values Push left on this pin. A sample in another
// buffer than the one sent counts as not processed in place.
HRESULT STDMETHODCALLTYPE CValidateSinkPin::Receive(IMediaSample* sample) {
  HRESULT hr = CBaseInputPin::Receive(sample);
  if (hr != S_OK) return hr;
  findings.samples.fetch_add(1);
  BYTE* p = nullptr;
  sample->GetPointer(&p);
  const long n = sample->GetActualDataLength();
  const long frame = static_cast<long>(format.channels) * (format.bits / 8);
  // For stereo 32-bit audio a frame is 8 bytes, so 20 bytes are counted as a bad length, as is
  // more output than input. A zero frame size skips the remainder test, which would divide by
  // zero.
  if (n < 0 || n > expectedMaxBytes || (frame > 0 && n % frame != 0))
    findings.badLength.fetch_add(1);
  if (p != expectedBuffer) findings.notInPlace.fetch_add(1);
  // Non-finite output is held against the effect only if the input was finite.
  if (inputFinite && p != nullptr && n > 0) {
    const bool finite = format.tag != WAVE_FORMAT_IEEE_FLOAT ? true
                        : format.bits == 64                  ? AllFinite<double>(p, n)
                                                             : AllFinite<float>(p, n);
    if (!finite) findings.nonFinite.fetch_add(1);
  }
  return S_OK;
}

CValidateSink::CValidateSink() : CBaseFilter(nullptr, &lock, CLSID_ValidateSink) {
  m_pin = new CValidateSinkPin(this, &lock);
  // Marks the sink as a renderer, the end point of the chain.
  m_miscFlags = AM_FILTER_MISC_FLAGS_IS_RENDERER;
}

CValidateSink::~CValidateSink() { delete m_pin; }

// --- the server and the chain ---

const ServerModule& Server() {
  // The initializer runs once, on the first call, and later calls share its result, including a
  // failed load.
  static ServerModule server = [] {
    ServerModule s;
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    // A return value of MAX_PATH means the path was truncated; the empty string then leads to the
    // current directory below.
    std::string folder(path, n < MAX_PATH ? n : 0);
    const size_t slash = folder.find_last_of("\\/");
    folder = slash == std::string::npos ? std::string(".") : folder.substr(0, slash);
    s.module = LoadLibraryA((folder + "\\" KV_DLL_NAME).c_str());
    if (s.module) {
      s.getClassObject = reinterpret_cast<decltype(s.getClassObject)>(
          reinterpret_cast<void*>(GetProcAddress(s.module, "DllGetClassObject")));
      s.canUnloadNow = reinterpret_cast<decltype(s.canUnloadNow)>(
          reinterpret_cast<void*>(GetProcAddress(s.module, "DllCanUnloadNow")));
    }
    return s;
  }();
  return server;
}

// Goes through the DLL's own class factory, so the effect need not be registered. A DLL that did
// not load or lacks the export gives E_FAIL.
HRESULT CreateEffect(IBaseFilter** out) {
  *out = nullptr;
  const ServerModule& server = Server();
  if (!server.getClassObject) return E_FAIL;
  IClassFactory* factory = nullptr;
  HRESULT hr =
      server.getClassObject(CLSID_kvWahwah, IID_IClassFactory, reinterpret_cast<void**>(&factory));
  if (FAILED(hr)) return hr;
  hr = factory->CreateInstance(nullptr, IID_IBaseFilter, reinterpret_cast<void**>(out));
  factory->Release();
  return hr;
}

Chain::~Chain() { Destroy(); }

// The caller should go on to Connect only after success, since both pins and both test filters are
// needed there.
HRESULT Chain::Create() {
  HRESULT hr = CreateEffect(&effect);
  if (FAILED(hr)) return hr;
  effect->FindPin(L"Input", &input);
  effect->FindPin(L"Output", &output);
  if (!input || !output) return E_FAIL;
  source = new CValidateSource();
  // Holds a reference for the chain, which Destroy gives back.
  source->NonDelegatingAddRef();
  sink = new CValidateSink();
  sink->NonDelegatingAddRef();
  return S_OK;
}

HRESULT Chain::Connect(const StreamFormat& f, long bufferBytes) {
  format = f;
  // The offered type, the buffer size and the sink's format must be in place first, because
  // connecting the pins reads the first two and Receive relies on the third.
  MakeStreamType(&source->Pin()->offered, f);
  source->Pin()->bufferBytes = bufferBytes;
  sink->Pin()->format = f;
  HRESULT hr = source->Pin()->Connect(input, nullptr);
  // The output is connected only after the input has its format.
  if (SUCCEEDED(hr)) hr = output->Connect(sink->Pin(), nullptr);
  return hr;
}

HRESULT Chain::Run() {
  // Starts from the sink upwards, so each filter is ready before the one that feeds it. The
  // filters are paused, not run.
  HRESULT hr = sink->Pause();
  if (SUCCEEDED(hr)) hr = effect->Pause();
  if (SUCCEEDED(hr)) hr = source->Pause();
  return hr;
}

HRESULT Chain::Stop() {
  if (!effect) return S_OK;
  // The source stops first, so nothing new enters the effect while it and the sink shut down.
  source->Stop();
  const HRESULT hr = effect->Stop();
  sink->Stop();
  return hr;
}

HRESULT Chain::Push(const void* bytes, long length, bool discontinuity, const REFERENCE_TIME* start,
                    bool finite) {
  return source->Push(bytes, length, discontinuity, start, finite, sink->Pin());
}

// Takes the chain apart and returns the effect's remaining reference count. The pins are
// disconnected and released before the effect, so the chain's own references do not show up in the
// result, and a value above 0 means something else still holds it. The cleared pointers make a
// second call harmless, and it returns 0.
ULONG Chain::Destroy() {
  ULONG left = 0;
  if (effect) {
    Stop();
    source->Pin()->Disconnect();
    if (input) input->Disconnect();
    if (output) output->Disconnect();
    sink->Pin()->Disconnect();
  }
  if (input) input->Release();
  if (output) output->Release();
  input = output = nullptr;
  if (effect) left = effect->Release();
  effect = nullptr;
  if (source) source->NonDelegatingRelease();
  if (sink) sink->NonDelegatingRelease();
  source = nullptr;
  sink = nullptr;
  return left;
}
