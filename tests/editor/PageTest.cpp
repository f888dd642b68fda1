// The page in a window of the test: layout, the value paths from controls, the mode
// enabling and the connection in both orders.
#include <gtest/gtest.h>

#include <vector>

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

// The tests open the page in a window of their own, send it the messages its controls would send,
// and check that the engine's integer, the slider and the field text agree afterwards. Values
// travel both ways: control messages go through the page into the engine, while values set
// directly in the engine reach the page only after a refresh or a notification. The PageConnection
// tests manage COM and the page themselves, because they vary when the engine is connected, take
// it away, or offer the page objects it must refuse.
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

// The page's layout as its design lays it out, written out here rather than taken from
// the page's own table: class, place, size, the class's style bits and the tab stop.
struct LaidOutControl {
  int id;
  const char* className;
  int x, y, width, height;
  // Only the low 16 bits of the window style, which belong to the window class; WS_VISIBLE and
  // WS_TABSTOP lie above them and are checked separately.
  DWORD extraStyle;
  bool tabStop;
};
// clang-format off
const LaidOutControl kLayout[] = {
    {10110, "kv:PushButton", 16, 16, 50, 21, 0, true},
    {10111, "kv:PushButton", 69, 16, 76, 21, 0, true},
    {10112, "kv:PushButton", 148, 16, 61, 21, 0, true},
    {10113, "kv:PushButton", 209, 16, 15, 21, 0x1, true},
    {10114, "kv:PushButton", 227, 16, 76, 21, 0, true},
    {10115, "kv:PushButton", 306, 16, 76, 21, 0x1, true},
    {10116, "kv:PushButton", 385, 16, 24, 21, 0, true},
    {10000, "kv:PushButton", 69, 44, 76, 21, 0x2, true},
    {10023, "kv:Meter", 148, 44, 154, 12, 0x60, false},
    {10001, "kv:Edit", 70, 73, 40, 21, 0x87, true},
    {10002, "kv:Slider", 145, 76, 160, 20, 0, true},
    {10011, "kv:Edit", 70, 96, 40, 21, 0x87, true},
    {10012, "kv:Slider", 145, 99, 160, 20, 0, true},
    {10013, "kv:Edit", 70, 119, 40, 21, 0x86, true},
    {10014, "kv:Slider", 145, 122, 160, 20, 0, true},
    {10019, "kv:Edit", 70, 142, 40, 21, 0x86, true},
    {10020, "kv:Slider", 145, 145, 160, 20, 0, true},
    {10007, "kv:Edit", 70, 183, 40, 21, 0x86, true},
    {10008, "kv:Slider", 145, 186, 78, 20, 0, true},
    {10009, "kv:Edit", 225, 183, 40, 21, 0x87, true},
    {10010, "kv:Edit", 267, 183, 40, 21, 0x87, true},
    {10003, "kv:Edit", 70, 206, 40, 21, 0x86, true},
    {10004, "kv:Slider", 145, 209, 78, 20, 0, true},
    {10005, "kv:Edit", 225, 206, 40, 21, 0x87, true},
    {10006, "kv:Edit", 267, 206, 40, 21, 0x87, true},
    {10027, "kv:Edit", 70, 237, 40, 21, 0x87, true},
    {10028, "kv:Slider", 145, 240, 160, 20, 0, true},
    {10021, "kv:Edit", 70, 260, 40, 21, 0x87, true},
    {10022, "kv:Slider", 145, 263, 160, 20, 0, true},
    {10015, "kv:Edit", 344, 58, 40, 21, 0x87, true},
    {10016, "kv:Slider", 355, 86, 18, 152, 0x1, true},
    {10024, "kv:Meter", 343, 89, 12, 144, 0x9, true},
    {10025, "kv:Meter", 373, 89, 12, 144, 0x9, true},
    // Wider than first drawn (52 at 338), so that two levels fit with a margin.
    {10026, "kv:StaticText", 334, 250, 60, 11, 0x101, false},
    // The clip lights: the template's statics, moved.
    {1020, "Static", 343, 262, 12, 9, SS_BITMAP | SS_NOTIFY, false},
    {1021, "Static", 373, 262, 12, 9, SS_BITMAP | SS_NOTIFY, false},
};
// clang-format on

