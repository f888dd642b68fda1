// CAudioTransform's parameter side: setters, the host capture calls, automation pull,
// setups, undo, flags, format and the editor notification table.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <memory>
#include <string>
#include <vector>
#include <vfwmsgs.h>

#include "FakeAutomation.h"
#include "tests/support/TestEngine.h"

using engine_test::CreateFakeAutomation;
using engine_test::FakeAutomation;
using engine_test::TestEngine;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Builds an engine on a fake automation object that logs what the engine tells the host. The
// engine obtains the fake through CreateFakeAutomation and the global gFake, so the globals are
// set before the engine is constructed. TearDown destroys the engine first, while the fake still
// exists, so that the fake's reference count can be read afterwards.
class WithAutomation : public ::testing::Test {
protected:
  void SetUp() override {
    fake = std::make_unique<FakeAutomation>();
    engine_test::gFake = fake.get();
    engine_test::gCreateResult = S_OK;
    engine = std::make_unique<TestEngine>(CreateFakeAutomation);
    ASSERT_EQ(engine->hr, S_OK);
    ASSERT_EQ(engine->Automation(), fake.get());
  }
  // Applies the creation values and forgets what that told the host.
  void ApplyCreationValues() {
    const ParamBlock b = engine_test::BlockOf(engine_test::kCreationValues);
    engine->SetAllParams(&b);
    // The pull uses up the pending values-changed state, so a later pull returns true only for a
    // new change. The call log is cleared last because setting the values fills it.
    engine->PullAutomation(nullptr);
    engine->ClearSettingsDirty();
    fake->calls.clear();
  }
  ParamBlock Live() {
    ParamBlock b;
    engine->GetAllParams(&b);
    return b;
  }
  // Compares the blocks byte for byte, so a difference in a single parameter is enough to fail.
  bool LiveEquals(const ParamBlock& want) {
    const ParamBlock live = Live();
    return memcmp(&live, &want, sizeof want) == 0;
  }
  void TearDown() override {
    engine.reset();
    EXPECT_EQ(fake->references, 0) << "the engine releases its one reference";
  }
  std::unique_ptr<FakeAutomation> fake;
  std::unique_ptr<TestEngine> engine;
};

TEST(Creation, StartStateWithoutAutomation) {
  TestEngine engine;
  EXPECT_EQ(engine.hr, S_OK);
  EXPECT_EQ(engine.Automation(), nullptr);
  ParamBlock b;
  ASSERT_EQ(engine.GetAllParams(&b), S_OK);
  // A new engine holds zeros, not the creation values; tests that need those apply them first.
  for (int v : b.v) EXPECT_EQ(v, 0);
  EXPECT_FALSE(engine.IsSettingsDirty());
  EXPECT_EQ(engine.GetSetup(), 0);
  EXPECT_EQ(engine.GetPresetIndex(), -1);
  EXPECT_FALSE(engine.GetBypass());
  EXPECT_EQ(engine.GetWahPosition(), 0);
  EXPECT_EQ(engine.QueryChanged(), S_FALSE);
  // The flag starts set, so the first pull reports a change even with no automation object. It
  // also hands the change to the editor, which turns QueryChanged from S_FALSE to S_OK.
  EXPECT_TRUE(engine.PullAutomation(nullptr)) << "values-changed starts set";
  EXPECT_EQ(engine.QueryChanged(), S_OK) << "the pull told the editor";
  EXPECT_EQ(engine.GetAllParams(nullptr), E_POINTER);
  // Everything works without an automation object.
  EXPECT_EQ(engine.SetWah(30, TRUE), S_OK);
  EXPECT_EQ(engine.EndCapture(), S_OK);
  int wah = 0;
  engine.GetWah(&wah);
  EXPECT_EQ(wah, 30);
}

TEST(Creation, AutomationFailureIsTheCreationResult) {
  FakeAutomation fake;
  engine_test::gFake = &fake;
  engine_test::gCreateResult = E_OUTOFMEMORY;
  {
    TestEngine engine(CreateFakeAutomation);
    EXPECT_EQ(engine.hr, E_OUTOFMEMORY);
    EXPECT_EQ(engine.Automation(), nullptr);
    // A failed creation leaves the engine without automation, but its setters still succeed.
    EXPECT_EQ(engine.SetMix(50, TRUE), S_OK);
  }
  engine_test::gCreateResult = S_OK;
  // The engine before this one left its pointer here. Cleared, it stays null only if the factory
  // is not called again.
  engine_test::gCreateOwner = nullptr;
  {
    TestEngine engine(E_FAIL, CreateFakeAutomation);
    EXPECT_EQ(engine.hr, E_FAIL);
    EXPECT_EQ(engine_test::gCreateOwner, nullptr) << "no automation after an earlier failure";
  }
  // Neither engine received the object, so its starting count of 1 is untouched. In the fixture,
  // where creation succeeds, the engine's release takes it to 0.
  EXPECT_EQ(fake.references, 1);
}

