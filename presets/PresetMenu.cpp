#include "presets/PresetMenu.h"

#include "controls/PushButton.h"

// Until the menu is built the button only comes back up.
bool ShowPresetMenu(PresetStore& store, HWND page, HWND presetsButton, IQvPlugInProp* engine) {
  (void)store;
  (void)page;
  (void)engine;
  if (presetsButton) SendMessageA(presetsButton, BTNM_RELEASE, 0, 0);
  return false;
}
