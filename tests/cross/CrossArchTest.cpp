// The two builds side by side in the 64-bit (WoW64) prefix, as on a machine with both
// kinds of host: each DLL registers in its own registry view, a settings record saved by
// one build loads in the other unchanged, and the two render tools give the same output.
// This program is the 64-bit one (in bin64); the 32-bit build lies in ..\bin.
#include <windows.h>
#include <gtest/gtest.h>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include "kvGuids.h"
#include "tests/support/Server.h"
#include "tests/support/TestWav.h"
#include "tests/support/ToolRunner.h"
#include "tests/support/HrCheck.h"
#include "tests/support/MapperFinds.h"

namespace {

const char kInprocKey[] = "CLSID\\{B654CD80-1CD2-4E70-8FB9-017CCC52ED68}\\InprocServer32";

// One build: its DLL, the regsvr32 of its architecture, its registry view, its tool.
struct Build {
  const char* name;
  const char* folder;    // beside this program's folder
  const char* regsvr32;  // seen from this 64-bit process, so system32 is the 64-bit one
  REGSAM view;
  std::string Dll() const { return FullPath(folder, KV_DLL_NAME); }
  std::wstring Tool() const {  // relative to this program's folder, as RunProgram takes it
    const std::string tool = std::string("..\\") + folder + "\\wahwah-render.exe";
    return std::wstring(tool.begin(), tool.end());
  }
  static std::string FullPath(const char* folder, const char* file) {
    const std::string relative = ExeFolder() + "\\..\\" + folder + "\\" + file;
    char full[MAX_PATH];
    const DWORD n = GetFullPathNameA(relative.c_str(), MAX_PATH, full, nullptr);
    return n && n < MAX_PATH ? std::string(full, n) : relative;
  }
};
const Build k32 = {"32-bit", "bin", "C:\\windows\\syswow64\\regsvr32.exe", KEY_WOW64_32KEY};
const Build k64 = {"64-bit", "bin64", "C:\\windows\\system32\\regsvr32.exe", KEY_WOW64_64KEY};

int Regsvr32(const Build& with, const std::string& dll, const char* options) {
  return RunProcess(std::string("\"") + with.regsvr32 + "\" " + options + " \"" + dll + "\"");
}

// The filter's server as one registry view names it.
std::string InprocServer(REGSAM view) {
  HKEY k = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, kInprocKey, 0, KEY_READ | view, &k) != ERROR_SUCCESS)
    return "<no key>";
  char data[MAX_PATH] = {};
  DWORD size = sizeof(data) - 1, type = 0;
  const LONG rc =
      RegQueryValueExA(k, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
  RegCloseKey(k);
  return rc == ERROR_SUCCESS && type == REG_SZ ? std::string(data) : "<no value>";
}

bool SamePath(const std::string& a, const std::string& b) {
  return _stricmp(a.c_str(), b.c_str()) == 0;
}

class CrossRegistration : public ::testing::Test {
protected:
  void SetUp() override { CoInitializeEx(nullptr, COINIT_MULTITHREADED); }
  void TearDown() override {
    // Leave both builds registered, as a developer expects the prefix.
    EXPECT_EQ(0, Regsvr32(k32, k32.Dll(), "/s"));
    EXPECT_EQ(0, Regsvr32(k64, k64.Dll(), "/s"));
    CoUninitialize();
  }
  void UnregisterBoth() {
    EXPECT_EQ(0, Regsvr32(k32, k32.Dll(), "/u /s"));
    EXPECT_EQ(0, Regsvr32(k64, k64.Dll(), "/u /s"));
    ASSERT_EQ("<no key>", InprocServer(KEY_WOW64_32KEY));
    ASSERT_EQ("<no key>", InprocServer(KEY_WOW64_64KEY));
  }
};

// Whichever regsvr32 runs it, a DLL lands in the view of its own architecture only.
TEST_F(CrossRegistration, EachDllRegistersInItsOwnViewWhicheverRegsvr32RunsIt) {
  const struct Case {
    const Build& dll;
    const Build& regsvr32;
  } cases[] = {{k32, k32}, {k32, k64}, {k64, k64}, {k64, k32}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "the " << c.dll.name << " DLL with the " << c.regsvr32.name << " regsvr32");
    UnregisterBoth();
    ASSERT_EQ(0, Regsvr32(c.regsvr32, c.dll.Dll(), "/s"));
    const Build& other = &c.dll == &k32 ? k64 : k32;
    EXPECT_PRED2(SamePath, c.dll.Dll(), InprocServer(c.dll.view));
    EXPECT_EQ("<no key>", InprocServer(other.view));
  }
}