TEST_F(WithAutomation, TheOwnerIsTheEnginesInterface) {
  // The cast goes through IQvPlugInProp to select one definite IUnknown, since an object with
  // several interfaces can have several at different addresses.
  EXPECT_EQ(engine_test::gCreateOwner,
            static_cast<IUnknown*>(static_cast<IQvPlugInProp*>(engine.get())));
}

TEST_F(WithAutomation, SettersClampAndTellTheHost) {
  ApplyCreationValues();
  // 50 is raised to 100, the bottom of the range, and reported as 0; 301 is cut to 300, the top,
  // and reported as 1. Only the call with TRUE opens a capture, so parameter 2 gets a "set" and
  // nothing else.
  engine->SetLowFreq(50, FALSE);
  engine->SetTempo(301, TRUE);
  EXPECT_EQ(Live().v[kParamLowFreq], 100);
  EXPECT_EQ(Live().v[kParamTempo], 300);
  EXPECT_THAT(fake->calls, ElementsAre("set 2 0", "set 8 1", "begin 8", "changed 8 1"));
  EXPECT_TRUE(engine->IsSettingsDirty());
}

TEST_F(WithAutomation, SettingTheSameValueChangesNoFlagButStillReports) {
  ApplyCreationValues();
  // The host is told even though nothing changed, and the capture opens on this first touch; only
  // the dirty and values-changed flags depend on a real difference.
  engine->SetWah(50, TRUE);  // already 50
  EXPECT_FALSE(engine->IsSettingsDirty());
  EXPECT_FALSE(engine->PullAutomation(nullptr));
  EXPECT_THAT(fake->calls, ElementsAre("set 1 0.5", "begin 1", "changed 1 0.5"));
}

TEST_F(WithAutomation, CaptureFollowsTheControlBeingMoved) {
  ApplyCreationValues();
  engine->SetWah(10, TRUE);
  engine->SetWah(20, TRUE);
  engine->SetLowQ(19, TRUE);  // another control closes the first capture
  // While the hold is set, EndCapture does nothing. After it is cleared, the next call ends the
  // capture and the one after that finds none open, which leaves a single "end 3".
  engine->SetCaptureHold(TRUE);
  engine->EndCapture();  // still dragging: nothing
  engine->SetCaptureHold(FALSE);
  engine->EndCapture();
  engine->EndCapture();  // nothing open any more
  // The second Wah value adds no new "begin". When Low Q is set, its value is written first, then
  // capture 1 ends, then capture 3 begins. The long decimals are the nearest floats to 0.1 and
  // 0.2, printed with nine digits.
  EXPECT_THAT(fake->calls,
              ElementsAre("set 1 0.100000001", "begin 1", "changed 1 0.100000001",
                          "set 1 0.200000003", "changed 1 0.200000003", "set 3 0.100000001",
                          "end 1", "begin 3", "changed 3 0.100000001", "end 3"));
}

TEST_F(WithAutomation, SetAllParamsCapturesEachParameterInTurn) {
  ParamBlock b = engine_test::BlockOf(engine_test::kCreationValues);
  b.v[kParamLowFreq] = 99999;  // clamped
  engine->SetAllParams(&b);
  // The values go in under the engine lock; the host's capture calls follow once it
  // is released, in the same order.
  std::vector<std::string> want, captures;
  // Builds the expected log in two lists: 14 "set" lines first, then the capture calls. Parameter
  // i - 1 ends just before i begins, so the last one, 13, needs its own "end" after the loop.
  for (int i = 0; i < 14; ++i) {
    const float n = ToNormalized(i, i == kParamLowFreq ? 4000 : engine_test::kCreationValues[i]);
    char value[32];
    // Nine significant digits identify a float uniquely, so equal texts mean equal values.
    std::snprintf(value, sizeof value, "%.9g", n);
    want.push_back("set " + std::to_string(i) + " " + value);
    if (i > 0) captures.push_back("end " + std::to_string(i - 1));
    captures.push_back("begin " + std::to_string(i));
    captures.push_back("changed " + std::to_string(i) + " " + value);
  }
  captures.push_back("end 13");
  want.insert(want.end(), captures.begin(), captures.end());
  EXPECT_EQ(fake->calls, want);
  EXPECT_EQ(Live().v[kParamLowFreq], 4000);
  EXPECT_TRUE(engine->IsSettingsDirty());
  EXPECT_EQ(engine->SetAllParams(nullptr), E_POINTER);
}

