// The server's factory templates and the filter's registration record.
#pragma once
#include "kit/Registration.h"

enum { kTemplateCount = 2 };
extern const KitFactoryTemplate kTemplates[kTemplateCount];
extern const KitFilterSetup kFilterSetup;
extern const WCHAR kFilterName[];
