// The server loaded and unloaded again and again, as a host that frees idle
// servers does: each cycle must give back every handle and heap block it took.
#include <gtest/gtest.h>

#include <windows.h>
#include <objidl.h>
#include <strmif.h>

#include <stdio.h>

#include <string>
#include <vector>

#include "StreamUnits.h"
#include "kvGuids.h"
#include "tests/support/Server.h"
#include "tests/support/TestFilters.h"
#include "tools/validate/ResourceCounts.h"

namespace {

std::string HrText(HRESULT hr) {
  char text[16];
  snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(hr));
  return text;
}

// Bytes in use in every heap of the process.
long long HeapBytesInUse() {
  long blocks = 0;
  long long bytes = 0;
  CountHeaps(&blocks, &bytes);
  return bytes;
}

// Our test source -> the filter -> our test sink: a few blocks of 16-bit stereo
// pushed through and stopped. An empty string when all of them came out.
std::string StreamThrough(IBaseFilter* effect) {
  const int kBlocks = 4, kFrames = 1024;
  TestChain chain;
  HRESULT hr = chain.Attach(effect);
  if (SUCCEEDED(hr)) {
    MakeAudioType(&chain.source->Pin()->offered, WAVE_FORMAT_PCM, 2, 44100, 16);
    hr = chain.Connect();
  }
  if (SUCCEEDED(hr)) hr = chain.Run();
  std::vector<INT16> pcm(kFrames * 2, 1000);
  for (int i = 0; SUCCEEDED(hr) && i < kBlocks; ++i) {
    REFERENCE_TIME start = REFERENCE_TIME(i) * kFrames * kUnitsPerSecond / 44100;
    hr = chain.source->Push(pcm.data(), kFrames * 4, i == 0, &start, nullptr);
  }
  const std::vector<BYTE>& out = chain.sink->Pin()->data;
  std::string failure;
  if (FAILED(hr))
    failure = "streaming: " + HrText(hr);
  else if (out.size() != size_t(kBlocks) * kFrames * 4)
    failure = "streaming: " + std::to_string(out.size()) + " bytes came out";
  chain.Detach();
  return failure;
}

// Load, make a filter, stream audio through it and its settings out and back
// in, destroy it, unload. An empty string when all went well.
std::string OneCycle() {
  HMODULE module = LoadLibraryA(ServerPath().c_str());
  if (!module) return "LoadLibrary failed: " + std::to_string(GetLastError());
  std::string failure;
  auto getClassObject = reinterpret_cast<ServerModule::GetClassObjectFn>(
      reinterpret_cast<void*>(GetProcAddress(module, "DllGetClassObject")));
  auto canUnloadNow = reinterpret_cast<ServerModule::PlainFn>(
      reinterpret_cast<void*>(GetProcAddress(module, "DllCanUnloadNow")));
  IClassFactory* factory = nullptr;
  HRESULT hr = getClassObject ? getClassObject(CLSID_kvWahwah, IID_IClassFactory,
                                               reinterpret_cast<void**>(&factory))
                              : E_FAIL;
  IBaseFilter* filter = nullptr;
  if (SUCCEEDED(hr))
    hr = factory->CreateInstance(nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&filter));
  if (factory) factory->Release();
  if (FAILED(hr)) failure = "creating the filter: " + HrText(hr);
  if (filter) {
    failure = StreamThrough(filter);
    IPersistStream* persist = nullptr;
    IStream* stream = nullptr;
    if (SUCCEEDED(filter->QueryInterface(IID_IPersistStream, reinterpret_cast<void**>(&persist))) &&
        SUCCEEDED(CreateStreamOnHGlobal(nullptr, TRUE, &stream))) {
      hr = persist->Save(stream, TRUE);
      LARGE_INTEGER start = {};
      if (SUCCEEDED(hr)) hr = stream->Seek(start, STREAM_SEEK_SET, nullptr);
      if (SUCCEEDED(hr)) hr = persist->Load(stream);
      if (FAILED(hr) && failure.empty()) failure = "streaming the settings: " + HrText(hr);
    }
    if (stream) stream->Release();
    if (persist) persist->Release();
    filter->Release();
  }
  if (failure.empty() && (!canUnloadNow || canUnloadNow() != S_OK))
    failure = "DllCanUnloadNow did not say S_OK";
  FreeLibrary(module);
  return failure;
}

TEST(UnloadTest, HundredCyclesGiveBackHandlesAndHeap) {
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  const int kWarmUp = 3, kCycles = 100;
  const DWORD kBudgetMs = 60000;
  // The system's own one-time state (COM, the loader) settles in the first cycles.
  for (int i = 0; i < kWarmUp; ++i) ASSERT_EQ("", OneCycle());
  const long handles = CountKernelHandles();
  const long long heap = HeapBytesInUse();
  const DWORD start = GetTickCount();
  for (int i = 0; i < kCycles; ++i) {
    ASSERT_EQ("", OneCycle()) << "cycle " << i;
    ASSERT_LT(GetTickCount() - start, kBudgetMs) << "after " << i + 1 << " cycles";
  }
  const long handlesAfter = CountKernelHandles();
  const long long heapAfter = HeapBytesInUse();
  printf("%d cycles in %lu ms: %+ld handles, %+lld heap bytes\n", kCycles,
         static_cast<unsigned long>(GetTickCount() - start), handlesAfter - handles,
         heapAfter - heap);
  EXPECT_EQ(handles, handlesAfter);
  // A cycle that kept anything would keep it a hundred times (before, 19 KB and
  // two handles each); the slack is for the system's own bookkeeping.
  EXPECT_LE(heapAfter - heap, 4096LL);
  CoUninitialize();
}

}  // namespace
