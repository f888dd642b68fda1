// The kit's filter and pins, one concern per test, with a small in-place filter that
// negates 16-bit samples between a kit-built source and sink.
#include <gtest/gtest.h>
#include <cstdio>
#include <cstring>
#include <functional>
#include "kit/Kit.h"
#include "tests/support/CountingOuter.h"
#include "tests/support/TestFilters.h"
#include "tests/support/TestWatchdog.h"
#include "tests/support/HrCheck.h"
#include <uuids.h>

namespace {

// A class no factory template lists.
const CLSID CLSID_Unlisted = {
    0x6E0B9C10, 0x5A1C, 0x4E1B, {0x9B, 0x7E, 0x2C, 0x4F, 0x8D, 0x3A, 0x00, 0x02}};
// The class id that CNegate passes to its base and that kTestTemplates lists, so the factory test
// can create the same filter the fixture builds directly.
const CLSID CLSID_Negate = {
    0x6E0B9C10, 0x5A1C, 0x4E1B, {0x9B, 0x7E, 0x2C, 0x4F, 0x8D, 0x3A, 0x00, 0x03}};

// Besides transforming samples, it keeps a record of the calls the base class makes on it: how
// often streaming started and stopped, and for which pin directions a type was set. The tests read
// these fields directly.
class CNegate : public CTransInPlaceFilter {
public:
  explicit CNegate(IUnknown* outer = nullptr) : CTransInPlaceFilter(outer, CLSID_Negate) {}
  // The 16-byte minimum covers wBitsPerSample, which occupies bytes 14 and 15 of the format block,
  // so a shorter block is refused before it is read. The MediaTypes test shows the pin turning
  // this E_INVALIDARG into S_FALSE from QueryAccept.
  HRESULT CheckInputType(const CMediaType* mt) override {
    if (mt->majortype != MEDIATYPE_Audio || mt->cbFormat < 16) return E_INVALIDARG;
    return reinterpret_cast<const WAVEFORMATEX*>(mt->pbFormat)->wBitsPerSample == 16 ? S_OK
                                                                                     : E_INVALIDARG;
  }
  HRESULT Transform(IMediaSample* sample) override {
    BYTE* p = nullptr;
    sample->GetPointer(&p);
    INT16* s = reinterpret_cast<INT16*>(p);
    // The length is in bytes, so it is halved to count samples, and an odd last byte stays as it
    // is. Negation happens in int: 300 becomes -300, but -32768 would become 32768, which does not
    // fit in INT16, so the test data stops at -32767.
    for (long i = 0; i < sample->GetActualDataLength() / 2; ++i) s[i] = static_cast<INT16>(-s[i]);
    return S_OK;
  }
  HRESULT StartStreaming() override {
    ++starts;
    return S_OK;
  }
  HRESULT StopStreaming() override {
    ++stops;
    return S_OK;
  }
  // Keeps the order of the calls, so the Connection test can check that the input's type was set
  // before the output's and that refused connections added nothing.
  HRESULT SetMediaType(PIN_DIRECTION direction, const CMediaType*) override {
    typesSet.push_back(direction);
    return S_OK;
  }
  int starts = 0, stops = 0;
  std::vector<PIN_DIRECTION> typesSet;
};

// CNegate between the kit's source and the recording sink.
class KitTest : public ::testing::Test, protected TestChain {
protected:
  void SetUp() override {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    // The reference taken here is the one TearDown gives back with NonDelegatingRelease.
    filter = Hold(new CNegate());
    Attach(filter);
    MakeAudioType(&source->Pin()->offered, WAVE_FORMAT_PCM, 2, 44100, 16);
  }
  // Detach comes first because the release can return 0 only when the chain holds no more
  // references to the filter. The live count covers the whole module, so a pin, enumerator or
  // helper filter left over by the test shows up here as well.
  void TearDown() override {
    Detach();
    EXPECT_EQ(0u, filter->NonDelegatingRelease());
    EXPECT_EQ(0, KitLiveObjectCount());
    CoUninitialize();
  }
  // An ASSERT returns from the function it stands in, so this helper has to be void, and a failure
  // here ends the helper but not the test that called it.
  void ConnectAll(bool outputFirst = false) {
    // An unconnected in-place output proposes nothing, so it needs the full type first.
    if (outputFirst) {
      ASSERT_HR(S_OK, output->Connect(sink->Pin(), &source->Pin()->offered));
    }
    // The null type leaves the choice to the source pin, which proposes the type SetUp put in
    // offered. Once the input has it, the in-place output can propose it to the sink in turn.
    ASSERT_HR(S_OK, source->Pin()->Connect(input, nullptr));
    if (!outputFirst) {
      ASSERT_HR(S_OK, output->Connect(sink->Pin(), nullptr));
    }
  }
  void PauseAll() { ASSERT_HR(S_OK, TestChain::Run()); }
  // Sizes go to Push in bytes: six INT16 values make 12. The samples carry no times. The pointer
  // that comes back through sent serves to compare addresses with what the sink recorded.
  HRESULT PushFrames(const std::vector<INT16>& pcm, IMediaSample** sent = nullptr) {
    return source->Push(pcm.data(), static_cast<long>(pcm.size() * 2), false, nullptr, nullptr,
                        sent);
  }

