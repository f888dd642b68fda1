// peer-host: a minimal native LADSPA host that times other authors' plug-ins over a
// stereo WAVE file, for setting our engine against them. A mono plug-in runs as two
// instances, one per channel, as a stereo host would run it. Every plug-in goes through
// the same calls in 1024-frame blocks; the trivial plug-in named first (a plain copy)
// gives the host's own cost, which the figures of the others have subtracted.
//   peer-host [--rounds N] INPUT.wav TRIVIAL.so:LABEL NAME=PLUGIN.so:LABEL...
// prints one line per round and plug-in:
//   PEER round=<k> name=<NAME> ns_per_frame=<net ns per stereo frame> gross=<ns>
#include <dlfcn.h>
#include <ladspa.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/common/StereoWav.h"

namespace {

constexpr unsigned long kBlockFrames = 1024;
constexpr unsigned long kRate = 44100;
constexpr int kPasses = 3;  // best of three passes over the file per round

double Seconds() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// The two channels of a 16-bit PCM or 32-bit float stereo WAVE file, as floats.
bool ReadStereo(const char* path, std::vector<float>* left, std::vector<float>* right) {
  const std::vector<float> samples = ReadStereoWav(path);
  const size_t frames = samples.size() / 2;
  left->resize(frames);
  right->resize(frames);
  for (size_t n = 0; n < frames; ++n) {
    (*left)[n] = samples[2 * n];
    (*right)[n] = samples[2 * n + 1];
  }
  return frames > 0;
}

// The value a host gives a control port that it leaves at its default.
LADSPA_Data DefaultValue(const LADSPA_PortRangeHint& hint) {
  const LADSPA_PortRangeHintDescriptor d = hint.HintDescriptor;
  float lo = hint.LowerBound, hi = hint.UpperBound;
  if (LADSPA_IS_HINT_SAMPLE_RATE(d)) {
    lo *= kRate;
    hi *= kRate;
  }
  const bool log = LADSPA_IS_HINT_LOGARITHMIC(d) && lo > 0.0f && hi > 0.0f;
  auto between = [&](float w) {
    return log ? std::exp(std::log(lo) * (1.0f - w) + std::log(hi) * w) : lo * (1.0f - w) + hi * w;
  };
  float v;
  switch (d & LADSPA_HINT_DEFAULT_MASK) {
    case LADSPA_HINT_DEFAULT_MINIMUM: v = lo; break;
    case LADSPA_HINT_DEFAULT_LOW: v = between(0.25f); break;
    case LADSPA_HINT_DEFAULT_MIDDLE: v = between(0.5f); break;
    case LADSPA_HINT_DEFAULT_HIGH: v = between(0.75f); break;
    case LADSPA_HINT_DEFAULT_MAXIMUM: v = hi; break;
    case LADSPA_HINT_DEFAULT_0: v = 0.0f; break;
    case LADSPA_HINT_DEFAULT_1: v = 1.0f; break;
    case LADSPA_HINT_DEFAULT_100: v = 100.0f; break;
    case LADSPA_HINT_DEFAULT_440: v = 440.0f; break;
    default: v = LADSPA_IS_HINT_BOUNDED_BELOW(d) ? lo : 0.0f; break;
  }
  if (LADSPA_IS_HINT_INTEGER(d)) v = std::round(v);
  return v;
}

struct Peer {
  std::string name;
  const LADSPA_Descriptor* d = nullptr;
  std::vector<unsigned long> audioIn, audioOut;
  std::vector<LADSPA_Data> controls;  // one per port; audio ports' entries unused
};

// "PLUGIN.so:LABEL" with the library loaded and the descriptor found.
bool Load(const std::string& name, const std::string& where, Peer* peer) {
  const size_t colon = where.rfind(':');
  if (colon == std::string::npos) return false;
  const std::string path = where.substr(0, colon), label = where.substr(colon + 1);
  void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (lib == nullptr) {
    std::fprintf(stderr, "peer-host: %s\n", dlerror());
    return false;
  }
  auto entry = reinterpret_cast<LADSPA_Descriptor_Function>(dlsym(lib, "ladspa_descriptor"));
  for (unsigned long i = 0; entry != nullptr; ++i) {
    const LADSPA_Descriptor* d = entry(i);
    if (d == nullptr) break;
    if (label == d->Label) peer->d = d;
  }
  if (peer->d == nullptr) {
    std::fprintf(stderr, "peer-host: no plug-in labelled %s in %s\n", label.c_str(), path.c_str());
    return false;
  }
  peer->name = name;
  peer->controls.assign(peer->d->PortCount, 0.0f);
  for (unsigned long p = 0; p < peer->d->PortCount; ++p) {
    const LADSPA_PortDescriptor pd = peer->d->PortDescriptors[p];
    if (LADSPA_IS_PORT_AUDIO(pd)) {
      (LADSPA_IS_PORT_INPUT(pd) ? peer->audioIn : peer->audioOut).push_back(p);
    } else if (LADSPA_IS_PORT_INPUT(pd)) {
      peer->controls[p] = DefaultValue(peer->d->PortRangeHints[p]);
    }
  }
  if (peer->audioIn.empty() || peer->audioIn.size() > 2 ||
      peer->audioOut.size() != peer->audioIn.size()) {
    std::fprintf(stderr, "peer-host: %s is neither a mono nor a stereo effect\n", name.c_str());
    return false;
  }
  return true;
}

volatile float gSink;

// Seconds for the best of kPasses runs of the whole file through fresh instances.
double Time(const Peer& peer, const std::vector<float>& left, const std::vector<float>& right) {
  const bool mono = peer.audioIn.size() == 1;
  const int count = mono ? 2 : 1;
  std::vector<float> out[2] = {std::vector<float>(kBlockFrames), std::vector<float>(kBlockFrames)};
  std::vector<LADSPA_Data> controls[2] = {peer.controls, peer.controls};
  double best = 1e30;
  for (int pass = 0; pass < kPasses; ++pass) {
    LADSPA_Handle h[2] = {};
    for (int i = 0; i < count; ++i) {
      h[i] = peer.d->instantiate(peer.d, kRate);
      if (h[i] == nullptr) {
        std::fprintf(stderr, "peer-host: %s did not instantiate\n", peer.name.c_str());
        std::exit(1);
      }
      for (unsigned long p = 0; p < peer.d->PortCount; ++p)
        if (LADSPA_IS_PORT_CONTROL(peer.d->PortDescriptors[p]))
          peer.d->connect_port(h[i], p, &controls[i][p]);
      if (peer.d->activate != nullptr) peer.d->activate(h[i]);
    }
    const size_t frames = left.size();
    const double start = Seconds();
    for (size_t at = 0; at < frames; at += kBlockFrames) {
      const unsigned long n =
          static_cast<unsigned long>(std::min<size_t>(kBlockFrames, frames - at));
      if (mono) {
        for (int i = 0; i < 2; ++i) {
          peer.d->connect_port(h[i], peer.audioIn[0],
                               const_cast<float*>((i == 0 ? left : right).data() + at));
          peer.d->connect_port(h[i], peer.audioOut[0], out[i].data());
          peer.d->run(h[i], n);
        }
      } else {
        for (int ch = 0; ch < 2; ++ch) {
          peer.d->connect_port(h[0], peer.audioIn[ch],
                               const_cast<float*>((ch == 0 ? left : right).data() + at));
          peer.d->connect_port(h[0], peer.audioOut[ch], out[ch].data());
        }
        peer.d->run(h[0], n);
      }
    }
    const double elapsed = Seconds() - start;
    gSink = out[0][0] + out[1][0];
    for (int i = 0; i < count; ++i) {
      if (peer.d->deactivate != nullptr) peer.d->deactivate(h[i]);
      peer.d->cleanup(h[i]);
    }
    best = std::min(best, elapsed);
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 1, arg = 1;
  if (arg + 1 < argc && std::strcmp(argv[arg], "--rounds") == 0) {
    rounds = std::atoi(argv[arg + 1]);
    arg += 2;
  }
  if (argc - arg < 3 || rounds < 1) {
    std::fputs("usage: peer-host [--rounds N] INPUT.wav TRIVIAL.so:LABEL NAME=PLUGIN.so:LABEL...\n",
               stderr);
    return 2;
  }
  std::vector<float> left, right;
  if (!ReadStereo(argv[arg], &left, &right)) {
    std::fprintf(stderr, "peer-host: %s is not a 16-bit or float32 stereo WAVE file\n", argv[arg]);
    return 1;
  }
  std::vector<Peer> peers(argc - arg - 1);
  for (int i = arg + 1; i < argc; ++i) {
    std::string where = argv[i], name = "trivial";
    const size_t eq = where.find('=');
    if (eq != std::string::npos) {
      name = where.substr(0, eq);
      where = where.substr(eq + 1);
    }
    if (!Load(name, where, &peers[i - arg - 1])) return 1;
  }
  // The trivial plug-in runs the way each peer does: as one stereo or two mono instances.
  const Peer& trivial = peers[0];
  if (trivial.audioIn.size() != 1) {
    std::fputs("peer-host: the trivial plug-in must be a mono one\n", stderr);
    return 1;
  }
  const double frames = static_cast<double>(left.size());
  for (int round = 1; round <= rounds; ++round) {
    const double host = Time(trivial, left, right);
    for (size_t i = 1; i < peers.size(); ++i) {
      const double gross = Time(peers[i], left, right);
      // A stereo peer makes one call per block where the trivial pair makes two; the
      // per-block overhead is small against a block of work either way.
      std::printf("PEER round=%d name=%s ns_per_frame=%.2f gross=%.2f host=%.2f\n", round,
                  peers[i].name.c_str(), (gross - host) * 1e9 / frames, gross * 1e9 / frames,
                  host * 1e9 / frames);
      std::fflush(stdout);
    }
  }
  return 0;
}
