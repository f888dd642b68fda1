// The page in a window of the test: layout, the value paths from controls, the mode
// enabling and the connection in both orders.
#include <gtest/gtest.h>

#include "ResourceIds.h"
#include "editor/PageTables.h"
#include "engine/ParamTable.h"
#include "tests/support/PageHarness.h"
#include "tests/support/HrCheck.h"
#include "controls/Edit.h"
#include "controls/Slider.h"
#include "presets/PresetRecord.h"
#include "presets/PresetStore.h"

namespace {

class PageTest : public ::testing::Test {
protected:
  void SetUp() override {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    ASSERT_TRUE(p.Open());
  }
  void TearDown() override {
    p.Close();
    CoUninitialize();
  }
  PageUnderTest p;
};

TEST_F(PageTest, ShowsEveryControlWithTheStartValues) {
  for (size_t i = 0; i < kControlRowCount; ++i) {
    HWND control = p.Control(kControlRows[i].id);
    ASSERT_TRUE(control) << kControlRows[i].id;
    RECT r = {};
    GetWindowRect(control, &r);
    MapWindowPoints(nullptr, p.window, reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(kControlRows[i].x, r.left) << kControlRows[i].id;
    EXPECT_EQ(kControlRows[i].y, r.top) << kControlRows[i].id;
    EXPECT_EQ(kControlRows[i].width, r.right - r.left) << kControlRows[i].id;
  }
  EXPECT_EQ("Auto Wah", p.Text(IDC_MODE));
  EXPECT_EQ("Setup A", p.Text(IDC_SETUP));
  EXPECT_EQ("784", p.Text(IDC_LOWFREQ_FIELD));
  EXPECT_EQ("7.4", p.Text(IDC_LOWQ_FIELD));
  EXPECT_EQ("-1.1", p.Text(IDC_LOWGAIN_FIELD));
  EXPECT_EQ("-20.0", p.Text(IDC_THRESHOLD_FIELD));
  EXPECT_EQ(784, p.SliderValue(IDC_LOWFREQ_SLIDER));
  EXPECT_EQ(-200, p.SliderValue(IDC_THRESHOLD_SLIDER));
}

// The number field's inline editor commits like this: the text, then EN_CHANGE, then
// a step of 0 (posted by the field).
void TypeInto(const PageUnderTest& p, int field, const char* text) {
  SetWindowTextA(p.Control(field), text);
  PostMessageA(p.window, WM_COMMAND, MAKEWPARAM(field, EN_CHANGE),
               reinterpret_cast<LPARAM>(p.Control(field)));
  PostMessageA(p.window, EDTN_STEP, MAKEWPARAM(field, 0),
               reinterpret_cast<LPARAM>(p.Control(field)));
  PumpMessages(30);
}

void Step(const PageUnderTest& p, int field, short step) {
  SendMessageA(p.window, EDTN_STEP, MAKEWPARAM(field, static_cast<WORD>(step)),
               reinterpret_cast<LPARAM>(p.Control(field)));
}

TEST_F(PageTest, TypedAndSteppedValuesAreClampedAndShownCanonically) {
  TypeInto(p, IDC_LOWFREQ_FIELD, "5000");
  EXPECT_EQ(4000, p.Param(kParamLowFreq));
  EXPECT_EQ(4000, p.SliderValue(IDC_LOWFREQ_SLIDER));
  EXPECT_EQ("4000", p.Text(IDC_LOWFREQ_FIELD));

  TypeInto(p, IDC_LOWGAIN_FIELD, "-1.15");
  EXPECT_EQ(-11, p.Param(kParamLowGain));
  EXPECT_EQ("-1.1", p.Text(IDC_LOWGAIN_FIELD));

  p.SetParam(kParamThreshold, 0);
  p.RefreshAll();
  Step(p, IDC_THRESHOLD_FIELD, 1);
  EXPECT_EQ(0, p.Param(kParamThreshold));
  EXPECT_EQ("0.0", p.Text(IDC_THRESHOLD_FIELD));
  EXPECT_EQ(0, p.SliderValue(IDC_THRESHOLD_SLIDER));

  // Home and End ask for far steps; the engine clamps.
  Step(p, IDC_TEMPO_FIELD, -17504);
  EXPECT_EQ("1", p.Text(IDC_TEMPO_FIELD));
  Step(p, IDC_HIGHQ_FIELD, 5);
  EXPECT_EQ("3.0", p.Text(IDC_HIGHQ_FIELD));
}

TEST_F(PageTest, SliderMovesAndDoubleClickResetsToTheDefault) {
  SendMessageA(p.window, SLDN_CHANGED, 300, reinterpret_cast<LPARAM>(p.Control(IDC_OUTPUT_SLIDER)));
  EXPECT_EQ(300, p.Param(kParamOutput));
  EXPECT_EQ("30.0", p.Text(IDC_OUTPUT_FIELD));
  SendMessageA(p.window, SLDN_DBLCLK, IDC_OUTPUT_SLIDER,
               reinterpret_cast<LPARAM>(p.Control(IDC_OUTPUT_SLIDER)));
  EXPECT_EQ(120, p.Param(kParamOutput));
  EXPECT_EQ("12.0", p.Text(IDC_OUTPUT_FIELD));
  EXPECT_EQ(120, p.SliderValue(IDC_OUTPUT_SLIDER));
}

TEST_F(PageTest, ModeDecidesWhichControlsAreEnabled) {
  struct Case {
    int mode;
    const char* name;
    bool tempo, triggered;
  };
  const Case cases[] = {
      {0, "Manual", false, false}, {1, "Auto Wah", true, false}, {2, "Triggered", false, true}};
  const int tempoIds[] = {IDC_TEMPO_FIELD, IDC_TEMPO_SLIDER};
  const int triggeredIds[] = {IDC_ATTACK_FIELD,     IDC_ATTACK_SLIDER,    IDC_RELEASE_FIELD,
                              IDC_RELEASE_SLIDER,   IDC_THRESHOLD_FIELD,  IDC_THRESHOLD_SLIDER,
                              IDC_INPUT_METER_LEFT, IDC_INPUT_METER_RIGHT};
  for (const Case& c : cases) {
    p.SetParam(kParamMode, c.mode);
    SendMessageA(p.window, WM_COMMAND, MAKEWPARAM(IDC_ENGINE_NOTIFY, 100), 0);
    EXPECT_EQ(c.name, p.Text(IDC_MODE));
    for (int id : tempoIds)
      EXPECT_EQ(c.tempo, IsWindowEnabled(p.Control(id)) != 0) << c.name << " " << id;
    for (int id : triggeredIds)
      EXPECT_EQ(c.triggered, IsWindowEnabled(p.Control(id)) != 0) << c.name << " " << id;
    EXPECT_TRUE(IsWindowEnabled(p.Control(IDC_WAH_SLIDER)));
    EXPECT_TRUE(IsWindowEnabled(p.Control(IDC_MIX_FIELD)));
  }
}

TEST_F(PageTest, PresetDataHoldsTheFourteenValues) {
  char* data = nullptr;
  EXPECT_EQ(0, SendMessageA(p.window, PGM_GETPRESETDATA, reinterpret_cast<WPARAM>(&data), 0));
  ASSERT_TRUE(data);
  EXPECT_STREQ("1,50,784,74,-11,2020,25,-20,120,200,300,-200,120,100", data);
  PresetDataFree(data);
}

TEST(PageConnection, EitherOrderRegistersAndRefreshes) {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  for (bool connectFirst : {true, false}) {
    PageUnderTest p;
    ASSERT_TRUE(p.Open(connectFirst));
    EXPECT_EQ("Auto Wah", p.Text(IDC_MODE)) << connectFirst;
    EXPECT_EQ("2020", p.Text(IDC_HIGHFREQ_FIELD)) << connectFirst;
    // Registered: a project load's notification reaches the page.
    p.SetParam(kParamMode, 2);
    p.engine->SetChanged(FALSE);
    IPersistStream* persist = nullptr;
    ASSERT_HR(S_OK,
              p.filter->QueryInterface(IID_IPersistStream, reinterpret_cast<void**>(&persist)));
    IStream* stream = nullptr;
    ASSERT_HR(S_OK, CreateStreamOnHGlobal(nullptr, TRUE, &stream));
    ASSERT_HR(S_OK, persist->Save(stream, FALSE));
    const LARGE_INTEGER zero = {};
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    ASSERT_HR(S_OK, persist->Load(stream));
    stream->Release();
    persist->Release();
    PumpMessages(50);
    EXPECT_EQ("Triggered", p.Text(IDC_MODE)) << connectFirst;
    EXPECT_TRUE(IsWindowEnabled(p.Control(IDC_ATTACK_SLIDER))) << connectFirst;
    p.Close();
  }
  CoUninitialize();
}

TEST(PageConnection, WithoutAnEngineTheWindowIgnoresEverything) {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  PageUnderTest p;
  ASSERT_TRUE(p.Open(false));
  ASSERT_HR(S_OK, p.page->SetObjects(0, nullptr));
  p.SetParam(kParamWah, 10);
  p.Tick(3);
  for (int id : {IDC_MODE, IDC_UNDO, IDC_SETUP, IDC_RESET, IDC_BYPASS}) p.ClickButton(id);
  SendMessageA(p.window, SLDN_CHANGED, 90, reinterpret_cast<LPARAM>(p.Control(IDC_WAH_SLIDER)));
  p.RefreshAll();
  EXPECT_EQ(10, p.Param(kParamWah));
  EXPECT_EQ("50", p.Text(IDC_WAH_FIELD));  // as last shown while connected
  EXPECT_EQ("Auto Wah", p.Text(IDC_MODE));
  EXPECT_FALSE(p.engine->GetBypass());
  p.Close();
  CoUninitialize();
}

TEST(PageConnection, RefusesObjectsWithoutTheEngineAndDisconnectsOnce) {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  IPropertyPage* page = NewPage();
  ASSERT_TRUE(page);
  IStream* notAnEngine = nullptr;
  ASSERT_HR(S_OK, CreateStreamOnHGlobal(nullptr, TRUE, &notAnEngine));
  IUnknown* object = notAnEngine;
  EXPECT_HR(E_NOINTERFACE, page->SetObjects(1, &object));
  EXPECT_HR(E_UNEXPECTED, page->SetObjects(0, nullptr));
  IUnknown* none = nullptr;
  EXPECT_HR(E_POINTER, page->SetObjects(1, &none));
  PROPPAGEINFO info = {};
  ASSERT_HR(S_OK, page->GetPageInfo(&info));
  EXPECT_EQ(428, info.size.cx);
  EXPECT_EQ(330, info.size.cy);
  EXPECT_STREQ(L"kv:wahwah", info.pszTitle);
  CoTaskMemFree(info.pszTitle);
  EXPECT_HR(E_POINTER, page->GetPageInfo(nullptr));
  EXPECT_HR(S_FALSE, page->IsPageDirty());
  EXPECT_HR(E_NOTIMPL, page->TranslateAccelerator(nullptr));
  notAnEngine->Release();
  EXPECT_EQ(0u, page->Release());
  CoUninitialize();
}

}  // namespace