  CNegate* filter = nullptr;  // the chain's effect
};

// Checks what each object answers to QueryInterface, including the interfaces it must refuse. The
// plain transform filter has no IAMFilterMiscFlags, while the sink built with TRUE reports itself
// as a renderer through it.
TEST_F(KitTest, Interfaces) {
  struct Case {
    IUnknown* object;
    const IID* iid;
    HRESULT expected;
  } cases[] = {
      {static_cast<IBaseFilter*>(filter), &IID_IBaseFilter, S_OK},
      {static_cast<IBaseFilter*>(filter), &IID_IMediaFilter, S_OK},
      {static_cast<IBaseFilter*>(filter), &IID_IPersist, S_OK},
      {static_cast<IBaseFilter*>(filter), &IID_IAMovieSetup, S_OK},
      {static_cast<IBaseFilter*>(filter), &IID_IUnknown, S_OK},
      {static_cast<IBaseFilter*>(filter), &IID_IPin, E_NOINTERFACE},
      {static_cast<IBaseFilter*>(filter), &IID_IAMFilterMiscFlags, E_NOINTERFACE},
      {input, &IID_IPin, S_OK},
      {input, &IID_IMemInputPin, S_OK},
      {input, &IID_IMediaSeeking, E_NOINTERFACE},
      {input, &IID_IBaseFilter, E_NOINTERFACE},
      {output, &IID_IPin, S_OK},
      {output, &IID_IMediaSeeking, S_OK},
      {output, &IID_IMemInputPin, E_NOINTERFACE},
  };
  for (const Case& c : cases) {
    // Set to null for each case so that a refused interface leaves nothing to release.
    IUnknown* face = nullptr;
    EXPECT_HR(c.expected, c.object->QueryInterface(*c.iid, reinterpret_cast<void**>(&face)));
    if (face) face->Release();
  }
  // A pin is its own object but lives on its filter's count.
  IUnknown* pinIdentity = nullptr;
  IUnknown* filterIdentity = nullptr;
  // Under COM rules the pointer returned for IID_IUnknown is an object's identity, so two
  // different pointers prove that pin and filter are separate objects.
  input->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&pinIdentity));
  filter->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&filterIdentity));
  EXPECT_NE(pinIdentity, filterIdentity);
  // Compared as a difference because the chain may already hold references. One AddRef on the pin
  // must raise the filter's count by one, which keeps the filter alive for as long as someone
  // holds its pin.
  const LONG before = filter->RefCount();
  input->AddRef();
  EXPECT_EQ(before + 1, filter->RefCount());
  input->Release();
  pinIdentity->Release();
  filterIdentity->Release();
  CTestSink* renderer = Hold(new CTestSink(TRUE));
  IAMFilterMiscFlags* flags = nullptr;
  ASSERT_HR(S_OK, renderer->NonDelegatingQueryInterface(IID_IAMFilterMiscFlags,
                                                        reinterpret_cast<void**>(&flags)));
  EXPECT_EQ(static_cast<ULONG>(AM_FILTER_MISC_FLAGS_IS_RENDERER), flags->GetMiscFlags());
  flags->Release();
  renderer->NonDelegatingRelease();
}

// An aggregated filter has two counts. References taken through its ordinary interfaces land on
// the outer object, while the filter's own count stays at the single reference from Hold until the
// last line gives it back.
TEST_F(KitTest, Aggregation) {
  CountingOuter outer;
  CNegate* inner = Hold(new CNegate(&outer));
  // The non-delegating face stands in for an IUnknown (same slots).
  outer.inner = reinterpret_cast<IUnknown*>(static_cast<INonDelegatingUnknown*>(inner));
  IBaseFilter* face = nullptr;
  ASSERT_HR(S_OK,
            inner->NonDelegatingQueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&face)));
  // The outer object starts at 1 and the IBaseFilter reference makes it 2, though it was requested
  // through the non-delegating face.
  EXPECT_EQ(2u, outer.count);
  EXPECT_EQ(1, inner->RefCount());
  IUnknown* identity = nullptr;
  face->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity));
  // Asking an inner interface for IUnknown must lead to the outer object, or a client could tell
  // that it is dealing with two objects.
  EXPECT_EQ(static_cast<IUnknown*>(&outer), identity);
  identity->Release();
  IPin* pin = nullptr;
  ASSERT_HR(S_OK, face->FindPin(L"Output", &pin));
  EXPECT_EQ(3u, outer.count);  // pins count on the outer object too
  pin->Release();
  face->Release();
  // Back to the starting count: the identity, pin and filter references have all been returned to
  // the outer object.
  EXPECT_EQ(1u, outer.count);
  EXPECT_EQ(0u, inner->NonDelegatingRelease());
}

