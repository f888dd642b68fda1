// --preset with a preset file: the tool finds "kvWahwahDX.ini" through the registry
// value PluginPath, as the editor's preset menu does. It changes a registry key that
// other tests use, so CTest holds the registry lock while it runs.
#include <windows.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "tests/support/ServerUnregistered.h"
#include "tests/support/TestWav.h"
#include "tests/support/ToolRunner.h"

namespace {

const wchar_t kClassKey[] = L"SOFTWARE\\Classes\\CLSID\\{B654CD80-1CD2-4E70-8FB9-017CCC52ED68}";

const char kIni[] =
    "[Plug-in]\r\nPluginName=kv:Wahwah\r\n"
    "CLSID=SOFTWARE\\Classes\\CLSID\\{B654CD80-1CD2-4E70-8FB9-017CCC52ED68}\r\nDefaultPreset=1\r\n"
    "[Preset1]\r\nVersion=3\r\nName=Slow Talk\r\nBank=Funk\r\n"
    "Data=0,35,400,60,0,2500,40,0,120,200,300,-200,120,77\r\n"
    "[Preset2]\r\nVersion=2\r\nName=Old One\r\nBank=\r\n"
    "Data=2,20,9000,60,0,2500,40,0,120,200,300,-200,120\r\n";

std::string Narrow(const std::wstring& w) { return std::string(w.begin(), w.end()); }

// Under Wine the tool shows its Z: paths as Linux names.
const bool kRunsUnderWine =
    GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name") != nullptr;

// Points PluginPath at a folder for the life of the object and puts back what was there.
class PluginPathOverride {
public:
  explicit PluginPathOverride(const std::wstring& folder) {
    DWORD disposition = 0;
    RegCreateKeyExW(HKEY_LOCAL_MACHINE, kClassKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &m_key,
                    &disposition);
    m_createdKey = disposition == REG_CREATED_NEW_KEY;
    DWORD size = sizeof m_old;
    m_hadValue = RegQueryValueExW(m_key, L"PluginPath", nullptr, nullptr,
                                  reinterpret_cast<BYTE*>(m_old), &size) == ERROR_SUCCESS;
    m_oldSize = size;
    RegSetValueExW(m_key, L"PluginPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                   static_cast<DWORD>((folder.size() + 1) * sizeof(wchar_t)));
  }
  ~PluginPathOverride() {
    if (m_hadValue)
      RegSetValueExW(m_key, L"PluginPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(m_old),
                     m_oldSize);
    else
      RegDeleteValueW(m_key, L"PluginPath");
    RegCloseKey(m_key);
    if (m_createdKey) RegDeleteKeyW(HKEY_LOCAL_MACHINE, kClassKey);
  }

private:
  HKEY m_key = nullptr;
  bool m_createdKey = false, m_hadValue = false;
  wchar_t m_old[1024] = {};
  DWORD m_oldSize = 0;
};

TEST(RenderPresetFile, AppliesFilePresetsByTheVersionRulesWithClamping) {
  ScratchFolder dir;
  WriteBytes(dir.Path(L"kvWahwahDX.ini"), std::vector<unsigned char>(kIni, kIni + sizeof kIni - 1));
  WriteBytes(dir.Path(L"in.wav"), WavBytes(MakeWav(Kind::Float32, 1, TestSignal(1, 500, 0.5))));
  std::wstring folder = dir.Path(L"");
  folder.pop_back();  // no trailing backslash
  PluginPathOverride path(folder);

  const ToolResult v3 = RunProgram(
      L"wahwah-render.exe", {L"--preset", L"slow TALK", dir.Path(L"in.wav"), dir.Path(L"a.wav")});
  ASSERT_EQ(v3.exitCode, 0u) << v3.out << v3.err;
  EXPECT_NE(
      v3.out.find("Mode=0 Wah=35 LowFreq=400 LowQ=60 LowGain=0 HighFreq=2500 HighQ=40 HighGain=0 "
                  "Tempo=120 Attack=200 Release=300 Threshold=-200 Output=120 Mix=77"),
      std::string::npos)
      << v3.out;

  // Thirteen values in an older version: Mix is 100; the effect clamps LowFreq.
  const ToolResult v2 = RunProgram(
      L"wahwah-render.exe", {L"--preset", L"Old One", dir.Path(L"in.wav"), dir.Path(L"b.wav")});
  ASSERT_EQ(v2.exitCode, 0u) << v2.out << v2.err;
  EXPECT_NE(v2.out.find("Mode=2 Wah=20 LowFreq=4000 "), std::string::npos) << v2.out;
  EXPECT_NE(v2.out.find(" Mix=100"), std::string::npos) << v2.out;
  EXPECT_NE(v2.err.find("LowFreq=9000 is out of range; clamped to 4000"), std::string::npos)
      << v2.err;

  const ToolResult none = RunProgram(
      L"wahwah-render.exe", {L"--preset", L"Fast", dir.Path(L"in.wav"), dir.Path(L"c.wav")});
  EXPECT_NE(none.exitCode, 0u);
  EXPECT_NE(none.err.find("no preset named \"Fast\""), std::string::npos) << none.err;
  EXPECT_NE(none.err.find("or in the preset file " + Narrow(folder) + "\\kvWahwahDX.ini"),
            std::string::npos)
      << none.err;
  EXPECT_FALSE(FileExists(dir.Path(L"c.wav")));
}

// A copy of the tool and the DLL in a folder of their own (below the test's: RunProgram
// starts programs there), removed with everything in it.
class ToolCopy {
public:
  ToolCopy() : m_folder(L"render-presets-" + std::to_wstring(GetCurrentProcessId())) {
    CreateDirectoryW(Full(L"").c_str(), nullptr);
    m_ok = CopyFileW((ProgramFolder() + L"wahwah-render.exe").c_str(),
                     Full(L"wahwah-render.exe").c_str(), FALSE) &&
           CopyFileW((ProgramFolder() + L"kvWahwahDX.dll").c_str(), Full(L"kvWahwahDX.dll").c_str(),
                     FALSE);
  }
  ~ToolCopy() {
    for (const wchar_t* f : {L"wahwah-render.exe", L"kvWahwahDX.dll", L"kvWahwahDX.ini"})
      DeleteFileW(Full(f).c_str());
    RemoveDirectoryW(Full(L"").c_str());
  }
  bool Ok() const { return m_ok; }
  std::wstring Full(const std::wstring& name) const {
    return ProgramFolder() + m_folder + L"\\" + name;
  }
  std::string FolderName() const { return Narrow(m_folder); }
  ToolResult Run(const std::vector<std::wstring>& args) const {
    return RunProgram(m_folder + L"\\wahwah-render.exe", args);
  }

private:
  std::wstring m_folder;
  bool m_ok = false;
};

// True when the registry names a folder for the preset file (PluginPath, or a registered
// server's folder).
bool RegistryNamesAFolder() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kClassKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
    return false;
  HKEY server = nullptr;
  const bool named =
      RegQueryValueExW(key, L"PluginPath", nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS ||
      RegOpenKeyExW(key, L"InprocServer32", 0, KEY_READ, &server) == ERROR_SUCCESS;
  if (server) RegCloseKey(server);
  RegCloseKey(key);
  return named;
}

// Unregistered, the tool reads the preset file beside the DLL it runs, and a preset it
// cannot find names the file it read, or where it looked and what to do.
TEST(RenderPresetFile, BesideTheDllWhenTheRegistryNamesNoFolder) {
  const ServerUnregistered unregistered;
  ASSERT_TRUE(unregistered.Ok()) << "regsvr32 /u failed";
  ASSERT_FALSE(RegistryNamesAFolder()) << "the registry still names a folder for the plug-in";
  const ToolCopy tool;
  ASSERT_TRUE(tool.Ok()) << "cannot copy the tool and the DLL";
  ScratchFolder dir;
  WriteBytes(dir.Path(L"in.wav"), WavBytes(MakeWav(Kind::Float32, 1, TestSignal(1, 500, 0.5))));
  const std::string file = tool.FolderName() + (kRunsUnderWine ? "/" : "\\") + "kvWahwahDX.ini";
  struct Case {
    bool withIni;
    const wchar_t* preset;
    unsigned long exitCode;
    std::vector<std::string> out, err;  // each must appear
  };
  const Case cases[] = {
      {true, L"slow talk", 0, {"Mode=0 Wah=35 LowFreq=400 ", " Mix=77\r\n"}, {}},
      {true,
       L"Fast",
       1,
       {},
       {"no preset named \"Fast\" among the built-in presets", "or in the preset file ", file}},
      {false,
       L"Slow Talk",
       1,
       {},
       {"or in a preset file: there is none at ", file,
        " (beside the DLL that runs the effect; the registry names no folder; put "
        "kvWahwahDX.ini there"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "ini " << c.withIni << ", preset " << Narrow(c.preset));
    if (c.withIni)
      WriteBytes(tool.Full(L"kvWahwahDX.ini"),
                 std::vector<unsigned char>(kIni, kIni + sizeof kIni - 1));
    else
      DeleteFileW(tool.Full(L"kvWahwahDX.ini").c_str());
    const ToolResult r =
        tool.Run({L"--preset", c.preset, dir.Path(L"in.wav"), dir.Path(L"out.wav")});
    EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
    for (const std::string& phrase : c.out)
      EXPECT_NE(r.out.find(phrase), std::string::npos) << phrase << "\n" << r.out << r.err;
    for (const std::string& phrase : c.err)
      EXPECT_NE(r.err.find(phrase), std::string::npos) << phrase << "\n" << r.out << r.err;
    DeleteFileW(dir.Path(L"out.wav").c_str());
  }
}

}  // namespace
