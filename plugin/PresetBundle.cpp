/*
 * Turns an INI preset file into LV2 Turtle files in two passes that share only an IniPresetFile.
 * Reading parses the whole file into nested maps, checks the CLSID, then walks the numbered
 * sections, converting names to UTF-8 and clamping values. Writing gives each bank a URI first,
 * because presets refer to banks by it, then writes the preset files and last the manifest.
 * Problems with a single preset become warnings; an unreadable or foreign file, or a failed write,
 * ends the work with an error text.
 */
#include "plugin/PresetBundle.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "engine/ParamTable.h"
#include "plugin/HostParams.h"

namespace {

// Compared as a whole string with letter case ignored, so the file's CLSID value must carry the
// full registry path, not just the part in braces.
const char* const kOwnIdentifier =
    "SOFTWARE\\Classes\\CLSID\\{B654CD80-1CD2-4E70-8FB9-017CCC52ED68}";
const char* const kAlternateIdentifier =
    "SOFTWARE\\Classes\\CLSID\\{F5695740-C0D9-45A2-A0C7-A75DB27D176F}";

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Also removes the CR of a CR LF line end, which getline leaves because the file is opened in
// binary mode. An all-blank string returns early, as there is no last character to measure to.
std::string Trim(const std::string& s) {
  const char* blanks = " \t\r\n";
  const size_t first = s.find_first_not_of(blanks);
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

// Sections by lower-case name, keys by lower-case name; the first of duplicates counts,
// values trimmed and unquoted as the profile functions hand them back.
using Ini = std::map<std::string, std::map<std::string, std::string>>;

Ini ParseIni(std::istream& in) {
  Ini ini;
  std::string line, section;
  bool inSection = false;
  while (std::getline(in, line)) {
    const std::string t = Trim(line);
    if (t.empty() || t[0] == ';') continue;
    if (t[0] == '[') {
      const size_t end = t.find(']');
      section = Lower(Trim(t.substr(1, end == std::string::npos ? std::string::npos : end - 1)));
      inSection = true;
      ini[section];
      continue;
    }
    // Splits at the first equals sign, so Name=A=B gives the value A=B. Lines without one, or
    // before the first section header, are dropped.
    const size_t eq = t.find('=');
    if (!inSection || eq == std::string::npos) continue;
    const std::string key = Lower(Trim(t.substr(0, eq)));
    std::string value = Trim(t.substr(eq + 1));
    // Only one matching pair is removed, and blanks inside it stay. The size check keeps a lone
    // quote from counting as both ends.
    if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
      value = value.substr(1, value.size() - 2);
    ini[section].emplace(key, value);  // keeps the first
  }
  return ini;
}

// Null means the section or key is absent; a key with nothing after its equals sign gives a
// pointer to an empty string. The pointer is good only while the map lives.
const std::string* Find(const Ini& ini, const std::string& section, const std::string& key) {
  const auto s = ini.find(Lower(section));
  if (s == ini.end()) return nullptr;
  const auto k = s->second.find(Lower(key));
  return k == s->second.end() ? nullptr : &k->second;
}

// Preset names are in the Windows ANSI code page (1252 on Western systems): to UTF-8.
std::string Cp1252ToUtf8(const std::string& in) {
  static const unsigned short k80[32] = {
      0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
  std::string out;
  for (unsigned char c : in) {
    unsigned code = c;
    if (c >= 0x80 && c < 0xA0) code = k80[c - 0x80];
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      // Two-byte form, for example 0xE9 becomes 0xC3 0xA9. Bytes from 0xA0 up keep their number as
      // code point; only 0x80 to 0x9F go through the table.
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  return out;
}

// The values of a data list as sscanf with "%d,%d,..." reads them: up to `wanted`
// integers separated by single commas, stopping at the first that does not parse.
int ParseData(const std::string& data, int wanted, int* values) {
  const char* p = data.c_str();
  int n = 0;
  while (n < wanted) {
    while (*p == ' ' || *p == '\t') ++p;  // %d skips blanks before a number
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(p, &end, 10);
    // An empty item ends the list: 12,,5 yields one value, since nothing parses at the second
    // comma.
    if (end == p) break;
    // The explicit limits matter where long is 64 bits wide and strtol reports no range error for
    // values beyond int. Such numbers settle on the nearest int limit and are clamped to the
    // parameter's range later.
    values[n++] = errno == ERANGE || v > 2147483647L || v < -2147483647L - 1
                      ? (v < 0 ? -2147483647 - 1 : 2147483647)
                      : static_cast<int>(v);
    p = end;
    if (*p != ',') break;
    ++p;
  }
  return n;
}

// Preset and bank names are free text, and a raw quote, backslash or line break would end or spoil
// the Turtle literal. UTF-8 bytes from 0x80 up pass through unchanged.
std::string TurtleString(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char hex[8];
          std::snprintf(hex, sizeof hex, "\\u%04X", c);
          out += hex;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

// A file name from a preset's number, bank and name: letters, digits, '-' and '_' only.
std::string FileName(size_t number, const IniPreset& p) {
  // The number leads the name, so presets with equal names, or names cut at 100 characters, still
  // get different files. Preset 1, bank Funk, name Wah 1 gives 001-Funk-Wah_1.ttl; a UTF-8
  // character of two bytes becomes two underscores.
  char prefix[24];
  std::snprintf(prefix, sizeof prefix, "%03zu", number);
  std::string stem = prefix;
  for (const std::string* part : {&p.bank, &p.name}) {
    if (part->empty()) continue;
    stem += '-';
    for (unsigned char c : *part) stem += std::isalnum(c) && c < 0x80 ? static_cast<char>(c) : '_';
  }
  if (stem.size() > 100) stem.resize(100);
  return stem + ".ttl";
}

std::string HostValueText(int index, int engineering) {
  char text[32];
  if (kParams[index].perUnit == 1)
    std::snprintf(text, sizeof text, "%d", engineering);
  else
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(HostValue(index, engineering)));
  return text;
}

const char* const kPrefixes =
    "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
    "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
    "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n\n";

bool WriteFile(const std::string& path, const std::string& text, std::string* error) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  // Closed before the test, because buffered text may fail to reach the disk only at the final
  // flush.
  out.close();
  if (!out) {
    *error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace

bool ReadIniPresets(const std::string& path, IniPresetFile* out, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot read " + path + ": " + std::strerror(errno);
    return false;
  }
  const Ini ini = ParseIni(in);
  const std::string* clsid = Find(ini, "Plug-in", "CLSID");
  if (clsid == nullptr || clsid->empty()) {
    *error = path + " holds no kv:Wahwah preset data (no CLSID in its [Plug-in] section)";
    return false;
  }
  if (Lower(*clsid) != Lower(kOwnIdentifier) && Lower(*clsid) != Lower(kAlternateIdentifier)) {
    *error = path + " is a preset file of another plug-in (CLSID " + *clsid + ")";
    return false;
  }
  out->presets.clear();
  for (int n = 1;; ++n) {
    const std::string section = "Preset" + std::to_string(n);
    const std::string* fields[4];
    const char* const keys[4] = {"Version", "Name", "Bank", "Data"};
    bool complete = true;
    for (int k = 0; k < 4; ++k) {
      fields[k] = Find(ini, section, keys[k]);
      // The literal text KEY_NOT_FOUND counts as a missing key. Empty values pass, so a preset may
      // have an empty bank.
      if (fields[k] == nullptr || *fields[k] == "KEY_NOT_FOUND") complete = false;
    }
    if (!complete) break;
    IniPreset p;
    p.version = std::atoi(fields[0]->c_str());
    p.name = Cp1252ToUtf8(*fields[1]);
    p.bank = Cp1252ToUtf8(*fields[2]);
    int values[kParamCount];
    const int wanted = p.version == 3 ? kParamCount : kParamCount - 1;
    p.count = ParseData(*fields[3], wanted, values);
    // Gives every value a defined start; the parsed ones then overwrite the first count entries,
    // and the bundle writer emits only those.
    InitialParamBlock(&p.values);
    for (int i = 0; i < p.count; ++i) p.values.v[i] = ClampParam(i, values[i]);
    // Only a full list of thirteen is completed to fourteen with Mix. A shorter one keeps its
    // count, so its Mix is not written and a warning follows.
    if (p.version != 3 && p.count == wanted) {
      p.values.v[kParamMix] = 100;
      p.count = kParamCount;
    }
    // Dropping the preset here also keeps the writer's port list from being empty. Later presets
    // move up: if Preset2 is dropped, Preset3 becomes file 002.
    if (p.count == 0) {
      out->warnings.push_back(section + " (\"" + p.name +
                              "\"): no values in its data list; left out");
      continue;
    }
    if (p.count < kParamCount)
      out->warnings.push_back(section + " (\"" + p.name + "\"): " + std::to_string(p.count) +
                              " of " + std::to_string(kParamCount) +
                              " values; the preset sets only those");
    out->presets.push_back(p);
  }
  return true;
}

bool WriteLv2PresetBundle(const IniPresetFile& file, const std::string& pluginUri,
                          const std::string& dir, std::string* error) {
  // An existing directory is accepted and its other files are left alone. Missing parent
  // directories are not made.
  if (mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) {
    *error = "cannot make " + dir + ": " + std::strerror(errno);
    return false;
  }
  std::ostringstream manifest;
  manifest << kPrefixes;
  std::map<std::string, std::string> banks;  // name -> bank URI (relative to the bundle)
  for (const IniPreset& p : file.presets)
    if (!p.bank.empty() && banks.find(p.bank) == banks.end()) {
      // Numbered by first appearance, with letter case significant. Naming manifest.ttl in the
      // relative URI makes it resolve to the same bank from the manifest and from each preset
      // file.
      const std::string uri = "manifest.ttl#bank" + std::to_string(banks.size() + 1);
      banks.emplace(p.bank, uri);
      manifest << "<" << uri << ">\n    a pset:Bank ;\n    rdfs:label " << TurtleString(p.bank)
               << " .\n\n";
    }
  for (size_t i = 0; i < file.presets.size(); ++i) {
    const IniPreset& p = file.presets[i];
    const std::string name = FileName(i + 1, p);
    manifest << "<" << name << ">\n    a pset:Preset ;\n    lv2:appliesTo <" << pluginUri
             << "> ;\n    rdfs:seeAlso <" << name << "> .\n\n";
    std::ostringstream preset;
    preset << kPrefixes << "<>\n    a pset:Preset ;\n    lv2:appliesTo <" << pluginUri
           << "> ;\n    rdfs:label " << TurtleString(p.name) << " ;\n";
    if (!p.bank.empty()) preset << "    pset:bank <" << banks[p.bank] << "> ;\n";
    // Each pass after the first closes the previous port before opening its own, and the line
    // after the loop closes the last. That needs a count of at least 1, which ReadIniPresets
    // ensures.
    for (int v = 0; v < p.count; ++v)
      preset << (v == 0 ? "    lv2:port [\n" : "    ] , [\n") << "        lv2:symbol \""
             << kParams[v].label << "\" ;\n        pset:value " << HostValueText(v, p.values.v[v])
             << "\n";
    preset << "    ] .\n";
    if (!WriteFile(dir + "/" + name, preset.str(), error)) return false;
  }
  // Written last, so a preset file that fails returns before a new manifest can list it.
  return WriteFile(dir + "/manifest.ttl", manifest.str(), error);
}