TEST_F(KitTest, PinEnumeration) {
  IEnumPins* e = nullptr;
  ASSERT_HR(S_OK, filter->EnumPins(&e));
  IPin* pins[3] = {};
  ULONG fetched = 0;
  // Without a fetched count the caller could not tell how many pins it got, so this is accepted
  // for a single pin and refused for two. The refusal must not move the position: the next call
  // still starts at the input.
  EXPECT_HR(E_INVALIDARG, e->Next(2, pins, nullptr));
  // Three are requested and two exist, so the answer is S_FALSE with both pins delivered. S_FALSE
  // here means fewer than requested, and the delivered pins still have to be released.
  EXPECT_HR(S_FALSE, e->Next(3, pins, &fetched));
  ASSERT_EQ(2u, fetched);
  EXPECT_EQ(input, pins[0]);
  EXPECT_EQ(output, pins[1]);
  pins[0]->Release();
  pins[1]->Release();
  EXPECT_HR(S_FALSE, e->Next(1, pins, &fetched));
  EXPECT_EQ(0u, fetched);
  EXPECT_HR(S_OK, e->Reset());
  EXPECT_HR(S_OK, e->Skip(1));
  IEnumPins* clone = nullptr;
  // The clone takes over the current position, which is past the input after Skip(1), so its first
  // pin is the output.
  ASSERT_HR(S_OK, e->Clone(&clone));
  EXPECT_HR(S_OK, clone->Next(1, pins, nullptr));
  EXPECT_EQ(output, pins[0]);
  pins[0]->Release();
  // The original still stands at the second pin, since the clone moves independently, and skipping
  // five from there runs past the end.
  EXPECT_HR(S_FALSE, e->Skip(5));
  clone->Release();
  e->Release();
}

// A host's usual loop on a filter nobody has asked for a pin yet: making the pins on
// that first request is no change of the pin set for the enumerator already open.
TEST(KitFreshFilterTest, PinEnumerationOneAtATimeSeesBothPins) {
  CNegate* fresh = Hold(new CNegate());
  IEnumPins* e = nullptr;
  ASSERT_HR(S_OK, fresh->EnumPins(&e));
  const wchar_t* expected[] = {L"Input", L"Output"};
  for (const wchar_t* name : expected) {
    IPin* pin = nullptr;
    ULONG fetched = 0;
    // If making the pins counted as a change of the pin set, Next would report the enumerator out
    // of sync instead of S_OK.
    ASSERT_HR(S_OK, e->Next(1, &pin, &fetched));
    ASSERT_EQ(1u, fetched);
    PIN_INFO info{};
    ASSERT_HR(S_OK, pin->QueryPinInfo(&info));
    EXPECT_STREQ(name, info.achName);
    // QueryPinInfo hands out a reference to the filter along with the name. Keeping it would stop
    // the final release from reaching 0.
    if (info.pFilter) info.pFilter->Release();
    pin->Release();
  }
  IPin* pin = nullptr;
  // The 7 is there to be overwritten: Next must store 0 even when it has no pin to give.
  ULONG fetched = 7;
  EXPECT_HR(S_FALSE, e->Next(1, &pin, &fetched));
  EXPECT_EQ(0u, fetched);
  e->Release();
  EXPECT_EQ(0u, fresh->NonDelegatingRelease());
}

