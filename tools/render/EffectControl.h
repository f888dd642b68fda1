// Everything the tool does to the effect's settings, through the filter's own
// COM interfaces: IQvPlugInProp, IPersistStream, IStaticFilterPreset, IMediaParams.
#pragma once
#include <windows.h>
#include <strmif.h>
#include <medparam.h>
#include <wrl/client.h>
#include <string>
#include <vector>
#include "HostInterfaces.h"
#include "IQvPlugInProp.h"
#include "tools/render/RenderOptions.h"

// Where --preset looks for the preset file: the registry's folder first, as the
// editor's store does, else the folder of the DLL the filter runs in.
struct PresetFileInfo {
  std::string path;   // ANSI, "" when no folder is known
  std::string where;  // how the folder was found
  bool exists = false;
  // "the preset file PATH", or what is missing and what to do, for a message.
  std::string Describe() const;
};

class EffectControl {
public:
  bool Attach(IBaseFilter* filter, std::string* error);

  // The 76-byte settings record.
  bool LoadSettings(const std::wstring& path, std::string* error);
  bool SaveSettings(const std::wstring& path, std::string* error);
  // A built-in preset by name, else one of the preset file.
  bool ApplyPreset(const std::wstring& name, std::vector<std::string>* warnings,
                   std::string* error);
  // Warns when the effect clamped the value.
  bool ApplySet(const ParamAssignment& set, std::vector<std::string>* warnings, std::string* error);
  // Needs the stream's sample rate, so after the pins are connected.
  bool AddAutomation(const AutomationRequest& request, std::string* error);
  bool SetBypass(bool bypass, std::string* error);
  bool ReadValues(ParamBlock* out, std::string* error);

private:
  bool ApplyBuiltInPreset(const std::wstring& name, bool* found, std::string* error);
  PresetFileInfo FindPresetFile() const;
  bool ApplyFilePreset(const std::wstring& name, const PresetFileInfo& file,
                       std::vector<std::string>* warnings, bool* found, std::string* error);

  HMODULE m_module = nullptr;  // the module holding the filter's code
  Microsoft::WRL::ComPtr<IQvPlugInProp> m_props;
  Microsoft::WRL::ComPtr<IPersistStream> m_persist;
  Microsoft::WRL::ComPtr<IStaticFilterPreset> m_presets;
  Microsoft::WRL::ComPtr<IMediaParams> m_params;
};

// "Mode=1 Wah=50 LowFreq=784 ...".
std::string FormatParamValues(const ParamBlock& block);
