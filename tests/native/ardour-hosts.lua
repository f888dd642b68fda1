-- Run by ardour7-lua (Ardour's headless Lua session tool) from ardour-hosts.sh.
-- KV_STEP=create: a session with one stereo track and kv:Wahwah (KV_FORMAT LV2 or VST3),
--   prints the parameter list as Ardour reports it, sets values,
--   lets the engine run the track a moment, saves.
-- KV_STEP=reload: opens the saved session and prints the values it restored.
local format = os.getenv("KV_FORMAT")
local dir, name = os.getenv("KV_SESSION_DIR"), "kvwahwah"
local kind = format == "VST3" and ARDOUR.PluginType.VST3 or ARDOUR.PluginType.LV2
local id = format == "VST3" and "kv:Wahwah" or "urn:kv:wahwah"

AudioEngine:set_backend("None (Dummy)", "", "")

local function plugin_of(s)
  local tr = s:route_by_name("wah"):to_track()
  local proc = tr:nth_plugin(0)
  assert(not proc:isnil(), "no plug-in on the track")
  return proc, proc:to_insert():plugin(0)
end

-- Input controls by label: their control index (for set_processor_param) and port.
local function controls(pl)
  local out, n = {}, 0
  for j = 0, pl:parameter_count() - 1 do
    if pl:parameter_is_control(j) and pl:parameter_is_input(j) then
      out[pl:parameter_label(j)] = { index = n, port = j }
      n = n + 1
    end
  end
  return out
end

if os.getenv("KV_STEP") == "create" then
  local s = create_session(dir, name, 44100)
  assert(s, "cannot create a session")
  local tr = s:new_audio_track(2, 2, nil, 1, "wah", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front()
  for info in ARDOUR.LuaAPI.list_plugins():iter() do
    if info.type == kind and info.unique_id == id then print("FOUND " .. info.name) end
  end
  local p = ARDOUR.LuaAPI.new_plugin(s, id, kind, "")
  assert(not p:isnil(), "Ardour cannot find or load the " .. format .. " plug-in")
  assert(tr:add_processor_by_index(p, 0, nil, true) == 0, "cannot add the plug-in")
  local pl = p:to_insert():plugin(0)
  for j = 0, pl:parameter_count() - 1 do
    if pl:parameter_is_control(j) then
      local _, t = pl:get_parameter_descriptor(j, ARDOUR.ParameterDescriptor())
      local d = t[2]
      print(string.format("PARAM %s %s %.9g %.9g %.9g %d %d %d", pl:parameter_label(j):gsub(" ", "_"),
        pl:parameter_is_input(j) and "in" or "out", d.lower, d.upper, d.normal,
        d.integer_step and 1 or 0, d.enumeration and 1 or 0, d.toggled and 1 or 0))
    end
  end
  local c = controls(pl)
  local set = { Mode = 1, Tempo = 240, LowGain = -3.5, LowQ = 6.6, HighFreq = 3333,
                Threshold = -45.5, Output = 18.5, Mix = 70 }
  for label, value in pairs(set) do
    assert(c[label], "no control " .. label)
    ARDOUR.LuaAPI.set_processor_param(p, c[label].index, value)
  end
  ARDOUR.LuaAPI.usleep(500000)  -- the dummy backend runs the track meanwhile
  ARDOUR.LuaAPI.set_processor_param(p, c.Mode.index, 2)
  ARDOUR.LuaAPI.usleep(500000)  -- a VST3 value reaches the plug-in with the next cycle
  assert(s:save_state("", false, false, false, false, false) == 0, "cannot save")
  close_session()
else
  local s = load_session(dir, name)
  assert(s, "cannot reopen the session")
  local p, pl = plugin_of(s)
  for label, c in pairs(controls(pl)) do
    print(string.format("VALUE %s %.9g", label:gsub(" ", "_"),
      ARDOUR.LuaAPI.get_processor_param(p, c.index, true)))
  end
  close_session()
end
