/*
 * Turns a property page window into the effect's skinned editor and ties its lifetime to the
 * connected engine. A connection and a window can come in either order: OnConnect updates a window
 * already open, while OnInitDialog reads an engine already connected, so both paths register for
 * notifications and load the bypass, setup and preset state. Window messages arrive in
 * OnReceiveMessage, which hands control gestures to the value and command methods and paints the
 * background. The handles in m_items run parallel to kControlRows, and SendItem and SetItemText
 * rely on that. OnDestroy undoes OnInitDialog, so the same object can open another window later.
 */
#include "editor/QvPlugInPropPage.h"

#include <new>

#include "ResourceIds.h"
#include "controls/Edit.h"
#include "controls/Meter.h"
#include "controls/PushButton.h"
#include "controls/SkinControls.h"
#include "controls/SkinDraw.h"
#include "controls/Slider.h"
#include "editor/PageTables.h"
#include "kit/Module.h"
#include "presets/PresetLookup.h"
#include "presets/PresetStore.h"

namespace {

const int kPageWidth = 428;  // the background bitmap's size, whatever the template says
const int kPageHeight = 330;
const UINT kTickPeriodMs = 75;

// Null stands for a control that the dialog template already made; CreateControls handles that
// kind before it gets here.
const char* ClassOf(ControlKind kind) {
  switch (kind) {
    case kKindButton: return "kv:PushButton";
    case kKindSlider: return "kv:Slider";
    case kKindEdit: return "kv:Edit";
    case kKindMeter: return "kv:Meter";
    case kKindText: return "kv:StaticText";
    case kKindTemplateStatic: break;
  }
  return nullptr;
}

// Id 0 means the row has no image and is passed on as 0. The result is a WPARAM because it goes
// straight into a message; callers cast it when it belongs in the LPARAM.
WPARAM RawImage(int id) {
  return id ? reinterpret_cast<WPARAM>(GetRawImage(GetSkinInstance(), id)) : 0;
}

// A tool-window frame asks for one more repaint after the first erase: its
// non-client activation paints over the page once more.
bool HasToolWindowAbove(HWND dialog) {
  // Looks at the parent and at most two windows above it, stopping early when the chain ends.
  HWND w = GetParent(dialog);
  for (int level = 0; level < 3 && w; ++level, w = GetParent(w))
    if (GetWindowLongPtrA(w, GWL_EXSTYLE) & WS_EX_TOOLWINDOW) return true;
  return false;
}

}  // namespace

CUnknown* CQvPlugInPropPage::CreateInstance(IUnknown* outer, HRESULT* phr) {
  CQvPlugInPropPage* page = new (std::nothrow) CQvPlugInPropPage(outer);
  // *phr is written only on failure, so a success leaves the caller's value as it was.
  if (!page) *phr = E_OUTOFMEMORY;
  return page;
}

CQvPlugInPropPage::CQvPlugInPropPage(IUnknown* outer)
    : CBasePropertyPage(outer, IDD_EDITOR_PAGE, IDS_PAGE_TITLE) {
  m_engine = nullptr;
  RegisterSkinControls();
  m_firstTick = TRUE;
}

CQvPlugInPropPage::~CQvPlugInPropPage() {
  // The base destroys a dialog still open; its tear-down needs this object whole.
  if (m_hwnd) {
    DestroyWindow(m_hwnd);
    m_hwnd = nullptr;
  }
  // Released after the window is gone, because OnDestroy still hands the engine the preset index
  // and clears the notification.
  if (m_engine) m_engine->Release();
}

