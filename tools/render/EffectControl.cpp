/*
 * Drives a running effect filter through its COM interfaces: it loads and saves settings, applies
 * presets, sets single parameters, adds automation and reads values back. Attach has to succeed
 * first, since the operations on the effect use the interface pointers it stores. A preset name is
 * tried against the built-in presets and then against a preset file found through the registry or
 * beside the effect's DLL. Values are read back after being set from a preset file or an
 * assignment, so that any the effect changed become warnings. Failures return false with a message
 * in the error string.
 */
#include "tools/render/EffectControl.h"
#include <cstdio>
#include "tools/render/ParamNames.h"
#include "tools/render/ShownPath.h"
#include "tools/render/TextUtil.h"
#include "tools/render/WavWriter.h"
#include "kvGuids.h"
#include "presets/PresetLocation.h"
#include "presets/PresetLookup.h"
#include "presets/PresetStore.h"

using Microsoft::WRL::ComPtr;

namespace {

const size_t kSettingsBytes = kSettingsRecordBytes;

bool ReadSmallFile(const std::wstring& path, std::vector<unsigned char>* out, std::string* error) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    *error = "cannot open settings file " + ShownPath(path) + ": " + SystemMessage(GetLastError());
    return false;
  }
  LARGE_INTEGER size = {};
  GetFileSizeEx(file, &size);
  // The size is checked before reading, so a wrong file is refused without loading it. Should the
  // size query fail, size stays 0 and the file is refused here too.
  bool ok = size.QuadPart == static_cast<LONGLONG>(kSettingsBytes);
  if (!ok) {
    *error = "settings file " + ShownPath(path) + " holds " + std::to_string(size.QuadPart) +
             " bytes; a kv:Wahwah settings record is exactly " + std::to_string(kSettingsBytes);
  } else {
    out->resize(kSettingsBytes);
    DWORD got = 0;
    ok = ReadFile(file, out->data(), static_cast<DWORD>(kSettingsBytes), &got, nullptr) &&
         got == kSettingsBytes;
    if (!ok)
      *error =
          "cannot read settings file " + ShownPath(path) + ": " + SystemMessage(GetLastError());
  }
  CloseHandle(file);
  return ok;
}

// Names the values the effect stored differently from what was asked (it clamps).
void WarnClamped(const std::string& source, const ParamBlock& asked, const ParamBlock& got,
                 std::vector<std::string>* warnings) {
  for (int i = 0; i < kParamCount; ++i) {
    // The comparison is exact, so a value gets a warning only if the effect holds something other
    // than what was asked.
    if (asked.v[i] == got.v[i]) continue;
    warnings->push_back(source + ": " + kParams[i].label + "=" + std::to_string(asked.v[i]) +
                        " is out of range; clamped to " + std::to_string(got.v[i]));
  }
}

std::wstring FromAnsi(const char* text) {
  const int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  // The count includes the terminating null: 1 means empty text and 0 a failed conversion, and
  // both give an empty string. For "abc" it is 4, and pop_back below drops the null to leave 3
  // characters.
  if (n <= 1) return std::wstring();
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text, -1, &wide[0], n);
  wide.pop_back();
  return wide;
}