TEST_F(KitTest, PinInfo) {
  struct Case {
    IPin* pin;
    const wchar_t* name;
    PIN_DIRECTION dir;
  } cases[] = {{input, L"Input", PINDIR_INPUT}, {output, L"Output", PINDIR_OUTPUT}};
  for (const Case& c : cases) {
    PIN_INFO info = {};
    ASSERT_HR(S_OK, c.pin->QueryPinInfo(&info));
    EXPECT_EQ(static_cast<IBaseFilter*>(filter), info.pFilter);
    EXPECT_STREQ(c.name, info.achName);
    EXPECT_EQ(c.dir, info.dir);
    info.pFilter->Release();
    PIN_DIRECTION dir;
    EXPECT_HR(S_OK, c.pin->QueryDirection(&dir));
    EXPECT_EQ(c.dir, dir);
    LPWSTR id = nullptr;
    ASSERT_HR(S_OK, c.pin->QueryId(&id));
    EXPECT_STREQ(c.name, id);
    // The string from QueryId belongs to the caller and comes from the COM task allocator.
    CoTaskMemFree(id);
  }
  // An invalid non-null start value, so the null check below proves that a failed FindPin clears
  // the result. The lookup is case sensitive: "input" does not find the pin named "Input".
  IPin* pin = reinterpret_cast<IPin*>(1);
  EXPECT_HR(VFW_E_NOT_FOUND, filter->FindPin(L"input", &pin));
  EXPECT_EQ(nullptr, pin);
  FILTER_INFO info = {};
  // A null graph means leaving the graph, so the name passed along with it is dropped and the
  // filter reports an empty one.
  ASSERT_HR(S_OK, filter->JoinFilterGraph(nullptr, L"ignored"));
  ASSERT_HR(S_OK, filter->QueryFilterInfo(&info));
  EXPECT_STREQ(L"", info.achName);
  EXPECT_EQ(nullptr, info.pGraph);
}

TEST_F(KitTest, MediaTypes) {
  // Unconnected in-place pins propose nothing.
  IEnumMediaTypes* types = nullptr;
  AM_MEDIA_TYPE* mt = nullptr;
  ASSERT_HR(S_OK, output->EnumMediaTypes(&types));
  EXPECT_HR(S_FALSE, types->Next(1, &mt, nullptr));
  types->Release();
  CMediaType pcm8;
  MakeAudioType(&pcm8, WAVE_FORMAT_PCM, 2, 44100, 8);
  EXPECT_HR(S_FALSE, input->QueryAccept(&pcm8));
  EXPECT_HR(S_OK, input->QueryAccept(&source->Pin()->offered));

  // Once the input is connected the output offers that type, and the enumerator of the
  // moment before goes out of sync.
  ASSERT_HR(S_OK, output->EnumMediaTypes(&types));
  // Connecting the input changes what the output can offer. The open enumerator must say so
  // instead of returning stale entries, and Reset brings it back in step with the new list.
  ASSERT_HR(S_OK, source->Pin()->Connect(input, nullptr));
  EXPECT_HR(VFW_E_ENUM_OUT_OF_SYNC, types->Next(1, &mt, nullptr));
  EXPECT_HR(S_OK, types->Reset());
  ASSERT_HR(S_OK, types->Next(1, &mt, nullptr));
  EXPECT_TRUE(source->Pin()->offered.Equals(*mt));
  // A type from the enumerator is allocated as a whole, so both the structure and its format block
  // are freed. The one from ConnectionMediaType below fills a local structure, where just the
  // format block has to be freed.
  KitDeleteMediaType(mt);
  types->Release();
  AM_MEDIA_TYPE current = {};
  ASSERT_HR(S_OK, input->ConnectionMediaType(&current));
  EXPECT_TRUE(source->Pin()->offered.Equals(current));
  KitFreeMediaType(current);
  // Being able to offer a type is not the same as being connected: the output has a proposal now
  // but still no connection type.
  EXPECT_HR(VFW_E_NOT_CONNECTED, output->ConnectionMediaType(&current));
}

