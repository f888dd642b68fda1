// The effect's editor: a property page over the skinned controls. It binds each control
// to a parameter of the engine (IQvPlugInProp), applies every gesture at once, follows
// engine-side changes on a 75 ms timer and the engine's notifications, and owns the
// preset store for the life of its window.
//
// Units: this file (object, window life, dialog procedure, background), PageValues.cpp
// (redisplay and the value paths from controls), PageCommands.cpp (the buttons),
// PageRefresh.cpp (timer tick and notifications), HelpFile.cpp (the help file).
#pragma once
#include <windows.h>
#include "IQvPlugInProp.h"
#include "editor/PageTables.h"
#include "kit/BasePropertyPage.h"

class PresetStore;

class CQvPlugInPropPage : public CBasePropertyPage {
public:
  static CUnknown* CreateInstance(IUnknown* outer, HRESULT* phr);
  ~CQvPlugInPropPage() override;

  HRESULT STDMETHODCALLTYPE GetPageInfo(PROPPAGEINFO* info) override;
  // Opens the help file beside the module; the directory is ignored. Always S_OK.
  HRESULT STDMETHODCALLTYPE Help(LPCOLESTR helpDir) override;

  // Redisplays parameters: id 0 (or 32700, which also runs EnableByMode first) for all,
  // else the parameter keyed on that control; texts rewrites the number fields; pull
  // brings automation values into the engine first.
  void RefreshControls(int id, BOOL texts, BOOL pull);
  void InitSliderRanges();
  void EnableByMode();

  IQvPlugInProp* Engine() const { return m_engine; }
  PresetStore* Presets() const { return m_presets; }

protected:
  HRESULT OnConnect(IUnknown* object) override;
  HRESULT OnDisconnect() override;
  INT_PTR OnReceiveMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

private:
  explicit CQvPlugInPropPage(IUnknown* outer);

  // Window life (this unit).
  void OnInitDialog(HWND window);
  void OnDestroy();
  void PaintBackground(HDC dc);
  void CreateControls();
  INT_PTR OnCommand(int id, int code, HWND control);

  // Value paths (PageValues.cpp).
  void OnSliderChanged(HWND slider, int value);
  void OnSliderDefault(int id);
  void OnFieldStep(HWND field, int step);
  void OnTypedValue(int id, HWND field);
  void FillPresetData(char** out);

  // Commands (PageCommands.cpp), each run by its button with the button's window.
  void RedisplayAll();
  void NextMode(HWND button);
  void ToggleBypass(HWND button);
  void UndoLast(HWND button);
  void SwitchSetup(HWND button);
  void ShowSetupMenu(HWND arrowButton);
  void ResetAll(HWND button);
  void ShowPresets(HWND presetsButton);
  void ShowHelp(HWND button);
  void FirstTickStep();

  // Which notification of which button runs which command.
  struct ButtonCommand {
    int id;
    WORD code;  // BTNC_CLICKED, or BTNC_PRESSED for the buttons that open a menu
    void (CQvPlugInPropPage::*run)(HWND button);
  };
  static const ButtonCommand kButtonCommands[];

  // Refresh (PageRefresh.cpp).
  void OnTick();
  void UpdateClipLight(int staticId, int (STDMETHODCALLTYPE IQvPlugInProp::*get)(BOOL),
                       HRESULT (STDMETHODCALLTYPE IQvPlugInProp::*set)(BOOL, int));
  void OnEngineNotify(int code);
  void ClearClipLights();

  // A control of the page by ID, from the handles kept at creation (null for others).
  HWND Item(int id) const;
  LRESULT SendItem(int id, UINT message, WPARAM wParam, LPARAM lParam) const;
  void SetItemText(int id, const char* text) const;

  IQvPlugInProp* m_engine = nullptr;  // one reference held; null while not connected
  // Kept because the system's lookup by ID costs a server round trip each time under
  // Wine, and the tick addresses a dozen controls.
  HWND m_items[kPageControlCount] = {};
  HBITMAP m_background = nullptr;
  HPALETTE m_backgroundPalette = nullptr;
  HFONT m_readoutFont = nullptr;
  bool m_ownsReadoutFont = false;  // false for the stock font
  PresetStore* m_presets = nullptr;
  HBITMAP m_leds[3] = {};  // off, held, lit
  BOOL m_firstTick = TRUE;
  // The values the peak readout shows; false until a tick of this window wrote them.
  BOOL m_readoutShown = FALSE;
  int m_readoutLeft = 0;
  int m_readoutRight = 0;
  BOOL m_eraseCheck = FALSE;
};

// Where the help file is looked for: the module's folder and "VelunorkvWahwah.chm".
void GetHelpFilePath(char* path, size_t size);
// Opens the help file over owner, or shows the warning naming its path.
void OpenHelpFile(HWND owner);
