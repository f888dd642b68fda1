// The CLAP plug-in through its entry point, in a host written here (no packaged Debian
// host loads CLAP headless):
//   clap-host check PLUGIN.clap
//     the module, its one plug-in, the parameter list against the engine's table, the
//     ports, no latency, the state saved and loaded into a new instance;
//   clap-host render PLUGIN.clap IN.wav OUT.wav [--block N] [--set Name=value]...
//     a stereo float32 file through the plug-in in blocks of N frames (default 512),
//     the values given as parameter events before the first block (host units, by name);
//   clap-host hostile PLUGIN.clap
//     what a careless or broken host can hand over: extreme and non-finite values,
//     NaN and infinite samples, rates from 8 kHz to 384 kHz, blocks of 1 to 8192 frames.
// Exit 0 when everything holds; 1 with a FAIL line otherwise.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "engine/ParamTable.h"
#include "tests/native/ClapHost.h"

using clap_test::Expect;
using clap_test::Fail;
using clap_test::Instance;
using clap_test::Module;
using clap_test::ParamEvent;

namespace {

std::string Str(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.9g", v);
  return text;
}

// The host value of an engineering value, as the table reads in the units a user sees.
double TableHost(int index, int engineering) {
  return static_cast<double>(
      static_cast<float>(static_cast<double>(engineering) / kParams[index].perUnit));
}

bool Near(double a, double b) { return std::fabs(a - b) <= 1e-6 * (1.0 + std::fabs(b)); }

// The parameter list as the plug-in reports it, against the engine's table: the fourteen
// in table order with their names, ranges, defaults and integer steps, Mode's labels,
// then one bypass and the three read-only meters.
void CheckParams(const Instance& plugin) {
  const clap_plugin_params_t* params = plugin.Params();
  const clap_plugin_t* p = plugin.Plugin();
  const uint32_t count = params->count(p);
  Expect(count == kParamCount + 4, "the plug-in lists " + std::to_string(count) +
                                       " parameters, the table's fourteen and four more expected");
  int bypass = 0;
  std::string meters;
  for (uint32_t i = 0; i < count; ++i) {
    clap_param_info_t info{};
    Expect(params->get_info(p, i, &info), "get_info failed");
    std::printf("PARAM %u %s min=%.9g max=%.9g default=%.9g flags=0x%x\n", info.id, info.name,
                info.min_value, info.max_value, info.default_value, info.flags);
    const std::string at = "parameter " + std::to_string(i) + " (" + info.name + "): ";
    if (i < kParamCount) {
      const ParamInfo& t = kParams[i];
      Expect(info.name == std::string(t.label), at + "the table calls it " + t.label);
      Expect(Near(info.min_value, TableHost(i, t.minValue)) &&
                 Near(info.max_value, TableHost(i, t.maxValue)) &&
                 Near(info.default_value, TableHost(i, t.initialValue)),
             at + "range or default differs from the table");
      Expect(((info.flags & CLAP_PARAM_IS_STEPPED) != 0) == (t.perUnit == 1),
             at + "stepped flag differs from the table's step");
      Expect((info.flags & CLAP_PARAM_IS_AUTOMATABLE) &&
                 !(info.flags & (CLAP_PARAM_IS_READONLY | CLAP_PARAM_IS_BYPASS)),
             at + "should be an automatable input");
      Expect(plugin.Value(info.id) == info.default_value,
             at + "a new instance is not at its default");
    } else if (info.flags & CLAP_PARAM_IS_BYPASS) {
      ++bypass;
      Expect(!(info.flags & CLAP_PARAM_IS_READONLY), at + "the bypass is read-only");
    } else {
      Expect(info.flags & CLAP_PARAM_IS_READONLY, at + "should be a read-only output");
      meters += std::string(" ") + info.name;
    }
  }
  Expect(bypass == 1, "the plug-in should have one bypass parameter");
  Expect(meters == " Sweep Input Left Input Right", "the read-only outputs are" + meters);
  // Mode is a list: the host shows each value by its label.
  for (int m = 0; m < kModeCount; ++m) {
    char text[64] = {};
    Expect(params->value_to_text(p, kParamMode, m, text, sizeof text) &&
               std::strcmp(text, kModeNames[m]) == 0,
           std::string("Mode ") + std::to_string(m) + " shows as \"" + text + "\", not " +
               kModeNames[m]);
    double back = -1.0;
    Expect(
        params->text_to_value(p, kParamMode, kModeNames[m], &back) && back == m,
        std::string("\"") + kModeNames[m] + "\" does not read back as Mode " + std::to_string(m));
  }
}

void CheckPorts(const Instance& plugin) {
  const clap_plugin_audio_ports_t* ports = plugin.Ports();
  for (bool input : {true, false}) {
    Expect(ports->count(plugin.Plugin(), input) == 1, "one stereo port each way expected");
    clap_audio_port_info_t info{};
    Expect(ports->get(plugin.Plugin(), 0, input, &info) && info.channel_count == 2 &&
               (info.flags & CLAP_AUDIO_PORT_IS_MAIN),
           "the main port is not stereo");
  }
}

// Music-like stereo input: two detuned tones with a decaying pluck now and then and a
// quiet stretch, so the triggered sweep opens and closes.
std::vector<float> TestInput(uint32_t frames, double rate) {
  std::vector<float> x(2 * static_cast<size_t>(frames));
  for (uint32_t n = 0; n < frames; ++n) {
    const double t = n / rate;
    const double since = std::fmod(t, 0.25);
    const double env = std::exp(-12.0 * since) * (std::fmod(t, 1.0) < 0.75 ? 0.8 : 0.02);
    x[2 * n] = static_cast<float>(env * std::sin(2 * M_PI * 110.0 * t) +
                                  0.05 * std::sin(2 * M_PI * 1700.0 * t));
    x[2 * n + 1] = static_cast<float>(env * std::sin(2 * M_PI * 164.0 * t) +
                                      0.05 * std::sin(2 * M_PI * 2300.0 * t));
  }
  return x;
}

// Runs interleaved frames through the plug-in in blocks of `block`; the events go with
// the first block.
std::vector<float> Run(Instance& plugin, const std::vector<float>& in, uint32_t block,
                       const std::vector<ParamEvent>& first = {}) {
  const size_t frames = in.size() / 2;
  std::vector<float> out(in.size());
  std::vector<float> l(block), r(block), ol(block), orr(block);
  for (size_t done = 0; done < frames || (done == 0 && !first.empty());) {
    const uint32_t n = static_cast<uint32_t>(frames - done < block ? frames - done : block);
    for (uint32_t i = 0; i < n; ++i) {
      l[i] = in[2 * (done + i)];
      r[i] = in[2 * (done + i) + 1];
    }
    plugin.Process(l.data(), r.data(), ol.data(), orr.data(), n,
                   done == 0 ? first : std::vector<ParamEvent>{});
    for (uint32_t i = 0; i < n; ++i) {
      out[2 * (done + i)] = ol[i];
      out[2 * (done + i) + 1] = orr[i];
    }
    if (n == 0) break;
    done += n;
  }
  return out;
}

// A value for every parameter away from its default, on the table's steps.
std::vector<ParamEvent> OffDefaultValues() {
  std::vector<ParamEvent> events;
  for (int i = 0; i < kParamCount; ++i) {
    const ParamInfo& t = kParams[i];
    int v = t.minValue + static_cast<int>((t.maxValue - t.minValue) * 0.37);
    if (v == t.initialValue) ++v;
    events.push_back({static_cast<uint32_t>(i), TableHost(i, v), 0});
  }
  events[kParamMode].value = kModeTriggered;
  return events;
}

// The state: saved by one instance, loaded into a new one, restores
// every value exactly and gives the same sound; saved and loaded again it stays the same.
void CheckState(const Module& module) {
  const std::vector<ParamEvent> values = OffDefaultValues();
  const std::vector<float> input = TestInput(22050, 44100.0);

  Instance a(module);
  a.Activate(44100.0, 4096);
  const std::vector<float> heard = Run(a, input, 512, values);
  const std::vector<uint8_t> state = a.SaveState();

  Instance b(module);
  Expect(b.LoadState(state), "the new instance did not load the saved state");
  for (const ParamEvent& e : values)
    Expect(b.Value(e.id) == a.Value(e.id) && a.Value(e.id) == static_cast<float>(e.value),
           std::string(kParams[e.id].label) + " comes back as " + Str(b.Value(e.id)) + ", set " +
               Str(e.value));
  b.Activate(44100.0, 4096);
  Expect(Run(b, input, 512) == heard, "the restored instance does not sound the same");
  Expect(b.SaveState() == state, "saving the restored state again gives other bytes");
  std::printf("state: %zu bytes, all fourteen values restored, same sound\n", state.size());

  // A bypassed instance saves its bypass too.
  Instance c(module);
  const uint32_t bypass = c.ParamId("Bypass");
  c.Flush({{bypass, 1.0, 0}});
  Instance d(module);
  Expect(d.LoadState(c.SaveState()) && d.Value(bypass) == 1.0, "the bypass is not restored");
}

int Check(const std::string& path) {
  Module module(path);
  Instance plugin(module);
  CheckParams(plugin);
  CheckPorts(plugin);
  plugin.Activate(48000.0, 1024);
  const uint32_t latency = plugin.Latency() ? plugin.Latency()->get(plugin.Plugin()) : 0;
  Expect(latency == 0, "the plug-in reports a latency of " + std::to_string(latency));
  CheckState(module);
  std::printf("PASS: CLAP entry, parameter list, ports, latency 0 and state\n");
  return 0;
}

int Render(const std::string& path, int argc, char** argv) {
  if (argc < 2) Fail("render needs IN.wav OUT.wav");
  const std::string inPath = argv[0], outPath = argv[1];
  const test_wave::RenderOptions options = test_wave::ParseRenderOptions(argc, argv, 2);
  if (options.block <= 0) Fail("--block needs a positive size");
  const uint32_t block = static_cast<uint32_t>(options.block);
  Module module(path);
  Instance plugin(module);
  std::vector<ParamEvent> events;
  for (const auto& s : options.sets) events.push_back({plugin.ParamId(s.first), s.second, 0});
  test_wave::Wave in = test_wave::ReadWave(inPath);
  plugin.Activate(in.rate, block);
  test_wave::Wave out;
  out.rate = in.rate;
  out.frames = Run(plugin, in.frames, block, events);
  test_wave::WriteWave(outPath, out);
  return 0;
}

// --- hostile use ---------------------------------------------------------------------

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Where the engine's setters put a host value: on the nearest step inside the range; a
// NaN on the minimum, an infinity on the range end of its sign. The event's double
// reaches the plug-in as a float.
double Clamped(int index, double host) {
  const ParamInfo& t = kParams[index];
  const double scaled = static_cast<double>(static_cast<float>(host)) * t.perUnit;
  if (std::isnan(scaled) || scaled <= t.minValue) return TableHost(index, t.minValue);
  if (scaled >= t.maxValue) return TableHost(index, t.maxValue);
  return TableHost(index, static_cast<int>(std::lround(scaled)));
}

bool AllFinite(const std::vector<float>& x, size_t from = 0) {
  for (size_t i = from; i < x.size(); ++i)
    if (!std::isfinite(x[i])) return false;
  return true;
}

double Peak(const std::vector<float>& x, size_t from = 0, size_t to = SIZE_MAX) {
  double peak = 0.0;
  for (size_t i = from; i < x.size() && i < to; ++i) peak = std::fmax(peak, std::fabs(x[i]));
  return peak;
}

// Values out of range, not a number or infinite, in a block and while stopped: each
// lands where the engine's setters put it, and the block after runs clean.
void HostileValues(const Module& module) {
  Instance plugin(module);
  plugin.Activate(44100.0, 64);
  const std::vector<float> input = TestInput(64, 44100.0);
  int cases = 0;
  for (int i = 0; i < kParamCount; ++i) {
    const ParamInfo& t = kParams[i];
    const double step = 1.0 / t.perUnit;
    const double mid = TableHost(i, (t.minValue + t.maxValue) / 2);
    const double tries[] = {kNaN,
                            kInf,
                            -kInf,
                            1e300,
                            -1e300,
                            1e38,
                            -1e38,
                            TableHost(i, t.maxValue) + step,
                            TableHost(i, t.minValue) - step,
                            mid + 0.3 * step,
                            mid - 0.3 * step,
                            mid + 0.7 * step};
    for (const double v : tries) {
      for (const bool stopped : {false, true}) {
        const std::vector<ParamEvent> event = {{static_cast<uint32_t>(i), v, 0}};
        std::vector<float> out;
        if (stopped)
          plugin.Flush(event);
        else
          out = Run(plugin, input, 64, event);
        const double want = Clamped(i, v);
        Expect(plugin.Value(i) == want, std::string(t.label) + " set to " + Str(v) + " reads " +
                                            Str(plugin.Value(i)) + ", the setters give " +
                                            Str(want));
        Expect(AllFinite(out) && AllFinite(Run(plugin, input, 64)),
               std::string(t.label) + " at " + Str(v) + " gives samples that are not finite");
        ++cases;
      }
    }
    plugin.Flush({{static_cast<uint32_t>(i), TableHost(i, t.initialValue), 0}});
  }
  // The bypass: on above one half, off for NaN and below.
  const uint32_t bypass = plugin.ParamId("Bypass");
  const struct {
    double value;
    bool on;
  } bypasses[] = {{kNaN, false}, {kInf, true}, {-kInf, false}, {1e300, true},
                  {0.7, true},   {0.3, false}, {-5.0, false}};
  for (const auto& b : bypasses) {
    const std::vector<float> out = Run(plugin, input, 64, {{bypass, b.value, 0}});
    Expect((out == input) == b.on, "a bypass of " + Str(b.value) + (b.on ? " does not" : " does") +
                                       " pass the input untouched");
    ++cases;
  }
  std::printf("values: %d hostile settings land where the engine's setters put them\n", cases);
}

// NaN, infinite and huge samples in the middle of a stream, in each mode: the blocks
// after them are finite, and once the filter has rung out (a second later) the output is
// the clean stream's again.
void PoisonedInput(const Module& module) {
  const double rate = 44100.0;
  const uint32_t frames = 3 * 44100;
  const std::vector<float> clean = TestInput(frames, rate);
  const double inputPeak = Peak(clean);
  const struct {
    const char* name;
    float left, right;
  } poisons[] = {{"NaN", std::nanf(""), std::nanf("")},
                 {"+Inf/-Inf", HUGE_VALF, -HUGE_VALF},
                 {"NaN/Inf mixed", std::nanf(""), HUGE_VALF},
                 {"1e30", 1e30f, -1e30f},
                 {"FLT_MAX", 3.4e38f, 3.4e38f}};
  const size_t at = 22050, length = 300, settled = at + 44100;
  for (int mode = 0; mode < kModeCount; ++mode) {
    Instance reference(module);
    reference.Activate(rate, 512);
    const std::vector<ParamEvent> setting = {{kParamMode, static_cast<double>(mode), 0}};
    const std::vector<float> want = Run(reference, clean, 512, setting);
    const double cleanPeak = Peak(want);
    for (const auto& p : poisons) {
      std::vector<float> input = clean;
      for (size_t n = at; n < at + length; n += 3) {
        input[2 * n] = p.left;
        input[2 * n + 1] = p.right;
      }
      Instance plugin(module);
      plugin.Activate(rate, 512);
      const std::vector<float> got = Run(plugin, input, 512, setting);
      const std::string what = std::string(kModeNames[mode]) + ", " + p.name + " input: ";
      // Finite from the first block that has none of it.
      const size_t after = ((at + length) / 512 + 1) * 512;
      Expect(AllFinite(got, 2 * after), what + "samples that are not finite afterwards");
      // Restarting from silence in the middle of a note rings louder for a moment than
      // the unbroken stream, but no louder than twice the input.
      Expect(Peak(got, 2 * after) <= 2.0 * inputPeak,
             what + "a peak of " + Str(Peak(got, 2 * after)) + " afterwards, the input's is " +
                 Str(inputPeak));
      double worst = 0.0;
      for (size_t i = 2 * settled; i < got.size(); ++i)
        worst = std::fmax(worst, std::fabs(got[i] - want[i]));
      Expect(worst <= 1e-4 * cleanPeak,
             what + "a second later the output still differs by " + Str(worst));
      std::printf("poison: %-9s %-14s peak after %.3g (clean %.3g), differs %.3g a second later\n",
                  kModeNames[mode], p.name, Peak(got, 2 * after), cleanPeak, worst);
    }
  }
}

// Rates from 8 kHz to 384 kHz, blocks of 1, odd and 8192 frames: finite and bounded
// output, and with fixed values the same samples whatever the host's block size.
void RatesAndBlocks(const Module& module) {
  const double rates[] = {8000, 11025, 22050, 44100, 48000, 88200, 96000, 176400, 192000, 384000};
  const uint32_t blocks[] = {1, 7, 333, 8192};
  struct Setting {
    const char* name;
    std::vector<ParamEvent> values;
  };
  std::vector<Setting> settings;
  for (int m = 0; m < kModeCount; ++m)
    settings.push_back({kModeNames[m], {{kParamMode, static_cast<double>(m), 0}}});
  Setting top{"all at maximum", {}}, bottom{"all at minimum", {}};
  for (int i = 0; i < kParamCount; ++i) {
    top.values.push_back({static_cast<uint32_t>(i), TableHost(i, kParams[i].maxValue), 0});
    bottom.values.push_back({static_cast<uint32_t>(i), TableHost(i, kParams[i].minValue), 0});
  }
  top.values[kParamMode].value = kModeAutoWah;  // the fastest sweep
  settings.push_back(top);
  settings.push_back(bottom);
  for (const double rate : rates) {
    const uint32_t frames = static_cast<uint32_t>(rate / 2);
    const std::vector<float> input = TestInput(frames, rate);
    const double inputPeak = Peak(input);
    for (const Setting& s : settings) {
      Instance whole(module);
      whole.Activate(rate, frames);
      const std::vector<float> want = Run(whole, input, frames, s.values);
      const std::string what = std::string(s.name) + " at " + Str(rate) + " Hz";
      Expect(AllFinite(want), what + ": samples that are not finite");
      // The largest gain the table allows: +36 dB output, +6 dB of band gain and the
      // resonance's peak at the highest Q.
      Expect(Peak(want) <= inputPeak * 1000.0, what + ": a peak of " + Str(Peak(want)));
      for (const uint32_t block : blocks) {
        // As hosts do: blocks of any size up to the most they announced.
        Instance plugin(module);
        plugin.Activate(rate, block > 8192 ? block : 8192);
        const std::vector<float> got = Run(plugin, input, block, s.values);
        Expect(got == want,
               what + ", blocks of " + std::to_string(block) + ": other samples than in one block");
      }
    }
    std::printf(
        "rate %6.0f Hz: %zu settings, blocks of 1, 7, 333, 8192 and one of %u frames the same\n",
        rate, settings.size(), frames);
  }
}

// Saved states a host may hand back damaged: cut short, overwritten, with values out of
// range or not numbers, in short reads. Loading never crashes and leaves every value in
// its range.
void DamagedStates(const Module& module) {
  Instance source(module);
  source.Flush(OffDefaultValues());
  const std::vector<uint8_t> good = source.SaveState();
  std::vector<std::vector<uint8_t>> states;
  for (size_t cut : {size_t{0}, size_t{1}, good.size() / 3, good.size() / 2, good.size() - 1})
    states.emplace_back(good.begin(), good.begin() + cut);
  std::vector<uint8_t> noise(good.size());
  uint32_t seed = 12345;
  for (uint8_t& b : noise) b = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 16);
  states.push_back(noise);
  std::vector<uint8_t> flipped = good;
  for (size_t i = 0; i < flipped.size(); i += 5) flipped[i] ^= 0x5a;
  states.push_back(flipped);
  const char text[] =
      "__dpf_program__\0"
      "0\0__dpf_parameters_begin__\0Mode\099\0Wah\0nan\0LowQ\0nan\0"
      "LowGain\0-inf\0HighQ\0"
      "1e39\0Output\0inf\0Tempo\0-2147483648\0Mix\0"
      "99999999999999999999\0NoSuch\0"
      "5\0__dpf_parameters_end__\0\xfe";
  states.emplace_back(text, text + sizeof text);
  const size_t hostileText = states.size() - 1;
  // Where the setters put the values of that text.
  const struct {
    int index;
    int engineering;
  } settled[] = {{kParamMode, kParams[kParamMode].maxValue},
                 {kParamWah, 0},
                 {kParamLowQ, kParams[kParamLowQ].minValue},
                 {kParamLowGain, kParams[kParamLowGain].minValue},
                 {kParamHighQ, kParams[kParamHighQ].maxValue},
                 {kParamOutput, kParams[kParamOutput].maxValue},
                 {kParamTempo, kParams[kParamTempo].minValue}};
  for (const char* program : {"99", "-7"}) {
    std::string bad = std::string("__dpf_program__") + '\0' + program + '\0' +
                      "__dpf_parameters_begin__" + '\0' + "Wah" + '\0' + "12" + '\0' + '\xfe';
    states.emplace_back(bad.begin(), bad.end());
  }
  int loads = 0;
  for (const std::vector<uint8_t>& state : states) {
    for (const size_t chunk : {size_t{0}, size_t{7}}) {
      Instance plugin(module);
      plugin.LoadState(state, chunk);
      if (&state == &states[hostileText] && chunk == 0)
        for (const auto& want : settled)
          Expect(plugin.Value(want.index) == TableHost(want.index, want.engineering),
                 std::string("a saved ") + kParams[want.index].label + " out of range loads as " +
                     Str(plugin.Value(want.index)));
      for (int i = 0; i < kParamCount; ++i) {
        const double v = plugin.Value(i);
        Expect(v >= TableHost(i, kParams[i].minValue) && v <= TableHost(i, kParams[i].maxValue),
               std::string("after a damaged state ") + kParams[i].label + " is " + Str(v));
      }
      plugin.Activate(44100.0, 256);
      Expect(AllFinite(Run(plugin, TestInput(2048, 44100.0), 256)),
             "after a damaged state the samples are not finite");
      ++loads;
    }
  }
  std::printf("states: %d damaged loads, every value in range\n", loads);
}

int Hostile(const std::string& path) {
  Module module(path);
  HostileValues(module);
  PoisonedInput(module);
  RatesAndBlocks(module);
  DamagedStates(module);
  std::printf("PASS: hostile values, samples, rates, block sizes and states\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: clap-host check|render|hostile PLUGIN.clap [...]\n");
    return 2;
  }
  const std::string command = argv[1];
  if (command == "check") return Check(argv[2]);
  if (command == "render") return Render(argv[2], argc - 3, argv + 3);
  if (command == "hostile") return Hostile(argv[2]);
  std::fprintf(stderr, "clap-host: unknown command %s\n", command.c_str());
  return 2;
}
