// wahwah-render: runs a WAVE file through kv:Wahwah in a DirectShow filter graph.
#include <windows.h>
#include <cstdio>
#include <string>
#include <vector>
#include <wrl/client.h>
#include "engine/ParamTable.h"
#include "tools/render/EffectControl.h"
#include "tools/render/EffectFactory.h"
#include "tools/render/ProgressDisplay.h"
#include "tools/render/RenderGraph.h"
#include "tools/render/RenderOptions.h"
#include "tools/render/RenderSummary.h"
#include "tools/render/SampleConvert.h"
#include "tools/render/ShownPath.h"
#include "tools/render/SinkState.h"
#include "tools/render/TextUtil.h"
#include "tools/render/ToolMain.h"
#include "tools/render/WavReader.h"
#include "tools/render/WavSourceFilter.h"
#include "tools/render/WavWriter.h"
#include "tools/render/WavWriterFilter.h"

using Microsoft::WRL::ComPtr;

namespace {

const char kTool[] = "wahwah-render";

void Warn(const std::string& text) { ToolWarn(kTool, text); }

int Fail(const std::string& text) { return ToolFail(kTool, text); }

// Windows calls this on a thread of its own, so it does no more than set the shared flag with an
// interlocked write. TRUE keeps the default handler from ending the process, which lets the render
// wind down; other events, such as closing the console, get FALSE and pass to the next handler.
BOOL WINAPI OnConsoleControl(DWORD type) {
  if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT) return FALSE;
  InterlockedExchange(&g_renderInterrupted, 1);
  return TRUE;
}

// The input or output as messages and the summary name it.
std::string InputName(const RenderOptions& options) {
  return IsStdStream(options.input) ? "standard input" : ShownPath(options.input);
}
std::string OutputName(const RenderOptions& options) {
  return IsStdStream(options.output) ? "standard output" : ShownPath(options.output);
}

