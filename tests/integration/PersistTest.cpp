// Settings in a host's project stream, and the built-in presets.
#include <gtest/gtest.h>
#include <cstring>
#include <medparam.h>
#include <objbase.h>
#include "HostInterfaces.h"
#include "IQvPlugInProp.h"
#include "kvGuids.h"
#include "tests/support/Server.h"

namespace {

// The order is that of ParamBlock::v and of the values in a saved record: index 0 is Mode, 1 is
// wah, 2 is LowFreq. The tests expect this set both on a new filter and after preset 1 is applied.
const INT32 kDefaults[14] = {1, 50, 784, 74, -11, 2020, 25, -20, 120, 200, 300, -200, 120, 100};

// Each test gets a new filter, reached through three interfaces of the same object: persist loads
// and saves, prop changes and reads the parameters, presets applies the built-in ones. What goes
// in through one is checked through another.
class PersistTest : public ::testing::Test {
protected:
  void SetUp() override {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    ASSERT_HR(S_OK, CreateFilter(nullptr, IID_IPersistStream, reinterpret_cast<void**>(&persist)));
    persist->QueryInterface(IID_IQvPlugInProp, reinterpret_cast<void**>(&prop));
    persist->QueryInterface(IID_IStaticFilterPreset, reinterpret_cast<void**>(&presets));
  }
  // persist goes last because its Release must return 0: a test that forgets to release an
  // interface it queried fails here.
  void TearDown() override {
    presets->Release();
    prop->Release();
    EXPECT_EQ(0u, persist->Release());
    CoUninitialize();
  }
  // A stream holding exactly these bytes, positioned at the start.
  static IStream* StreamOf(const void* bytes, ULONG size) {
    IStream* s = nullptr;
    // TRUE ties the memory to the stream, so the caller's Release frees both. With size 0 the
    // result is an empty stream to save into.
    CreateStreamOnHGlobal(nullptr, TRUE, &s);
    s->Write(bytes, size, nullptr);
    Rewind(s);
    return s;
  }
  static void Rewind(IStream* s) {
    LARGE_INTEGER zero = {};
    s->Seek(zero, STREAM_SEEK_SET, nullptr);
  }
  // Takes the length from Stat and rewinds first, so the whole stream is returned wherever Save
  // left the position. The position ends up behind the last byte, so a later Load needs its own
  // Rewind.
  static std::vector<BYTE> BytesOf(IStream* s) {
    STATSTG st = {};
    s->Stat(&st, STATFLAG_NONAME);
    std::vector<BYTE> bytes(static_cast<size_t>(st.cbSize.QuadPart));
    Rewind(s);
    ULONG got = 0;
    if (!bytes.empty()) s->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &got);
    return bytes;
  }
  // A record built by hand: 76, the interface identifier, then the values.
  static std::vector<BYTE> Record(const INT32 (&values)[14]) {
    std::vector<BYTE> r(76);
    // Layout: size in bytes 0 to 3, identifier in 4 to 19, values from 20, so 4 + 16 + 14 * 4 =
    // 76. Value i lies at 20 + 4 * i.
    const UINT32 size = 76;
    std::memcpy(&r[0], &size, 4);
    std::memcpy(&r[4], &IID_IQvPlugInProp, 16);
    std::memcpy(&r[20], values, 56);
    return r;
  }
  ParamBlock Params() {
    ParamBlock b = {};
    prop->GetAllParams(&b);
    return b;
  }

  IPersistStream* persist = nullptr;
  IQvPlugInProp* prop = nullptr;
  IStaticFilterPreset* presets = nullptr;
};

