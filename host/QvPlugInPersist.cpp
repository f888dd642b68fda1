// Settings in the host's project (the 76-byte record) and the built-in presets.
#include "host/QvPlugIn.h"
#include <cstring>
#include "kvGuids.h"
#include "host/BuiltInPresets.h"

namespace {

// Record (kSettingsRecordBytes): size, the IQvPlugInProp IID, then the fourteen engineering values.
struct RecordHead {
  UINT32 size;
  GUID iid;
};
static_assert(sizeof(RecordHead) == 20, "record head is 20 bytes");
constexpr UINT32 kRecordSize = sizeof(RecordHead) + sizeof(ParamBlock);
static_assert(kRecordSize == kSettingsRecordBytes, "record head and block make the record");

// A read that succeeds but delivers fewer bytes than asked (the stream ended) must not
// be mistaken for data: it is reported as a read fault.
HRESULT ReadExactly(IStream* stream, void* to, ULONG bytes) {
  ULONG got = 0;
  HRESULT hr = stream->Read(to, bytes, &got);
  if (FAILED(hr)) return hr;
  return got == bytes ? S_OK : STG_E_READFAULT;
}

}  // namespace

HRESULT STDMETHODCALLTYPE CQvPlugIn::IsDirty() { return IsSettingsDirty() ? S_OK : S_FALSE; }

HRESULT STDMETHODCALLTYPE CQvPlugIn::Load(IStream* stream) {
  if (!stream) return E_POINTER;
  RecordHead head = {};
  HRESULT hr = ReadExactly(stream, &head, sizeof(head));
  if (FAILED(hr)) return hr;
  if (head.size != kRecordSize || head.iid != IID_IQvPlugInProp) return E_FAIL;
  ParamBlock block = {};
  hr = ReadExactly(stream, &block, sizeof(block));
  if (FAILED(hr)) return hr;
  hr = SetAllParams(&block);
  if (FAILED(hr)) return hr;
  NotifyEditors(kNotifySettingsLoaded);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CQvPlugIn::Save(IStream* stream, BOOL clearDirty) {
  if (!stream) return E_POINTER;
  const RecordHead head = {kRecordSize, IID_IQvPlugInProp};
  HRESULT hr = stream->Write(&head, sizeof(head), nullptr);
  if (FAILED(hr)) return hr;
  PullAutomation(nullptr);
  ParamBlock block = {};
  GetAllParams(&block);
  hr = stream->Write(&block, sizeof(block), nullptr);
  if (FAILED(hr)) return hr;
  if (clearDirty) ClearSettingsDirty();
  return hr;
}

HRESULT STDMETHODCALLTYPE CQvPlugIn::GetSizeMax(ULARGE_INTEGER* size) {
  if (!size) return E_POINTER;
  size->QuadPart = kRecordSize;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CQvPlugIn::GetPresetCount(ULONG* count) {
  if (!count) return E_POINTER;
  *count = kBuiltInPresetCount;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CQvPlugIn::GetPresetName(ULONG index, WCHAR* name, int cchName) {
  if (static_cast<LONG>(index) < 0 || index >= kBuiltInPresetCount) return E_INVALIDARG;
  if (!name || cchName <= 0) return S_OK;  // nowhere to write
  const char* text = kBuiltInPresets[index].name;
  int written = MultiByteToWideChar(CP_ACP, 0, text, -1, name, cchName);
  if (written == 0) {
    // Too short: keep what fits and terminate it.
    written = MultiByteToWideChar(CP_ACP, 0, text, cchName - 1, name, cchName - 1);
    name[written > 0 ? written : 0] = 0;
  }
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CQvPlugIn::ApplyPreset(ULONG index) {
  if (static_cast<LONG>(index) < 0 || index >= kBuiltInPresetCount) return E_INVALIDARG;
  return SetAllParams(&kBuiltInPresets[index].values);
}