TEST_F(CrossRegistration, BothRegisteredEachViewAndTheMapperKeepTheirOwn) {
  ASSERT_EQ(0, Regsvr32(k32, k32.Dll(), "/s"));
  ASSERT_EQ(0, Regsvr32(k64, k64.Dll(), "/s"));
  EXPECT_PRED2(SamePath, k32.Dll(), InprocServer(KEY_WOW64_32KEY));
  EXPECT_PRED2(SamePath, k64.Dll(), InprocServer(KEY_WOW64_64KEY));
  EXPECT_TRUE(MapperFinds(true, MEDIATYPE_Audio));

  // A 64-bit host gets the 64-bit server.
  IBaseFilter* filter = nullptr;
  ASSERT_HR(S_OK, CoCreateInstance(CLSID_kvWahwah, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                   reinterpret_cast<void**>(&filter)));
  char loaded[MAX_PATH] = {};
  GetModuleFileNameA(GetModuleHandleA(KV_DLL_NAME), loaded, MAX_PATH);
  EXPECT_PRED2(SamePath, k64.Dll(), loaded);
  filter->Release();

  // Removing the 32-bit server leaves the 64-bit one and its mapper entry alone.
  ASSERT_EQ(0, Regsvr32(k32, k32.Dll(), "/u /s"));
  EXPECT_EQ("<no key>", InprocServer(KEY_WOW64_32KEY));
  EXPECT_PRED2(SamePath, k64.Dll(), InprocServer(KEY_WOW64_64KEY));
  EXPECT_TRUE(MapperFinds(true, MEDIATYPE_Audio));
}

std::string Describe(const ToolResult& r) {
  return "exit " + std::to_string(r.exitCode) + "\nstdout:\n" + r.out + "\nstderr:\n" + r.err;
}

// The summary's line of the fourteen values a run started with.
std::string ParamsLine(const std::string& summary) {
  const size_t at = summary.find("params:");
  return at == std::string::npos ? "<no params line>"
                                 : summary.substr(at, summary.find('\n', at) - at);
}

class CrossTools : public ::testing::Test {
protected:
  ToolResult Render(const Build& build, std::vector<std::wstring> options,
                    const std::wstring& out) {
    options.insert(options.end(), {L"--quiet", input, dir.Path(out)});
    return RunProgram(build.Tool(), options);
  }
  ToolResult RenderWithSummary(const Build& build, std::vector<std::wstring> options,
                               const std::wstring& out) {
    options.insert(options.end(), {input, dir.Path(out)});
    return RunProgram(build.Tool(), options);
  }
  void WriteInput(Kind kind, int channels, int frames) {
    input = dir.Path(L"in.wav");
    WriteBytes(input, WavBytes(MakeWav(kind, channels, TestSignal(channels, frames, 0.8))));
  }

  ScratchFolder dir;
  std::wstring input;
};

int32_t ValueAt(const std::vector<unsigned char>& record, int index) {
  int32_t v = 0;
  std::memcpy(&v, &record[20 + 4 * index], 4);
  return v;
}