TEST_F(PersistTest, SaveWritesTheRecordAndLoadGivesEveryValueBack) {
  // Every value differs from its default, so one that Load skipped would show.
  const INT32 values[14] = {2, 17, 1234, 55, -100, 3000, 90, 33, 250, 999, 1500, -450, 300, 42};
  IStream* in = StreamOf(Record(values).data(), 76);
  ASSERT_HR(S_OK, persist->Load(in));
  in->Release();
  IStream* out = StreamOf(nullptr, 0);
  ASSERT_HR(S_OK, persist->Save(out, TRUE));
  EXPECT_EQ(Record(values), BytesOf(out));
  ULARGE_INTEGER max = {};
  EXPECT_HR(S_OK, persist->GetSizeMax(&max));
  EXPECT_EQ(76u, max.QuadPart);

  // Moves LowFreq from 1234 to 500, so the second Load has something to restore.
  prop->SetLowFreq(500, FALSE);
  Rewind(out);
  ASSERT_HR(S_OK, persist->Load(out));
  EXPECT_EQ(0, std::memcmp(values, Params().v, 56));
  out->Release();
}

TEST_F(PersistTest, ForeignOrShortRecordsChangeNothing) {
  std::vector<BYTE> foreign = Record(kDefaults);
  foreign[4 + 15] ^= 0x01;  // last identifier byte
  std::vector<BYTE> wrongSize = Record(kDefaults);
  wrongSize[0] = 75;
  // Differs from the defaults at every index, so a cut-off record applied in part would show. Its
  // first 50 bytes hold the 20-byte head, seven whole values and half of the eighth.
  const INT32 changed[14] = {0, 1, 2000, 10, 0, 100, 10, 0, 1, 10, 10, 0, 0, 0};
  std::vector<BYTE> valid = Record(changed);
  struct Case {
    const char* what;
    std::vector<BYTE> bytes;
    HRESULT expected;
  } cases[] = {
      {"identifier differs in one byte", foreign, E_FAIL},
      {"size is not 76", wrongSize, E_FAIL},
      {"stream ends inside the values", std::vector<BYTE>(valid.begin(), valid.begin() + 50),
       STG_E_READFAULT},
      {"stream ends inside the head", std::vector<BYTE>(valid.begin(), valid.begin() + 10),
       STG_E_READFAULT},
  };
  // All cases run on one filter, so each also relies on the earlier ones having left the defaults
  // in place.
  for (const Case& c : cases) {
    IStream* s = StreamOf(c.bytes.data(), static_cast<ULONG>(c.bytes.size()));
    EXPECT_HR(c.expected, persist->Load(s)) << c.what;
    EXPECT_EQ(0, std::memcmp(kDefaults, Params().v, 56)) << c.what;
    s->Release();
  }
}

TEST_F(PersistTest, LoadClampsValuesAndTellsTheEditor) {
  HWND window =
      CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_HR(S_OK, prop->SetNotifyWindow(window, 32700));
  INT32 values[14];
  std::memcpy(values, kDefaults, sizeof(values));
  values[2] = 5000;  // LowFreq above 4000
  values[0] = -1;    // Mode below 0
  IStream* s = StreamOf(Record(values).data(), 76);
  ASSERT_HR(S_OK, persist->Load(s));
  s->Release();
  EXPECT_EQ(4000, Params().v[2]);
  EXPECT_EQ(0, Params().v[0]);
  EXPECT_HR(S_OK, persist->IsDirty());
  MSG msg = {};
  // Nothing waits here: the message must already be in this thread's queue when Load returns.
  ASSERT_TRUE(PeekMessageA(&msg, window, WM_COMMAND, WM_COMMAND, PM_REMOVE));
  // The low word is the identifier given to SetNotifyWindow, the high word is 100.
  EXPECT_EQ(MAKEWPARAM(32700, 100), msg.wParam);
  EXPECT_EQ(0, msg.lParam);
  prop->SetNotifyWindow(window, 0);
  DestroyWindow(window);
}

