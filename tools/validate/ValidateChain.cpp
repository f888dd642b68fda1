/*
 * Builds stream formats, sends samples through the effect and judges each one that arrives.
 * Chain::Connect gives the same format to the source and the sink; Push then fills a sample,
 * stores in the sink pin what should come back and delivers it. CValidateSinkPin::Receive compares
 * the arrival with those expectations and only counts mismatches, which the caller reads later.
 * The expectations are plain fields overwritten by each push, so pushes must not overlap.
 */
#include "tools/validate/ValidateChain.h"

#include <cmath>
#include <cstdio>
#include <uuids.h>

namespace {
template <typename T>
bool AllFinite(const BYTE* p, long bytes) {
  const T* v = reinterpret_cast<const T*>(p);
  // Bytes past the last whole value are left out: 10 bytes of float give two values, and the last
  // 2 bytes are not read.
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
  // Stereo at 16 bits gives 2 * 16 / 8 = 4 bytes a frame, and at 44100 Hz 176400 bytes a second.
  wf.Format.nBlockAlign = static_cast<WORD>(f.channels * f.bits / 8);
  wf.Format.nAvgBytesPerSec = wf.Format.nBlockAlign * f.rate;
  if (f.tag == WAVE_FORMAT_EXTENSIBLE) {
    wf.Format.cbSize = 22;
    wf.Samples.wValidBitsPerSample = f.bits;
    wf.SubFormat = MEDIASUBTYPE_IEEE_FLOAT;
  }
  mt->lSampleSize = wf.Format.nBlockAlign;
  // formatBytes cuts the block offered: 16 leaves out cbSize, 18 includes it, and 40 is the whole
  // extensible form. It is capped at the size of wf so that SetFormat does not read past it.
  const ULONG bytes = f.formatBytes < sizeof(wf) ? f.formatBytes : static_cast<ULONG>(sizeof(wf));
  mt->SetFormat(reinterpret_cast<const BYTE*>(&wf), bytes);
}

// --- sink ---

HRESULT STDMETHODCALLTYPE CValidateSinkPin::Receive(IMediaSample* sample) {
  HRESULT hr = CBaseInputPin::Receive(sample);
  if (hr != S_OK) return hr;
  findings.samples.fetch_add(1);
  BYTE* p = nullptr;
  sample->GetPointer(&p);
  const long n = sample->GetActualDataLength();
  const long frame = static_cast<long>(format.channels) * (format.bits / 8);
  // With no channels the frame is 0 bytes, and the test before the remainder prevents a division
  // by zero.
  if (n < 0 || n > expectedMaxBytes || (frame > 0 && n % frame != 0))
    findings.badLength.fetch_add(1);
  if (p != expectedBuffer) findings.notInPlace.fetch_add(1);
  if (inputFinite && p != nullptr && n > 0) {
    // Integer samples cannot hold NaN or infinity, so only the float tag is scanned.
    const bool finite = format.tag != WAVE_FORMAT_IEEE_FLOAT ? true
                        : format.bits == 64                  ? AllFinite<double>(p, n)
                                                             : AllFinite<float>(p, n);
    if (!finite) findings.nonFinite.fetch_add(1);
  }
  return S_OK;
}

// --- the chain ---

HRESULT CreateEffect(IBaseFilter** out) {
  *out = nullptr;
  return CreateFilter(nullptr, IID_IBaseFilter, reinterpret_cast<void**>(out));
}

Chain::~Chain() { Destroy(); }

HRESULT Chain::Create() {
  IBaseFilter* created = nullptr;
  HRESULT hr = CreateEffect(&created);
  if (FAILED(hr)) return hr;
  hr = Attach(created);
  source->Pin()->buffers = 2;
  return hr == S_OK ? S_OK : E_FAIL;
}

HRESULT Chain::Connect(const StreamFormat& f, long bufferBytes) {
  format = f;
  MakeStreamType(&source->Pin()->offered, f);
  source->Pin()->bufferBytes = bufferBytes;
  sink->Pin()->format = f;
  return PinChain::Connect();
}

HRESULT Chain::Push(const void* bytes, long length, bool discontinuity, const REFERENCE_TIME* start,
                    bool finite) {
  // A stop just after the start, where there is a start.
  const REFERENCE_TIME stop = start ? *start + 1 : 0;
  IMediaSample* sample = nullptr;
  HRESULT hr = source->Fill(bytes, length, discontinuity, start, start ? &stop : nullptr, &sample);
  if (FAILED(hr)) return hr;
  // The sink learns which buffer and how many bytes to expect back.
  CValidateSinkPin* expect = sink->Pin();
  // The buffer's address is noted before delivery, since Receive runs inside Deliver and compares
  // against it.
  BYTE* p = nullptr;
  sample->GetPointer(&p);
  expect->expectedBuffer = p;
  expect->expectedMaxBytes = length < sample->GetSize() ? length : sample->GetSize();
  expect->inputFinite = finite;
  hr = source->Deliver(sample);
  sample->Release();
  return hr;
}

ULONG Chain::Destroy() {
  // The pointer is kept aside so the last Release does not depend on the member after Detach. The
  // destructor calls Destroy again after an explicit call, which relies on Detach leaving effect
  // null.
  IBaseFilter* owned = effect;
  Detach();
  return owned ? owned->Release() : 0;
}
