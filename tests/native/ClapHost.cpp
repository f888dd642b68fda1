/*
 * Stands in for a CLAP host, so tests can drive the plug-in without a real one. Module loads the
 * library, checks that its factory holds the expected plug-in and lends that factory to Instance,
 * which creates the plug-in and fetches its extensions. Events and state bytes cross the C
 * interface through structs whose ctx points at a local EventList or Bytes, which the callbacks
 * cast back. A Module must outlive its Instances, because the plug-in's code lives in the loaded
 * library.
 */
#include "tests/native/ClapHost.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace clap_test {

namespace {

const char kPluginId[] = "kv.wahwah";

const void* HostExtension(const clap_host_t*, const char*) { return nullptr; }
void HostRequest(const clap_host_t*) {}

// CLAP needs the host pointer valid until the plug-in is destroyed, hence static storage. No
// extensions are offered, and restart, process and callback requests do nothing.
const clap_host_t kHost = {
    CLAP_VERSION_INIT, nullptr,     "kv clap test host", "kv",       "", "1.0",
    HostExtension,     HostRequest, HostRequest,         HostRequest};

// The event lists the plug-in reads and writes.
struct EventList {
  std::vector<clap_event_param_value_t> events;
};

uint32_t InSize(const clap_input_events_t* list) {
  return static_cast<uint32_t>(static_cast<const EventList*>(list->ctx)->events.size());
}
// The header is the event's first member, so the plug-in can cast the pointer back to the full
// event after reading its type. It stays valid only while the list is alive and unchanged.
const clap_event_header_t* InGet(const clap_input_events_t* list, uint32_t index) {
  const EventList* events = static_cast<const EventList*>(list->ctx);
  return index < events->events.size() ? &events->events[index].header : nullptr;
}
// Output events are dropped, but true reports them as taken, so the plug-in sees no full queue.
bool OutPush(const clap_output_events_t*, const clap_event_header_t*) { return true; }

// Keeps the caller's order without sorting. CLAP expects ascending times, so callers with several
// offsets must list them that way.
EventList MakeEvents(const std::vector<ParamEvent>& events) {
  EventList list;
  for (const ParamEvent& e : events) {
    clap_event_param_value_t v{};
    v.header.size = sizeof v;
    v.header.time = e.time;
    v.header.space_id = CLAP_CORE_EVENT_SPACE_ID;
    v.header.type = CLAP_EVENT_PARAM_VALUE;
    v.header.flags = 0;
    v.param_id = e.id;
    v.cookie = nullptr;
    // In CLAP -1 is a wildcard here: the value applies to the whole parameter, not to one note,
    // port, channel or key.
    v.note_id = -1;
    v.port_index = -1;
    v.channel = -1;
    v.key = -1;
    v.value = e.value;
    list.events.push_back(v);
  }
  return list;
}

struct Bytes {
  std::vector<uint8_t> data;
  size_t read = 0;
  size_t chunk = 0;  // largest read the stream hands out at once; 0 for any
};

int64_t StreamWrite(const clap_ostream_t* stream, const void* buffer, uint64_t size) {
  Bytes* bytes = static_cast<Bytes*>(stream->ctx);
  const uint8_t* p = static_cast<const uint8_t*>(buffer);
  bytes->data.insert(bytes->data.end(), p, p + size);
  return static_cast<int64_t>(size);
}

int64_t StreamRead(const clap_istream_t* stream, void* buffer, uint64_t size) {
  Bytes* bytes = static_cast<Bytes*>(stream->ctx);
  // The read position never passes the end, so this cannot wrap. With 20 bytes and a chunk of 7,
  // large requests get 7, 7, 6 and then 0, which CLAP takes as end of stream.
  uint64_t n = bytes->data.size() - bytes->read;
  if (n > size) n = size;
  if (bytes->chunk != 0 && n > bytes->chunk) n = bytes->chunk;
  std::memcpy(buffer, bytes->data.data() + bytes->read, n);
  bytes->read += n;
  return static_cast<int64_t>(n);
}

}  // namespace

Module::Module(const std::string& path) : m_handle(nullptr), m_entry(nullptr), m_factory(nullptr) {
  m_handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  // The message is built even when loading succeeds. dlerror() is then null, and a null pointer
  // must not be appended to a std::string.
  Expect(m_handle != nullptr, "cannot load " + path + ": " + (dlerror() ?: ""));
  m_entry = static_cast<const clap_plugin_entry_t*>(dlsym(m_handle, "clap_entry"));
  Expect(m_entry != nullptr, path + " has no clap_entry");
  Expect(clap_version_is_compatible(m_entry->clap_version), "clap_entry has an unknown version");
  Expect(m_entry->init(path.c_str()), "clap_entry.init failed");
  m_factory =
      static_cast<const clap_plugin_factory_t*>(m_entry->get_factory(CLAP_PLUGIN_FACTORY_ID));
  Expect(m_factory != nullptr, "no plug-in factory");
  Expect(m_factory->get_plugin_count(m_factory) == 1, "the factory should hold one plug-in");
  const clap_plugin_descriptor_t* d = m_factory->get_plugin_descriptor(m_factory, 0);
  Expect(d != nullptr && std::strcmp(d->id, kPluginId) == 0, "the plug-in's id is not kv.wahwah");
  Expect(std::strcmp(d->name, "kv:Wahwah") == 0, std::string("the plug-in is named ") + d->name);
  bool effect = false;
  for (const char* const* f = d->features; f != nullptr && *f != nullptr; ++f)
    effect = effect || std::strcmp(*f, CLAP_PLUGIN_FEATURE_AUDIO_EFFECT) == 0;
  Expect(effect, "the plug-in does not say it is an audio effect");
}