TEST_F(WithAutomation, PullTakesEnvelopeValuesClampedAndTellsTheEditor) {
  ApplyCreationValues();
  for (int i = 0; i < 14; ++i) fake->values[i] = ToNormalized(i, engine_test::kCreationValues[i]);
  EXPECT_FALSE(engine->PullAutomation(nullptr)) << "envelopes agree with the live block";
  // Clears the editor's flag, so the S_OK from QueryChanged further down can only come from the
  // next pull.
  engine->SetChanged(FALSE);
  fake->values[kParamHighFreq] = 0.5f;  // 2050 Hz
  fake->values[kParamMix] = 7.0f;       // beyond the range
  // The block passed in receives the values after clamping: 7.0 is far above the normalised range
  // and becomes a Mix of 100. Null is accepted when only the result matters.
  ParamBlock out{};
  EXPECT_TRUE(engine->PullAutomation(&out));
  EXPECT_EQ(out.v[kParamHighFreq], 2050);
  EXPECT_EQ(out.v[kParamMix], 100);
  EXPECT_EQ(out.v[kParamHighFreq], Live().v[kParamHighFreq]);
  EXPECT_FALSE(engine->IsSettingsDirty()) << "automation is not a settings change";
  EXPECT_EQ(engine->QueryChanged(), S_OK);
  EXPECT_FALSE(engine->PullAutomation(nullptr));
  EXPECT_THAT(fake->calls, IsEmpty()) << "a pull reports nothing to the host";
}

TEST_F(WithAutomation, QueryChangedConsultsTheAutomationObject) {
  ApplyCreationValues();
  engine->SetChanged(FALSE);
  EXPECT_EQ(engine->QueryChanged(), S_FALSE);
  // The query moves the automation object's change into the engine's own flag. That is why the
  // fake's flag drops at once, while S_OK is repeated until SetChanged(FALSE).
  fake->changed = true;
  EXPECT_EQ(engine->QueryChanged(), S_OK);
  EXPECT_FALSE(fake->changed);
  EXPECT_EQ(engine->QueryChanged(), S_OK) << "until the editor clears it";
  engine->SetChanged(FALSE);
  EXPECT_EQ(engine->QueryChanged(), S_FALSE);
}

TEST_F(WithAutomation, BlocksFollowTheEnvelopesAndConsumeTheChangedTestOnlyWithoutAPulledChange) {
  ApplyCreationValues();
  // Format tag 3 is IEEE float, matching the ProcessFloat calls below; with one channel, a single
  // sample is a complete frame.
  const WAVEFORMATEX f = engine_test::MakeFormat(3, 1, 44100, 32);
  engine->StartStream(&f);
  float sample = 0.0f;
  fake->changed = true;
  fake->values[kParamMix] = 0.25f;  // an envelope moved
  engine->ProcessFloat(&sample, 1);
  // The envelope's 0.25 becomes a Mix of 25, and the wet gain is that times 0.01. The comparison
  // is exact.
  EXPECT_EQ(engine->Derived().wetGain, 25 * 0.01) << "derived values follow the pulled value";
  EXPECT_TRUE(fake->changed) << "the pull saw the change; the test is left for the editor";
  // The envelope now agrees with the live value, so this pull finds nothing new and the block goes
  // on to use up the fake's changed flag.
  engine->ProcessFloat(&sample, 1);
  EXPECT_FALSE(fake->changed) << "no pulled change: the block consumes the test";
  EXPECT_EQ(engine->RefreshFromAutomation(), S_OK);
  EXPECT_THAT(fake->calls, IsEmpty());
}