HRESULT STDMETHODCALLTYPE CQvPlugInPropPage::GetPageInfo(PROPPAGEINFO* info) {
  if (!info) return E_POINTER;
  const HRESULT hr = CBasePropertyPage::GetPageInfo(info);
  if (FAILED(hr)) return hr;
  info->size.cx = kPageWidth;
  info->size.cy = kPageHeight;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CQvPlugInPropPage::Help(LPCOLESTR helpDir) {
  (void)helpDir;
  OpenHelpFile(m_hwnd);
  return S_OK;
}

// Connecting again drops the earlier engine first, so a failed query leaves the page unconnected.
// The reference that QueryInterface returns becomes the one m_engine holds, and OnDisconnect or
// the destructor gives it back.
HRESULT CQvPlugInPropPage::OnConnect(IUnknown* object) {
  if (!object) return E_POINTER;
  if (m_engine) OnDisconnect();
  IQvPlugInProp* engine = nullptr;
  if (FAILED(object->QueryInterface(IID_IQvPlugInProp, reinterpret_cast<void**>(&engine))) ||
      !engine)
    return E_NOINTERFACE;
  m_engine = engine;
  if (m_hwnd) {
    // The engine posts its notifications as WM_COMMAND with this ID, so they come back through
    // OnCommand with the event code in the high word.
    m_engine->SetNotifyWindow(m_hwnd, IDC_ENGINE_NOTIFY);
    // A window made before the connection showed no engine yet: its bypass light,
    // setup caption and current preset come from this engine now.
    SendItem(IDC_BYPASS, BTNM_SETCHECK, m_engine->GetBypass() ? 1 : 0, 1);
    SetItemText(IDC_SETUP, SetupCaption(m_engine->GetSetup()));
    if (m_presets) m_presets->SetCurrentPreset(m_engine->GetPresetIndex());
    RefreshControls(0, TRUE, TRUE);
  }
  return S_OK;
}

HRESULT CQvPlugInPropPage::OnDisconnect() {
  if (!m_engine) return E_UNEXPECTED;
  if (m_hwnd) m_engine->SetNotifyWindow(m_hwnd, 0);
  m_engine->Release();
  m_engine = nullptr;
  return S_OK;
}

INT_PTR CQvPlugInPropPage::OnReceiveMessage(HWND window, UINT message, WPARAM wParam,
                                            LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: OnInitDialog(window); return 0;
    case WM_DESTROY: OnDestroy(); return 0;
    case WM_ERASEBKGND:
      PaintBackground(reinterpret_cast<HDC>(wParam));
      // A dialog procedure's own return value only says that the message was handled; the actual
      // result travels in DWLP_MSGRESULT. The 1 there tells Windows the background is already
      // erased.
      SetWindowLongPtrA(window, DWLP_MSGRESULT, 1);
      return 1;
    case WM_COMMAND:
      return OnCommand(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
    case WM_TIMER:
      if (wParam == IDT_REFRESH) OnTick();
      return 0;
    case WM_LBUTTONDOWN: CloseInlineEditor(); return 0;
    case SLDN_CHANGED:
      OnSliderChanged(reinterpret_cast<HWND>(lParam), static_cast<int>(wParam));
      return 1;
    case SLDN_DBLCLK: OnSliderDefault(static_cast<int>(wParam)); return 1;
    case EDTN_STEP:
      // HIWORD is unsigned, so the cast restores the sign: a step of -1 arrives as 65535 and
      // becomes -1 again.
      OnFieldStep(reinterpret_cast<HWND>(lParam), static_cast<short>(HIWORD(wParam)));
      return 1;
    case PGM_GETPRESETDATA: FillPresetData(reinterpret_cast<char**>(wParam)); return 0;
  }
  return 0;
}

// Tries number fields first, then the button table, then the few remaining IDs. While no engine is
// connected every command is dropped here, which lets the handlers below use m_engine unchecked. A
// result of 0 means not handled.
INT_PTR CQvPlugInPropPage::OnCommand(int id, int code, HWND control) {
  if (!m_engine) return 0;
  if (FindBindingByField(id)) {
    if (code != EN_CHANGE) return 0;
    OnTypedValue(id, control);
    return 1;
  }
  // An entry with a null run ends the table. The first entry with a matching ID decides, so a
  // second one for the same button with another code would not be reached.
  for (const ButtonCommand* c = kButtonCommands; c->run; ++c) {
    if (c->id != id) continue;
    if (code != c->code) return 0;
    (this->*c->run)(control);
    return 1;
  }
  switch (id) {
    case IDC_CLIP_LIGHT_1:
    case IDC_CLIP_LIGHT_2: ClearClipLights(); break;
    case IDC_PEAK_READOUT: m_engine->ResetPeaks(); break;
    case IDC_ENGINE_NOTIFY: OnEngineNotify(code); break;
    default: return 0;
  }
  return 1;
}

// The order matters: m_hwnd is the parent for the controls, and the background and font must exist
// before CreateControls passes them on.
void CQvPlugInPropPage::OnInitDialog(HWND window) {
  SetWindowLongPtrA(window, DWLP_USER, reinterpret_cast<LONG_PTR>(this));
  m_hwnd = window;
  if (m_engine) m_engine->SetNotifyWindow(m_hwnd, IDC_ENGINE_NOTIFY);

  m_background = LoadSkinBitmap(GetSkinInstance(), IDB_BACKGROUND, &m_backgroundPalette);

  LOGFONTA font = {};
  // A positive height asks for a cell height of 12 units, internal leading included; a negative
  // one would mean character height.
  font.lfHeight = 12;
  font.lfWeight = FW_NORMAL;
  lstrcpynA(font.lfFaceName, "Arial", LF_FACESIZE);
  m_readoutFont = CreateFontIndirectA(&font);
  // Settled before the stock font can step in, so that OnDestroy deletes only a font created here.
  m_ownsReadoutFont = m_readoutFont != nullptr;
  if (!m_readoutFont) m_readoutFont = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));

  CreateControls();

  // The order gives the indexes of m_leds: 0 off, 1 held, 2 lit.
  static const int kLedIds[3] = {IDB_LED_OFF, IDB_LED_HELD, IDB_LED_LIT};
  for (int i = 0; i < 3; ++i)
    m_leds[i] = LoadBitmapA(GetSkinInstance(), MAKEINTRESOURCEA(kLedIds[i]));

  // If the allocation fails the page runs without presets, so m_presets needs a null check
  // wherever it is used.
  m_presets = new (std::nothrow) PresetStore(KitModule(), m_hwnd, KV_PRESET_PLUGIN_NAME);
  if (m_presets) {
    OpenPresetStore(*m_presets, KitModule());
    if (m_engine) m_presets->SetCurrentPreset(m_engine->GetPresetIndex());
  }

  InitSliderRanges();
  RefreshControls(0, TRUE, TRUE);
  SetTimer(m_hwnd, IDT_REFRESH, kTickPeriodMs, nullptr);
  m_eraseCheck = TRUE;
}

