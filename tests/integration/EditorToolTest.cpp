// wahwah-editor as a user runs it: its command line and errors, and a real session in
// which the system's property frame shows the effect while audio loops through it.
#include <windows.h>
#include <mmreg.h>
#include <gtest/gtest.h>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>
#include "kvGuids.h"
#include "tests/support/Server.h"
#include "tests/support/ServerUnregistered.h"
#include "tests/support/ToolRunner.h"

namespace {

const wchar_t kTool[] = L"wahwah-editor.exe";

std::string Describe(const ToolResult& r) {
  return "exit " + std::to_string(r.exitCode) + "\nstdout:\n" + r.out + "\nstderr:\n" + r.err;
}

// A 16-bit stereo 44.1 kHz file of a quiet sine.
std::wstring ShortWav(ScratchFolder* dir, double seconds) {
  const int frames = static_cast<int>(seconds * 44100);
  std::vector<short> pcm(static_cast<size_t>(frames) * 2);
  for (int i = 0; i < frames; ++i)
    pcm[2 * i] = pcm[2 * i + 1] = static_cast<short>(8000 * std::sin(i * 0.0627));
  const std::wstring path = dir->Path(L"short.wav");
  std::string narrow(path.begin(), path.end());
  WriteWav(narrow, WAVE_FORMAT_PCM, 2, 44100, 16, pcm.data(), static_cast<DWORD>(pcm.size() * 2));
  return path;
}

// The frame another process shows for the effect: a dialog titled with the effect's name.
struct FrameSearch {
  DWORD self = GetCurrentProcessId();
  HWND found = nullptr;
};

BOOL CALLBACK FindFrame(HWND window, LPARAM param) {
  FrameSearch* search = reinterpret_cast<FrameSearch*>(param);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  char name[16] = {}, title[128] = {};
  GetClassNameA(window, name, sizeof name);
  GetWindowTextA(window, title, sizeof title);
  if (process != search->self && IsWindowVisible(window) && std::string(name) == "#32770" &&
      std::string(title).find("kv:Wahwah") != std::string::npos) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

HWND WaitForFrame(DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  do {
    FrameSearch search;
    EnumWindows(FindFrame, reinterpret_cast<LPARAM>(&search));
    if (search.found) return search.found;
    Sleep(50);
  } while (GetTickCount() - start < timeoutMs);
  return nullptr;
}

TEST(EditorTool, HelpExitsZeroWithTheUsage) {
  const ToolResult r = RunProgram(kTool, {L"--help"});
  EXPECT_EQ(r.exitCode, 0u) << Describe(r);
  EXPECT_NE(r.out.find("usage: wahwah-editor"), std::string::npos) << Describe(r);
  EXPECT_NE(r.out.find("--seconds"), std::string::npos) << Describe(r);
}

TEST(EditorTool, BadInputFailsWithAMessage) {
  ScratchFolder dir;
  WriteBytes(dir.Path(L"text.wav"), {'n', 'o', 't', ' ', 'a', ' ', 'w', 'a', 'v', 'e'});
  WriteBytes(dir.Path(L"empty.wav"), {});
  struct Case {
    std::vector<std::wstring> args;
    unsigned long exitCode;
    const char* message;
  };
  const Case cases[] = {
      {{dir.Path(L"missing.wav")}, 1, "missing.wav"},
      {{dir.Path(L"text.wav")}, 1, "not a WAVE file"},
      {{dir.Path(L"empty.wav")}, 1, "empty.wav"},
      {{L"--seconds", L"0"}, 2, "--seconds"},
      {{L"--seconds"}, 2, "--seconds"},
      {{L"--frobnicate"}, 2, "unknown option --frobnicate"},
      {{L"a.wav", L"b.wav"}, 2, "one too many"},
  };
  for (const Case& c : cases) {
    const ToolResult r = RunProgram(kTool, c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << Describe(r);
    EXPECT_NE(r.err.find("wahwah-editor: error: "), std::string::npos) << Describe(r);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << "expected \"" << c.message << "\"\n"
                                                        << Describe(r);
  }
}

// Without a registered server, a copy of the tool away from the DLL cannot make the
// filter and says where it looked.
TEST(EditorTool, MissingDllFailsWithAMessage) {
  ServerUnregistered unregistered;
  ASSERT_TRUE(unregistered.Ok()) << "regsvr32 /u failed";
  // RunProgram starts programs in the test's folder: the copy goes to a folder below it.
  const std::wstring folder = L"editor-alone-" + std::to_wstring(GetCurrentProcessId());
  const std::wstring copy = folder + L"\\" + kTool;
  ASSERT_TRUE(CreateDirectoryW((ProgramFolder() + folder).c_str(), nullptr));
  ASSERT_TRUE(
      CopyFileW((ProgramFolder() + kTool).c_str(), (ProgramFolder() + copy).c_str(), FALSE));
  // --seconds only bounds the run should the tool find a filter after all.
  const ToolResult r = RunProgram(copy, {L"--seconds", L"3"});
  DeleteFileW((ProgramFolder() + copy).c_str());
  RemoveDirectoryW((ProgramFolder() + folder).c_str());
  EXPECT_EQ(r.exitCode, 1u) << Describe(r);
  EXPECT_NE(r.err.find(KV_DLL_NAME), std::string::npos) << Describe(r);
}

// A short file loops through the effect while the frame is open; the session ends by
// itself and reports how much audio it played, which real-time pace bounds by the wall
// time it took. (Each restart of the graph costs a few tenths of a second of silence
// under Wine, so the open 1.5 s hold about three passes of 0.3 s.)
TEST(EditorTool, SessionShowsTheFrameAndPlaysInRealTime) {
  ScratchFolder dir;
  const std::wstring wav = ShortWav(&dir, 0.3);
  ToolResult r;
  const DWORD start = GetTickCount();
  std::thread run([&] { r = RunProgram(kTool, {L"--seconds", L"1.5", wav}); });
  const HWND frame = WaitForFrame(15000);
  run.join();
  const double wallSeconds = (GetTickCount() - start) / 1000.0;
  EXPECT_NE(frame, nullptr) << "no property frame appeared";
  ASSERT_EQ(r.exitCode, 0u) << Describe(r);
  EXPECT_FALSE(IsWindow(frame)) << "the frame outlived the tool";

  double played = 0.0;
  int passes = 0;
  const size_t at = r.out.find("wahwah-editor: ");
  ASSERT_NE(at, std::string::npos) << Describe(r);
  ASSERT_EQ(std::sscanf(r.out.c_str() + at, "wahwah-editor: %lf s of audio played in %d pass",
                        &played, &passes),
            2)
      << Describe(r);
  EXPECT_GE(passes, 2) << "the 0.3 s file should have looped while the frame was open\n"
                       << Describe(r);
  EXPECT_GE(played, 0.3 * (passes - 1)) << Describe(r);
  EXPECT_LE(played, wallSeconds + 0.1) << "faster than real time\n" << Describe(r);
}

}  // namespace