TEST_F(CrossTools, SettingsRecordSavedByOneBuildLoadsInTheOtherByteForByte) {
  WriteInput(Kind::Pcm16, 2, 500);
  const std::vector<std::wstring> settings = {
      L"--set",    L"Mode=Triggered", L"--set",          L"LowFreq=333", L"--set",
      L"HighQ=99", L"--set",          L"Threshold=-450", L"--set",       L"Mix=42"};
  std::vector<unsigned char> written[2];
  const struct Case {
    const Build& writer;
    const Build& reader;
  } cases[] = {{k32, k64}, {k64, k32}};
  for (size_t i = 0; i < 2; ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(testing::Message() << "written by the " << c.writer.name
                                    << " build, loaded by the " << c.reader.name);
    std::vector<std::wstring> save = settings;
    save.insert(save.end(), {L"--save-settings", dir.Path(L"written.bin")});
    const ToolResult w = RenderWithSummary(c.writer, save, L"w.wav");
    ASSERT_EQ(0u, w.exitCode) << Describe(w);
    written[i] = ReadBytes(dir.Path(L"written.bin"));
    ASSERT_EQ(76u, written[i].size());
    UINT32 size = 0;
    GUID iid = {};
    std::memcpy(&size, &written[i][0], 4);
    std::memcpy(&iid, &written[i][4], 16);
    EXPECT_EQ(76u, size);
    EXPECT_TRUE(iid == IID_IQvPlugInProp);
    const struct {
      int index;
      int32_t value;
    } fields[] = {{0, 2}, {2, 333}, {6, 99}, {11, -450}, {13, 42}};
    for (const auto& f : fields)
      EXPECT_EQ(f.value, ValueAt(written[i], f.index)) << "parameter " << f.index;

    const ToolResult r = RenderWithSummary(
        c.reader,
        {L"--settings", dir.Path(L"written.bin"), L"--save-settings", dir.Path(L"loaded.bin")},
        L"r.wav");
    ASSERT_EQ(0u, r.exitCode) << Describe(r);
    EXPECT_TRUE(ReadBytes(dir.Path(L"loaded.bin")) == written[i])
        << "the record changed on its way";
    EXPECT_EQ(ParamsLine(w.out), ParamsLine(r.out));
  }
  EXPECT_TRUE(written[0] == written[1]) << "the two builds save the same settings differently";
}

// The same file and options through both render tools. Where the signal path has no
// transcendental function the output is the same to the bit; elsewhere the two builds'
// sin, cos, tan and pow may differ in the last bit, which the model tolerance covers.
TEST_F(CrossTools, BothBuildsRenderTheSameOutput) {
  struct Case {
    const char* name;
    Kind kind;
    int channels;
    std::vector<std::wstring> options;
    double tolerance;  // 0: the same bytes
  };
  const std::vector<Case> cases = {
      {"bypass, 16-bit", Kind::Pcm16, 2, {L"--bypass"}, 0},
      {"bypass, float32", Kind::Float32, 1, {L"--bypass"}, 0},
      {"Mix 0, float64", Kind::Float64, 2, {L"--set", L"Mix=0"}, 0},
      {"Mix 0, 16-bit read as float32",
       Kind::Pcm16,
       1,
       {L"--set", L"Mix=0", L"--format", L"float32"},
       0},
      {"Manual, float64", Kind::Float64, 2, {L"--set", L"Mode=Manual", L"--set", L"Wah=30"}, 1e-9},
      {"Auto Wah, float32",
       Kind::Float32,
       2,
       {L"--set", L"Mode=Auto Wah", L"--set", L"Tempo=300"},
       1e-6},
      {"Triggered, 16-bit",
       Kind::Pcm16,
       2,
       {L"--set", L"Mode=Triggered", L"--set", L"Threshold=-300"},
       1.0 / 32768},
      {"automated Wah, float64",
       Kind::Float64,
       1,
       {L"--set", L"Mode=Manual", L"--automate", L"Wah:sine:0:0:0.1:1"},
       1e-9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteInput(c.kind, c.channels, 6000);
    const ToolResult r32 = Render(k32, c.options, L"out32.wav"),
                     r64 = Render(k64, c.options, L"out64.wav");
    ASSERT_EQ(0u, r32.exitCode) << Describe(r32);
    ASSERT_EQ(0u, r64.exitCode) << Describe(r64);
    const DecodedWav a = DecodeWav(ReadBytes(dir.Path(L"out32.wav")));
    const DecodedWav b = DecodeWav(ReadBytes(dir.Path(L"out64.wav")));
    ASSERT_TRUE(a.ok && b.ok);
    ASSERT_EQ(a.samples.size(), b.samples.size());
    EXPECT_EQ(a.tag, b.tag);
    double largest = 0;
    for (size_t i = 0; i < a.samples.size(); ++i)
      largest = std::fmax(largest, std::fabs(a.samples[i] - b.samples[i]));
    std::printf("%s: largest difference %.3g over %lu samples\n", c.name, largest,
                static_cast<unsigned long>(a.samples.size()));
    if (c.tolerance == 0)
      EXPECT_TRUE(a.data == b.data) << "largest difference " << largest;
    else
      EXPECT_LE(largest, c.tolerance);
  }
}

}  // namespace
