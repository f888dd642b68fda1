#include "tools/validate/AllocFailTrials.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <dshow.h>
#include <medparam.h>
#include <ocidl.h>
#include <olectl.h>

#include "HostInterfaces.h"
#include "IQvPlugInProp.h"
#include "StreamUnits.h"
#include "controls/PushButton.h"
#include "kvGuids.h"
#include "presets/PresetStore.h"
#include "resources/ResourceIds.h"
#include "tools/validate/AllocHooks.h"
#include "tools/validate/HostObjects.h"
#include "tools/validate/ResourceCounts.h"
#include "tools/validate/ValidateChain.h"

namespace {

const long kMostPointsPerStep = 20000;
const int kManualMode = 0;  // the mode in which Wah sets the position
char g_where[160] = "";     // the step and failure point under way, for a report on abort

void ReportAbort() {
  std::printf(
      "\nFAIL [allocation-failures]: the filter aborted (an exception it did not catch) "
      "at %s\n",
      g_where);
  std::fflush(stdout);
}

LONG WINAPI ReportCrash(EXCEPTION_POINTERS* e) {
  std::printf("\nFAIL [allocation-failures]: exception 0x%08lX at %p at %s\n",
              static_cast<unsigned long>(e->ExceptionRecord->ExceptionCode),
              e->ExceptionRecord->ExceptionAddress, g_where);
  std::fflush(stdout);
  return EXCEPTION_CONTINUE_SEARCH;
}

std::string Hex(HRESULT hr) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(hr));
  return text;
}