TEST_F(PersistTest, DirtyFlagFollowsChangesAndSaves) {
  IStream* s = StreamOf(nullptr, 0);
  EXPECT_HR(S_OK, persist->IsDirty());  // creation applied the default preset
  // The second argument of Save decides whether the dirty flag is cleared. The saves follow one
  // another in the same stream, whose content doesn't matter here.
  ASSERT_HR(S_OK, persist->Save(s, FALSE));
  EXPECT_HR(S_OK, persist->IsDirty());  // kept
  ASSERT_HR(S_OK, persist->Save(s, TRUE));
  EXPECT_HR(S_FALSE, persist->IsDirty());
  ASSERT_HR(S_OK, persist->Save(s, FALSE));
  EXPECT_HR(S_FALSE, persist->IsDirty());
  prop->SetWah(50, TRUE);  // the value it already has
  EXPECT_HR(S_FALSE, persist->IsDirty());
  prop->SetWah(51, TRUE);
  EXPECT_HR(S_OK, persist->IsDirty());
  s->Release();
}

TEST_F(PersistTest, SaveTakesTheHostsAutomationValue) {
  IMediaParams* params = nullptr;
  ASSERT_HR(S_OK, persist->QueryInterface(IID_IMediaParams, reinterpret_cast<void**>(&params)));
  ASSERT_HR(S_OK, params->SetParam(1, 0.8f));
  params->Release();
  IStream* s = StreamOf(nullptr, 0);
  ASSERT_HR(S_OK, persist->Save(s, TRUE));
  std::vector<BYTE> bytes = BytesOf(s);
  ASSERT_EQ(76u, bytes.size());
  INT32 wah = 0;
  // Wah is value 1, at byte 24. The host's 0.8 is stored as 80.
  std::memcpy(&wah, &bytes[20 + 4], 4);
  EXPECT_EQ(80, wah);
  s->Release();
}

TEST_F(PersistTest, BuiltInPresetsByIndex) {
  ULONG count = 0;
  ASSERT_HR(S_OK, presets->GetPresetCount(&count));
  EXPECT_EQ(2u, count);
  WCHAR name[64];
  ASSERT_HR(S_OK, presets->GetPresetName(1, name, 64));
  EXPECT_STREQ(L"[1] Default Wahwah", name);
  ASSERT_HR(S_OK, presets->GetPresetName(0, name, 64));
  EXPECT_STREQ(L"(Default)", name);
  EXPECT_HR(E_INVALIDARG, presets->GetPresetName(2, name, 64));
  // As a ULONG, -1 is the largest index, so it must be refused like any other past the end.
  EXPECT_HR(E_INVALIDARG, presets->GetPresetName(static_cast<ULONG>(-1), name, 64));
  EXPECT_HR(E_INVALIDARG, presets->ApplyPreset(static_cast<ULONG>(-1)));
  EXPECT_HR(E_INVALIDARG, presets->ApplyPreset(2));

  // 77 is not the default tempo, so the comparison below fails if ApplyPreset does nothing.
  prop->SetTempo(77, FALSE);
  ASSERT_HR(S_OK, presets->ApplyPreset(1));
  EXPECT_EQ(0, std::memcmp(kDefaults, Params().v, 56));
}

TEST_F(PersistTest, PresetNameTruncatesToTheBufferAndWritesNothingWithoutOne) {
  WCHAR name[8];
  for (WCHAR& c : name) c = L'#';
  ASSERT_HR(S_OK, presets->GetPresetName(1, name, 5));
  // Five characters of room hold four of the name and the terminator; name[5] is the first one
  // past them and must keep its mark.
  EXPECT_STREQ(L"[1] ", name);
  EXPECT_EQ(L'#', name[5]);
  for (WCHAR& c : name) c = L'#';
  // Without room the call still succeeds, and the mark in name[0] shows that not even a terminator
  // was written.
  EXPECT_HR(S_OK, presets->GetPresetName(1, name, 0));
  EXPECT_HR(S_OK, presets->GetPresetName(1, name, -3));
  EXPECT_EQ(L'#', name[0]);
  EXPECT_HR(S_OK, presets->GetPresetName(1, nullptr, 64));
}

}  // namespace
