// The VST3 plug-in through its factory, in a host written here, to compare its sound
// with the DLL's (Ardour loads it in another test, but renders no file):
//   vst3-host BUNDLE.vst3 IN.wav OUT.wav [--block N] [--set Name=value]...
// A stereo float32 file through the plug-in in blocks of N frames (default 512); the
// values (host units, by parameter title) go as parameter changes at offset 0 of the
// first block, as a host sends automation. Written against DPF's VST3 interface headers
// (travesty); exit 0 on success, 1 with a FAIL line otherwise.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "tests/native/TestWave.h"
#include "travesty/audio_processor.h"
#include "travesty/component.h"
#include "travesty/edit_controller.h"
#include "travesty/factory.h"

using test_wave::Expect;
using test_wave::Fail;

namespace {

// The parameter changes of one block: one queue per parameter, one point at offset 0.
// Each object starts with its interface table, as the VST3 ABI lays objects out.
struct Queue {
  // This pointer must stay the first member. A VST3 interface handle points to a table pointer, so
  // the address of a Queue is itself the handle.
  const v3_param_value_queue_cpp* table;
  v3_param_id id;
  double value;
};

// Laid out like Queue, table pointer first, so that main can cast the address of a Changes to the
// v3_param_changes handle it puts in the process data.
struct Changes {
  const v3_param_changes_cpp* table;
  // ChangesData hands out addresses of these elements, so the vector must not grow during a
  // process call. main fills it before the first block.
  std::vector<Queue> queues;
};

// Clears the out pointer as well as refusing, so a caller that skips the result finds null and not
// an old value.
v3_result V3_API NoInterface(void*, const v3_tuid, void** obj) {
  *obj = nullptr;
  return V3_NO_INTERFACE;
}
// Serves as both ref and unref. The objects live on main's stack or as globals, so the count stays
// at 1 and nothing is freed through it.
uint32_t V3_API Ref(void*) { return 1; }

v3_param_id V3_API QueueId(void* self) { return static_cast<Queue*>(self)->id; }
int32_t V3_API QueuePoints(void*) { return 1; }
// QueuePoints reports one point, so index 0 is the one valid index. The value handed out is
// already normalised.
v3_result V3_API QueuePoint(void* self, int32_t index, int32_t* offset, double* value) {
  if (index != 0) return V3_INVALID_ARG;
  *offset = 0;
  *value = static_cast<Queue*>(self)->value;
  return V3_OK;
}
// The output queues (the meters) take every point and keep none.
v3_result V3_API QueueAdd(void*, int32_t, double, int32_t* index) {
  if (index != nullptr) *index = 0;
  return V3_OK;
}

int32_t V3_API ChangesCount(void* self) {
  return static_cast<int32_t>(static_cast<Changes*>(self)->queues.size());
}
v3_param_value_queue** V3_API ChangesData(void* self, int32_t index) {
  Changes* changes = static_cast<Changes*>(self);
  // With two queues, indexes 0 and 1 give a handle, and -1 or 2 gives null.
  if (index < 0 || static_cast<size_t>(index) >= changes->queues.size()) return nullptr;
  return reinterpret_cast<v3_param_value_queue**>(&changes->queues[index]);
}
// One queue stands in for all output parameters. Each ChangesAdd overwrites its id and returns the
// same handle, which works because QueueAdd stores no points. main sets its table before
// processing starts.
Queue gSink;
v3_param_value_queue** V3_API ChangesAdd(void*, v3_param_id* id, int32_t* index) {
  if (id != nullptr) gSink.id = *id;
  if (index != nullptr) *index = 0;
  return reinterpret_cast<v3_param_value_queue**>(&gSink);
}

// The order of the entries is the ABI: query, ref and unref first, then the queue's own calls. A
// swapped entry of the same signature would still compile and be called in the wrong place.
const v3_param_value_queue_cpp kQueueTable = {{NoInterface, Ref, Ref},
                                              {QueueId, QueuePoints, QueuePoint, QueueAdd}};
const v3_param_changes_cpp kChangesTable = {{NoInterface, Ref, Ref},
                                            {ChangesCount, ChangesData, ChangesAdd}};

std::string Title(const v3_str_128 text) {
  std::string s;
  // Stops at the terminator or after 128 units, as a full array has no terminator. Each UTF-16
  // unit is narrowed to a char, so a title has to be ASCII to match a name from the command line.
  for (int i = 0; i < 128 && text[i] != 0; ++i) s += static_cast<char>(text[i]);
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr,
                 "usage: vst3-host BUNDLE.vst3 IN.wav OUT.wav [--block N] [--set Name=value]...\n");
    return 2;
  }
  const std::string bundle = argv[1];
  // Options start at argument 4, after the bundle, the input and the output.
  const test_wave::RenderOptions options = test_wave::ParseRenderOptions(argc, argv, 4);
  const int32_t block = options.block;
  // The size is also the loop's step: with 0, each pass would take 0 frames and the render would
  // never end.
  if (block <= 0) Fail("--block needs a positive size");

  // The module, its entry and its factory, as Linux hosts open a bundle.
  const std::string so = bundle + "/Contents/x86_64-linux/kvWahwah.so";
  // RTLD_NOW resolves all symbols here, so an unresolved one shows up as a load failure and not in
  // the middle of the render.
  void* module = dlopen(so.c_str(), RTLD_NOW | RTLD_LOCAL);
  Expect(module != nullptr, "cannot load " + so);
  auto entry = reinterpret_cast<bool (*)(void*)>(dlsym(module, "ModuleEntry"));
  auto getFactory = reinterpret_cast<v3_plugin_factory** (*)()>(dlsym(module, "GetPluginFactory"));
  Expect(entry != nullptr && getFactory != nullptr, "no ModuleEntry or GetPluginFactory");
  // The module's entry gets the dlopen handle and has to run before the factory is asked for.
  Expect(entry(module), "ModuleEntry failed");
  v3_plugin_factory** factory = getFactory();
  Expect(factory != nullptr, "no factory");
  v3_tuid classId{};
  bool found = false;
  // The category picks the class, as a factory may list other kinds too. The loop runs to the end,
  // so the last match would win if there were several.
  for (int32_t i = 0, n = v3_cpp_obj(factory)->num_classes(factory); i < n; ++i) {
    v3_class_info info{};
    if (v3_cpp_obj(factory)->get_class_info(factory, i, &info) == V3_OK &&
        std::string(info.category) == "Audio Module Class") {
      std::copy(info.class_id, info.class_id + sizeof classId, classId);
      found = true;
    }
  }
  Expect(found, "the factory has no audio module");

  v3_component** component = nullptr;
  Expect(v3_cpp_obj(factory)->create_instance(factory, classId, v3_component_iid,
                                              reinterpret_cast<void**>(&component)) == V3_OK &&
             component != nullptr,
         "cannot create the component");
  Expect(v3_cpp_obj_initialize(component, nullptr) == V3_OK, "the component's initialize failed");
  v3_audio_processor** processor = nullptr;
  v3_edit_controller** controller = nullptr;
  // The processor and the controller are both asked of the component itself, so a plug-in that
  // keeps its controller in a separate object ends here with a FAIL line. Each query adds a
  // reference, given back at the end.
  Expect(v3_cpp_obj_query_interface(component, v3_audio_processor_iid, &processor) == V3_OK &&
             processor != nullptr,
         "the component is no audio processor");
  Expect(v3_cpp_obj_query_interface(component, v3_edit_controller_iid, &controller) == V3_OK &&
             controller != nullptr,
         "the component has no edit controller");

  // A global starts zeroed, so the table has to be set before the plug-in can reach the sink
  // through ChangesAdd.
  gSink.table = &kQueueTable;
  // Has no queues of its own, so it reports a count of 0. The plug-in writes to it through
  // ChangesAdd.
  Changes meters{&kChangesTable, {}};
  // The values by title, normalised as the controller maps them.
  Changes changes{&kChangesTable, {}};
  for (const auto& s : options.sets) {
    bool known = false;
    for (int32_t i = 0, n = v3_cpp_obj(controller)->get_parameter_count(controller); i < n; ++i) {
      v3_param_info info{};
      if (v3_cpp_obj(controller)->get_parameter_info(controller, i, &info) != V3_OK ||
          Title(info.title) != s.first)
        continue;
      // VST3 automation carries values from 0 to 1. The controller converts the host-unit value,
      // so the plug-in's own mapping is the one tested.
      const double normalised =
          v3_cpp_obj(controller)
              ->plain_parameter_to_normalised(controller, info.param_id, s.second);
      // A name given twice adds two queues with the same id, in command-line order.
      changes.queues.push_back({&kQueueTable, info.param_id, normalised});
      known = true;
    }
    // A misspelt name stops the run; otherwise the file would be rendered without the setting
    // asked for.
    Expect(known, "no parameter titled " + s.first);
  }

  test_wave::Wave in = test_wave::ReadWave(argv[2]);
  v3_speaker_arrangement stereo = V3_SPEAKER_L | V3_SPEAKER_R;
  Expect(v3_cpp_obj(processor)->set_bus_arrangements(processor, &stereo, 1, &stereo, 1) == V3_OK,
         "the plug-in refuses stereo in and out");
  // The block size given here is the upper limit for a process call; the last block may be
  // shorter. Setup comes before set_active, as VST3 expects it on an inactive component.
  v3_process_setup setup = {V3_OFFLINE, V3_SAMPLE_32, block, static_cast<double>(in.rate)};
  Expect(v3_cpp_obj(processor)->setup_processing(processor, &setup) == V3_OK,
         "setup_processing failed");
  Expect(v3_cpp_obj(component)->set_active(component, true) == V3_OK, "set_active failed");
  v3_cpp_obj(processor)->set_processing(processor, true);

  // Samples are interleaved left and right, so 2400 floats are 1200 frames.
  const size_t frames = in.frames.size() / 2;
  test_wave::Wave out;
  out.rate = in.rate;
  out.frames.resize(in.frames.size());
  // Allocated once at full block size and never resized, so the channel pointers taken below hold
  // for the whole render.
  std::vector<float> l(block), r(block), ol(block), orr(block);
  float* inputs[2] = {l.data(), r.data()};
  float* outputs[2] = {ol.data(), orr.data()};
  for (size_t done = 0; done < frames;) {
    // With 1200 frames and a block of 512, the passes take 512, 512 and 176 frames.
    const int32_t n =
        static_cast<int32_t>(frames - done < static_cast<size_t>(block) ? frames - done : block);
    for (int32_t i = 0; i < n; ++i) {
      l[i] = in.frames[2 * (done + i)];
      r[i] = in.frames[2 * (done + i) + 1];
    }
    v3_audio_bus_buffers inBus{}, outBus{};
    inBus.num_channels = outBus.num_channels = 2;
    inBus.channel_buffers_32 = inputs;
    outBus.channel_buffers_32 = outputs;
    v3_process_data data{};
    data.process_mode = V3_OFFLINE;
    data.symbolic_sample_size = V3_SAMPLE_32;
    data.nframes = n;
    data.num_input_buses = data.num_output_buses = 1;
    data.inputs = &inBus;
    data.outputs = &outBus;
    // The changes go in with the first block alone. Later blocks pass null, and the plug-in
    // carries on with the values it has.
    data.input_params = done == 0 ? reinterpret_cast<v3_param_changes**>(&changes) : nullptr;
    data.output_params = reinterpret_cast<v3_param_changes**>(&meters);
    Expect(v3_cpp_obj(processor)->process(processor, &data) == V3_OK, "process failed");
    for (int32_t i = 0; i < n; ++i) {
      out.frames[2 * (done + i)] = ol[i];
      out.frames[2 * (done + i) + 1] = orr[i];
    }
    done += n;
  }
  // Shuts down in the reverse order of the start: processing off, component inactive, queried
  // interfaces released, then terminate before the last release.
  v3_cpp_obj(processor)->set_processing(processor, false);
  v3_cpp_obj(component)->set_active(component, false);
  v3_cpp_obj_unref(controller);
  v3_cpp_obj_unref(processor);
  v3_cpp_obj_terminate(component);
  v3_cpp_obj_unref(component);
  // Reached when all blocks have been processed, so a failed run does not write a partial render.
  test_wave::WriteWave(argv[3], out);
  return 0;
}