bool IsFile(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  // A directory of the same name doesn't count as a file.
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

// Words the result for the end of a "no preset named" message, in three cases: no folder known,
// file present, or folder known but no file in it.
std::string PresetFileInfo::Describe() const {
  if (path.empty())
    return "the preset file's folder is not known: the plug-in is not registered and the "
           "folder of its DLL cannot be named (put " KV_PRESET_FILE_NAME
           " beside kvWahwahDX.dll, or register it with regsvr32)";
  const std::string shown = ShownPath(FromAnsi(path.c_str()));
  if (exists) return "the preset file " + shown;
  return "a preset file: there is none at " + shown + " (" + where +
         "; put " KV_PRESET_FILE_NAME " there, or save a preset from the editor)";
}

bool EffectControl::Attach(IBaseFilter* filter, std::string* error) {
  HRESULT hr =
      filter->QueryInterface(IID_IQvPlugInProp, reinterpret_cast<void**>(m_props.GetAddressOf()));
  if (Failed(hr, "the filter does not offer IQvPlugInProp", error)) return false;
  hr = filter->QueryInterface(IID_IPersistStream,
                              reinterpret_cast<void**>(m_persist.GetAddressOf()));
  if (Failed(hr, "the filter does not offer IPersistStream", error)) return false;
  hr = filter->QueryInterface(IID_IStaticFilterPreset,
                              reinterpret_cast<void**>(m_presets.GetAddressOf()));
  if (Failed(hr, "the filter does not offer IStaticFilterPreset", error)) return false;
  // A COM object begins with its vtable pointer, which points into the module that implements it.
  // That address identifies the DLL actually running the effect, and FindPresetFile uses the
  // module when the registry gives no path.
  m_module = ModuleOf(*reinterpret_cast<void**>(filter));
  hr = filter->QueryInterface(IID_IMediaParams, reinterpret_cast<void**>(m_params.GetAddressOf()));
  return !Failed(hr, "the filter does not offer IMediaParams", error);
}

bool EffectControl::LoadSettings(const std::wstring& path, std::string* error) {
  std::vector<unsigned char> bytes;
  if (!ReadSmallFile(path, &bytes, error)) return false;
  ComPtr<IStream> stream;
  // TRUE makes the stream free its memory on its last release, so the early returns below need no
  // cleanup.
  HRESULT hr = CreateStreamOnHGlobal(nullptr, TRUE, stream.GetAddressOf());
  if (Failed(hr, "cannot create a memory stream", error)) return false;
  ULONG written = 0;
  hr = stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
  if (Failed(hr, "cannot fill a memory stream", error)) return false;
  LARGE_INTEGER zero = {};
  // Write leaves the position at the end of the data; without rewinding, Load would find nothing
  // to read.
  stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  hr = m_persist->Load(stream.Get());
  // E_FAIL is reported as a file that isn't a settings record; other failures keep their own code
  // in the general message below.
  if (hr == E_FAIL) {
    *error = ShownPath(path) + " is not a kv:Wahwah settings record";
    return false;
  }
  return !Failed(hr, "the effect refused the settings in " + ShownPath(path), error);
}

bool EffectControl::SaveSettings(const std::wstring& path, std::string* error) {
  ComPtr<IStream> stream;
  HRESULT hr = CreateStreamOnHGlobal(nullptr, TRUE, stream.GetAddressOf());
  if (Failed(hr, "cannot create a memory stream", error)) return false;
  hr = m_persist->Save(stream.Get(), FALSE);
  if (Failed(hr, "the effect could not save its settings", error)) return false;
  HGLOBAL memory = nullptr;
  STATSTG stat = {};
  // The handle still belongs to the stream, so it is locked and unlocked here but never freed.
  hr = GetHGlobalFromStream(stream.Get(), &memory);
  // The memory block can be larger than what was written, so the length is taken from the stream
  // and not from the handle.
  if (SUCCEEDED(hr)) hr = stream->Stat(&stat, STATFLAG_NONAME);
  if (Failed(hr, "cannot read the saved settings", error)) return false;
  if (stat.cbSize.QuadPart != kSettingsBytes) {
    *error = "the effect saved " + std::to_string(stat.cbSize.QuadPart) +
             " bytes of settings instead of " + std::to_string(kSettingsBytes);
    return false;
  }
  const void* data = GlobalLock(memory);
  const bool ok = data && WriteWholeFile(path, data, kSettingsBytes, error);
  if (data) GlobalUnlock(memory);
  if (!data) *error = "cannot read the saved settings";
  return ok;
}

// Returns false only when a call fails. Whether the name matched is reported through found, which
// is left untouched on no match, so the caller must set it to false beforehand.
bool EffectControl::ApplyBuiltInPreset(const std::wstring& name, bool* found, std::string* error) {
  ULONG count = 0;
  HRESULT hr = m_presets->GetPresetCount(&count);
  if (Failed(hr, "cannot count the built-in presets", error)) return false;
  for (ULONG i = 0; i < count; ++i) {
    WCHAR text[256] = {};
    hr = m_presets->GetPresetName(i, text, 255);
    text[255] = 0;
    // A preset whose name can't be read is skipped rather than ending the search. Case is ignored,
    // and the first match wins.
    if (FAILED(hr) || _wcsicmp(text, name.c_str()) != 0) continue;
    *found = true;
    hr = m_presets->ApplyPreset(i);
    return !Failed(hr, "the effect could not apply preset " + Utf8(name), error);
  }
  return true;
}

PresetFileInfo EffectControl::FindPresetFile() const {
  PresetFileInfo info;
  char identifier[kPresetIdentSize];
  BuildClassKeyPath(CLSID_kvWahwah, identifier, sizeof identifier);
  char path[MAX_PATH * 2];
  // The registry alone first (no module), to say which of the two places it was.
  if (FindPresetFilePath(identifier, KV_PRESET_FILE_NAME, nullptr, path, sizeof path)) {
    info.path = path;
    info.where = "the folder the registry names for the plug-in";
  } else if (FindPresetFileBesideModule(m_module, KV_PRESET_FILE_NAME, path, sizeof path)) {
    info.path = path;
    info.where = "beside the DLL that runs the effect; the registry names no folder";
  }
  // The path is kept even if no file is there, so that Describe can say where one was expected.
  info.exists = !info.path.empty() && IsFile(info.path);
  return info;
}

// As with the built-in search, true with found unset means "not here". A missing file, a name that
// can't be converted and an unknown preset all end that way.
bool EffectControl::ApplyFilePreset(const std::wstring& name, const PresetFileInfo& file,
                                    std::vector<std::string>* warnings, bool* found,
                                    std::string* error) {
  if (!file.exists) return true;
  // Preset names are ANSI text in the preset file.
  char ansi[512];
  BOOL lossy = FALSE;
  int n = WideCharToMultiByte(CP_ACP, 0, name.c_str(), -1, ansi, sizeof ansi, nullptr, &lossy);
  // A name with characters outside the ANSI code page would be converted with substitutes and
  // could match a different preset, so it counts as not found. So does one that doesn't fit the
  // 512-byte buffer, where n is 0.
  if (n <= 0 || lossy) return true;
  ParamBlock block;
  // The block starts from the current values because SetAllParams sends it whole: any entry the
  // lookup leaves alone keeps its present setting instead of an uninitialized number.
  if (!ReadValues(&block, error)) return false;
  int version = 0;
  if (!FindPresetParamsInFile(file.path.c_str(), ansi, &block, &version)) return true;
  *found = true;
  HRESULT hr = m_props->SetAllParams(&block);
  if (Failed(hr, "the effect could not apply preset " + Utf8(name), error)) return false;
  ParamBlock applied;
  // Reading the values back shows which ones the effect changed on the way in.
  if (!ReadValues(&applied, error)) return false;
  WarnClamped("preset " + Utf8(name), block, applied, warnings);
  return true;
}

bool EffectControl::ApplyPreset(const std::wstring& name, std::vector<std::string>* warnings,
                                std::string* error) {
  bool found = false;
  if (!ApplyBuiltInPreset(name, &found, error)) return false;
  // Located even when a built-in preset matched, because the error message below needs it as well.
  // The file is searched only if found is still false, so a built-in preset hides one of the same
  // name in the file.
  const PresetFileInfo file = FindPresetFile();
  if (!found && !ApplyFilePreset(name, file, warnings, &found, error)) return false;
  if (found) return true;
  // The built-in names are gathered as a quoted, comma-separated list so the message shows what
  // could have been asked for.
  std::string builtIns;
  ULONG count = 0;
  m_presets->GetPresetCount(&count);
  for (ULONG i = 0; i < count; ++i) {
    WCHAR text[256] = {};
    if (FAILED(m_presets->GetPresetName(i, text, 255))) continue;
    text[255] = 0;
    builtIns += (builtIns.empty() ? "\"" : ", \"") + Utf8(text) + "\"";
  }
  *error = "no preset named \"" + Utf8(name) + "\" among the built-in presets (" + builtIns +
           ") or in " + file.Describe();
  return false;
}

bool EffectControl::ApplySet(const ParamAssignment& set, std::vector<std::string>* warnings,
                             std::string* error) {
  // The index selects from both tables without a check, so it must already be a valid parameter
  // index.
  const ParamAccessor& slot = kParamAccessors[set.index];
  const char* const label = kParams[set.index].label;
  // The tool is the host here: no user gesture to report (fromEditor FALSE).
  HRESULT hr = (m_props.Get()->*slot.set)(set.value, FALSE);
  if (Failed(hr, std::string("cannot set ") + label, error)) return false;
  int stored = 0;
  hr = (m_props.Get()->*slot.get)(&stored);
  if (Failed(hr, std::string("cannot read ") + label, error)) return false;
  // The effect accepts an out-of-range value and stores another, so success alone proves little.
  // If 150 were asked and 100 read back, the warning would name both.
  if (stored != set.value)
    warnings->push_back("--set " + set.text + ": " + std::to_string(set.value) +
                        " is out of range for " + label + "; clamped to " + std::to_string(stored));
  return true;
}

bool EffectControl::AddAutomation(const AutomationRequest& request, std::string* error) {
  // AddEnvelope takes a non-const pointer and the request is const, so a local copy is passed.
  MP_ENVELOPE_SEGMENT segment = request.segment;
  HRESULT hr = m_params->AddEnvelope(static_cast<DWORD>(request.index), 1, &segment);
  return !Failed(
      hr, std::string("the effect refused the automation of ") + kParams[request.index].label,
      error);
}

bool EffectControl::SetBypass(bool bypass, std::string* error) {
  return !Failed(m_props->SetBypass(bypass ? TRUE : FALSE), "cannot set bypass", error);
}

bool EffectControl::ReadValues(ParamBlock* out, std::string* error) {
  return !Failed(m_props->GetAllParams(out), "cannot read the parameters", error);
}

// Joins the values in table order as label=value pairs on one line, separated by single spaces,
// with no space at either end.
std::string FormatParamValues(const ParamBlock& block) {
  std::string text;
  for (int i = 0; i < kParamCount; ++i) {
    char item[48];
    // snprintf cuts an item at 47 characters, so a long label could shorten the text but not
    // overrun the buffer.
    snprintf(item, sizeof item, "%s%s=%ld", i ? " " : "", kParams[i].label,
             static_cast<long>(block.v[i]));
    text += item;
  }
  return text;
}