// A control that cannot be created leaves null in its slot, and the rest of the page is still
// built.
void CQvPlugInPropPage::CreateControls() {
  const HINSTANCE instance = GetSkinInstance();
  for (size_t i = 0; i < kControlRowCount; ++i) {
    const ControlRow& row = kControlRows[i];
    if (row.kind == kKindTemplateStatic) {
      m_items[i] = GetDlgItem(m_hwnd, row.id);
      if (m_items[i]) MoveWindow(m_items[i], row.x, row.y, row.width, row.height, TRUE);
      continue;
    }
    const DWORD style = WS_CHILD | WS_VISIBLE | (row.tabStop ? WS_TABSTOP : 0) | row.extraStyle;
    // For a child window the menu argument carries the control ID. The background bitmap goes
    // along as the creation parameter and stays owned by the page.
    HWND control = CreateWindowExA(0, ClassOf(row.kind), row.kind == kKindText ? row.text : nullptr,
                                   style, row.x, row.y, row.width, row.height, m_hwnd,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(row.id)), instance,
                                   m_background);
    m_items[i] = control;
    if (!control) continue;
    switch (row.kind) {
      case kKindButton: {
        SendMessageA(control, BTNM_SETIMAGES, RawImage(row.image1),
                     static_cast<LPARAM>(RawImage(row.image2)));
        if (row.hasInsets)
          SendMessageA(control, BTNM_SETFOCUSINSETS, reinterpret_cast<WPARAM>(&row.insets), 0);
        const char* caption = row.text;
        if (row.caption == kCaptionBypass && m_engine)
          SendMessageA(control, BTNM_SETCHECK, m_engine->GetBypass() ? 1 : 0, 0);
        if (row.caption == kCaptionSetup)
          caption = SetupCaption(m_engine ? m_engine->GetSetup() : 0);
        if (row.caption == kCaptionMode) {
          // Stays -1 without an engine, so ModeName has to accept that value.
          int mode = -1;
          if (m_engine) m_engine->GetMode(&mode);
          caption = ModeName(mode);
        }
        if (caption) SetWindowTextA(control, caption);
        break;
      }
      case kKindSlider:
        SendMessageA(control, SLDM_SETTICKS, static_cast<WPARAM>(row.ticks), 0);
        SendMessageA(control, SLDM_SETPAGESTEP, static_cast<WPARAM>(row.pageStep), 0);
        if (row.accel) SendMessageA(control, SLDM_SETACCEL, static_cast<WPARAM>(row.accel), 0);
        SendMessageA(control, SLDM_SETTHUMB, RawImage(row.image1), 0);
        // Negative marks thumb length and groove as unset, since 0 is a value that can be sent;
        // for accel above, 0 itself means unset.
        if (row.thumbLength >= 0)
          SendMessageA(control, SLDM_SETTHUMBLENGTH, static_cast<WPARAM>(row.thumbLength), 0);
        if (row.groove >= 0)
          SendMessageA(control, SLDM_SETGROOVE, static_cast<WPARAM>(row.groove), 0);
        break;
      case kKindEdit: SendMessageA(control, EDTM_SETIMAGE, RawImage(row.image1), 0); break;
      case kKindMeter:
        SendMessageA(control, MTRM_SETIMAGES, RawImage(row.image1),
                     static_cast<LPARAM>(RawImage(row.image2)));
        SendMessageA(control, MTRM_SETRANGE, static_cast<WPARAM>(row.rangeMin),
                     static_cast<LPARAM>(row.rangeMax));
        break;
      case kKindText:
        SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(m_readoutFont), 0);
        break;
      case kKindTemplateStatic: break;
    }
  }
}

