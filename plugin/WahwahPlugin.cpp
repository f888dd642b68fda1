// kv:Wahwah as a DPF plug-in: one class that DPF exports as LV2, VST3 and CLAP. The
// parameter list comes from the engine's table (HostParams.h), the sound from the
// engine's stream path (WahStream.h). No editor here: a later one can be added beside
// this class without changing it.
#include <cmath>
#include <cstring>

#include "DistrhoPlugin.hpp"
#include "engine/ParamTable.h"
#include "plugin/HostParams.h"
#include "plugin/WahStream.h"

START_NAMESPACE_DISTRHO

namespace {

// The two built-in presets; both hold the values a new filter starts with.
const char* const kProgramNames[] = {"(Default)", "[1] Default Wahwah"};
constexpr uint32_t kProgramCount = sizeof kProgramNames / sizeof kProgramNames[0];

// Frames per engine block: the host's blocks go through in pieces of this size.
constexpr uint32_t kBlockFrames = 512;

}  // namespace

class WahwahPlugin : public Plugin {
public:
  WahwahPlugin() : Plugin(kHostParamCount, kProgramCount, 0), m_startPending(true) {
    m_outputs[0] = m_outputs[1] = m_outputs[2] = 0.0f;
    m_outputs[1] = m_outputs[2] = kMeterFloorDb;
  }

protected:
  const char* getLabel() const override { return "kvWahwah"; }
  const char* getDescription() const override {
    return "A wah-wah: a resonant filter swept by hand, by tempo or by the input level.";
  }
  const char* getMaker() const override { return "kv"; }
  const char* getLicense() const override { return "Proprietary"; }
  uint32_t getVersion() const override { return d_version(1, 0, 0); }
  int64_t getUniqueId() const override { return d_cconst('k', 'v', 'W', 'w'); }

  void initAudioPort(bool input, uint32_t index, AudioPort& port) override {
    port.groupId = kPortGroupStereo;
    Plugin::initAudioPort(input, index, port);
  }

  void initParameter(uint32_t index, Parameter& parameter) override {
    if (index < kParamCount) {
      const ParamInfo& p = kParams[index];
      parameter.hints = kParameterIsAutomatable;
      if (p.perUnit == 1) parameter.hints |= kParameterIsInteger;
      parameter.name = p.label;
      parameter.symbol = p.label;
      parameter.unit = p.unit;
      parameter.ranges.min = HostValue(index, p.minValue);
      parameter.ranges.max = HostValue(index, p.maxValue);
      parameter.ranges.def = HostValue(index, p.initialValue);
      if (index == kParamMode) {
        ParameterEnumerationValue* const values = new ParameterEnumerationValue[kModeCount];
        for (int m = 0; m < kModeCount; ++m) {
          values[m].value = static_cast<float>(m);
          values[m].label = kModeNames[m];
        }
        parameter.enumValues.count = kModeCount;
        parameter.enumValues.restrictedMode = true;
        parameter.enumValues.values = values;
      }
      return;
    }
    switch (index) {
      case kHostBypass: parameter.initDesignation(kParameterDesignationBypass); break;
      case kHostSweep:
        parameter.hints = kParameterIsOutput;
        parameter.name = "Sweep";
        parameter.symbol = "Sweep";
        parameter.unit = "%";
        parameter.ranges = ParameterRanges(0.0f, 0.0f, 100.0f);
        break;
      case kHostInputLeft:
      case kHostInputRight:
        parameter.hints = kParameterIsOutput;
        parameter.name = index == kHostInputLeft ? "Input Left" : "Input Right";
        parameter.symbol = index == kHostInputLeft ? "InputLeft" : "InputRight";
        parameter.unit = "dB";
        parameter.ranges = ParameterRanges(kMeterFloorDb, kMeterFloorDb, 40.0f);
        break;
      default: break;
    }
  }

  void initProgramName(uint32_t index, String& programName) override {
    if (index < kProgramCount) programName = kProgramNames[index];
  }

  float getParameterValue(uint32_t index) const override {
    if (index < kParamCount) return HostValue(index, m_stream.Param(index));
    if (index == kHostBypass) return m_stream.Bypass() ? 1.0f : 0.0f;
    if (index > kHostBypass && index < kHostParamCount) return m_outputs[index - kHostSweep];
    return 0.0f;
  }

  void setParameterValue(uint32_t index, float value) override {
    if (index < kParamCount) {
      m_stream.SetParam(index, EngineValue(index, value));
    } else if (index == kHostBypass) {
      m_stream.SetBypass(value > 0.5f);  // NaN leaves the effect on
    }
  }

  void loadProgram(uint32_t index) override {
    if (index >= kProgramCount) return;
    for (int i = 0; i < kParamCount; ++i) m_stream.SetParam(i, kParams[i].initialValue);
  }

  void activate() override { m_startPending = true; }

  // The stream starts with the first block after activation, once the host has handed
  // over the values it set before, as the filter's stream starts with the values set
  // before it runs.
  void run(const float** inputs, float** outputs, uint32_t frames) override {
    if (m_startPending) {
      m_stream.Start(getSampleRate());
      m_startPending = false;
    }
    const float* const inL = inputs[0];
    const float* const inR = inputs[1];
    float* const outL = outputs[0];
    float* const outR = outputs[1];
    for (uint32_t done = 0; done < frames;) {
      const uint32_t n = frames - done < kBlockFrames ? frames - done : kBlockFrames;
      for (uint32_t i = 0; i < n; ++i) {
        m_frames[2 * i] = inL[done + i];
        m_frames[2 * i + 1] = inR[done + i];
      }
      m_stream.Process(m_frames, n);
      for (uint32_t i = 0; i < n; ++i) {
        outL[done + i] = m_frames[2 * i];
        outR[done + i] = m_frames[2 * i + 1];
      }
      done += n;
    }
    UpdateMeters();
  }

private:
  // The sweep meter's per-mille position as a percentage, the input meters in dB.
  void UpdateMeters() {
    const double position = std::floor(m_stream.SweepDisplay() * 1000.0 + 0.5);
    const double perMille = !(position > 0.0) ? 0.0 : position > 1000.0 ? 1000.0 : position;
    m_outputs[0] = static_cast<float>(perMille / 10.0);
    const float level = InputMeterDb(m_stream.TakeInputLevel());
    m_outputs[1] = level;
    m_outputs[2] = level;
  }

  WahStream m_stream;
  bool m_startPending;
  float m_outputs[3];  // Sweep, InputLeft, InputRight
  float m_frames[2 * kBlockFrames];

  DISTRHO_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(WahwahPlugin)
};

Plugin* createPlugin() { return new WahwahPlugin(); }

END_NAMESPACE_DISTRHO