bool SameBlock(const ParamBlock& a, const ParamBlock& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// What a host can see of the filter's settings.
struct Settings {
  ParamBlock block = {};
  int setup = 0;
  BOOL bypass = FALSE;
  bool operator==(const Settings& o) const {
    return SameBlock(block, o.block) && setup == o.setup && bypass == o.bypass;
  }
};

Settings ReadSettings(IQvPlugInProp* prop) {
  Settings s;
  prop->GetAllParams(&s.block);
  s.setup = prop->GetSetup();
  s.bypass = prop->GetBypass();
  return s;
}

// --- the filter between our source and sink -----------------------------------------------

struct Fixture {
  Chain chain;
  IQvPlugInProp* prop = nullptr;
  IMediaParams* params = nullptr;
  IPersistStream* persist = nullptr;
  StreamFormat format{};

  ~Fixture() { Close(); }
  // Created; connected in f when connect; running when run.
  bool Open(TrialContext& c, const StreamFormat& f, bool connect, bool run) {
    format = f;
    if (FAILED(chain.Create())) return c.Fail("the filter could not be created");
    prop = Query<IQvPlugInProp>(chain.effect, IID_IQvPlugInProp);
    params = Query<IMediaParams>(chain.effect, IID_IMediaParams);
    persist = Query<IPersistStream>(chain.effect, IID_IPersistStream);
    if (!prop || !params || !persist) return c.Fail("the filter lacks one of its interfaces");
    if (connect && FAILED(chain.Connect(f, 65536)))
      return c.Fail("connection refused for %s", f.Describe().c_str());
    if (run && FAILED(chain.Run())) return c.Fail("run failed");
    return true;
  }
  void Close() {
    Release(prop);
    Release(params);
    Release(persist);
    chain.Destroy();
  }
  // The output of a fixed input, pushed as a few samples at fixed times; empty when a
  // sample was not delivered whole.
  std::vector<BYTE> Probe() {
    std::vector<BYTE> out;
    const long frame = format.channels * (format.bits / 8);
    const long frames = 700;
    std::vector<BYTE> input(static_cast<size_t>(frame * frames));
    uint32_t x = 12345;
    for (size_t i = 0; i + 1 < input.size(); i += 2) {
      x = x * 1103515245u + 12345u;
      const INT16 v = static_cast<INT16>((x >> 16) & 0x7FFF) - 16384;
      if (format.bits == 16) std::memcpy(&input[i], &v, 2);
    }
    if (format.bits != 16) {
      const size_t count = input.size() / (format.bits / 8);
      for (size_t i = 0; i < count; ++i) {
        x = x * 1103515245u + 12345u;
        const double v = static_cast<double>(static_cast<int>(x >> 16) - 32768) / 40000.0;
        if (format.bits == 32) {
          const float f = static_cast<float>(v);
          std::memcpy(&input[i * 4], &f, 4);
        } else {
          std::memcpy(&input[i * 8], &v, 8);
        }
      }
    }
    for (int block = 0; block < 4; ++block) {
      const REFERENCE_TIME start =
          static_cast<REFERENCE_TIME>(block) * frames * kUnitsPerSecond / format.rate;
      const REFERENCE_TIME stop = start + 1;
      IMediaSample* sample = nullptr;
      if (FAILED(
              chain.source->Fill(input.data(), frame * frames, block == 0, &start, &stop, &sample)))
        return {};
      const HRESULT hr = chain.source->Deliver(sample);
      BYTE* p = nullptr;
      sample->GetPointer(&p);
      if (hr == S_OK && p) out.insert(out.end(), p, p + sample->GetActualDataLength());
      sample->Release();
      if (hr != S_OK) return {};
    }
    return out;
  }
};

StreamFormat PcmFormat(DWORD rate) { return {WAVE_FORMAT_PCM, 2, rate, 16, 18}; }

StreamFormat SeededFormat(Rng& rng) {
  static const DWORD kRates[] = {22050, 44100, 48000, 96000};
  static const WORD kBits[] = {16, 32, 64};
  StreamFormat f = PcmFormat(kRates[rng.Below(4)]);
  f.bits = kBits[rng.Below(3)];
  if (f.bits != 16) f.tag = WAVE_FORMAT_IEEE_FLOAT;
  f.channels = static_cast<WORD>(1 + rng.Below(2));
  return f;
}

// --- the walk ---------------------------------------------------------------------------------

// One host operation. Prepare and Finish run with nothing refused; Act runs once with an
// allocation refused and, when one was, once more to show that the next call succeeds.
class Step {
public:
  virtual ~Step() = default;
  virtual const char* Name() const = 0;
  virtual bool Prepare(TrialContext& c) = 0;
  virtual HRESULT Act() = 0;
  // After an Act that had an allocation refused: its result and the state it left.
  virtual bool CheckRefused(TrialContext& c, HRESULT hr) = 0;
  // After an Act that ran with nothing refused. The first such run (the warm-up) may keep
  // what the others are compared with.
  virtual bool CheckDone(TrialContext& c, HRESULT hr) = 0;
  virtual void Finish() = 0;
  // A refused Act gives back every block it took (false where a refused call may keep what
  // it did before the failure, as the documented partial change of an envelope set does).
  virtual bool GivesBackAll() const { return true; }
  // The step opens windows (and files): its handles, GDI objects and windows are counted.
  virtual bool MakesWindows() const { return false; }
};

BOOL CALLBACK CountWindow(HWND window, LPARAM count) {
  ++*reinterpret_cast<long*>(count);
  EnumChildWindows(window, CountWindow, count);
  return TRUE;
}

// What a page leaves behind: GDI objects and this thread's windows (where the walk makes
// them), and in the long form the kernel handles (a scan of seconds).
ResourceCounts CountWindowResources(bool handles) {
  ResourceCounts r;
  r.gdiObjects = CountGdiObjects();
  EnumThreadWindows(GetCurrentThreadId(), CountWindow, reinterpret_cast<LPARAM>(&r.windows));
  r.handles = handles ? CountKernelHandles() : 0;
  return r;
}

// One run of a step with allocation n refused (0: none); false when nothing was refused
// (the step makes fewer allocations) or a check failed.
bool RunRefusing(TrialContext& c, Step& step, long n) {
  if (n == 0)
    std::snprintf(g_where, sizeof g_where, "step \"%s\", nothing refused", step.Name());
  else
    std::snprintf(g_where, sizeof g_where, "step \"%s\", allocation %ld refused", step.Name(), n);
  WatchStep(g_where);
  // Counts what this thread's calls take and free: a thread of an earlier trial may free its
  // runtime data whenever it ends, which is not the step's doing.
  const AllocTally start = WatchThisThread();
  if (!step.Prepare(c)) {
    step.Finish();
    c.failure = std::string(g_where) + ": " + c.failure;
    return false;
  }
  const AllocTally prepared = CurrentAllocTally();
  Answers().messages.clear();
  ArmAllocFailure(n);
  HRESULT hr = step.Act();
  const bool refused = DisarmAllocFailure();
  if (refused) {
    if (step.CheckRefused(c, hr)) {
      const AllocTally left = CurrentAllocTally();
      // A call that failed gives back what it took; one that absorbed the refusal and
      // succeeded holds what success holds.
      if (FAILED(hr) && step.GivesBackAll() && left != prepared)
        c.Fail("the refused call kept %ld blocks (%lld bytes) more: %s",
               left.blocks - prepared.blocks, left.bytes - prepared.bytes,
               DescribeBlocksSince(prepared, Server().module).c_str());
    }
    if (c.failure.empty() && SUCCEEDED(hr)) {
      step.CheckDone(c, hr);  // absorbed: the result must be whole
    } else if (c.failure.empty()) {
      hr = step.Act();
      if (!step.CheckDone(c, hr) && c.failure.empty()) c.Fail("the next call failed");
      if (!c.failure.empty()) c.failure = "the next call: " + c.failure;
    }
  } else {
    step.CheckDone(c, hr);
  }
  step.Finish();
  const AllocTally end = CurrentAllocTally();
  if (c.failure.empty() && end != start)
    c.Fail(
        "after teardown the filter holds %ld blocks (%lld bytes) more than before: %s; "
        "freed of those held before: %s (this thread %lu)",
        end.blocks - start.blocks, end.bytes - start.bytes,
        DescribeBlocksSince(start, Server().module).c_str(),
        DescribeOldBlocksFreed(Server().module).c_str(),
        static_cast<unsigned long>(GetCurrentThreadId()));
  if (!c.failure.empty()) {
    c.failure = std::string(g_where) +
                (refused ? " (made at" + RefusedCallers(Server().module) + ")" : "") + ": " +
                c.failure;
    return false;
  }
  return refused;
}

// Refuses allocation first, first + stride, ... until a run reaches no more; the runs
// that had one refused.
long RefuseEach(TrialContext& c, Step& step, long first, long stride) {
  long refused = 0;
  for (long n = first; n <= kMostPointsPerStep && RunRefusing(c, step, n); n += stride) ++refused;
  return refused;
}

// Runs a step with nothing refused (the warm-up, which also sets what later runs are
// compared with), then with each allocation refused in turn (every stride-th); the number
// of failure points reached. allocations: the warm-up's count.
long Walk(TrialContext& c, Step& step, long stride, long* allocations) {
  RunRefusing(c, step, 0);
  *allocations = AllocationsCounted();  // of the last Act: the warm-up's, nothing refused
  if (!c.failure.empty()) return 0;
  const long first =
      stride > 1 ? 1 + static_cast<long>(c.rng.Below(static_cast<uint32_t>(stride))) : 1;
  if (!step.MakesWindows()) return RefuseEach(c, step, first, stride);
  // GDI objects, windows and handles for the steps that make them.
  // Leaks grow with each pass where the platform's caches fill once: a growth after the
  // first pass is looked at again over a second.
  ResourceCounts before = CountWindowResources(c.longRun);
  const long points = RefuseEach(c, step, first, stride);
  if (!c.failure.empty()) return points;
  for (int pass = 0; pass < 2; ++pass) {
    ResourceCounts after = CountWindowResources(c.longRun);
    const std::string grown = ResourceGrowth(before, after, 0);
    if (grown.empty()) break;
    if (pass == 1) {
      c.Fail("step \"%s\": over a second pass of %ld failure points the process holds more: %s",
             step.Name(), points, grown.c_str());
      break;
    }
    before = after;
    RefuseEach(c, step, first, stride);
    if (!c.failure.empty()) break;
  }
  return points;
}

// --- create -------------------------------------------------------------------------------

class CreateStep : public Step {
public:
  const char* Name() const override { return "create the filter"; }
  bool Prepare(TrialContext&) override {
    filter_ = nullptr;
    return true;
  }
  HRESULT Act() override {
    Release(filter_);
    return CreateEffect(&filter_);
  }
  bool CheckRefused(TrialContext& c, HRESULT hr) override {
    if (hr != E_OUTOFMEMORY) return c.Fail("creation gave %s, not E_OUTOFMEMORY", Hex(hr).c_str());
    if (filter_) return c.Fail("a refused creation handed out an object");
    const HRESULT unload = Server().canUnloadNow();
    if (unload != S_OK)
      return c.Fail("DllCanUnloadNow is %s after the refusal", Hex(unload).c_str());
    return true;
  }
  bool CheckDone(TrialContext& c, HRESULT hr) override {
    if (hr != S_OK || !filter_) return c.Fail("creation gave %s", Hex(hr).c_str());
    IQvPlugInProp* prop = Query<IQvPlugInProp>(filter_, IID_IQvPlugInProp);
    if (!prop) return c.Fail("the filter has no IQvPlugInProp");
    const Settings s = ReadSettings(prop);
    prop->Release();
    if (!haveFresh_) {
      fresh_ = s;
      haveFresh_ = true;
    } else if (!(s == fresh_)) {
      return c.Fail("a filter created after a refusal starts with other settings");
    }
    return true;
  }
  void Finish() override {
    if (filter_ && filter_->Release() != 0) std::printf("(the filter kept references)\n");
    filter_ = nullptr;
  }

private:
  IBaseFilter* filter_ = nullptr;
  Settings fresh_;
  bool haveFresh_ = false;
};

// A step on a fixture of its own in format_, made by Prepare and deleted by Finish.
class FixtureStep : public Step {
public:
  explicit FixtureStep(const StreamFormat& f) : format_(f) {}
  void Finish() override {
    delete fixture_;
    fixture_ = nullptr;
  }

protected:
  bool OpenFixture(TrialContext& c, bool connect, bool run) {
    fixture_ = new Fixture();
    return fixture_->Open(c, format_, connect, run);
  }
  StreamFormat format_;
  Fixture* fixture_ = nullptr;
};

// --- connect ------------------------------------------------------------------------------

bool Connected(IPin* pin) {
  IPin* other = nullptr;
  const HRESULT hr = pin->ConnectedTo(&other);
  if (other) other->Release();
  return hr == S_OK;
}

// One of the two connections a graph makes: the input (from the source) or, with the input
// connected, the output (to the sink).
class ConnectStep : public FixtureStep {
public:
  ConnectStep(const StreamFormat& f, bool output) : FixtureStep(f), output_(output) {}
  const char* Name() const override { return output_ ? "connect the output" : "connect the input"; }
  bool Prepare(TrialContext& c) override {
    if (!OpenFixture(c, false, false)) return false;
    Chain& ch = fixture_->chain;
    MakeStreamType(&ch.source->Pin()->offered, format_);
    ch.sink->Pin()->format = format_;
    if (output_ && FAILED(ch.source->Pin()->Connect(ch.input, nullptr)))
      return c.Fail("the input could not be connected");
    return true;
  }
  HRESULT Act() override {
    Chain& ch = fixture_->chain;
    return output_ ? ch.output->Connect(ch.sink->Pin(), nullptr)
                   : ch.source->Pin()->Connect(ch.input, nullptr);
  }
  bool CheckRefused(TrialContext& c, HRESULT hr) override {
    Chain& ch = fixture_->chain;
    IPin* ours = output_ ? ch.output : ch.input;
    IPin* peer = output_ ? static_cast<IPin*>(ch.sink->Pin()) : ch.source->Pin();
    if (SUCCEEDED(hr)) return true;  // the refusal was absorbed; CheckDone decides
    if (Connected(ours) || Connected(peer))
      return c.Fail("a connection that failed (%s) left a pin connected", Hex(hr).c_str());
    if (output_ && !Connected(ch.input))
      return c.Fail("a refused output connection undid the input");
    return true;
  }
  bool CheckDone(TrialContext& c, HRESULT hr) override {
    if (FAILED(hr)) return c.Fail("connection gave %s", Hex(hr).c_str());
    Chain& ch = fixture_->chain;
    if (!output_ && FAILED(ch.output->Connect(ch.sink->Pin(), nullptr)))
      return c.Fail("the output could not be connected after the input");
    if (FAILED(ch.Run())) return c.Fail("run after the connection failed");
    const std::vector<BYTE> out = fixture_->Probe();
    if (out.empty()) return c.Fail("the connected filter processed nothing");
    if (reference_.empty())
      reference_ = out;
    else if (out != reference_)
      return c.Fail("the output differs from a clean connection's");
    return true;
  }

private:
  bool output_;
  std::vector<BYTE> reference_;
};

// --- run and stream -----------------------------------------------------------------------

class RunStep : public FixtureStep {
public:
  explicit RunStep(const StreamFormat& f) : FixtureStep(f) {}
  const char* Name() const override { return "run"; }
  bool Prepare(TrialContext& c) override { return OpenFixture(c, true, false); }
  HRESULT Act() override { return fixture_->chain.Run(); }
  bool CheckRefused(TrialContext& c, HRESULT hr) override {
    if (SUCCEEDED(hr)) return true;
    if (hr != E_OUTOFMEMORY) return c.Fail("a refused start gave %s", Hex(hr).c_str());
    return true;
  }
  bool CheckDone(TrialContext& c, HRESULT hr) override {
    if (FAILED(hr)) return c.Fail("run gave %s", Hex(hr).c_str());
    if (fixture_->Probe().empty()) return c.Fail("the running filter processed nothing");
    return true;
  }
};

class StreamStep : public FixtureStep {
public:
  explicit StreamStep(const StreamFormat& f) : FixtureStep(f) {}
  const char* Name() const override { return "stream"; }
  bool Prepare(TrialContext& c) override {
    if (!OpenFixture(c, true, true)) return false;
    const long frame = format_.channels * (format_.bits / 8);
    input_.assign(static_cast<size_t>(frame * 1024), 0);
    for (size_t i = 0; i < input_.size(); ++i) input_[i] = static_cast<BYTE>(i * 37 + (i >> 5));
    delivered_ = fixture_->chain.sink->Pin()->findings.samples.load();
    return true;
  }
  HRESULT Act() override {
    const REFERENCE_TIME t = 0;
    return fixture_->chain.Push(input_.data(), static_cast<long>(input_.size()), false, &t, true);
  }
  bool CheckRefused(TrialContext& c, HRESULT hr) override {
    const long now = fixture_->chain.sink->Pin()->findings.samples.load();
    if (hr == S_OK) return now == delivered_ + 1 || c.Fail("an accepted sample was not delivered");
    if (hr != E_OUTOFMEMORY) return c.Fail("a refused sample gave %s", Hex(hr).c_str());
    if (now != delivered_) return c.Fail("a refused sample was delivered all the same");
    return true;
  }
  bool CheckDone(TrialContext& c, HRESULT hr) override {
    if (hr != S_OK) return c.Fail("a sample gave %s", Hex(hr).c_str());
    if (!CheckSink(c)) return false;
    if (fixture_->Probe().empty()) return c.Fail("the stream stopped after the sample");
    return CheckSink(c);
  }

private:
  bool CheckSink(TrialContext& c) {
    const SinkFindings& f = fixture_->chain.sink->Pin()->findings;
    if (f.nonFinite.load() || f.badLength.load() || f.notInPlace.load())
      return c.Fail("the sink found %ld non-finite, %ld wrong-length, %ld moved samples",
                    f.nonFinite.load(), f.badLength.load(), f.notInPlace.load());
    return true;
  }
  std::vector<BYTE> input_;
  long delivered_ = 0;
};

// --- parameters, envelopes, settings --------------------------------------------------------

// Steps on a connected, running filter whose outcome is its settings and what it then
// renders, compared with a clean run's.
class LiveStep : public FixtureStep {
public:
  explicit LiveStep(const StreamFormat& f) : FixtureStep(f) {}
  bool Prepare(TrialContext& c) override {
    if (!OpenFixture(c, true, true)) return false;
    Setup();
    before_ = ReadSettings(fixture_->prop);
    return true;
  }
  bool CheckRefused(TrialContext& c, HRESULT hr) override {
    if (SUCCEEDED(hr)) return true;  // the refusal was absorbed; CheckDone decides
    if (hr != E_OUTOFMEMORY) return c.Fail("the refused call gave %s", Hex(hr).c_str());
    if (!MayKeepPart() && !(ReadSettings(fixture_->prop) == before_))
      return c.Fail("the refused call changed the settings");
    return true;
  }
  bool CheckDone(TrialContext& c, HRESULT hr) override {
    if (FAILED(hr)) return c.Fail("the call gave %s", Hex(hr).c_str());
    const Settings s = ReadSettings(fixture_->prop);
    const std::vector<BYTE> out = fixture_->Probe();
    if (out.empty()) return c.Fail("the filter processed nothing afterwards");
    if (!haveReference_) {
      reference_ = s;
      referenceOut_ = out;
      haveReference_ = true;
      return true;
    }
    if (!(s == reference_)) return c.Fail("the settings differ from a clean run's");
    if (out != referenceOut_) return c.Fail("the output differs from a clean run's");
    return true;
  }

protected:
  virtual void Setup() {}
  // True where a refused call may leave earlier parts of its change (checked by CheckDone).
  virtual bool MayKeepPart() const { return false; }

private:
  Settings before_;
  Settings reference_;
  std::vector<BYTE> referenceOut_;
  bool haveReference_ = false;
};

class ParametersStep : public LiveStep {
public:
  using LiveStep::LiveStep;
  const char* Name() const override { return "set parameters"; }
  HRESULT Act() override {
    IQvPlugInProp* p = fixture_->prop;
    ParamBlock block;
    p->GetAllParams(&block);
    block.v[1] = 70;
    block.v[3] = 80;
    HRESULT hr = p->SetAllParams(&block);
    static const int kValues[kParamCount] = {2,   30,  300, 60,  -30,  2500, 40,
                                             -20, 100, 40,  300, -150, 200,  80};
    for (int i = 0; i < kParamCount && SUCCEEDED(hr); ++i)
      hr = (p->*kParamAccessors[i].set)(kValues[i], i % 2 == 0);
    if (SUCCEEDED(hr)) hr = p->SaveUndo(kUndoSnapshotAlways);
    if (SUCCEEDED(hr)) hr = p->SetWah(20, TRUE);
    if (SUCCEEDED(hr)) hr = p->Undo();
    if (SUCCEEDED(hr)) hr = p->CopySetup(0, 1);
    if (SUCCEEDED(hr)) hr = p->SelectSetup(1);
    if (SUCCEEDED(hr)) hr = p->SetBypass(FALSE);
    for (DWORD i = 0; i < 3 && SUCCEEDED(hr); ++i)
      hr = fixture_->params->SetParam(i + 4, 0.25f * static_cast<float>(i + 1));
    if (SUCCEEDED(hr)) hr = fixture_->params->SetTimeFormat(kvGUID_TIME_REFERENCE, 0);
    return hr;
  }
};

class ParamTextStep : public LiveStep {
public:
  using LiveStep::LiveStep;
  const char* Name() const override { return "parameter texts"; }
  HRESULT Act() override {
    IMediaParamInfo* info = Query<IMediaParamInfo>(fixture_->chain.effect, IID_IMediaParamInfo);
    if (!info) return E_NOINTERFACE;
    HRESULT hr = S_OK;
    for (DWORD i = 0; i < kParamCount && SUCCEEDED(hr); ++i) {
      WCHAR* text = reinterpret_cast<WCHAR*>(1);
      hr = info->GetParamText(i, &text);
      if (FAILED(hr) && text != nullptr && text != reinterpret_cast<WCHAR*>(1)) hr = E_UNEXPECTED;
      if (SUCCEEDED(hr) && (!text || !text[0])) hr = E_UNEXPECTED;
      if (SUCCEEDED(hr)) FreeModuleTaskMemory(text);
    }
    info->Release();
    return hr;
  }
};

// Segments that move the Wah position in Manual mode.
void WahSegments(MP_ENVELOPE_SEGMENT (&s)[3], float from) {
  for (int i = 0; i < 3; ++i) {
    s[i] = {};
    s[i].rtStart = static_cast<REFERENCE_TIME>(i) * 150000;
    s[i].rtEnd = s[i].rtStart + 150000;
    s[i].valStart = from + 0.1f * static_cast<float>(i);
    s[i].valEnd = from + 0.1f * static_cast<float>(i + 1);
    s[i].iCurve = i == 1 ? MP_CURVE_SINE : MP_CURVE_LINEAR;
  }
}

class EnvelopeStep : public LiveStep {
public:
  EnvelopeStep(const StreamFormat& f, bool all) : LiveStep(f), all_(all) {}
  const char* Name() const override { return all_ ? "add envelopes to all" : "add envelopes"; }
  HRESULT Act() override {
    MP_ENVELOPE_SEGMENT s[3];
    WahSegments(s, 0.2f);
    // The all-parameters form is documented to keep the envelopes it changed before an error.
    return fixture_->params->AddEnvelope(all_ ? DWORD(-1) : 1, 3, s);
  }
  bool GivesBackAll() const override { return !all_; }

protected:
  void Setup() override {
    fixture_->prop->SetMode(kManualMode, FALSE);
    // A segment already there, so an addition grows an envelope as well as starting one.
    MP_ENVELOPE_SEGMENT s[3];
    WahSegments(s, 0.5f);
    s[0].rtStart = s[0].rtEnd = 9000000;
    fixture_->params->AddEnvelope(2, 1, s);
  }
  bool MayKeepPart() const override { return all_; }

private:
  bool all_;
};

// The 76-byte record of other settings, for Load.
std::vector<BYTE> OtherRecord(IPersistStream* persist, IQvPlugInProp* prop) {
  const Settings saved = ReadSettings(prop);
  ParamBlock other = saved.block;
  other.v[1] = 90;
  other.v[2] = 700;
  other.v[13] = 60;
  prop->SetAllParams(&other);
  std::vector<BYTE> record;
  IStream* stream = nullptr;
  if (SUCCEEDED(CreateStreamOnHGlobal(nullptr, TRUE, &stream))) {
    persist->Save(stream, FALSE);
    STATSTG st = {};
    stream->Stat(&st, STATFLAG_NONAME);
    record.resize(static_cast<size_t>(st.cbSize.QuadPart));
    LARGE_INTEGER zero = {};
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    ULONG read = 0;
    stream->Read(record.data(), static_cast<ULONG>(record.size()), &read);
    stream->Release();
  }
  prop->SetAllParams(&saved.block);
  return record;
}

class SaveStep : public LiveStep {
public:
  using LiveStep::LiveStep;
  const char* Name() const override { return "save settings"; }
  bool Prepare(TrialContext& c) override {
    if (!LiveStep::Prepare(c)) return false;
    return SUCCEEDED(CreateStreamOnHGlobal(nullptr, TRUE, &stream_)) ||
           c.Fail("no stream to save to");
  }
  HRESULT Act() override {
    LARGE_INTEGER zero = {};
    stream_->Seek(zero, STREAM_SEEK_SET, nullptr);
    ULARGE_INTEGER size = {};
    HRESULT hr = fixture_->persist->GetSizeMax(&size);
    if (SUCCEEDED(hr)) hr = fixture_->persist->Save(stream_, TRUE);
    return hr;
  }
  bool CheckDone(TrialContext& c, HRESULT hr) override {
    if (!LiveStep::CheckDone(c, hr)) return false;
    STATSTG st = {};
    stream_->Stat(&st, STATFLAG_NONAME);
    if (st.cbSize.QuadPart != kSettingsRecordBytes)
      return c.Fail("the saved record has %lu bytes",
                    static_cast<unsigned long>(st.cbSize.QuadPart));
    return true;
  }
  void Finish() override {
    Release(stream_);
    LiveStep::Finish();
  }

private:
  IStream* stream_ = nullptr;
};

class LoadStep : public LiveStep {
public:
  using LiveStep::LiveStep;
  const char* Name() const override { return "load settings"; }
  bool Prepare(TrialContext& c) override {
    if (!LiveStep::Prepare(c)) return false;
    record_ = OtherRecord(fixture_->persist, fixture_->prop);
    if (record_.size() != kSettingsRecordBytes) return c.Fail("no record to load");
    return SUCCEEDED(CreateStreamOnHGlobal(nullptr, TRUE, &stream_)) ||
           c.Fail("no stream to load from");
  }
  HRESULT Act() override {
    LARGE_INTEGER zero = {};
    stream_->Seek(zero, STREAM_SEEK_SET, nullptr);
    ULONG written = 0;
    stream_->Write(record_.data(), static_cast<ULONG>(record_.size()), &written);
    stream_->Seek(zero, STREAM_SEEK_SET, nullptr);
    return fixture_->persist->Load(stream_);
  }
  void Finish() override {
    Release(stream_);
    LiveStep::Finish();
  }

private:
  IStream* stream_ = nullptr;
  std::vector<BYTE> record_;
};

// --- the page -----------------------------------------------------------------------------

void Pump() {
  MSG m;
  for (int i = 0; i < 200 && PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE); ++i) {
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
}

// The page a host opens over a filter: its class, its site, its objects and its window.
struct OpenPage {
  IPropertyPage* page = nullptr;
  HWND parent = nullptr;
  HWND window = nullptr;
  bool objectsSet = false, siteSet = false, active = false;
  PageSite site;

  // Each call of a host's opening in turn; the first failure's result.
  HRESULT Open(IBaseFilter* filter, bool activate, std::string* failedCall) {
    ISpecifyPropertyPages* specify =
        Query<ISpecifyPropertyPages>(filter, IID_ISpecifyPropertyPages);
    if (!specify) return E_NOINTERFACE;
    CAUUID pages = {};
    HRESULT hr = specify->GetPages(&pages);
    specify->Release();
    *failedCall = "GetPages";
    if (FAILED(hr)) return pages.pElems ? E_UNEXPECTED : hr;
    const CLSID pageClass = pages.cElems ? pages.pElems[0] : CLSID_NULL;
    FreeModuleTaskMemory(pages.pElems);
    IClassFactory* factory = nullptr;
    *failedCall = "DllGetClassObject";
    hr = Server().getClassObject(pageClass, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    if (FAILED(hr)) return factory ? E_UNEXPECTED : hr;
    *failedCall = "CreateInstance";
    hr = factory->CreateInstance(nullptr, IID_IPropertyPage, reinterpret_cast<void**>(&page));
    factory->Release();
    if (FAILED(hr)) return page ? E_UNEXPECTED : hr;
    *failedCall = "SetPageSite";
    hr = page->SetPageSite(&site);
    if (FAILED(hr)) return hr;
    siteSet = true;
    *failedCall = "SetObjects";
    IUnknown* object = filter;
    hr = page->SetObjects(1, &object);
    if (FAILED(hr)) return hr;
    objectsSet = true;
    *failedCall = "GetPageInfo";
    PROPPAGEINFO info = {};
    info.cb = sizeof info;
    hr = page->GetPageInfo(&info);
    if (FAILED(hr)) return info.pszTitle ? E_UNEXPECTED : hr;
    FreeModuleTaskMemory(info.pszTitle);
    FreeModuleTaskMemory(info.pszDocString);
    FreeModuleTaskMemory(info.pszHelpFile);
    if (!activate) return S_OK;
    return Activate(failedCall);
  }
  HRESULT Activate(std::string* failedCall) {
    if (!parent)
      parent = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 600, 500, nullptr, nullptr, nullptr,
                               nullptr);
    *failedCall = "Activate";
    RECT r = {0, 0, 428, 330};
    HRESULT hr = page->Activate(parent, &r, FALSE);
    if (FAILED(hr)) return hr;
    active = true;
    window = GetWindow(parent, GW_CHILD);
    *failedCall = "Show";
    hr = page->Show(SW_SHOW);
    if (FAILED(hr)) return hr;
    // A paint and a refresh tick, as the first moments of an open page bring.
    if (window) {
      RedrawWindow(window, nullptr, nullptr,
                   RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_ERASENOW);
      SendMessageA(window, WM_TIMER, IDT_REFRESH, 0);
      SendMessageA(window, WM_TIMER, IDT_REFRESH, 0);
    }
    Pump();
    return S_OK;
  }
  void Close() {
    if (page) {
      if (active) page->Deactivate();
      if (objectsSet) page->SetObjects(0, nullptr);
      if (siteSet) page->SetPageSite(nullptr);
      page->Release();
    }
    page = nullptr;
    active = objectsSet = siteSet = false;
    window = nullptr;
    if (parent) DestroyWindow(parent);
    parent = nullptr;
    Pump();
  }
};

class PageStep : public LiveStep {
public:
  using LiveStep::LiveStep;
  const char* Name() const override { return "open the page"; }
  HRESULT Act() override {
    page_.Close();
    return page_.Open(fixture_->chain.effect, true, &failedCall_);
  }
  bool CheckRefused(TrialContext& c, HRESULT hr) override {
    if (FAILED(hr) && hr != E_OUTOFMEMORY)
      return c.Fail("%s gave %s, not E_OUTOFMEMORY", failedCall_.c_str(), Hex(hr).c_str());
    if (FAILED(hr)) page_.Close();  // the host gives up on a page that failed to open
    return LiveStep::CheckRefused(c, hr);
  }
  bool CheckDone(TrialContext& c, HRESULT hr) override {
    if (FAILED(hr)) return c.Fail("%s gave %s", failedCall_.c_str(), Hex(hr).c_str());
    if (!page_.window || !(GetWindowLongA(page_.window, GWL_STYLE) & WS_VISIBLE))
      return c.Fail(
          "the page opened without a visible window (%p, style 0x%08lX, parent's children %p)",
          static_cast<void*>(page_.window),
          page_.window ? static_cast<unsigned long>(GetWindowLongA(page_.window, GWL_STYLE)) : 0ul,
          static_cast<void*>(GetWindow(page_.parent, GW_CHILD)));
    page_.Close();
    return LiveStep::CheckDone(c, hr);
  }
  void Finish() override {
    page_.Close();
    LiveStep::Finish();
  }
  // The page's window and what it holds go with the refused call's cleanup, in CheckRefused.
  bool MakesWindows() const override { return true; }

private:
  OpenPage page_;
  std::string failedCall_;
};

// --- a preset added from the page ---------------------------------------------------------

char g_presetName[32] = "";
int g_dialogsAnswered = 0;

void AnswerAddDialog(HWND dialog) {
  ++g_dialogsAnswered;
  SetDlgItemTextA(dialog, IDC_PRESET_NAME, g_presetName);
  Answers().dialogEnded = false;
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  // A dialog that stayed open after a message is closed as a user would.
  if (!Answers().dialogEnded) SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
}

std::vector<std::string> PresetNames(const std::string& path) {
  std::vector<std::string> names;
  char sections[4096] = {};
  const DWORD n = GetPrivateProfileSectionNamesA(sections, sizeof sections, path.c_str());
  for (const char* s = sections; s < sections + n && *s; s += std::strlen(s) + 1) {
    if (std::strncmp(s, "Preset", 6) != 0) continue;
    char name[128] = {};
    GetPrivateProfileStringA(s, "Name", "", name, sizeof name, path.c_str());
    names.push_back(name);
  }
  return names;
}

bool Has(const std::vector<std::string>& names, const char* name) {
  for (const std::string& n : names)
    if (n == name) return true;
  return false;
}

class AddPresetStep : public FixtureStep {
public:
  AddPresetStep(const StreamFormat& f, const std::string& folder)
      : FixtureStep(f), folder_(folder) {
    path_ = folder_ + "\\" KV_PRESET_FILE_NAME;
  }
  const char* Name() const override { return "add a preset"; }
  bool MakesWindows() const override { return true; }
  // A preset added whose file could not be written stays in the page's list (the user was
  // told), to be saved with the next change: what it holds is checked by CheckRefused.
  bool GivesBackAll() const override { return false; }
  bool Prepare(TrialContext& c) override {
    WriteFile();
    if (!OpenFixture(c, true, true)) return false;
    Answers().pluginPath = folder_;
    std::string call;
    const HRESULT hr = page_.Open(fixture_->chain.effect, true, &call);
    if (FAILED(hr))
      return c.Fail("the page did not open: %s gave %s", call.c_str(), Hex(hr).c_str());
    if (!page_.window) return c.Fail("the page has no window");
    if (MenuPresets() != "Old")
      return c.Fail("the page's presets read \"%s\" (menu of %d: %s; messages %s)",
                    MenuPresets().c_str(), Answers().menuItems, Answers().menuTexts.c_str(),
                    Answers().messages.c_str());
    std::snprintf(g_presetName, sizeof g_presetName, "Added");
    return true;
  }
  HRESULT Act() override {
    Answers().menuAnswer = IDM_ADD_PRESET;
    Answers().onDialogShown = AnswerAddDialog;
    SendMessageA(page_.window, WM_COMMAND, MAKEWPARAM(IDC_PRESETS, BTNC_PRESSED),
                 reinterpret_cast<LPARAM>(GetDlgItem(page_.window, IDC_PRESETS)));
    Answers().menuAnswer = 0;
    Answers().onDialogShown = nullptr;
    // Saved, or refused (the profile functions read the file without the filter's heap).
    return Has(PresetNames(path_), g_presetName) ? S_OK : E_FAIL;
  }
  bool CheckRefused(TrialContext& c, HRESULT hr) override {
    const std::vector<std::string> file = PresetNames(path_);
    const std::string shown = MenuPresets();
    if (!Has(file, "Old")) return c.Fail("the preset file lost its preset (%zu left)", file.size());
    const bool inFile = Has(file, "Added");
    const bool inMenu = shown.find("Added") != std::string::npos;
    if (inFile && !inMenu) return c.Fail("the file holds a preset the page does not show");
    // Kept in memory but not saved: the user must have been told.
    if (inMenu && !inFile && Answers().messages.empty())
      return c.Fail("the preset was not saved and nothing said so");
    // Not added at all: the user must have been told too.
    if (!inMenu && !inFile && Answers().messages.empty())
      return c.Fail("the preset was not added and nothing said so");
    if (FAILED(hr)) std::snprintf(g_presetName, sizeof g_presetName, "Again");
    expectAdded_ = inMenu;
    return true;
  }
  bool CheckDone(TrialContext& c, HRESULT) override {
    if (Answers().dialogsShown)
      return c.Fail("the Add dialog was shown although it was answered before showing");
    const std::vector<std::string> file = PresetNames(path_);
    const std::string shown = MenuPresets();
    if (!Has(file, "Old") || !Has(file, g_presetName))
      return c.Fail(
          "after Add the file holds %zu presets, without \"%s\" or \"Old\" (messages "
          "\"%s\", menu \"%s\", %d dialogs)",
          file.size(), g_presetName, Answers().messages.c_str(), shown.c_str(), g_dialogsAnswered);
    if (Has(file, "Added") != expectAdded_ && std::strcmp(g_presetName, "Again") == 0)
      return c.Fail("the file %s the preset the refused call added",
                    expectAdded_ ? "lost" : "holds");
    if (shown.find(g_presetName) == std::string::npos)
      return c.Fail("the page's menu does not show the new preset");
    return true;
  }
  void Finish() override {
    page_.Close();
    Answers().pluginPath.clear();
    FixtureStep::Finish();
    expectAdded_ = false;
  }

private:
  // The presets the page's menu shows, "|" between (the menu's fixed items left out).
  std::string MenuPresets() {
    Answers().menuAnswer = 0;
    Answers().menuItems = -1;
    SendMessageA(page_.window, WM_COMMAND, MAKEWPARAM(IDC_PRESETS, BTNC_PRESSED),
                 reinterpret_cast<LPARAM>(GetDlgItem(page_.window, IDC_PRESETS)));
    std::string texts = Answers().menuTexts, kept;
    size_t at = 0;
    while (at <= texts.size()) {
      const size_t end =
          texts.find('|', at) == std::string::npos ? texts.size() : texts.find('|', at);
      const std::string item = texts.substr(at, end - at);
      if (!item.empty() && item.find("Preset") == std::string::npos)
        kept += (kept.empty() ? "" : "|") + item;
      at = end + 1;
    }
    return kept;
  }
  void WriteFile() {
    char own[128];
    BuildClassKeyPath(CLSID_kvWahwah, own, sizeof own);
    std::string text = "[Plug-in]\r\nPluginName=kv:Wahwah\r\nCLSID=";
    text += own;
    text +=
        "\r\n[Preset1]\r\nVersion=3\r\nName=Old\r\nBank=\r\n"
        "Data=0,50,400,50,0,2000,50,0,120,100,200,-200,180,100\r\n";
    FILE* f = std::fopen(path_.c_str(), "wb");
    if (!f) return;
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
  std::string folder_, path_;
  OpenPage page_;
  bool expectAdded_ = false;
};

}  // namespace

void AllocationFailureTrial(TrialContext& c) {
  std::string hooked;
  if (!InstallAllocHooks(Server().module, &hooked)) {
    c.skipped = "the server's heap imports were not found";
    return;
  }
  SetAbortReport(ReportAbort);
  LPTOP_LEVEL_EXCEPTION_FILTER oldFilter = SetUnhandledExceptionFilter(ReportCrash);
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  char folder[MAX_PATH];
  std::snprintf(folder, sizeof folder, "%skv-allocfail-%lu", temp, GetCurrentProcessId());
  CreateDirectoryA(folder, nullptr);

  // The first exception the filter's runtime throws and catches (a refused operator new
  // inside a nothrow new) sets up the unwinder's tables for good: once, before any count.
  static bool primed = false;
  if (!primed) {
    primed = true;
    for (long n = 1; n <= 4; ++n) {
      IBaseFilter* filter = nullptr;
      ArmAllocFailure(n);
      CreateEffect(&filter);
      DisarmAllocFailure();
      Release(filter);
    }
  }
  const StreamFormat seeded = SeededFormat(c.rng);
  const StreamFormat pcm = PcmFormat(seeded.rate);
  CreateStep create;
  ConnectStep connectInput(seeded, false), connectOutput(seeded, true);
  RunStep run(seeded);
  StreamStep stream(pcm);
  ParametersStep parameters(seeded);
  ParamTextStep texts(seeded);
  EnvelopeStep envelope(seeded, false), envelopes(seeded, true);
  SaveStep save(seeded);
  LoadStep load(seeded);
  PageStep page(seeded);
  AddPresetStep preset(seeded, folder);
  Step* steps[] = {&create,   &connectInput, &connectOutput, &run,  &stream, &parameters, &texts,
                   &envelope, &envelopes,    &save,          &load, &page,   &preset};
  std::string summary;
  long total = 0;
  for (Step* step : steps) {
    long allocations = 0;
    // The page's steps open a window for each point: the short form takes every eighth.
    const long stride = step->MakesWindows() && !c.longRun ? 8 : 1;
    const long points = Walk(c, *step, stride, &allocations);
    total += points;
    char text[96];
    std::snprintf(text, sizeof text, "%s%s %ld", summary.empty() ? "" : ", ", step->Name(), points);
    if (points != allocations)
      std::snprintf(text + std::strlen(text), sizeof text - std::strlen(text), " of %ld",
                    allocations);
    summary += text;
    if (!c.failure.empty()) break;
  }
  // Once per process, and again whenever a trial reaches other points.
  static std::string lastSummary;
  if (summary != lastSummary)
    std::printf("allocation-failures (%s): %ld failure points: %s\n", seeded.Describe().c_str(),
                total, summary.c_str());
  lastSummary = summary;
  std::fflush(stdout);
  const std::string path = std::string(folder) + "\\" KV_PRESET_FILE_NAME;
  DeleteFileA(path.c_str());
  RemoveDirectoryA(folder);
  SetUnhandledExceptionFilter(oldFilter);
  g_where[0] = '\0';
}
