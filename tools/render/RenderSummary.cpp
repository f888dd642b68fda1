/*
 * Prints the closing report of a render from a filled RenderSummary to the stream the caller
 * picks. PrintSummary computes only derived figures, such as duration and speed, and leaves
 * decibels and automation text to two helpers. It changes nothing and reports no failure.
 */
#include "tools/render/RenderSummary.h"
#include <cmath>
#include "StreamUnits.h"
#include "engine/ParamTable.h"
#include "tools/render/EffectControl.h"
#include "tools/render/ParamUnits.h"

namespace {

// The peak is linear with 1.0 as full scale, so 0.5 prints as -6.02 dB and 1.0 as 0.00 dB. The
// negated test sends zero to "-inf dB" before log10 sees it, and a NaN with it.
std::string Decibels(double peak) {
  if (!(peak > 0.0)) return "-inf dB";
  char text[32];
  snprintf(text, sizeof text, "%.2f dB", 20.0 * std::log10(peak));
  return text;
}

// "Wah linear, 0 s to 4 s, 0% to 100%": the values as the engine reads them.
std::string DescribeAutomation(const AutomationRequest& a) {
  const MP_ENVELOPE_SEGMENT& s = a.segment;
  char times[96];
  // Casting to double before dividing keeps fractions: 5000000 units print as 0.5 s.
  snprintf(times, sizeof times, ", %g s to %g s, ",
           static_cast<double>(s.rtStart) / kUnitsPerSecond,
           static_cast<double>(s.rtEnd) / kUnitsPerSecond);
  return std::string(kParams[a.index].label) + " " + a.curveName + times +
         FormatUnitValue(a.index, ToEngineering(a.index, s.valStart)) + " to " +
         FormatUnitValue(a.index, ToEngineering(a.index, s.valEnd));
}

}  // namespace

void PrintSummary(const RenderSummary& s, FILE* out) {
  const bool stereo = s.format.channels == 2;
  // A rate of 0 gives 0 seconds instead of a division by zero.
  const double seconds =
      s.format.samplesPerSec ? static_cast<double>(s.frames) / s.format.samplesPerSec : 0.0;
  fprintf(out, "wahwah-render: %s -> %s\n", s.input.c_str(), s.output.c_str());
  char delivery[96];
  if (s.systemSource)
    snprintf(delivery, sizeof delivery, "system File Source + WAVE Parser");
  else
    snprintf(delivery, sizeof delivery, "own source, %lu frames per media sample",
             static_cast<unsigned long>(s.framesPerSample));
  fprintf(out, "  stream:  %s, %s, %lu Hz, %s\n", SampleFormatName(s.format.sample),
          stereo ? "stereo" : "mono", static_cast<unsigned long>(s.format.samplesPerSec), delivery);
  fprintf(out, "  effect:  %s%s\n", s.effectOrigin.c_str(), s.bypass ? " (bypassed)" : "");
  fprintf(out, "  frames:  %llu (%.3f s of audio)\n", static_cast<unsigned long long>(s.frames),
          seconds);
  // Speed is audio time over wall time: 180 s rendered in 1.5 s is 120.0x. A run too short to
  // measure has no such ratio, so that part is left out.
  if (s.wallSeconds > 0.0)
    fprintf(out, "  time:    %.4f s from run to completion, %.1fx real time\n", s.wallSeconds,
            seconds / s.wallSeconds);
  else
    fprintf(out, "  time:    %.4f s from run to completion\n", s.wallSeconds);
  // The strings returned by Decibels live until the whole fprintf statement ends, so their c_str()
  // pointers hold for the call.
  if (stereo)
    fprintf(out, "  peak:    L %s, R %s\n", Decibels(s.peak[0]).c_str(),
            Decibels(s.peak[1]).c_str());
  else
    fprintf(out, "  peak:    %s\n", Decibels(s.peak[0]).c_str());
  // A float file keeps samples beyond full scale; 16-bit ones were saturated to it.
  const bool isFloat = s.format.sample != SampleFormat::Pcm16;
  // The same counter gets two labels, because for 16-bit output it means changed samples and for
  // float output merely loud ones.
  const char* const label = isFloat ? "over 0 dBFS:" : "clipped:";
  const char* const note = isFloat ? " (kept, float)" : "";
  const unsigned long long l = s.clips[0], r = s.clips[1];
  if (stereo)
    fprintf(out, "  %s L %llu, R %llu samples%s\n", label, l, r, note);
  else
    fprintf(out, "  %s %llu samples%s\n", label, l, note);
  fprintf(out, "  params:  %s\n", FormatParamValues(s.params).c_str());
  fprintf(out, "  values:  %s\n", FormatUnitValues(s.params).c_str());
  for (const AutomationRequest& a : s.automations)
    fprintf(out, "  automated: %s\n", DescribeAutomation(a).c_str());
}
