#include "host/FilterSetup.h"
#include <uuids.h>
#include "kvGuids.h"
#include "host/QvPlugIn.h"
#include "editor/QvPlugInPropPage.h"

const WCHAR kFilterName[] = L"Velunor:kv Wahwah";

namespace {

WCHAR kInputName[] = L"Input";
WCHAR kOutputName[] = L"Output";

// Any audio: the subtype is left open.
const REGPINTYPES kPinTypes[] = {{&MEDIATYPE_Audio, &MEDIASUBTYPE_NULL}};

const REGFILTERPINS kPins[] = {
    // name, rendered, output, zero, many, connects to filter, connects to pin, types
    {kInputName, FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, L"Output", 1, kPinTypes},
    {kOutputName, FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, L"Input", 1, kPinTypes},
};

}  // namespace

const KitFilterSetup kFilterSetup = {&CLSID_kvWahwah, kFilterName, MERIT_DO_NOT_USE, 2, kPins};

const KitFactoryTemplate kTemplates[kTemplateCount] = {
    {kFilterName, &CLSID_kvWahwah, CQvPlugIn::CreateInstance, &kFilterSetup},
    {L"Velunor:kv Wahwah Property Page", &CLSID_kvWahwahPropPage, CQvPlugInPropPage::CreateInstance,
     nullptr},
};
