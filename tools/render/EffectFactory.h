// Creates the kv:Wahwah filter through COM: the registered server, else the DLL
// beside the tool.
#pragma once
#include <windows.h>
#include <strmif.h>
#include <string>

// origin receives the DLL the filter came from and how it was found, for the summary.
HRESULT CreateEffect(IBaseFilter** out, std::string* origin, std::string* error);

// The class object of one of kv:Wahwah's classes (the filter, its page) from the DLL
// beside the tool, which then stays loaded for the life of the process.
HRESULT GetClassObjectBesideTool(REFCLSID clsid, IClassFactory** out, std::string* error);