TEST_F(PageTest, ShowsEveryControlWithTheStartValues) {
  for (const LaidOutControl& c : kLayout) {
    SCOPED_TRACE(c.id);
    HWND control = GetDlgItem(p.window, c.id);
    ASSERT_TRUE(control);
    char className[64] = "";
    GetClassNameA(control, className, sizeof className);
    EXPECT_STREQ(c.className, className);
    RECT r = {};
    GetWindowRect(control, &r);
    // GetWindowRect answers in screen coordinates. Mapping both corners into the page's client
    // area makes the result comparable with the layout, wherever the window stands.
    MapWindowPoints(nullptr, p.window, reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(c.x, r.left);
    EXPECT_EQ(c.y, r.top);
    EXPECT_EQ(c.width, r.right - r.left);
    EXPECT_EQ(c.height, r.bottom - r.top);
    const DWORD style = static_cast<DWORD>(GetWindowLongPtrA(control, GWL_STYLE));
    EXPECT_EQ(c.extraStyle, style & 0xFFFF);
    EXPECT_EQ(c.tabStop, (style & WS_TABSTOP) != 0);
    EXPECT_TRUE(style & WS_VISIBLE);
  }
  // Created in the order of the layout, after the template's two statics.
  std::vector<int> order;
  // The walk follows the sibling order, which is also the order in which dialog keyboard handling
  // moves with Tab. A control created out of turn would therefore change the tab order too.
  for (HWND w = GetWindow(p.window, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT))
    order.push_back(GetDlgCtrlID(w));
  // The two statics stand at the end of kLayout but exist first, so they are put in front here and
  // skipped in the loop.
  std::vector<int> expected = {1020, 1021};
  for (const LaidOutControl& c : kLayout)
    if (c.id != 1020 && c.id != 1021) expected.push_back(c.id);
  EXPECT_EQ(expected, order);
  EXPECT_EQ("Auto Wah", p.Text(IDC_MODE));
  EXPECT_EQ("Setup A", p.Text(IDC_SETUP));
  EXPECT_EQ("784", p.Text(IDC_LOWFREQ_FIELD));
  EXPECT_EQ("7.4", p.Text(IDC_LOWQ_FIELD));
  EXPECT_EQ("-1.1", p.Text(IDC_LOWGAIN_FIELD));
  EXPECT_EQ("-20.0", p.Text(IDC_THRESHOLD_FIELD));
  EXPECT_EQ(784, p.SliderValue(IDC_LOWFREQ_SLIDER));
  // Sliders hold the engine's integers: a threshold of -200 is what the field shows as "-20.0".
  EXPECT_EQ(-200, p.SliderValue(IDC_THRESHOLD_SLIDER));
}

// The number field's inline editor commits like this: the text, then EN_CHANGE, then
// a step of 0 (posted by the field).
void TypeInto(const PageUnderTest& p, int field, const char* text) {
  SetWindowTextA(p.Control(field), text);
  PostMessageA(p.window, WM_COMMAND, MAKEWPARAM(field, EN_CHANGE),
               reinterpret_cast<LPARAM>(p.Control(field)));
  // Both messages are posted, so the page handles the change before the step. The step of 0 moves
  // nothing; it makes the page take the typed text and write it back in its own form.
  PostMessageA(p.window, EDTN_STEP, MAKEWPARAM(field, 0),
               reinterpret_cast<LPARAM>(p.Control(field)));
  PumpMessages(30);
}

void Step(const PageUnderTest& p, int field, short step) {
  // The step travels in the high word, so a negative one goes as its 16-bit pattern: -17504 is
  // sent as 48032 and has to be read back as a signed short.
  SendMessageA(p.window, EDTN_STEP, MAKEWPARAM(field, static_cast<WORD>(step)),
               reinterpret_cast<LPARAM>(p.Control(field)));
}

TEST_F(PageTest, TypedAndSteppedValuesAreClampedAndShownCanonically) {
  // 5000 is above the limit of 4000. The slider and the text must follow the clamped value, not
  // what was typed.
  TypeInto(p, IDC_LOWFREQ_FIELD, "5000");
  EXPECT_EQ(4000, p.Param(kParamLowFreq));
  EXPECT_EQ(4000, p.SliderValue(IDC_LOWFREQ_SLIDER));
  EXPECT_EQ("4000", p.Text(IDC_LOWFREQ_FIELD));

  // The field keeps one decimal and the engine counts tenths, so "-1.15" becomes -11 and not -12.
  TypeInto(p, IDC_LOWGAIN_FIELD, "-1.15");
  EXPECT_EQ(-11, p.Param(kParamLowGain));
  EXPECT_EQ("-1.1", p.Text(IDC_LOWGAIN_FIELD));

  p.SetParam(kParamThreshold, 0);
  p.RefreshAll();
  // The threshold already stands at its upper end, so one step up must leave the value, the text
  // and the slider at 0.
  Step(p, IDC_THRESHOLD_FIELD, 1);
  EXPECT_EQ(0, p.Param(kParamThreshold));
  EXPECT_EQ("0.0", p.Text(IDC_THRESHOLD_FIELD));
  EXPECT_EQ(0, p.SliderValue(IDC_THRESHOLD_SLIDER));

  // Home and End ask for far steps; the engine clamps.
  Step(p, IDC_TEMPO_FIELD, -17504);
  EXPECT_EQ("1", p.Text(IDC_TEMPO_FIELD));
  // Steps count in the engine's units: the high Q starts at 25, and five steps make 30, shown as
  // "3.0".
  Step(p, IDC_HIGHQ_FIELD, 5);
  EXPECT_EQ("3.0", p.Text(IDC_HIGHQ_FIELD));
}

TEST_F(PageTest, SliderMovesAndDoubleClickResetsToTheDefault) {
  SendMessageA(p.window, SLDN_CHANGED, 300, reinterpret_cast<LPARAM>(p.Control(IDC_OUTPUT_SLIDER)));
  EXPECT_EQ(300, p.Param(kParamOutput));
  EXPECT_EQ("30.0", p.Text(IDC_OUTPUT_FIELD));
  // Here WPARAM carries the control's ID, whereas SLDN_CHANGED carries the new value in it.
  SendMessageA(p.window, SLDN_DBLCLK, IDC_OUTPUT_SLIDER,
               reinterpret_cast<LPARAM>(p.Control(IDC_OUTPUT_SLIDER)));
  // 120 is the start value, so the double click undoes the 300 set above, in the engine as well as
  // on the screen.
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
    // SetParam changes only the engine. This is the notification that makes the page read the mode
    // again and enable or disable its controls.
    SendMessageA(p.window, WM_COMMAND, MAKEWPARAM(IDC_ENGINE_NOTIFY, 100), 0);
    EXPECT_EQ(c.name, p.Text(IDC_MODE));
    for (int id : tempoIds)
      EXPECT_EQ(c.tempo, IsWindowEnabled(p.Control(id)) != 0) << c.name << " " << id;
    for (int id : triggeredIds)
      EXPECT_EQ(c.triggered, IsWindowEnabled(p.Control(id)) != 0) << c.name << " " << id;
    // Wah and Mix serve as the counterexample: they must stay enabled in all three modes.
    EXPECT_TRUE(IsWindowEnabled(p.Control(IDC_WAH_SLIDER)));
    EXPECT_TRUE(IsWindowEnabled(p.Control(IDC_MIX_FIELD)));
  }
}