// SaveUndo skips the snapshot only when a capture is open and the id is the one it last saved for.
// A drag therefore undoes to the value before its first move, not to an intermediate one.
TEST_F(WithAutomation, SaveUndoOncePerDragWhileACaptureIsOpen) {
  ApplyCreationValues();
  engine->SaveUndo(7);       // no capture open: saves (Wah 50)
  engine->SetWah(60, TRUE);  // capture open from here on
  engine->SaveUndo(7);       // same control, capture open: no save
  engine->SetWah(70, TRUE);
  // Returns to 50 and not 60, because the second SaveUndo was skipped.
  engine->Undo();
  EXPECT_EQ(Live().v[kParamWah], 50);

  engine->EndCapture();
  engine->SetWah(80, FALSE);  // no capture
  engine->SaveUndo(7);        // no capture open: saves again (80)
  engine->SetWah(81, FALSE);
  engine->Undo();
  EXPECT_EQ(Live().v[kParamWah], 80);

  engine->SetWah(90, TRUE);               // capture open
  engine->SaveUndo(kUndoSnapshotAlways);  // forced
  engine->SetWah(91, TRUE);
  // Replaces the snapshot of 90 forced two calls earlier although a capture is open, so the undo
  // gives 91.
  engine->SaveUndo(8);  // a new control saves
  engine->SetWah(92, TRUE);
  engine->Undo();
  EXPECT_EQ(Live().v[kParamWah], 91);
}

TEST_F(WithAutomation, UndoTwiceRestoresTheStateBeforeTheFirst) {
  ApplyCreationValues();
  engine->SaveUndo(kUndoSnapshotAlways);
  engine->SetHighQ(55, TRUE);
  engine->SetOutput(7, TRUE);
  const ParamBlock edited = Live();
  // Cleared so that the dirty flag checked below must come from the undo itself.
  engine->ClearSettingsDirty();
  engine->Undo();
  EXPECT_EQ(Live().v[kParamHighQ], 25);
  EXPECT_EQ(Live().v[kParamOutput], 120);
  EXPECT_TRUE(engine->IsSettingsDirty());
  // Undo exchanges the live values with the snapshot, so the second call brings the edits back.
  engine->Undo();
  EXPECT_TRUE(LiveEquals(edited));
}

TEST_F(WithAutomation, SetupsSwapLiveAndSpare) {
  ApplyCreationValues();
  const ParamBlock a = Live();
  // The first argument is the source and the second the target. Setup 0 is live here, so this
  // fills the spare.
  engine->CopySetup(0, 1);   // B = A
  engine->SetWah(5, FALSE);  // A differs
  fake->calls.clear();
  engine->SelectSetup(0);  // already active: nothing at all
  EXPECT_THAT(fake->calls, IsEmpty());

  engine->SelectSetup(1);
  EXPECT_EQ(engine->GetSetup(), 1);
  EXPECT_TRUE(LiveEquals(a)) << "B is live";
  // Each of the 14 values gives "set", "begin" and "changed", which makes 42 calls; 13 captures
  // are ended by the next parameter and the last by a closing "end", 56 in all.
  EXPECT_EQ(fake->calls.size(), 14u * 3 + 13 + 1) << "every value reached the host as an edit";

  engine->SelectSetup(0);
  EXPECT_EQ(Live().v[kParamWah], 5) << "A is back";
  // With setup 0 active, the spare is setup 1, which still holds the 50 copied before A was
  // changed to 5.
  engine->CopySetup(1, 0);  // spare (B) onto live
  EXPECT_EQ(Live().v[kParamWah], 50);
  engine->SetWah(33, FALSE);
  fake->calls.clear();
  // Only the pairs 0 to 1 and 1 to 0 copy. Equal numbers and the unknown setup 2 change no value
  // and send nothing to the host.
  engine->CopySetup(1, 1);  // any other pair: nothing
  engine->CopySetup(0, 0);
  engine->CopySetup(2, 0);
  EXPECT_THAT(fake->calls, IsEmpty());
  EXPECT_EQ(Live().v[kParamWah], 33);
}

TEST(Format, NotConnectedUntilSet) {
  TestEngine engine;
  WAVEFORMATEX out;
  // The fill pattern makes a write visible: an untouched two-byte channel count reads 0xABAB.
  memset(&out, 0xAB, sizeof out);
  EXPECT_EQ(engine.GetFormat(&out), VFW_E_NOT_CONNECTED);
  EXPECT_EQ(out.nChannels, 0xABAB) << "output untouched";
  const WAVEFORMATEX f = engine_test::MakeFormat(WAVE_FORMAT_PCM, 2, 48000, 16);
  engine.SetFormat(&f);
  EXPECT_EQ(engine.GetFormat(&out), S_OK);
  // 18 is the size of WAVEFORMATEX, including its final cbSize.
  EXPECT_EQ(0, memcmp(&out, &f, 18));
  EXPECT_EQ(engine.GetFormat(nullptr), E_POINTER);
}

