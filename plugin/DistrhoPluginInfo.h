// What DPF needs to know of kv:Wahwah at compile time: names, identifiers, channels
// and the features the plug-in class uses. No editor: hosts show generic controls.
#pragma once

#define DISTRHO_PLUGIN_BRAND "kv"
#define DISTRHO_PLUGIN_NAME "kv:Wahwah"
#define DISTRHO_PLUGIN_URI "urn:kv:wahwah"
#define DISTRHO_PLUGIN_CLAP_ID "kv.wahwah"

#define DISTRHO_PLUGIN_HAS_UI 0
#define DISTRHO_PLUGIN_IS_RT_SAFE 1
#define DISTRHO_PLUGIN_NUM_INPUTS 2
#define DISTRHO_PLUGIN_NUM_OUTPUTS 2
#define DISTRHO_PLUGIN_WANT_PROGRAMS 1
#define DISTRHO_PLUGIN_WANT_STATE 0
#define DISTRHO_PLUGIN_WANT_LATENCY 0

#define DISTRHO_PLUGIN_LV2_CATEGORY "lv2:FilterPlugin"
#define DISTRHO_PLUGIN_VST3_CATEGORIES "Fx|Filter|Stereo"
#define DISTRHO_PLUGIN_CLAP_FEATURES "audio-effect", "filter", "stereo"
