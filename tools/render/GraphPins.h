// Finding a filter's pins, for the tools that build graphs.
#pragma once
#include <windows.h>
#include <strmif.h>
#include <wrl/client.h>

// The filter's first pin of that direction; null when it has none.
Microsoft::WRL::ComPtr<IPin> FirstPin(IBaseFilter* filter, PIN_DIRECTION direction);