// Checks the engine's table of editor windows by reading what it posts. Each window belongs to the
// test thread and no message loop runs, so a posted command stays queued until Posted takes it.
class Notification : public ::testing::Test {
protected:
  HWND MakeWindow() {
    // A message-only window is never shown but still has a handle and receives posted messages,
    // which is all the table needs.
    HWND w =
        CreateWindowExA(0, "STATIC", "", 0, 0, 0, 1, 1, HWND_MESSAGE, nullptr, nullptr, nullptr);
    EXPECT_NE(w, nullptr);
    return w;
  }
  // The WM_COMMAND wParam waiting for w, or -1 when none is queued.
  long long Posted(HWND w) {
    MSG msg;
    // Removes at most one command, so a second call reveals a duplicate. The filter on w keeps
    // messages for the other windows in the queue.
    if (!PeekMessageA(&msg, w, WM_COMMAND, WM_COMMAND, PM_REMOVE)) return -1;
    EXPECT_EQ(msg.lParam, 0);
    return static_cast<long long>(msg.wParam);
  }
  TestEngine engine;
};

TEST_F(Notification, TwoWindowsGetTheirCommandAndCode) {
  HWND a = MakeWindow(), b = MakeWindow(), c = MakeWindow();
  EXPECT_EQ(engine.SetNotifyWindow(a, 32700), S_OK);
  EXPECT_EQ(engine.SetNotifyWindow(b, 32701), S_OK);
  EXPECT_EQ(engine.SetNotifyWindow(c, 32702), E_OUTOFMEMORY) << "table full";
  // Command 0 unregisters. For a window that was never entered this succeeds even while the table
  // is full.
  EXPECT_EQ(engine.SetNotifyWindow(c, 0), S_OK) << "unregistering an unknown window";
  // The entry is found by its window, so a new command replaces the old one and takes no second
  // place in the table.
  EXPECT_EQ(engine.SetNotifyWindow(a, 32703), S_OK) << "re-registering updates the entry";
  engine.NotifyEditors(kNotifySettingsLoaded);
  // The command is in the low word and the notification code in the high word: 100 * 65536 + 32703
  // = 6586303.
  EXPECT_EQ(Posted(a), MAKEWPARAM(32703, 100));
  EXPECT_EQ(Posted(b), MAKEWPARAM(32701, 100));
  EXPECT_EQ(Posted(c), -1);
  EXPECT_EQ(Posted(a), -1) << "one message per notification";

  // Giving up b's entry makes room for c, which was refused above.
  EXPECT_EQ(engine.SetNotifyWindow(b, 0), S_OK);
  EXPECT_EQ(engine.SetNotifyWindow(c, 32702), S_OK) << "the freed entry is reused";
  engine.NotifyEditors(kNotifyOutputConnected);
  EXPECT_EQ(Posted(b), -1);
  EXPECT_EQ(Posted(c), MAKEWPARAM(32702, 1));
  DestroyWindow(a);
  DestroyWindow(b);
  DestroyWindow(c);
}

TEST_F(Notification, DestroyedWindowsAreDroppedAtTheNextNotification) {
  HWND a = MakeWindow(), b = MakeWindow(), c = MakeWindow();
  engine.SetNotifyWindow(a, 32700);
  engine.SetNotifyWindow(b, 32700);
  DestroyWindow(a);
  // The entry of a destroyed window keeps its place, because registering does not look for dead
  // windows; the next notification does.
  EXPECT_EQ(engine.SetNotifyWindow(c, 32700), E_OUTOFMEMORY) << "still held until a notification";
  engine.NotifyEditors(kNotifyInputConnected);
  // Dropping the entry of a must not make the same pass miss b, which comes after it.
  EXPECT_EQ(Posted(b), MAKEWPARAM(32700, 0));
  EXPECT_EQ(engine.SetNotifyWindow(c, 32700), S_OK);
  DestroyWindow(b);
  DestroyWindow(c);
}

}  // namespace
