// wahwah-editor: opens the kv:Wahwah editor as a host does, with audio running.
#include <windows.h>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>
#include <wrl/client.h>
#include "tools/editor/EditorOptions.h"
#include "tools/editor/LoopingPlayback.h"
#include "tools/editor/PropertyFrame.h"
#include "tools/render/DemoRiff.h"
#include "tools/render/EffectFactory.h"
#include "tools/render/TextUtil.h"
#include "tools/render/ToolMain.h"
#include "tools/render/WavReader.h"

using Microsoft::WRL::ComPtr;

namespace {

const char kTool[] = "wahwah-editor";
const double kDemoSeconds = 10.0;
const UINT kGraphEvent = WM_APP + 1;
const UINT kCloseRequest = WM_APP + 2;  // posted by the console handler (another thread)
const UINT_PTR kCloseTimer = 1;
const UINT kRetryMs = 100;
const wchar_t kCaption[] = L"kv:Wahwah";

int Fail(const std::string& text) { return ToolFail(kTool, text); }

// What the tool's hidden window sees while the frame runs its modal loop.
struct Session {
  LoopingPlayback playback;
  std::string streamError;  // the reason the stream stopped, if it did
};

HWND g_window = nullptr;  // for the console handler

// Closes the frame; when it is not up yet (a very short --seconds), tries again soon.
void CloseEditor(HWND window) {
  HWND frame = FindPropertyFrame();
  if (frame)
    CloseFrame(frame);
  else
    SetTimer(window, kCloseTimer, kRetryMs, nullptr);
}

LRESULT CALLBACK SessionWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Session* session = reinterpret_cast<Session*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!session) return DefWindowProcW(window, message, wParam, lParam);
  switch (message) {
    case kGraphEvent:
      if (session->streamError.empty() && !session->playback.HandleEvents(&session->streamError)) {
        session->playback.Stop();
        CloseEditor(window);
      }
      return 0;
    case WM_TIMER:
      if (wParam == kCloseTimer) {
        KillTimer(window, kCloseTimer);
        CloseEditor(window);
      }
      return 0;
    case kCloseRequest: CloseEditor(window); return 0;
    default: return DefWindowProcW(window, message, wParam, lParam);
  }
}

BOOL WINAPI OnConsoleControl(DWORD type) {
  if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT && type != CTRL_CLOSE_EVENT) return FALSE;
  if (g_window) PostMessageW(g_window, kCloseRequest, 0, 0);
  return TRUE;
}

// A message-only window: it receives the graph's events and the timers on the
// thread that runs the frame, and is never listed among the thread's windows.
HWND CreateSessionWindow(Session* session, std::string* error) {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = SessionWindowProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"wahwah-editor session";
  if (!RegisterClassW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    *error = "cannot register a window class: " + SystemMessage(GetLastError());
    return nullptr;
  }
  HWND window = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                wc.hInstance, nullptr);
  if (!window) {
    *error = "cannot create a window: " + SystemMessage(GetLastError());
    return nullptr;
  }
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(session));
  return window;
}

// The samples to play: the file as stored (the effect takes every format the reader
// accepts), or the demo riff.
bool LoadAudio(const EditorOptions& options, WavInput* audio, std::string* error) {
  if (options.input.empty()) {
    const std::vector<short> riff = SynthesizeDemoRiff(kDemoSeconds);
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(riff.data());
    audio->format = DemoRiffFormat();
    audio->frames = riff.size() / static_cast<size_t>(audio->format.channels);
    audio->data.assign(bytes, bytes + riff.size() * sizeof(short));
    return true;
  }
  if (!ReadWavFile(options.input, audio, error)) {
    *error = Utf8(options.input) + ": " + *error;
    return false;
  }
  for (const std::string& w : audio->warnings) ToolWarn(kTool, Utf8(options.input) + ": " + w);
  if (audio->frames == 0) {
    *error = Utf8(options.input) + ": the file holds no samples to play";
    return false;
  }
  return true;
}

int RunEditor(const EditorOptions& options) {
  WavInput audio;
  std::string error;
  if (!LoadAudio(options, &audio, &error)) return Fail(error);

  ComPtr<IBaseFilter> effect;
  std::string origin;
  if (FAILED(CreateEffect(effect.GetAddressOf(), &origin, &error))) return Fail(error);

  Session session;
  HWND window = CreateSessionWindow(&session, &error);
  if (!window) return Fail(error);
  g_window = window;
  bool ok = session.playback.Build(effect.Get(), audio.format, audio.data.data(), audio.frames,
                                   window, kGraphEvent, &error) &&
            session.playback.Start(&error);
  if (ok && options.seconds > 0.0)
    SetTimer(window, kCloseTimer, static_cast<UINT>(std::lround(options.seconds * 1000.0)),
             nullptr);
  if (ok) ok = ShowPropertyFrame(effect.Get(), kCaption, &error);

  g_window = nullptr;
  KillTimer(window, kCloseTimer);
  session.playback.Stop();
  DestroyWindow(window);
  if (!ok) return Fail(error);
  if (!session.streamError.empty()) return Fail(session.streamError);
  printf("wahwah-editor: %.1f s of audio played in %d pass%s of %s\n",
         session.playback.PlayedSeconds(), session.playback.Passes(),
         session.playback.Passes() == 1 ? "" : "es",
         options.input.empty() ? "the demo riff" : Utf8(options.input).c_str());
  return kExitOk;
}

}  // namespace

int main() {
  // The property frame and its pages need a single-threaded apartment.
  const ConsoleTool tool = {kTool, EditorUsageText(), OnConsoleControl, true};
  return RunConsoleTool<EditorOptions>(tool, ParseEditorOptions, RunEditor);
}