TEST_F(PageTest, PresetDataHoldsTheFourteenValues) {
  char* data = nullptr;
  // The page hands back the string through the pointer in WPARAM. It then belongs to the caller,
  // who releases it with PresetDataFree.
  EXPECT_EQ(0, SendMessageA(p.window, PGM_GETPRESETDATA, reinterpret_cast<WPARAM>(&data), 0));
  ASSERT_TRUE(data);
  // These are the engine's integers, not the displayed texts: 74 is the low Q shown as "7.4", and
  // -11 the gain shown as "-1.1".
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
    // The page has not been told of the new mode. Saving and loading the same state leaves the
    // values as they are, so only the load's notification can bring "Triggered" to the screen.
    p.engine->SetChanged(FALSE);
    IPersistStream* persist = nullptr;
    ASSERT_HR(S_OK,
              p.filter->QueryInterface(IID_IPersistStream, reinterpret_cast<void**>(&persist)));
    IStream* stream = nullptr;
    ASSERT_HR(S_OK, CreateStreamOnHGlobal(nullptr, TRUE, &stream));
    ASSERT_HR(S_OK, persist->Save(stream, FALSE));
    const LARGE_INTEGER zero = {};
    // Save leaves the stream positioned at its end, so without the rewind Load would find nothing
    // to read.
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    ASSERT_HR(S_OK, persist->Load(stream));
    stream->Release();
    persist->Release();
    // Gives a notification that was posted, not sent, time to be handled before the texts are
    // checked.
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
  // Zero objects disconnects the page while its window stays open; the test itself can still reach
  // the engine through p.
  ASSERT_HR(S_OK, p.page->SetObjects(0, nullptr));
  p.SetParam(kParamWah, 10);
  p.Tick(3);
  for (int id : {IDC_MODE, IDC_UNDO, IDC_SETUP, IDC_RESET, IDC_BYPASS}) p.ClickButton(id);
  SendMessageA(p.window, SLDN_CHANGED, 90, reinterpret_cast<LPARAM>(p.Control(IDC_WAH_SLIDER)));
  p.RefreshAll();
  // Still the 10 set directly in the engine. A page that kept using the old connection would have
  // written the slider's 90 or changed it through Undo, the setup switch or Reset.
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
  // A memory stream is a valid COM object that lacks the engine's interface, so the refusal comes
  // from the query and not from a bad pointer.
  ASSERT_HR(S_OK, CreateStreamOnHGlobal(nullptr, TRUE, &notAnEngine));
  IUnknown* object = notAnEngine;
  EXPECT_HR(E_NOINTERFACE, page->SetObjects(1, &object));
  // The refused object was not kept, so there is no connection to end, and disconnecting is itself
  // an error.
  EXPECT_HR(E_UNEXPECTED, page->SetObjects(0, nullptr));
  IUnknown* none = nullptr;
  EXPECT_HR(E_POINTER, page->SetObjects(1, &none));
  PROPPAGEINFO info = {};
  ASSERT_HR(S_OK, page->GetPageInfo(&info));
  EXPECT_EQ(428, info.size.cx);
  EXPECT_EQ(330, info.size.cy);
  EXPECT_STREQ(L"kv:wahwah", info.pszTitle);
  // The strings in PROPPAGEINFO are allocated for the caller, who has to free them.
  CoTaskMemFree(info.pszTitle);
  EXPECT_HR(E_POINTER, page->GetPageInfo(nullptr));
  EXPECT_HR(S_FALSE, page->IsPageDirty());
  EXPECT_HR(E_NOTIMPL, page->TranslateAccelerator(nullptr));
  notAnEngine->Release();
  // A count of zero shows that none of the refused or failed calls left a reference to the page
  // behind.
  EXPECT_EQ(0u, page->Release());
  CoUninitialize();
}

}  // namespace
