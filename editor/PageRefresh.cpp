// The 75 ms tick and the engine's notifications: capture end, change polling, clip
// lights, sweep and input meters, peak readout.
#include <math.h>

#include "ResourceIds.h"
#include "controls/FormatPeakPair.h"
#include "controls/Meter.h"
#include "controls/SkinControls.h"
#include "editor/QvPlugInPropPage.h"

namespace {

// Tenths of a dB of a linear value, truncated; exactly 0 is silence.
int PeakTenths(double linear) {
  if (linear == 0.0) return kMeterSilence;
  return static_cast<int>(200.0 * log10(linear));
}

// The input level goes through single precision on its way, as the meters expect.
int InputTenths(double level) {
  const float single = static_cast<float>(level);
  if (single == 0.0f) return kMeterSilence;
  const float logarithm = static_cast<float>(log10(static_cast<double>(single)));
  return static_cast<int>(200.0 * static_cast<double>(logarithm));
}

}  // namespace

void CQvPlugInPropPage::OnTick() {
  if (!m_engine || !m_hwnd) return;
  m_engine->SetCaptureHold(IsSkinControlTracking() ? TRUE : FALSE);
  m_engine->EndCapture();
  const BOOL idle = m_engine->IsIdle();
  if (m_engine->QueryChanged() == S_OK) {
    m_engine->SetChanged(FALSE);
    RefreshControls(0, TRUE, idle);
  }
  UpdateClipLight(IDC_CLIP_LIGHT_1, &IQvPlugInProp::GetClipLeft, &IQvPlugInProp::SetClipLeft);
  UpdateClipLight(IDC_CLIP_LIGHT_2, &IQvPlugInProp::GetClipRight, &IQvPlugInProp::SetClipRight);
  if (m_firstTick) FirstTickStep();

  SendItem(IDC_SWEEP_METER, MTRM_SETLEVELS, static_cast<WPARAM>(m_engine->GetWahPosition()), 0);

  double peak1 = 0.0, peak2 = 0.0;
  const int input = InputTenths(m_engine->GetLevels(&peak1, &peak2));
  SendItem(IDC_INPUT_METER_LEFT, MTRM_SETLEVELS, static_cast<WPARAM>(input), 0);
  SendItem(IDC_INPUT_METER_RIGHT, MTRM_SETLEVELS, static_cast<WPARAM>(input), 0);

  // The text depends on the two values alone; writing it again unchanged would cost a
  // window DC to measure it and a repaint of the readout.
  const int left = PeakTenths(peak1), right = PeakTenths(peak2);
  if (m_readoutShown && left == m_readoutLeft && right == m_readoutRight) return;
  char text[64];
  FormatPeakPair(m_hwnd, m_readoutFont, text, sizeof(text), left, right);
  SetItemText(IDC_PEAK_READOUT, text);
  m_readoutShown = TRUE;
  m_readoutLeft = left;
  m_readoutRight = right;
}

// Count 3 (a clip in the last block) shows bright, counts down one per tick to 1,
// which holds dark red until a click clears it.
void CQvPlugInPropPage::UpdateClipLight(int staticId,
                                        int (STDMETHODCALLTYPE IQvPlugInProp::*get)(BOOL),
                                        HRESULT (STDMETHODCALLTYPE IQvPlugInProp::*set)(BOOL,
                                                                                        int)) {
  const int live = (m_engine->*get)(FALSE);
  const int shown = (m_engine->*get)(TRUE);
  if (live != shown) {
    HBITMAP image = m_leds[live == 0 ? 0 : live == 1 ? 1 : 2];
    HBITMAP old = reinterpret_cast<HBITMAP>(
        SendItem(staticId, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(image)));
    // The first change hands back the image the light loaded from the template.
    if (old && old != m_leds[0] && old != m_leds[1] && old != m_leds[2]) DeleteObject(old);
    (m_engine->*set)(TRUE, live);
  }
  (m_engine->*set)(FALSE, live > 1 ? live - 1 : live);
}

void CQvPlugInPropPage::ClearClipLights() {
  m_engine->SetClipLeft(FALSE, 0);
  m_engine->SetClipRight(FALSE, 0);
}

void CQvPlugInPropPage::OnEngineNotify(int code) {
  RefreshControls(code == kNotifySettingsLoaded ? 0 : IDC_ENGINE_NOTIFY, TRUE, TRUE);
}