TEST_F(KitTest, Connection) {
  // Wrong direction, then a refused type: nothing stays half connected.
  EXPECT_HR(VFW_E_INVALID_DIRECTION, output->Connect(source->Pin(), nullptr));
  EXPECT_HR(E_UNEXPECTED, input->Connect(source->Pin(), nullptr));  // connections start at outputs
  EXPECT_HR(E_UNEXPECTED, output->ReceiveConnection(input, &source->Pin()->offered));
  CMediaType pcm8;
  MakeAudioType(&pcm8, WAVE_FORMAT_PCM, 2, 44100, 8);
  // CheckInputType refuses 8-bit samples, and the checks that follow make sure that neither the
  // input nor the source pin still believes it has a peer.
  EXPECT_TRUE(FAILED(source->Pin()->Connect(input, &pcm8)));
  IPin* peer = reinterpret_cast<IPin*>(1);
  EXPECT_HR(VFW_E_NOT_CONNECTED, input->ConnectedTo(&peer));
  EXPECT_EQ(nullptr, peer);
  EXPECT_FALSE(source->Pin()->IsConnected());

  // A partial type selects among the offered ones.
  CMediaType partial;
  // With just the major type set, the rest stays open and the source's 16-bit 44100 Hz type
  // satisfies it.
  partial.majortype = MEDIATYPE_Audio;
  ASSERT_HR(S_OK, source->Pin()->Connect(input, &partial));
  ASSERT_HR(S_OK, input->ConnectedTo(&peer));
  EXPECT_EQ(static_cast<IPin*>(source->Pin()), peer);
  peer->Release();
  EXPECT_HR(VFW_E_ALREADY_CONNECTED, source->Pin()->Connect(input, nullptr));
  // The output's peer must accept the type too: a sink that takes only 48 kHz is refused.
  MakeAudioType(&sink->Pin()->accepted, WAVE_FORMAT_PCM, 2, 48000, 16);
  EXPECT_TRUE(FAILED(output->Connect(sink->Pin(), nullptr)));
  // An empty accepted type lifts the sink's restriction, and the same connection then succeeds, so
  // the refusal above left the output usable.
  sink->Pin()->accepted.Clear();
  ASSERT_HR(S_OK, output->Connect(sink->Pin(), nullptr));
  // Two entries for two successful connections: neither the 8-bit attempt nor the 48 kHz refusal
  // reached SetMediaType.
  ASSERT_EQ(2u, filter->typesSet.size());
  EXPECT_EQ(PINDIR_INPUT, filter->typesSet[0]);
  EXPECT_EQ(PINDIR_OUTPUT, filter->typesSet[1]);

  ASSERT_HR(S_OK, filter->Pause());
  // A pin may be disconnected only while its filter is stopped, and a paused filter already counts
  // as not stopped.
  EXPECT_HR(VFW_E_NOT_STOPPED, input->Disconnect());
  ASSERT_HR(S_OK, filter->Stop());
  EXPECT_HR(S_OK, output->Disconnect());
  // S_FALSE says there was nothing to disconnect. Disconnect acts on one side alone, which is why
  // the sink's pin is disconnected separately below.
  EXPECT_HR(S_FALSE, output->Disconnect());
  EXPECT_HR(S_OK, sink->Pin()->Disconnect());
}

TEST_F(KitTest, StateWhileUnconnected) {
  FILTER_STATE state;
  EXPECT_HR(S_OK, filter->GetState(0, &state));
  EXPECT_EQ(State_Stopped, state);
  EXPECT_HR(S_OK, filter->Pause());
  EXPECT_HR(S_OK, filter->Run(0));
  EXPECT_HR(S_OK, filter->GetState(0, &state));
  EXPECT_EQ(State_Running, state);
  EXPECT_HR(S_OK, filter->Stop());
  EXPECT_EQ(0, filter->starts);  // streaming needs both pins connected
  EXPECT_EQ(0, filter->stops);
  IReferenceClock* clock = reinterpret_cast<IReferenceClock*>(1);
  EXPECT_HR(S_OK, filter->GetSyncSource(&clock));
  EXPECT_EQ(nullptr, clock);
  IMemInputPin* mem = nullptr;
  input->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&mem));
  IMediaSample* none = nullptr;
  // The null sample is reported as such even though the filter is stopped and its input has no
  // connection.
  EXPECT_HR(E_POINTER, mem->Receive(none));
  mem->Release();
}

TEST_F(KitTest, StreamingProcessesInPlaceWhateverTheAllocators) {
  // Output connected first (upstream gets the downstream allocator), input first (the
  // output offers upstream's), and a sink that insists on its own allocator.
  for (int arrangement = 0; arrangement < 3; ++arrangement) {
    // The same filter goes through all three arrangements, so each round must leave the chain
    // disconnected and the sink's records empty for the next.
    SCOPED_TRACE(arrangement);
    sink->Pin()->ownAllocatorOnly = arrangement == 2;
    ConnectAll(arrangement == 0);
    IMemInputPin* mem = nullptr;
    input->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&mem));
    IMemAllocator* upstream = nullptr;
    mem->GetAllocator(&upstream);
    mem->Release();
    PauseAll();
    const std::vector<INT16> pcm = {1, -2, 300, -400, 32767, -32767};
    IMediaSample* sent = nullptr;
    ASSERT_HR(S_OK, PushFrames(pcm, &sent));
    ASSERT_EQ(1u, sink->Pin()->samples.size());
    // Equal addresses prove that the sample itself was passed on, with no copy made on the way,
    // even when the sink insists on its own allocator.
    EXPECT_EQ(sent, sink->Pin()->samples[0]);
    const std::vector<INT16> negated = {-1, 2, -300, 400, -32767, 32767};
    // Six samples of two bytes each give the 12 bytes compared.
    EXPECT_EQ(0, std::memcmp(negated.data(), sink->Pin()->data.data(), 12));
    Stop();
    // The counters run on across the rounds: 1 after the first, 3 after the last. Each round must
    // add exactly one start and one stop.
    EXPECT_EQ(arrangement + 1, filter->starts);
    EXPECT_EQ(arrangement + 1, filter->stops);
    if (upstream) upstream->Release();
    Disconnect();
    sink->Pin()->samples.clear();
    sink->Pin()->data.clear();
  }
}