// A path that does not exist gives INVALID_FILE_ATTRIBUTES, which has the directory bit set too,
// so it is ruled out first. A new output file therefore counts as no directory.
bool IsDirectory(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Compares names only and opens no file: both paths are made absolute, then compared without
// regard to case, so song.wav and .\SONG.WAV match. Standard streams never match, since "-" for
// both input and output is a valid pipeline.
bool SamePath(const std::wstring& a, const std::wstring& b) {
  if (IsStdStream(a) || IsStdStream(b)) return false;
  wchar_t fa[MAX_PATH * 4], fb[MAX_PATH * 4];
  DWORD na = GetFullPathNameW(a.c_str(), MAX_PATH * 4, fa, nullptr);
  DWORD nb = GetFullPathNameW(b.c_str(), MAX_PATH * 4, fb, nullptr);
  // GetFullPathNameW returns 0 on failure and the size it needs when the buffer is too small. In
  // both cases the buffer holds no usable path, so it must not reach the comparison.
  return na && nb && na < MAX_PATH * 4 && nb < MAX_PATH * 4 && _wcsicmp(fa, fb) == 0;
}

// Reads the input and decides the format fed to the effect.
bool PrepareInput(const RenderOptions& options, WavInput* input, AudioFormat* fed,
                  std::string* error) {
  if (!ReadWavFile(options.input, input, error)) {
    *error = InputName(options) + ": " + *error;
    return false;
  }
  // The reader's warnings are printed at once, so they show even if a later step fails.
  for (const std::string& w : input->warnings) Warn(InputName(options) + ": " + w);
  if (options.systemSource && options.hasFrames)
    Warn("--frames has no effect with --source system: the WAVE Parser sizes its media samples");
  *fed = input->format;
  // Channels and sampling rate stay those of the file; --format changes the sample type alone.
  if (options.hasFormat) fed->sample = options.format;
  // With the system source ConvertInput does nothing, so the file's samples reach the effect as
  // they are. ParseOptions has already refused any other --format, which leaves the file's own
  // type to check here.
  if (options.systemSource && input->format.sample != SampleFormat::Pcm16) {
    *error = "--source system reads 16-bit PCM files only; " + InputName(options) + " holds " +
             SampleFormatName(input->format.sample) + " samples";
    return false;
  }
  return true;
}

// Settings in their fixed order: record, preset, each --set. Automation and bypass
// come after the pins are connected (the envelopes need the stream's rate).
bool ApplySettings(const RenderOptions& options, EffectControl* effect, std::string* error) {
  std::vector<std::string> warnings;
  // The && chain stops at the first failure, so error keeps the message of the step that failed.
  bool ok = (options.settingsIn.empty() || effect->LoadSettings(options.settingsIn, error)) &&
            (options.preset.empty() || effect->ApplyPreset(options.preset, &warnings, error));
  for (size_t i = 0; ok && i < options.sets.size(); ++i)
    ok = effect->ApplySet(options.sets[i], &warnings, error);
  // Printed even when a setting failed: warnings collected before the failure still reach the user
  // ahead of the error.
  for (const std::string& w : warnings) Warn(w);
  return ok;
}

// BuildGraph calls this after Connect. Segments are added in command-line order, the first failure
// ends the work, and bypass is touched only when asked for.
bool ApplyStreamSettings(const RenderOptions& options, EffectControl* effect, std::string* error) {
  for (const AutomationRequest& a : options.automations)
    if (!effect->AddAutomation(a, error)) return false;
  return !options.bypass || effect->SetBypass(true, error);
}

// The samples the tool's own source delivers, in the format fed to the effect.
bool ConvertInput(const RenderOptions& options, WavInput* input, const AudioFormat& fed,
                  std::vector<unsigned char>* samples, std::string* error) {
  if (options.systemSource) return true;  // the system's File Source reads the file itself
  // With nothing to convert, the buffer changes hands without a copy, and input->data is left with
  // what samples held before.
  if (fed.sample == input->format.sample) {
    samples->swap(input->data);
    return true;
  }
  // The count is in single samples, not frames: 48000 stereo frames are 96000 samples.
  if (!ConvertSamples(input->data.data(), input->frames * input->format.channels,
                      input->format.sample, fed.sample, samples)) {
    *error = "not enough memory to convert the input";
    return false;
  }
  // Swapping with an empty temporary gives the memory back now, where clear() would keep the
  // capacity. Otherwise the unconverted samples would stay in memory for the whole render.
  std::vector<unsigned char>().swap(input->data);
  return true;
}

// With the system source no source filter is made and *source stays null; BuildGraph then goes by
// options.systemSource and never uses it. The own source gets a pointer into samples, so that
// vector must outlive the filter, must not be resized, and does not hold the input any more once
// the effect has run.
bool CreateEndFilters(const RenderOptions& options, const AudioFormat& fed,
                      std::vector<unsigned char>* samples, uint64_t frames, SinkState* sink,
                      ComPtr<IBaseFilter>* source, ComPtr<IBaseFilter>* writer,
                      std::string* error) {
  // The samples are read once and the effect works in place: the stream can be them.
  HRESULT hr = options.systemSource
                   ? S_OK
                   : CreateSpendingWavSourceFilter(fed, samples->data(), frames, options.frames,
                                                   source->GetAddressOf());
  if (SUCCEEDED(hr)) hr = CreateWavWriterFilter(sink, writer->GetAddressOf());
  if (SUCCEEDED(hr)) return true;
  *error = "cannot create the WAV source and writer filters: " + HResultText(hr);
  return false;
}

// Connects the graph, then the settings that need a connected effect, the settings
// record, and the output file.
bool BuildGraph(const RenderOptions& options, IBaseFilter* source, IBaseFilter* effect,
                IBaseFilter* writer, EffectControl* control, RenderGraph* graph,
                RenderSummary* summary, WavWriter* file, const AudioFormat& fed, uint64_t frames,
                std::string* error) {
  // Each step needs the ones before it, and the first failure ends the chain with its message in
  // error. The values are read after automation and bypass are set, so the summary and the saved
  // record show the state the run starts with. The output comes last: a graph that cannot be built
  // never gets as far as creating the file. Standard output is told its data size up front, frames
  // times block size: 48000 frames of 16-bit stereo make 192000 bytes.
  return graph->Create(error) &&
         (options.systemSource ? graph->AddSystemSource(options.input, error)
                               : graph->AddSource(source, error)) &&
         graph->Connect(effect, writer, error) && ApplyStreamSettings(options, control, error) &&
         control->ReadValues(&summary->params, error) &&
         (options.settingsOut.empty() || control->SaveSettings(options.settingsOut, error)) &&
         (IsStdStream(options.output)
              ? file->CreateOnStandardOutput(fed, frames * BlockAlign(fed), error)
              : file->Create(options.output, fed, error));
}

// Automation the mode makes pointless: in Auto Wah, Wah only places the sweep's start.
void WarnIdleAutomation(const RenderOptions& options, const ParamBlock& start) {
  // The starting mode alone does not settle it: if Mode is automated too, the stream may leave
  // Auto Wah, so no warning is given. Wah automated with a start in Manual is also quiet.
  bool wah = false, mode = false;
  for (const AutomationRequest& a : options.automations) {
    wah |= a.index == kParamWah;
    mode |= a.index == kParamMode;
  }
  if (wah && !mode && start.v[kParamMode] == kModeAutoWah)
    Warn(
        "--automate Wah: in Auto Wah mode Wah only sets where the sweep starts, read once "
        "at the start of the stream; add --set Mode=Manual to move the filter with it");
}

void FillSummary(const RenderOptions& options, const AudioFormat& fed, const SinkState& sink,
                 RenderSummary* summary) {
  summary->input = InputName(options);
  summary->output = OutputName(options);
  summary->format = fed;
  // 0 stands for "not chosen here": the WAVE Parser sizes the media samples, and PrintSummary
  // names the system source instead of a number.
  summary->framesPerSample = options.systemSource ? 0 : options.frames;
  summary->systemSource = options.systemSource;
  summary->bypass = options.bypass;
  summary->frames = sink.frames.load();
  summary->automations = options.automations;
  // The summary's peak and clips arrays have two entries, so this needs a format of at most two
  // channels. For mono the second entry keeps its 0.
  for (int c = 0; c < fed.channels; ++c) {
    summary->peak[c] = sink.meter.Peak(c);
    summary->clips[c] = sink.meter.Clips(c);
  }
}

int Render(const RenderOptions& options) {
  // Must come before the path checks: ParseOptions returns at --version without filling in the
  // file names.
  if (options.version) {
    printf("%s %s (%d-bit)\n", kTool, kToolVersion, static_cast<int>(sizeof(void*) * 8));
    return kExitOk;
  }
  // Both path checks run before the input is read, so a wrong output name costs no time.
  if (SamePath(options.input, options.output)) return Fail("the output must not be the input file");
  if (!IsStdStream(options.output) && IsDirectory(options.output))
    return Fail(OutputName(options) + ": is a directory; name the output file");
  WavInput input;
  AudioFormat fed;
  // Declared ahead of the filters so that it is destroyed after them; the own source works on this
  // memory.
  std::vector<unsigned char> samples;
  std::string error;
  if (!PrepareInput(options, &input, &fed, &error) ||
      !ConvertInput(options, &input, fed, &samples, &error))
    return Fail(error);

  ComPtr<IBaseFilter> effect;
  RenderSummary summary;
  EffectControl control;
  // The effect gets its record, preset and --set values while still outside the graph; BuildGraph
  // connects it later with these in place.
  if (FAILED(CreateEffect(effect.GetAddressOf(), &summary.effectOrigin, &error)) ||
      !control.Attach(effect.Get(), &error) || !ApplySettings(options, &control, &error))
    return Fail(error);

  // Declared in this order so the graph goes first and the file last.
  WavWriter file;
  SinkState sink(&file, fed);
  ComPtr<IBaseFilter> source, writer;
  RenderGraph graph;
  if (!CreateEndFilters(options, fed, &samples, input.frames, &sink, &source, &writer, &error) ||
      !BuildGraph(options, source.Get(), effect.Get(), writer.Get(), &control, &graph, &summary,
                  &file, fed, input.frames, &error))
    return Fail(error);
  WarnIdleAutomation(options, summary.params);

  ProgressDisplay progress(!options.quiet, input.frames, fed.samplesPerSec);
  // The result is kept rather than tested at once, so that the graph is stopped and the progress
  // display finished on failure as well, before an error is printed.
  const bool ran = graph.Run(&sink, &progress, &summary.wallSeconds, &error);
  graph.Stop();
  progress.Finish();
  if (!ran) return Fail(error);
  // A run that ended without an error can still have delivered too little. The count is compared
  // before Commit, so a short output is reported as a failure and not committed.
  if (sink.frames.load() != input.frames)
    return Fail("only " + std::to_string(sink.frames.load()) + " of " +
                std::to_string(input.frames) + " frames reached the writer");
  // Reached only after a complete run; each failure above returns without committing the file.
  if (!file.Commit(&error)) return Fail(error);
  FillSummary(options, fed, sink, &summary);
  // With the samples on standard output, the summary goes with the messages.
  if (!options.quiet) PrintSummary(summary, IsStdStream(options.output) ? stderr : stdout);
  return kExitOk;
}

}  // namespace

int main() {
  const ConsoleTool tool = {kTool, UsageText(), OnConsoleControl, false};
  return RunConsoleTool<RenderOptions>(tool, ParseOptions, Render);
}