Module::~Module() {
  // deinit is code inside the library, so it has to run before dlclose unmaps it.
  if (m_entry != nullptr) m_entry->deinit();
  if (m_handle != nullptr) dlclose(m_handle);
}

Instance::Instance(const Module& module) : m_active(false), m_time(0) {
  const clap_plugin_factory_t* f = module.Factory();
  m_plugin = f->create_plugin(f, &kHost, kPluginId);
  Expect(m_plugin != nullptr, "create_plugin failed");
  // CLAP allows get_extension only once init has been called, so the lookups below come after it.
  Expect(m_plugin->init(m_plugin), "the plug-in's init failed");
  auto ext = [this](const char* id) { return m_plugin->get_extension(m_plugin, id); };
  m_params = static_cast<const clap_plugin_params_t*>(ext(CLAP_EXT_PARAMS));
  m_state = static_cast<const clap_plugin_state_t*>(ext(CLAP_EXT_STATE));
  // Latency is the one extension not required below, so users of Latency() must test it for null.
  m_latency = static_cast<const clap_plugin_latency_t*>(ext(CLAP_EXT_LATENCY));
  m_ports = static_cast<const clap_plugin_audio_ports_t*>(ext(CLAP_EXT_AUDIO_PORTS));
  Expect(m_params != nullptr, "no params extension");
  Expect(m_state != nullptr, "no state extension");
  Expect(m_ports != nullptr, "no audio-ports extension");
}

Instance::~Instance() {
  // CLAP requires a plug-in to be deactivated before destroy.
  Deactivate();
  m_plugin->destroy(m_plugin);
}

uint32_t Instance::ParamId(const std::string& name) const {
  const uint32_t count = m_params->count(m_plugin);
  for (uint32_t i = 0; i < count; ++i) {
    clap_param_info_t info{};
    if (m_params->get_info(m_plugin, i, &info) && name == info.name) return info.id;
  }
  Fail("no parameter named " + name);
}

double Instance::Value(uint32_t id) const {
  double v = 0.0;
  Expect(m_params->get_value(m_plugin, id, &v), "get_value failed");
  return v;
}

void Instance::Activate(double rate, uint32_t maxFrames) {
  // Activating twice is allowed: the running session is stopped first, as CLAP fixes rate and
  // block size while active.
  Deactivate();
  Expect(m_plugin->activate(m_plugin, rate, 1, maxFrames), "activate failed");
  Expect(m_plugin->start_processing(m_plugin), "start_processing failed");
  m_active = true;
  m_time = 0;
}

void Instance::Deactivate() {
  if (!m_active) return;
  m_plugin->stop_processing(m_plugin);
  m_plugin->deactivate(m_plugin);
  m_active = false;
}

void Instance::Process(const float* inL, const float* inR, float* outL, float* outR,
                       uint32_t frames, const std::vector<ParamEvent>& events) {
  EventList list = MakeEvents(events);
  const clap_input_events_t in = {&list, InSize, InGet};
  const clap_output_events_t out = {nullptr, OutPush};
  // CLAP uses one non-const buffer type for input and output, so the const has to be cast away.
  float* inputs[2] = {const_cast<float*>(inL), const_cast<float*>(inR)};
  float* outputs[2] = {outL, outR};
  clap_audio_buffer_t inBuffer = {inputs, nullptr, 2, 0, 0};
  clap_audio_buffer_t outBuffer = {outputs, nullptr, 2, 0, 0};
  clap_process_t process{};
  // Counts frames since Activate: blocks of 512 start at 0, 512, 1024.
  process.steady_time = m_time;
  process.frames_count = frames;
  process.transport = nullptr;
  process.audio_inputs = &inBuffer;
  process.audio_outputs = &outBuffer;
  process.audio_inputs_count = 1;
  process.audio_outputs_count = 1;
  process.in_events = &in;
  process.out_events = &out;
  Expect(m_plugin->process(m_plugin, &process) != CLAP_PROCESS_ERROR, "process failed");
  m_time += frames;
}

void Instance::Flush(const std::vector<ParamEvent>& events) {
  EventList list = MakeEvents(events);
  const clap_input_events_t in = {&list, InSize, InGet};
  const clap_output_events_t out = {nullptr, OutPush};
  m_params->flush(m_plugin, &in, &out);
}

std::vector<uint8_t> Instance::SaveState() const {
  Bytes bytes;
  const clap_ostream_t stream = {&bytes, StreamWrite};
  Expect(m_state->save(m_plugin, &stream), "state save failed");
  return bytes.data;
}

// Hands back the plug-in's verdict instead of failing, so a test can load damaged data and go on.
bool Instance::LoadState(const std::vector<uint8_t>& data, size_t chunk) {
  Bytes bytes;
  bytes.data = data;
  bytes.chunk = chunk;
  const clap_istream_t stream = {&bytes, StreamRead};
  return m_state->load(m_plugin, &stream);
}

}  // namespace clap_test