TEST_F(KitTest, StreamingStateEndOfStreamAndSegments) {
  ConnectAll();
  const std::vector<INT16> pcm = {5, 6};
  EXPECT_HR(VFW_E_NOT_COMMITTED, PushFrames(pcm));  // the source's allocator is idle
  ASSERT_HR(S_OK, sink->Pause());
  // Pausing the source makes its allocator usable, so the next push gets as far as our filter and
  // fails there for a different reason.
  ASSERT_HR(S_OK, source->Pause());
  EXPECT_HR(VFW_E_WRONG_STATE, PushFrames(pcm));  // our filter is still stopped
  ASSERT_HR(S_OK, filter->Pause());
  EXPECT_HR(S_OK, PushFrames(pcm));
  EXPECT_HR(S_OK, input->NewSegment(1000, 2000, 1.0));
  EXPECT_EQ(1, sink->Pin()->newSegments);
  EXPECT_EQ(1000, sink->Pin()->segmentStart);
  EXPECT_HR(S_OK, input->EndOfStream());
  EXPECT_EQ(1, sink->Pin()->endOfStreams);
  // After the end of stream the input refuses further samples until streaming starts anew.
  EXPECT_HR(VFW_E_SAMPLE_REJECTED_EOS, PushFrames(pcm));
  ASSERT_HR(S_OK, filter->Run(0));
  Stop();
  ASSERT_HR(S_OK, filter->Pause());  // a new start clears the end of stream
  ASSERT_HR(S_OK, sink->Pause());
  ASSERT_HR(S_OK, source->Pause());
  EXPECT_HR(S_OK, PushFrames(pcm));
  // One start for each of the two pauses from the stopped state. The Run in between continues the
  // first and adds none.
  EXPECT_EQ(2, filter->starts);
}

// With only the input connected a sample goes nowhere, and upstream hears so.
TEST_F(KitTest, ReceiveWithTheOutputUnconnectedSaysNotConnected) {
  // The output stays unconnected on purpose. The input accepts the connection and the filter can
  // pause, so the failure appears first when a sample arrives.
  ASSERT_HR(S_OK, source->Pin()->Connect(input, nullptr));
  ASSERT_HR(S_OK, source->Pause());
  ASSERT_HR(S_OK, filter->Pause());
  EXPECT_HR(VFW_E_NOT_CONNECTED, PushFrames({5, 6}));
  EXPECT_EQ(0, filter->starts);  // streaming needs both pins connected
  EXPECT_HR(S_OK, filter->Stop());
  EXPECT_EQ(0, filter->stops);
}

TEST_F(KitTest, Flushing) {
  ConnectAll();
  PauseAll();
  const std::vector<INT16> pcm = {5, 6};
  ASSERT_HR(S_OK, input->BeginFlush());
  EXPECT_EQ(1, sink->Pin()->beginFlushes);
  // S_FALSE tells upstream to stop sending without reporting an error, and the sample must not
  // reach the sink.
  EXPECT_HR(S_FALSE, PushFrames(pcm));  // dropped while flushing
  EXPECT_TRUE(sink->Pin()->samples.empty());
  ASSERT_HR(S_OK, input->EndFlush());
  EXPECT_EQ(1, sink->Pin()->endFlushes);
  // Samples flow again right after EndFlush, with no stop and restart.
  EXPECT_HR(S_OK, PushFrames(pcm));
  EXPECT_EQ(1u, sink->Pin()->samples.size());
  // A flush travels downstream, so it enters at an input pin and the output refuses to be the
  // start of one.
  EXPECT_HR(E_UNEXPECTED, output->BeginFlush());
}

DWORD WINAPI RunJob(void* job) {
  (*static_cast<std::function<void()>*>(job))();
  return 0;
}

// Runs a job on a thread of its own; the handle is for a bounded wait.
HANDLE StartThread(std::function<void()>* job) {
  // The thread receives a pointer to the caller's function object, not a copy, so that object has
  // to outlive the thread.
  return CreateThread(nullptr, 0, RunJob, job, 0, nullptr);
}

// Turns a deadlock into a named failure after five seconds instead of a hang. The jobs refer to
// the test's local variables, so the test must not simply go on while a thread is still running.
void WaitOrAbandon(HANDLE thread, const char* what) {
  if (WaitForSingleObject(thread, 5000) != WAIT_OBJECT_0) TestWatchdogAbandon(what);
  CloseHandle(thread);
}

