// kv-copy.so: a LADSPA plug-in that copies its input to its output and does nothing
// else. peer-host times it to know its own cost per block (calls, port connection,
// memory traffic), which it takes off the other plug-ins' figures.
#include <ladspa.h>

#include <cstring>

namespace {

struct Copy {
  LADSPA_Data* in = nullptr;
  LADSPA_Data* out = nullptr;
};

LADSPA_Handle Instantiate(const LADSPA_Descriptor*, unsigned long) { return new Copy; }

void Connect(LADSPA_Handle h, unsigned long port, LADSPA_Data* data) {
  Copy* c = static_cast<Copy*>(h);
  (port == 0 ? c->in : c->out) = data;
}

void Run(LADSPA_Handle h, unsigned long frames) {
  const Copy* c = static_cast<Copy*>(h);
  if (c->in != c->out) std::memcpy(c->out, c->in, frames * sizeof(LADSPA_Data));
}

void Cleanup(LADSPA_Handle h) { delete static_cast<Copy*>(h); }

const LADSPA_PortDescriptor kPorts[] = {LADSPA_PORT_INPUT | LADSPA_PORT_AUDIO,
                                        LADSPA_PORT_OUTPUT | LADSPA_PORT_AUDIO};
const char* const kPortNames[] = {"Input", "Output"};
const LADSPA_PortRangeHint kHints[] = {{0, 0.0f, 0.0f}, {0, 0.0f, 0.0f}};

const LADSPA_Descriptor kCopy = {0x4b56c0, "copy",  LADSPA_PROPERTY_HARD_RT_CAPABLE,
                                 "Copy",   "kv",    "None",
                                 2,        kPorts,  kPortNames,
                                 kHints,   nullptr, Instantiate,
                                 Connect,  nullptr, Run,
                                 nullptr,  nullptr, nullptr,
                                 Cleanup};

}  // namespace

extern "C" __attribute__((visibility("default"))) const LADSPA_Descriptor* ladspa_descriptor(
    unsigned long index) {
  return index == 0 ? &kCopy : nullptr;
}
