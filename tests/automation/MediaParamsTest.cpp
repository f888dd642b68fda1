// CMediaParams: creation, identity and counting, the results of every method, time
// conversion, the host's callback and the checks on memory handed in by a host.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "AutomationTestSupport.h"
#include "Segment.h"

namespace {

// Runs a real CMediaParams against a fake owner and, where needed, a fake host callback, and
// checks the results its interfaces return and the state they leave behind. The owner gets its
// pointer to the object right after creation, because a query for a face other than IUnknown goes
// from the object to the owner and back to the object's Face. Values enter through SetParam,
// AddEnvelope or ParamsChanged, UpdateToPosition evaluates the envelopes, and GetParam and
// CurrentValue read the outcome. TearDown gives back the creation reference and expects zero, so a
// test that leaks a reference fails there. A derived fixture adds a readable page with an
// untouchable one behind it for the pointer checks.
class MediaParamsTest : public ::testing::Test {
protected:
  void SetUp() override {
    IAutomation* created = nullptr;
    ASSERT_EQ(S_OK, CreateMediaParams(&owner, &created));
    // CreateMediaParams hands out the IAutomation base, and the tests need the concrete class to
    // reach envelopes and counters.
    mp = static_cast<CMediaParams*>(created);
    owner.automation = mp;
  }
  void TearDown() override {
    // Null when creation failed or when a test has already released the last reference itself.
    if (mp != nullptr) {
      EXPECT_EQ(0u, mp->Params()->Release());
    }
  }
  // Reads the reference count without changing it: the AddRef is undone by the Release whose
  // result is returned.
  ULONG Count() {
    mp->AddRef();
    return mp->Release();
  }
  MP_DATA Param(DWORD index) {
    // -1 lies outside the 0 to 1 range, so a call that reports success without writing a value
    // shows up.
    MP_DATA v = -1.0f;
    EXPECT_EQ(S_OK, mp->GetParam(index, &v));
    return v;
  }