// The system's renderers ask upstream for the stop position from inside EndOfStream (the
// seeking passthrough). That call arrives on the streaming thread, which holds our receive
// lock, while Stop on the application thread holds the filter lock and waits for the
// receive lock: the call must not need the filter lock.
TEST_F(KitTest, StopWhileDownstreamAsksForTheStopPositionFromEndOfStream) {
  ConnectAll();
  PauseAll();
  IMediaSeeking* seeking = nullptr;
  ASSERT_HR(S_OK, output->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seeking)));
  // Both events are manual-reset and start unset. They fix the order: inside says the streaming
  // thread is in EndOfStream, and stopping says the application thread is about to call Stop.
  HANDLE inside = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE stopping = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HRESULT asked = S_OK;
  sink->Pin()->onEndOfStream = [&] {
    SetEvent(inside);
    WaitForSingleObject(stopping, 5000);
    // Stop takes the filter lock, then waits for the receive lock that this thread holds:
    // ask once the filter lock is taken.
    CCritSec* filterLock = filter->FilterLock();
    // The stopping event is set just before Stop is called, so it does not prove that the lock is
    // taken. As long as TryLock succeeds, Stop has not got there yet; the lock is returned and
    // tried again a millisecond later, for five seconds at most.
    for (const DWORD start = GetTickCount(); GetTickCount() - start < 5000; Sleep(1)) {
      if (!filterLock->TryLock()) break;
      filterLock->Unlock();
    }
    LONGLONG stop = 0;
    asked = seeking->GetStopPosition(&stop);
  };
  HRESULT eos = E_FAIL, stopped = E_FAIL;
  std::function<void()> stream = [&] { eos = input->EndOfStream(); };
  std::function<void()> application = [&] {
    SetEvent(stopping);
    stopped = filter->Stop();
  };
  HANDLE streamThread = StartThread(&stream);
  // Stop may start only once the callback is running. Earlier, it could finish before the two
  // threads had a chance to block each other.
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(inside, 5000));
  HANDLE applicationThread = StartThread(&application);
  WaitOrAbandon(streamThread, "EndOfStream deadlocked with Stop");
  WaitOrAbandon(applicationThread, "Stop deadlocked with EndOfStream");
  EXPECT_HR(S_OK, eos);
  EXPECT_HR(S_OK, stopped);
  EXPECT_HR(E_NOTIMPL, asked);  // the test source has no seeking to pass the call to
  EXPECT_EQ(1, filter->stops);
  // The callback captures local variables by reference, so it is removed before they go out of
  // scope. The seeking reference is released too, since it would otherwise outlast the fixture's
  // final check.
  sink->Pin()->onEndOfStream = nullptr;
  seeking->Release();
  CloseHandle(inside);
  CloseHandle(stopping);
}

// --- class factory, templates and the module's object count ---

CUnknown* CreateNegate(IUnknown* outer, HRESULT*) { return new CNegate(outer); }
// Reports an error and still returns an object, which leaves the factory to delete it. The live
// count in the test shows whether it did.
CUnknown* CreateFailing(IUnknown* outer, HRESULT* phr) {
  *phr = E_ACCESSDENIED;
  return new CNegate(outer);
}
// Returns null and leaves the result code untouched, so the factory itself has to come up with
// E_OUTOFMEMORY.
CUnknown* CreateNothing(IUnknown*, HRESULT*) { return nullptr; }

const CLSID CLSID_Failing = {
    0x6E0B9C10, 0x5A1C, 0x4E1B, {0x9B, 0x7E, 0x2C, 0x4F, 0x8D, 0x3A, 0x00, 0x04}};
const CLSID CLSID_Nothing = {
    0x6E0B9C10, 0x5A1C, 0x4E1B, {0x9B, 0x7E, 0x2C, 0x4F, 0x8D, 0x3A, 0x00, 0x05}};
// The tests pass the length 3 by hand, so it has to change together with this table.
const KitFactoryTemplate kTestTemplates[] = {
    {L"negate", &CLSID_Negate, CreateNegate, nullptr},
    {L"failing", &CLSID_Failing, CreateFailing, nullptr},
    {L"nothing", &CLSID_Nothing, CreateNothing, nullptr},
};

