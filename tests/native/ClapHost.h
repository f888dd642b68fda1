// A minimal CLAP host for the tests: loads a .clap module through clap_entry, creates
// kv:Wahwah, hands it parameter events and stereo float blocks, saves and loads its state.
// Written against the CLAP headers DPF ships; no other host code.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "clap/entry.h"
#include "clap/ext/audio-ports.h"
#include "clap/ext/latency.h"
#include "clap/ext/params.h"
#include "clap/ext/state.h"
#include "clap/plugin-factory.h"
#include "tests/native/TestWave.h"

namespace clap_test {

using test_wave::Expect;
using test_wave::Fail;

// One parameter value at a frame offset of the next block.
struct ParamEvent {
  uint32_t id;
  double value;
  uint32_t time;
};

// The module: dlopen, clap_entry->init, the plug-in factory; deinit and dlclose at the end.
class Module {
public:
  explicit Module(const std::string& path);
  ~Module();
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;
  const clap_plugin_factory_t* Factory() const { return m_factory; }

private:
  void* m_handle;
  const clap_plugin_entry_t* m_entry;
  const clap_plugin_factory_t* m_factory;
};

// One instance of the plug-in, created and initialised; destroyed at the end.
class Instance {
public:
  explicit Instance(const Module& module);
  ~Instance();
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  const clap_plugin_params_t* Params() const { return m_params; }
  const clap_plugin_t* Plugin() const { return m_plugin; }
  const clap_plugin_latency_t* Latency() const { return m_latency; }
  const clap_plugin_audio_ports_t* Ports() const { return m_ports; }

  // The id of the parameter of this name; fails when there is none.
  uint32_t ParamId(const std::string& name) const;
  double Value(uint32_t id) const;

  void Activate(double rate, uint32_t maxFrames);  // activate and start processing
  void Deactivate();

  // One block of separate left/right buffers, with the events at their offsets.
  void Process(const float* inL, const float* inR, float* outL, float* outR, uint32_t frames,
               const std::vector<ParamEvent>& events = {});
  // Events without audio (the params extension's flush), as hosts do while stopped.
  void Flush(const std::vector<ParamEvent>& events);

  std::vector<uint8_t> SaveState() const;
  // Every read gets what it asks for, or at most `chunk` bytes when that is not 0.
  bool LoadState(const std::vector<uint8_t>& bytes, size_t chunk = 0);

private:
  const clap_plugin_t* m_plugin;
  const clap_plugin_params_t* m_params;
  const clap_plugin_state_t* m_state;
  const clap_plugin_latency_t* m_latency;
  const clap_plugin_audio_ports_t* m_ports;
  bool m_active;
  int64_t m_time;
};

}  // namespace clap_test
