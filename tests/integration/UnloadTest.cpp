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
#include "tests/support/HandleCount.h"
#include "tests/support/Server.h"
#include "tests/support/TestFilters.h"

namespace {

std::string HrText(HRESULT hr) {
  char text[16];
  snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(hr));
  return text;
}

// Bytes in use in every heap of the process.
SIZE_T HeapBytesInUse() {
  HANDLE heaps[128];
  DWORD count = GetProcessHeaps(128, heaps);
  SIZE_T total = 0;
  for (DWORD i = 0; i < count && i < 128; ++i) {
    PROCESS_HEAP_ENTRY entry = {};
    if (!HeapLock(heaps[i])) continue;
    while (HeapWalk(heaps[i], &entry))
      if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) total += entry.cbData;
    HeapUnlock(heaps[i]);
  }
  return total;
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
  const int handles = CountKernelHandles();
  const SIZE_T heap = HeapBytesInUse();
  const DWORD start = GetTickCount();
  for (int i = 0; i < kCycles; ++i) {
    ASSERT_EQ("", OneCycle()) << "cycle " << i;
    ASSERT_LT(GetTickCount() - start, kBudgetMs) << "after " << i + 1 << " cycles";
  }
  const int handlesAfter = CountKernelHandles();
  const SIZE_T heapAfter = HeapBytesInUse();
  printf("%d cycles in %lu ms: %+d handles, %+ld heap bytes\n", kCycles,
         static_cast<unsigned long>(GetTickCount() - start), handlesAfter - handles,
         static_cast<long>(heapAfter) - static_cast<long>(heap));
  EXPECT_EQ(handles, handlesAfter);
  // A cycle that kept anything would keep it a hundred times (before, 19 KB and
  // two handles each); the slack is for the system's own bookkeeping.
  EXPECT_LE(static_cast<long>(heapAfter) - static_cast<long>(heap), 4096L);
  CoUninitialize();
}

}  // namespace