TEST(KitFactoryTest, TemplatesCreateObjectsAndCountThem) {
  // Later counts are compared with this one, so objects alive before the test do not disturb them.
  const LONG base = KitLiveObjectCount();
  IClassFactory* factory = nullptr;
  EXPECT_HR(CLASS_E_CLASSNOTAVAILABLE,
            KitGetClassObject(kTestTemplates, 3, CLSID_Unlisted, IID_IClassFactory,
                              reinterpret_cast<void**>(&factory)));
  // Both the class and the interface are wrong here, and the interface decides the answer.
  EXPECT_HR(E_NOINTERFACE, KitGetClassObject(kTestTemplates, 3, CLSID_Unlisted, IID_IBaseFilter,
                                             reinterpret_cast<void**>(&factory)));
  // The interface comes first, even before the result pointer.
  EXPECT_HR(E_NOINTERFACE,
            KitGetClassObject(kTestTemplates, 3, CLSID_Negate, IID_IBaseFilter, nullptr));
  EXPECT_HR(E_POINTER,
            KitGetClassObject(kTestTemplates, 3, CLSID_Negate, IID_IClassFactory, nullptr));
  ASSERT_HR(S_OK, KitGetClassObject(kTestTemplates, 3, CLSID_Negate, IID_IClassFactory,
                                    reinterpret_cast<void**>(&factory)));
  // The factory counts as a live object, so holding one is enough to keep the module loaded.
  EXPECT_EQ(base + 1, KitLiveObjectCount());
  EXPECT_HR(S_FALSE, KitCanUnloadNow());
  IBaseFilter* made = nullptr;
  ASSERT_HR(S_OK,
            factory->CreateInstance(nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&made)));
  EXPECT_EQ(base + 2, KitLiveObjectCount());  // pins are made on first use
  IPin* pin = nullptr;
  made->FindPin(L"Input", &pin);
  // Asking for one pin creates both: factory, filter and two pins make base + 4. Releasing the
  // filter takes its pins with it, which leaves the factory at base + 1.
  EXPECT_EQ(base + 4, KitLiveObjectCount());
  pin->Release();
  EXPECT_EQ(0u, made->Release());
  EXPECT_EQ(base + 1, KitLiveObjectCount());
  factory->Release();
  EXPECT_EQ(base, KitLiveObjectCount());

  struct Case {
    const CLSID* clsid;
    HRESULT expected;
  } failures[] = {{&CLSID_Failing, E_ACCESSDENIED}, {&CLSID_Nothing, E_OUTOFMEMORY}};
  for (const Case& c : failures) {
    ASSERT_HR(S_OK, KitGetClassObject(kTestTemplates, 3, *c.clsid, IID_IClassFactory,
                                      reinterpret_cast<void**>(&factory)));
    void* object = reinterpret_cast<void*>(1);
    EXPECT_HR(c.expected, factory->CreateInstance(nullptr, IID_IUnknown, &object));
    EXPECT_EQ(nullptr, object);
    // The lock is separate from the factory's lifetime: the factory is gone after the next line,
    // yet the module must still refuse to unload until KitLockServer takes the lock back.
    factory->LockServer(TRUE);
    factory->Release();
    EXPECT_EQ(base, KitLiveObjectCount());  // the failed object was deleted
    // With other objects alive, S_FALSE would prove nothing about the lock, so this is checked
    // only when the count is zero.
    if (base == 0) {
      EXPECT_HR(S_FALSE, KitCanUnloadNow());
    }
    KitLockServer(FALSE);
  }
  if (base == 0) {
    EXPECT_HR(S_OK, KitCanUnloadNow());
  }
}

TEST(KitMediaTypeTest, CopiesOwnTheirFormatAndPartialTypesMatch) {
  CMediaType a;
  MakeAudioType(&a, WAVE_FORMAT_PCM, 2, 44100, 16);
  CMediaType b;
  ASSERT_HR(S_OK, b.Set(a));
  // Different addresses show that the format block was copied. The rate can then be changed in b
  // while a keeps 44100, which makes the two unequal.
  EXPECT_NE(a.pbFormat, b.pbFormat);
  EXPECT_TRUE(b.Equals(a));
  reinterpret_cast<WAVEFORMATEX*>(b.pbFormat)->nSamplesPerSec = 48000;
  EXPECT_FALSE(b.Equals(a));
  // Freeing the old format before copying the new one would destroy the source here, so the
  // changed rate of 48000 must still be readable afterwards.
  EXPECT_HR(S_OK, b.Set(b));  // self-assignment keeps the type
  EXPECT_EQ(48000u, reinterpret_cast<WAVEFORMATEX*>(b.pbFormat)->nSamplesPerSec);

  CMediaType partial;
  // An empty partial type leaves every field open and so matches. Each field that is set narrows
  // the match: PCM still fits, IEEE float does not.
  EXPECT_TRUE(a.MatchesPartial(partial));
  partial.majortype = MEDIATYPE_Audio;
  partial.subtype = MEDIASUBTYPE_PCM;
  EXPECT_TRUE(a.MatchesPartial(partial));
  EXPECT_FALSE(partial.IsFullySpecified());
  partial.subtype = MEDIASUBTYPE_IEEE_FLOAT;
  EXPECT_FALSE(a.MatchesPartial(partial));
  AM_MEDIA_TYPE* handed = KitCreateMediaType(a);
  ASSERT_NE(nullptr, handed);
  EXPECT_TRUE(a.Equals(*handed));
  KitDeleteMediaType(handed);
}

}  // namespace
