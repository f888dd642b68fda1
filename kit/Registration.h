// Registration of factory templates: class keys, InprocServer32 ("ThreadingModel"
// "Both") and the filter mapper (CLSID_FilterMapper2, else CLSID_FilterMapper).
#pragma once
#include <windows.h>
#include <strmif.h>
#include "kit/ClassFactory.h"

// Registration data of a filter for the filter mapper (also IAMovieSetup).
struct KitFilterSetup {
  const CLSID* clsid;
  const WCHAR* name;
  DWORD merit;
  UINT pinCount;
  const REGFILTERPINS* pins;
};

// Writes the class keys of every template (stopping at the first failure), then registers
// every template with setup data with the filter mapper (unregistering it first). COM is
// initialised around the mapper step. The module path comes from KitModule().
HRESULT KitRegisterTemplates(const KitFactoryTemplate* table, int count);
// Unregisters the templates with setup data from the filter mapper; only when that
// succeeded deletes every template's class key with all subkeys.
HRESULT KitUnregisterTemplates(const KitFactoryTemplate* table, int count);

// The mapper steps alone (also used by IAMovieSetup Register/Unregister). COM must be
// initialised by the caller.
HRESULT KitMapperRegister(const KitFilterSetup* setup, BOOL reg);

// Registry form of a GUID, "{XXXXXXXX-...}", into a buffer of at least 39 characters.
void KitGuidToString(REFGUID guid, WCHAR* out, int cch);
// Deletes a key and all its subkeys, depth first. ERROR_SUCCESS or the first error.
LONG KitDeleteKeyTree(HKEY parent, const char* subkey);