// WM_DESTROY reaches the parent before its children are destroyed, so the lights can still answer
// messages here. The preset index goes to the engine before the store is deleted, and the next
// window starts from it. m_hwnd is cleared last because the timer and engine calls need it.
void CQvPlugInPropPage::OnDestroy() {
  KillTimer(m_hwnd, IDT_REFRESH);
  if (m_engine) {
    if (m_presets) m_engine->SetPresetIndex(m_presets->GetCurrentPreset());
    m_engine->SetNotifyWindow(m_hwnd, 0);
  }
  // The lights give up their images before ours go; the one a light loaded from the
  // template is its own and would otherwise outlive the page.
  static const int kLights[2] = {IDC_CLIP_LIGHT_1, IDC_CLIP_LIGHT_2};
  for (int light : kLights) {
    HBITMAP old = reinterpret_cast<HBITMAP>(SendItem(light, STM_SETIMAGE, IMAGE_BITMAP, 0));
    // The page's own three bitmaps are skipped because the loop over m_leds deletes them below;
    // deleting one here would free it twice.
    if (old && old != m_leds[0] && old != m_leds[1] && old != m_leds[2]) DeleteObject(old);
  }
  if (m_readoutFont && m_ownsReadoutFont) DeleteObject(m_readoutFont);
  m_readoutFont = nullptr;
  m_ownsReadoutFont = false;
  if (m_background) DeleteObject(m_background);
  m_background = nullptr;
  if (m_backgroundPalette) DeleteObject(m_backgroundPalette);
  m_backgroundPalette = nullptr;
  for (HBITMAP& led : m_leds) {
    if (led) DeleteObject(led);
    led = nullptr;
  }
  delete m_presets;
  m_presets = nullptr;
  for (HWND& item : m_items) item = nullptr;
  m_readoutShown = FALSE;
  m_hwnd = nullptr;
}

HWND CQvPlugInPropPage::Item(int id) const {
  const int row = ControlRowIndex(id);
  return row >= 0 ? m_items[row] : nullptr;
}

// A missing control also gives 0, so a caller cannot tell it from a control that answered 0.
LRESULT CQvPlugInPropPage::SendItem(int id, UINT message, WPARAM wParam, LPARAM lParam) const {
  HWND item = Item(id);
  return item ? SendMessageA(item, message, wParam, lParam) : 0;
}

void CQvPlugInPropPage::SetItemText(int id, const char* text) const {
  if (HWND item = Item(id)) SetWindowTextA(item, text);
}

void CQvPlugInPropPage::PaintBackground(HDC dc) {
  if (m_eraseCheck) {
    // Cleared before the request, which limits the extra repaint to one per window.
    m_eraseCheck = FALSE;
    if (HasToolWindowAbove(m_hwnd)) InvalidateRect(m_hwnd, nullptr, FALSE);
  }
  if (!m_background || !dc) return;
  HDC memory = CreateCompatibleDC(dc);
  if (!memory) return;
  HGDIOBJ old = SelectObject(memory, m_background);
  BitBlt(dc, 0, 0, kPageWidth, kPageHeight, memory, 0, 0, SRCCOPY);
  // The bitmap has to leave the memory DC before the DC goes, since GDI will not delete a bitmap
  // that is still selected and OnDestroy must be able to.
  SelectObject(memory, old);
  DeleteDC(memory);
}