  // The fake's AddRef and Release return constants, so it has no lifetime of its own. As a fixture
  // member it outlives the automation object, which TearDown releases.
  FakeOwner owner;
  CMediaParams* mp = nullptr;
};

TEST(MediaParamsCreation, RefusesNullArguments) {
  FakeOwner owner;
  // A non-null start value proves that the refused call sets the out pointer to null.
  IAutomation* out = reinterpret_cast<IAutomation*>(1);
  EXPECT_EQ(E_POINTER, CreateMediaParams(&owner, nullptr));
  EXPECT_EQ(E_POINTER, CreateMediaParams(nullptr, &out));
  EXPECT_EQ(nullptr, out);
}

TEST_F(MediaParamsTest, StartsWithOneReferenceAndEveryParameterAtItsNeutralValue) {
  EXPECT_EQ(1u, Count());
  // The comparison below is exact, so the fractions are written as float divisions and round as
  // floats: 190.0f / 990 is about 0.192.
  const float neutral[14] = {0.5f,          0.5f,     0.0f,     1.0f / 3,     2.0f / 3,
                             1.0f,          1.0f / 3, 2.0f / 3, 119.0f / 299, 190.0f / 990,
                             290.0f / 1990, 2.0f / 3, 1.0f / 3, 1.0f};
  for (DWORD i = 0; i < 14; ++i) {
    EXPECT_EQ(neutral[i], Param(i)) << "parameter " << i;
    // GetParam reports external units and CurrentValue internal ones. They agree here because both
    // ranges are 0 to 1.
    EXPECT_EQ(neutral[i], mp->CurrentValue(static_cast<int>(i))) << "parameter " << i;
  }
  EXPECT_EQ(44100, mp->SampleRate());
  // Taking the neutral values at creation does not count as a change.
  EXPECT_EQ(S_FALSE, mp->TestAndClearChanged());
}

TEST_F(MediaParamsTest, AnswersUnknownItselfAndAsksTheOwnerForTheRest) {
  EXPECT_EQ(E_POINTER, mp->QueryInterface(__uuidof(IUnknown), nullptr));

  IUnknown* unknown = nullptr;
  ASSERT_EQ(S_OK, mp->QueryInterface(__uuidof(IUnknown), reinterpret_cast<void**>(&unknown)));
  // COM identity needs one fixed IUnknown pointer for the object. The class inherits IUnknown
  // through several interfaces, so the cast names IMediaParams to pick one of them.
  EXPECT_EQ(static_cast<IUnknown*>(static_cast<IMediaParams*>(mp)), unknown);
  EXPECT_EQ(0, owner.queries);
  // One reference belongs to the fixture and one to the pointer just handed out.
  EXPECT_EQ(2u, Count());
  unknown->Release();

  IMediaParamInfo* info = nullptr;
  // Asking through a second face shows that the routing to the owner does not depend on which
  // interface the caller holds.
  auto* setFace = static_cast<IMediaParamsSetUICallback*>(mp);
  ASSERT_EQ(S_OK,
            setFace->QueryInterface(__uuidof(IMediaParamInfo), reinterpret_cast<void**>(&info)));
  EXPECT_EQ(1, owner.queries);
  DWORD count = 0;
  EXPECT_EQ(S_OK, info->GetParamCount(&count));
  EXPECT_EQ(14u, count);
  // The faces share one count: releasing this one leaves the fixture's reference.
  EXPECT_EQ(1u, info->Release());

  void* other = reinterpret_cast<void*>(1);
  EXPECT_EQ(E_NOINTERFACE, mp->QueryInterface(IID_IQvPlugInProp, &other));
  EXPECT_EQ(nullptr, other);
  EXPECT_EQ(1u, Count());
}

TEST_F(MediaParamsTest, HostReferencesOutliveTheEngines) {
  FakeHostCallback host;
  mp->SetUICallback(&host);
  IMediaParams* hostRef = nullptr;
  // Storing the IUnknown result in an IMediaParams pointer works because the object's identity is
  // its IMediaParams base, as the identity test checks.
  ASSERT_EQ(S_OK, mp->QueryInterface(__uuidof(IUnknown), reinterpret_cast<void**>(&hostRef)));
  EXPECT_EQ(1u, mp->Params()->Release());  // the engine lets go
  EXPECT_EQ(S_OK, hostRef->SetParam(1, 0.25f));
  // The test's own reference plus the one the object holds while it lives.
  EXPECT_EQ(2, host.refs);
  EXPECT_EQ(0u, hostRef->Release());  // destroyed: the callback is released
  EXPECT_EQ(1, host.refs);
  // The object is gone, so TearDown must not release it again.
  mp = nullptr;
}

// Every refusal the interfaces give, one row each.
TEST_F(MediaParamsTest, RefusesBadIndexesPointersAndFormats) {
  MP_ENVELOPE_SEGMENT seg = Seg(0, kSecond, 0.0f, 1.0f);
  MP_DATA value;
  MP_PARAMINFO info;
  WCHAR* text;
  GUID format;
  const GUID otherFormat = {
      0x93AD712B, 0xDAA0, 0x4FFE, {0xBC, 0x81, 0xB0, 0xCE, 0x50, 0x0F, 0xCD, 0xDA}};
  DWORD badIndex = 20;
  MP_DATA someValue = 0.5f;
  // The rows share one object and run from top to bottom. 0xFFFFFFFF means all parameters to
  // AddEnvelope and FlushEnvelope but is a bad index to GetParam. A null array passes when the
  // count is 0. An index of 20 is refused by ParamsChanged, yet ParamsBeginCapture and
  // ParamsEndCapture accept it.
  const struct {
    const char* call;
    // The lambdas capture the locals above by reference, so they have to run inside this test
    // body.
    std::function<HRESULT()> run;
    HRESULT expected;
  } rows[] = {
      {"GetParam(14)", [&] { return mp->GetParam(14, &value); }, E_INVALIDARG},
      {"GetParam(0, null)", [&] { return mp->GetParam(0, nullptr); }, E_POINTER},
      {"GetParam(all)", [&] { return mp->GetParam(0xFFFFFFFF, &value); }, E_INVALIDARG},
      {"SetParam(14)", [&] { return mp->SetParam(14, 0.5f); }, E_INVALIDARG},
      {"AddEnvelope(14)", [&] { return mp->AddEnvelope(14, 1, &seg); }, E_INVALIDARG},
      {"AddEnvelope(5, 0, null)", [&] { return mp->AddEnvelope(5, 0, nullptr); }, S_OK},
      {"AddEnvelope(0, 1, null)", [&] { return mp->AddEnvelope(0, 1, nullptr); }, E_POINTER},
      {"AddEnvelope(all, 1, null)", [&] { return mp->AddEnvelope(0xFFFFFFFF, 1, nullptr); },
       E_POINTER},
      {"FlushEnvelope(14)", [&] { return mp->FlushEnvelope(14, 0, 1); }, E_INVALIDARG},
      {"FlushEnvelope(3, 100, 50)", [&] { return mp->FlushEnvelope(3, 100, 50); }, E_INVALIDARG},
      {"FlushEnvelope(all, 100, 50)", [&] { return mp->FlushEnvelope(0xFFFFFFFF, 100, 50); },
       E_INVALIDARG},
      {"SetTimeFormat(other)", [&] { return mp->SetTimeFormat(otherFormat, 0); }, E_INVALIDARG},
      {"SetTimeFormat(reference)", [&] { return mp->SetTimeFormat(kvGUID_TIME_REFERENCE, 7); },
       S_OK},
      {"GetParamCount(null)", [&] { return mp->GetParamCount(nullptr); }, E_POINTER},
      {"GetParamInfo(14)", [&] { return mp->GetParamInfo(14, &info); }, E_INVALIDARG},
      {"GetParamInfo(0, null)", [&] { return mp->GetParamInfo(0, nullptr); }, E_POINTER},
      {"GetParamText(14)", [&] { return mp->GetParamText(14, &text); }, E_INVALIDARG},
      {"GetParamText(0, null)", [&] { return mp->GetParamText(0, nullptr); }, E_POINTER},
      {"GetNumTimeFormats(null)", [&] { return mp->GetNumTimeFormats(nullptr); }, E_POINTER},
      {"GetSupportedTimeFormat(1)", [&] { return mp->GetSupportedTimeFormat(1, &format); },
       E_INVALIDARG},
      {"GetSupportedTimeFormat(1, null)", [&] { return mp->GetSupportedTimeFormat(1, nullptr); },
       E_POINTER},
      {"GetCurrentTimeFormat(null)", [&] { return mp->GetCurrentTimeFormat(nullptr, nullptr); },
       E_POINTER},
      {"ParamsChanged(20)", [&] { return mp->ParamsChanged(&badIndex, 1, &someValue); },
       E_INVALIDARG},
      {"ParamsBeginCapture(20)", [&] { return mp->ParamsBeginCapture(&badIndex, 1); }, S_OK},
      {"ParamsEndCapture(20)", [&] { return mp->ParamsEndCapture(&badIndex, 1); }, S_OK},
      {"ParamsChanged(null)", [&] { return mp->ParamsChanged(nullptr, 1, nullptr); }, E_POINTER},
  };
  for (const auto& row : rows) EXPECT_EQ(row.expected, row.run()) << row.call;
  // None of the refused AddEnvelope calls stored anything, and the accepted one had a count of 0.
  for (DWORD i = 0; i < 14; ++i) EXPECT_EQ(0u, mp->Envelope(i).SegmentCount());
}

TEST_F(MediaParamsTest, DescribesItsParametersAndTimeFormat) {
  DWORD count = 0;
  EXPECT_EQ(S_OK, mp->GetParamCount(&count));
  EXPECT_EQ(14u, count);
  EXPECT_EQ(S_OK, mp->GetNumTimeFormats(&count));
  EXPECT_EQ(1u, count);
  GUID format = GUID_NULL;
  EXPECT_EQ(S_OK, mp->GetSupportedTimeFormat(0, &format));
  EXPECT_TRUE(IsEqualGUID(kvGUID_TIME_REFERENCE, format));
  format = GUID_NULL;
  // A marker value: the call fills in the format but leaves the time data as the caller had it.
  MP_TIMEDATA data = 0xABCD;
  EXPECT_EQ(S_OK, mp->GetCurrentTimeFormat(&format, &data));
  EXPECT_TRUE(IsEqualGUID(kvGUID_TIME_REFERENCE, format));
  EXPECT_EQ(0xABCDu, data);

  MP_PARAMINFO info;
  // Filling the structure with 0xCC exposes any checked field the call fails to write, including
  // the terminator of the empty unit text.
  std::memset(&info, 0xCC, sizeof info);
  EXPECT_EQ(S_OK, mp->GetParamInfo(3, &info));
  EXPECT_EQ(MPT_FLOAT, info.mpType);
  EXPECT_EQ(static_cast<MP_CAPS>(MP_CAPS_CURVE_JUMP), info.mopCaps);
  EXPECT_EQ(0.0f, info.mpdMinValue);
  EXPECT_EQ(1.0f, info.mpdMaxValue);
  EXPECT_EQ(1.0f / 3, info.mpdNeutralValue);
  EXPECT_EQ(std::wstring(L"LowQ"), std::wstring(info.szLabel));
  EXPECT_EQ(std::wstring(L""), std::wstring(info.szUnitText));
}

TEST_F(MediaParamsTest, ParamTextIsLabelUnitAndAFinalZero) {
  WCHAR* text = nullptr;
  ASSERT_EQ(S_OK, mp->GetParamText(0, &text));
  // Four letters and a zero for the label, a lone zero for the empty unit, and the final zero: 7
  // characters, 14 bytes.
  const WCHAR expected[] = {L'M', L'o', L'd', L'e', 0, 0, 0};
  EXPECT_EQ(0, std::memcmp(expected, text, sizeof expected));
  IMalloc* malloc = nullptr;
  ASSERT_EQ(S_OK, CoGetMalloc(1, &malloc));
  // The block comes from the COM task allocator and is exactly as long as the text. The caller
  // owns it and frees it with CoTaskMemFree.
  EXPECT_EQ(sizeof expected, malloc->GetSize(text));
  malloc->Release();
  CoTaskMemFree(text);

  ASSERT_EQ(S_OK, mp->GetParamText(11, &text));
  EXPECT_EQ(std::wstring(L"Threshold"), std::wstring(text));
  // "Threshold" has 9 letters, so its zero is at index 9, the empty unit's at 10 and the closing
  // one at 11.
  EXPECT_EQ(0, text[10]);
  EXPECT_EQ(0, text[11]);
  CoTaskMemFree(text);
}

TEST_F(MediaParamsTest, SetParamHoldsItsValueUntilTheStreamEntersASegment) {
  MP_ENVELOPE_SEGMENT seg = Seg(kSecond, 2 * kSecond, 0.0f, 1.0f);
  ASSERT_EQ(S_OK, mp->AddEnvelope(2, 1, &seg));
  EXPECT_EQ(S_OK, mp->SetParam(2, 0.5f));
  // Reading the flag also clears it, so the second call reports no change.
  EXPECT_EQ(S_OK, mp->TestAndClearChanged());
  EXPECT_EQ(S_FALSE, mp->TestAndClearChanged());
  EXPECT_EQ(0.5f, Param(2));
  // The result is that of the last envelope, "Mix", which has no segments.
  EXPECT_EQ(S_FALSE, mp->UpdateToPosition(22050));  // 0.5 s: before the segment
  EXPECT_EQ(0.5f, Param(2));
  EXPECT_EQ(S_FALSE, mp->UpdateToPosition(55125));  // 1.25 s: inside
  // 55125 / 44100 is 1.25 s, a quarter of the way through the segment from 1 s to 2 s, so the ramp
  // replaces the held 0.5 with 0.25.
  EXPECT_EQ(0.25f, Param(2));
  EXPECT_EQ(0.25f, mp->CurrentValue(2));
  // Streaming over segments leaves the changed flag to the engine's own comparison.
  EXPECT_EQ(S_FALSE, mp->TestAndClearChanged());
  // An index outside 0 to 13 yields 0 instead of reaching past the envelopes.
  EXPECT_EQ(0.0f, mp->CurrentValue(-1));
  EXPECT_EQ(0.0f, mp->CurrentValue(14));
}

TEST_F(MediaParamsTest, AllParametersIndexReachesEveryEnvelope) {
  MP_ENVELOPE_SEGMENT seg = Seg(0, kSecond, 0.0f, 1.0f);
  ASSERT_EQ(S_OK, mp->AddEnvelope(0xFFFFFFFF, 1, &seg));
  // The result is S_OK here because the last envelope has a segment too.
  ASSERT_EQ(S_OK, mp->UpdateToPosition(11025));  // 0.25 s
  for (DWORD i = 0; i < 14; ++i) {
    EXPECT_EQ(1u, mp->Envelope(i).SegmentCount()) << i;
    EXPECT_EQ(0.25f, mp->CurrentValue(static_cast<int>(i))) << i;
  }
  EXPECT_EQ(S_OK, mp->FlushEnvelope(0xFFFFFFFF, 0, kSecond));
  for (DWORD i = 0; i < 14; ++i) EXPECT_EQ(0u, mp->Envelope(i).SegmentCount()) << i;
}

TEST_F(MediaParamsTest, FlushOfAnEmptyRangeKeepsSegmentsThatDoNotStraddleIt) {
  // Two segments touch 5 s with an end or a start, and the third runs across it. Flushing the
  // range from 5 s to 5 s removes just the third.
  MP_ENVELOPE_SEGMENT segs[] = {Seg(0, 5 * kSecond, 0, 1), Seg(5 * kSecond, 9 * kSecond, 0, 1),
                                Seg(0, 10 * kSecond, 0, 1)};
  ASSERT_EQ(S_OK, mp->AddEnvelope(3, 3, segs));
  ASSERT_EQ(3u, mp->Envelope(3).SegmentCount());
  EXPECT_EQ(S_OK, mp->FlushEnvelope(3, 5 * kSecond, 5 * kSecond));
  EXPECT_EQ(2u, mp->Envelope(3).SegmentCount());
}

TEST_F(MediaParamsTest, PositionsBecomeReferenceTimeAtTheStreamRate) {
  // A jump holds its start value up to its end: the value tells which side of 3 s we are.
  MP_ENVELOPE_SEGMENT seg = Seg(0, 3 * kSecond, 0.2f, 0.8f, MP_CURVE_JUMP);
  // The rate has to be set before the segment is added, because segment times are snapped to
  // frames at the rate in force.
  mp->SetSampleRate(48000);
  ASSERT_EQ(S_OK, mp->AddEnvelope(1, 1, &seg));
  ASSERT_EQ(3 * kSecond, mp->Envelope(1).Segment(0).rtEnd);
  // 144000 / 48000 is exactly 3 s, still the segment's last instant, so the jump has not happened
  // yet.
  ASSERT_EQ(S_FALSE, mp->UpdateToPosition(144000));
  EXPECT_EQ(3 * kSecond, mp->Envelope(1).LastTime());
  EXPECT_EQ(0.2f, mp->CurrentValue(1));
  // One frame later is about 208 units of 100 ns past the end, enough to pass to the end value.
  ASSERT_EQ(S_FALSE, mp->UpdateToPosition(144001));
  EXPECT_EQ(0.8f, mp->CurrentValue(1));
  // At 44 100 Hz frame 144 000 lies past 3 s; a rate of 0 or below counts as 44 100 Hz.
  for (LONG rate : {44100, 0, -5}) {
    mp->SetSampleRate(rate);
    // 132300 / 44100 is 3 s again. Going back in time re-enters the segment, so the value returns
    // to 0.2.
    ASSERT_EQ(S_FALSE, mp->UpdateToPosition(132300));
    EXPECT_EQ(0.2f, mp->CurrentValue(1)) << rate;
    ASSERT_EQ(S_FALSE, mp->UpdateToPosition(144000));
    EXPECT_EQ(0.8f, mp->CurrentValue(1)) << rate;
  }
  // Extreme positions saturate instead of overflowing.
  EXPECT_EQ(S_FALSE, mp->UpdateToPosition(INT64_MAX));
  EXPECT_EQ(INT64_MAX, mp->Envelope(1).LastTime());
  EXPECT_EQ(S_FALSE, mp->UpdateToPosition(INT64_MIN));
  EXPECT_EQ(INT64_MIN, mp->Envelope(1).LastTime());
}

TEST_F(MediaParamsTest, SetUICallbackHoldsExactlyOneReference) {
  FakeHostCallback first, second;
  EXPECT_EQ(S_OK, mp->SetUICallback(&first));
  EXPECT_EQ(2, first.refs);
  // Setting the same callback again must leave the count at 2, neither adding a reference nor
  // dropping the one held.
  EXPECT_EQ(S_OK, mp->SetUICallback(&first));
  EXPECT_EQ(2, first.refs);
  EXPECT_EQ(S_OK, mp->SetUICallback(&second));
  EXPECT_EQ(1, first.refs);
  EXPECT_EQ(2, second.refs);
  EXPECT_EQ(S_OK, mp->SetUICallback(nullptr));
  EXPECT_EQ(1, second.refs);
  // Clearing when nothing is set must not release the old callback a second time.
  EXPECT_EQ(S_OK, mp->SetUICallback(nullptr));
  EXPECT_EQ(1, second.refs);
}

TEST_F(MediaParamsTest, CaptureCallsMarkTheEnvelopesAndReachTheHost) {
  FakeHostCallback host;
  // A success code other than S_OK, so a method that returned its own S_OK would be noticed.
  host.result = static_cast<HRESULT>(0x00040123);  // passed back unchanged
  // Index 20 matches no parameter. Marking passes over it and still reaches 4 behind it.
  DWORD indexes[] = {1, 20, 4};
  // Without a callback the calls still mark the envelopes.
  EXPECT_EQ(S_OK, mp->ParamsBeginCapture(indexes, 3));
  EXPECT_TRUE(mp->Envelope(1).IsCapturing());
  EXPECT_EQ(S_OK, mp->ParamsEndCapture(indexes, 3));
  EXPECT_FALSE(mp->Envelope(1).IsCapturing());

  mp->SetUICallback(&host);
  EXPECT_EQ(host.result, mp->ParamsBeginCapture(indexes, 3));
  EXPECT_TRUE(mp->Envelope(1).IsCapturing());
  EXPECT_TRUE(mp->Envelope(4).IsCapturing());
  EXPECT_FALSE(mp->Envelope(2).IsCapturing());
  // The host gets the list as it was given, bad index included.
  EXPECT_EQ((std::vector<DWORD>{1, 20, 4}), host.lastIndexes);

  DWORD changed[] = {1, 4};
  MP_DATA values[] = {0.75f, 0.125f};
  EXPECT_EQ(host.result, mp->ParamsChanged(changed, 2, values));
  EXPECT_EQ(0.75f, Param(1));
  EXPECT_EQ(0.125f, Param(4));
  EXPECT_EQ((std::vector<MP_DATA>{0.75f, 0.125f}), host.lastValues);
  EXPECT_EQ(S_OK, mp->TestAndClearChanged());

  // A bad index stops the list there and the host hears nothing.
  DWORD stops[] = {2, 20, 3};
  MP_DATA stopValues[] = {0.9f, 0.9f, 0.9f};
  EXPECT_EQ(E_INVALIDARG, mp->ParamsChanged(stops, 3, stopValues));
  // Still the count from the successful call above.
  EXPECT_EQ(1, host.changes);
  // Nothing is rolled back: parameter 2 keeps the value it got before the bad index, while
  // parameter 3 was not reached.
  EXPECT_EQ(0.9f, Param(2));
  EXPECT_EQ(1.0f / 3, Param(3));

  EXPECT_EQ(host.result, mp->ParamsEndCapture(indexes, 3));
  EXPECT_FALSE(mp->Envelope(1).IsCapturing());
  EXPECT_FALSE(mp->Envelope(4).IsCapturing());
  // The first begin and end ran without a callback, so the host counts one of each.
  EXPECT_EQ(1, host.begins);
  EXPECT_EQ(1, host.ends);
  // The callback is a local that dies before TearDown releases the object, so the object has to
  // let go of it here.
  mp->SetUICallback(nullptr);
}

// Host memory: a committed page followed by one the process may not touch.
class HostMemoryTest : public MediaParamsTest {
protected:
  void SetUp() override {
    MediaParamsTest::SetUp();
    SYSTEM_INFO si;
    GetSystemInfo(&si);
    page = si.dwPageSize;
    // Reserving both pages in one call makes them adjacent. Committing just the first leaves the
    // second inaccessible.
    base = static_cast<BYTE*>(VirtualAlloc(nullptr, 2 * page, MEM_RESERVE, PAGE_NOACCESS));
    ASSERT_NE(nullptr, base);
    ASSERT_NE(nullptr, VirtualAlloc(base, page, MEM_COMMIT, PAGE_READWRITE));
    // The slot ends exactly at the page boundary: one element is readable, and a second would lie
    // wholly in the next page.
    lastSlot = reinterpret_cast<MP_ENVELOPE_SEGMENT*>(base + page) - 1;
    *lastSlot = Seg(0, kSecond, 0.0f, 1.0f);
  }
  void TearDown() override {
    // MEM_RELEASE takes a size of 0 and the reserved base address, and frees both pages at once.
    VirtualFree(base, 0, MEM_RELEASE);
    MediaParamsTest::TearDown();
  }
  DWORD page = 0;
  BYTE* base = nullptr;
  MP_ENVELOPE_SEGMENT* lastSlot = nullptr;
};

TEST_F(HostMemoryTest, AddEnvelopeRefusesArraysItCannotRead) {
  EXPECT_EQ(S_OK, mp->AddEnvelope(0, 1, lastSlot));
  // Reaching into the reserved page, or into committed memory it may not read.
  EXPECT_EQ(E_POINTER, mp->AddEnvelope(1, 2, lastSlot));
  // The whole array is checked before the first envelope is touched, so a refusal for all
  // parameters leaves none half filled.
  EXPECT_EQ(E_POINTER, mp->AddEnvelope(0xFFFFFFFF, 2, lastSlot));
  ASSERT_NE(nullptr, VirtualAlloc(base + page, page, MEM_COMMIT, PAGE_NOACCESS));
  EXPECT_EQ(E_POINTER, mp->AddEnvelope(0xFFFFFFFF, 2, lastSlot));
  DWORD old = 0;
  // The first access to a guard page raises an exception and removes the guard, so a check that
  // probes by reading would leave a trace.
  ASSERT_TRUE(VirtualProtect(base + page, page, PAGE_READWRITE | PAGE_GUARD, &old));
  EXPECT_EQ(E_POINTER, mp->AddEnvelope(0xFFFFFFFF, 2, lastSlot));
  MEMORY_BASIC_INFORMATION mbi;
  ASSERT_NE(0u, VirtualQuery(base + page, &mbi, sizeof mbi));
  EXPECT_TRUE(mbi.Protect & PAGE_GUARD) << "the check must not touch the guard page";
  // A byte size past 32 bits is refused as an argument, before the memory is looked at.
  EXPECT_EQ(E_INVALIDARG, mp->AddEnvelope(0, 0x08000000, lastSlot));
  // One element fewer gives 0xFFFFFFE0 bytes. That fits, so the call goes on to the memory check
  // and fails there.
  EXPECT_EQ(E_POINTER, mp->AddEnvelope(0, 0x07FFFFFF, lastSlot));

  EXPECT_EQ(1u, mp->Envelope(0).SegmentCount());
  for (DWORD i = 1; i < 14; ++i) EXPECT_EQ(0u, mp->Envelope(i).SegmentCount()) << i;
  // Once readable the same array is taken.
  ASSERT_TRUE(VirtualProtect(base + page, page, PAGE_READONLY, &old));
  // The second element lies in the newly committed page, which the system fills with zeros. It
  // differs from the first, so both are stored.
  EXPECT_EQ(S_OK, mp->AddEnvelope(1, 2, lastSlot));
  EXPECT_EQ(2u, mp->Envelope(1).SegmentCount());
}

TEST_F(HostMemoryTest, GetParamInfoRefusesMemoryItCannotWrite) {
  // 100 bytes cannot hold an MP_PARAMINFO, whose two texts alone take 128, so the structure runs
  // into the reserved page.
  auto* tail = reinterpret_cast<MP_PARAMINFO*>(base + page - 100);
  EXPECT_EQ(E_POINTER, mp->GetParamInfo(0, tail));
  DWORD old = 0;
  // Being readable is not enough for an output structure. The same address is accepted below once
  // it is writable again.
  ASSERT_TRUE(VirtualProtect(base, page, PAGE_READONLY, &old));
  EXPECT_EQ(E_POINTER, mp->GetParamInfo(0, reinterpret_cast<MP_PARAMINFO*>(base)));
  ASSERT_TRUE(VirtualProtect(base, page, PAGE_READWRITE, &old));
  EXPECT_EQ(S_OK, mp->GetParamInfo(0, reinterpret_cast<MP_PARAMINFO*>(base)));
  EXPECT_EQ(std::wstring(L"Mode"), std::wstring(reinterpret_cast<MP_PARAMINFO*>(base)->szLabel));
}

}  // namespace
