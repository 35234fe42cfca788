/*
 * Turns a TOML release manifest into a filled ReleaseManifest, or into one line of error text. The
 * text is read under a size limit and parsed, then a root TableReader takes the plain keys and
 * notes where the three sections are. Once the required keys and sections are known to be there,
 * ReadSoftware, ReadMap and ReadVoice each run their own TableReader over their table. Small Read
 * functions check one value each and answer with a fault text, which TableReader turns into a
 * message with the manifest's name, the line and the key. Paths are resolved against the
 * manifest's folder along the way.
 */
#include "cli/release_manifest.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <map>

// Parse faults come back as a result, not as an exception; the library is
// compiled into this file alone.
#define TOML_EXCEPTIONS 0
// Both macros must stand before the include, since toml.hpp reads them while it is compiled. With
// exceptions off, toml::parse hands back a result that has to be tested before its table is used.
#define TOML_HEADER_ONLY 1
#include <toml++/toml.h>

#include "link/variants.h"
#include "platform/input_file.h"
#include "platform/text.h"
#include "platform/unique.h"
#include "tools/header_gen.h"

namespace cli {

namespace {

// 1 << 20 is 1048576 bytes; a manifest of exactly that size is still accepted.
constexpr long kMaxManifestBytes = 1 << 20;

// Lines count from 1. A node without a source position gives 0, which ManifestError leaves out of
// the message.
int LineOf(const toml::node& node) { return static_cast<int>(node.source().begin.line); }

// Reads a whole regular file of at most kMaxManifestBytes.
bool ReadManifestText(const std::string& file, std::string* text, std::string* error) {
  struct stat st;
  const platform::UniqueFd fd(platform::OpenRegularFile(file, &st));
  // The descriptor is tested first, so st is looked at only after a successful open. The same test
  // picks the message below: too large when the file did open, the system's error when it did not.
  if (!fd || st.st_size > kMaxManifestBytes) {
    *error = platform::Arg(
        platform::translate("zentro-tool release", "cannot read the manifest %1: %2"),
        {file, fd ? platform::Arg(platform::translate("zentro-tool release", "larger than %1 bytes"),
                                  {std::to_string(kMaxManifestBytes)})
                  : std::string(std::strerror(errno))});
    return false;
  }
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    // A signal can interrupt read before any byte arrives; that is no fault, so the read is tried
    // again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *error = platform::Arg(platform::translate("zentro-tool release", "cannot read the manifest %1: %2"),
                             {file, std::strerror(errno)});
      return false;
    }
    // Zero bytes mean the end of the file, the one successful way out. A short read just goes
    // round the loop again.
    if (n == 0) return true;
    text->append(buffer, static_cast<std::size_t>(n));
  }
}

// The folder of the manifest, ending in '/', or "" (the current folder).
std::string FolderOf(const std::string& file) {
  // "rel/release.toml" gives "rel/", "/release.toml" gives "/" and "release.toml" gives "". The
  // slash is kept so that callers can put a relative path straight behind it.
  const std::size_t slash = file.rfind('/');
  return slash == std::string::npos ? "" : file.substr(0, slash + 1);
}

// Reads the keys of one table, each by its reader; a key it has no reader
// for is a fault. Each reader returns the fault's text, or "".
class TableReader {
 public:
  using Reader = std::function<std::string(const toml::node&)>;
  // Keeps a reference to the manifest, whose file name goes into each message, so file must be set
  // before Read runs. The prefix, such as "[map] ", goes before the key in faults.
  TableReader(const ReleaseManifest& manifest, std::string prefix)
      : m_(manifest), prefix_(std::move(prefix)) {}
  void On(const std::string& key, Reader reader) { readers_[key] = std::move(reader); }
  // Stops at the first fault. A toml++ table is walked in the order of its sorted keys, not of the
  // file, so a reader must not count on another key having been read before it. Checks that
  // involve two keys, or a missing key, belong after Read returns.
  bool Read(const toml::table& table, std::string* error) {
    for (auto&& [key, node] : table) {
      const std::string name(key.str());
      // An unknown key is reported at the key's own line, a bad value at the line where the value
      // begins. A bad element deep in a list is therefore reported at the line where the list
      // starts.
      const int line = static_cast<int>(key.source().begin.line);
      auto reader = readers_.find(name);
      if (reader == readers_.end()) {
        *error = ManifestError(
            m_, line,
            platform::Arg(platform::translate("zentro-tool release", "%1 is no key of the manifest"),
                          {prefix_ + name}));
        return false;
      }
      const std::string fault = reader->second(node);
      if (!fault.empty()) {
        *error = ManifestError(m_, LineOf(node), prefix_ + name + ": " + fault);
        return false;
      }
    }
    return true;
  }

 private:
  const ReleaseManifest& m_;
  std::string prefix_;
  std::map<std::string, Reader> readers_;
};

// Like the other value readers below, it writes to out only when the value is good.
std::string ReadText(const toml::node& node, std::string* out) {
  const auto* v = node.as_string();
  if (!v || v->get().empty())
    return platform::translate("zentro-tool release", "must be a text that is not empty");
  *out = v->get();
  return "";
}

std::string ReadFlag(const toml::node& node, bool* out) {
  const auto* v = node.as_boolean();
  if (!v) return platform::translate("zentro-tool release", "must be true or false");
  *out = v->get();
  return "";
}

// The range is checked on the 64-bit TOML integer before it is narrowed: 4294967295 passes, while
// 4294967296 is refused instead of wrapping to 0. TOML has hexadecimal integers, so 0x10000
// arrives here as 65536, but the quoted text "0x10000" is refused.
std::string ReadAddress(const toml::node& node, std::uint32_t* out) {
  const auto* v = node.as_integer();
  if (!v || v->get() < 0 || v->get() > 0xFFFFFFFFll)
    return platform::translate("zentro-tool release",
                               "must be a whole number from 0 to 0xFFFFFFFF (0x10000 or 65536)");
  *out = static_cast<std::uint32_t>(v->get());
  return "";
}

std::string ReadPort(const toml::node& node, bool* uart) {
  const auto* v = node.as_string();
  if (!v || (v->get() != "usb" && v->get() != "uart"))
    return platform::translate("zentro-tool release", "must be \"usb\" or \"uart\"");
  *uart = v->get() == "uart";
  return "";
}

std::string ReadFlash(const toml::node& node, bool* nand) {
  const auto* v = node.as_string();
  if (!v || (v->get() != "serial" && v->get() != "nand"))
    return platform::translate("zentro-tool release", "must be \"serial\" or \"nand\"");
  *nand = v->get() == "nand";
  return "";
}

// The number is checked as an integer but handed on as the text "3" or "4", the form
// ManifestEntry::bits holds.
std::string ReadBits(const toml::node& node, std::string* bits) {
  const auto* v = node.as_integer();
  if (!v || (v->get() != 3 && v->get() != 4))
    return platform::translate("zentro-tool release", "must be 3 or 4");
  *bits = std::to_string(v->get());
  return "";
}

// A file of the manifest: relative to its folder.
ManifestEntry Entry(const std::string& folder, const std::string& text, int line) {
  // Looks at the first character, so text must not be empty; the callers refuse an empty one
  // beforehand. With the folder "rel/", "pics/a.bmp" becomes "rel/pics/a.bmp", while a path that
  // begins with '/' stays as it is. The bits keep their default.
  return ManifestEntry{text, text[0] == '/' ? text : folder + text, line};
}

// port and flash of an image section.
void OnPortAndFlash(TableReader* reader, ManifestImage* image) {
  // The readers keep the image pointer and run later, inside Read, so the image must live until
  // then. Here it is a part of the manifest itself.
  reader->On("port", [image](const toml::node& n) { return ReadPort(n, &image->uart); });
  reader->On("flash", [image](const toml::node& n) { return ReadFlash(n, &image->nand); });
}
void OnAddress(TableReader* reader, ManifestImage* image) {
  reader->On("address", [image](const toml::node& n) {
    // The line is kept beside the value, so that a later fault about the address can still name
    // it.
    image->addressLine = LineOf(n);
    return ReadAddress(n, &image->address);
  });
}

bool ReadSoftware(const toml::table& table, const std::string& folder, ReleaseManifest* m,
                  std::string* error) {
  ReleaseManifest::Software& s = m->software;
  TableReader reader(*m, "[software] ");
  reader.On("source", [&](const toml::node& n) {
    std::string text;
    const std::string fault = ReadText(n, &text);
    if (fault.empty()) s.source = Entry(folder, text, LineOf(n));
    return fault;
  });
  reader.On("option", [&](const toml::node& n) {
    const auto* v = n.as_string();
    // The manifest gives the bare letter and the option table is searched with a dash: "C" becomes
    // "-C". The length test refuses an empty or longer text even if the table should know such a
    // name.
    const std::string name = v ? "-" + v->get() : "";
    if (!v || v->get().size() != 1 || !tools::FindHeaderOption(name))
      return platform::translate("zentro-tool release",
                                 "must be one of \"C\", \"I\", \"N\", \"S\" and \"M\"");
    s.option = name;
    s.optionLine = LineOf(n);
    return std::string();
  });
  reader.On("offset", [&](const toml::node& n) {
    std::uint32_t offset = 0;
    const std::string fault = ReadAddress(n, &offset);
    // Setting the optional records that the key was given, so an offset of 0 differs from no
    // offset at all.
    s.offset = offset;
    s.offsetLine = LineOf(n);
    return fault;
  });
  OnPortAndFlash(&reader, &s);
  if (!reader.Read(table, error)) return false;
  // ReadText refuses an empty source, so an empty text here means that the key was absent.
  if (s.source.text.empty()) {
    *error = ManifestError(
        *m, s.line, platform::translate("zentro-tool release", "[software] needs source, the device code"));
    return false;
  }
  // The option is either the default "-C" or a name the reader above has already found, which is
  // why the result is used without a null test. A new default must be a name that FindHeaderOption
  // knows.
  const tools::HeaderOption* option = tools::FindHeaderOption(s.option);
  // Can only be checked now, when both keys have been read. It tests whether an offset was given,
  // not its value, so "offset = 0" is refused too for an option with a fixed address.
  if (s.offset && !option->offsetEnabled) {
    *error = ManifestError(
        *m, s.offsetLine,
        platform::Arg(platform::translate("zentro-tool release",
                                          "[software] option %1 always downloads to %2; it takes no offset"),
                      {s.option.substr(1), option->offsetText}));
    return false;
  }
  return true;
}

bool ReadMap(const toml::table& table, const std::string& folder, ReleaseManifest* m, std::string* error) {
  ReleaseManifest::Map& map = m->map;
  TableReader reader(*m, "[map] ");
  reader.On("pictures", [&](const toml::node& n) {
    const toml::array* list = n.as_array();
    const std::string fault =
        platform::translate("zentro-tool release", "must be a list of picture files, [\"logo.bmp\", ...]");
    if (!list || list->empty()) return fault;
    for (const toml::node& picture : *list) {
      const auto* v = picture.as_string();
      if (!v || v->get().empty()) return fault;
      // Each picture keeps its own line, so in a list spread over several lines a later fault can
      // point at the right one.
      map.pictures.push_back(Entry(folder, v->get(), LineOf(picture)));
    }
    return std::string();
  });
  OnAddress(&reader, &map);
  OnPortAndFlash(&reader, &map);
  reader.On("keep_runs", [&](const toml::node& n) { return ReadFlag(n, &map.keepRuns); });
  if (!reader.Read(table, error)) return false;
  if (map.pictures.empty()) {
    *error = ManifestError(
        *m, map.line,
        platform::translate("zentro-tool release", "[map] needs pictures, the list of picture files"));
    return false;
  }
  return true;
}

bool ReadVoice(const toml::table& table, const std::string& folder, ReleaseManifest* m, std::string* error) {
  ReleaseManifest::Voice& voice = m->voice;
  std::string bits = "4";
  // Runs parallel to voice.waves: true where the wave gave its own bits. Each push to waves needs
  // one here, or the loop at the end would pair the wrong entries. The entry's bits cannot tell
  // this, as its default "4" looks the same as a written 4.
  std::vector<bool> ownBits;
  TableReader reader(*m, "[voice] ");
  reader.On("waves", [&](const toml::node& n) {
    const toml::array* list = n.as_array();
    const std::string fault = platform::translate(
        "zentro-tool release",
        "must be a list of wave files, each \"hello.wav\" or {file = \"hello.wav\", bits = 3}");
    if (!list || list->empty()) return fault;
    for (const toml::node& wave : *list) {
      if (const auto* v = wave.as_string(); v && !v->get().empty()) {
        voice.waves.push_back(Entry(folder, v->get(), LineOf(wave)));
        ownBits.push_back(false);
        continue;
      }
      const toml::table* t = wave.as_table();
      if (!t) return fault;
      std::string fileText, waveBits;
      for (auto&& [key, value] : *t) {
        // A file key whose value is no text falls through to the last branch and is refused, as is
        // a key other than file and bits.
        if (key.str() == "file" && value.is_string()) {
          fileText = value.as_string()->get();
        } else if (key.str() == "bits") {
          const std::string bitsFault = ReadBits(value, &waveBits);
          if (!bitsFault.empty()) return bitsFault;
        } else {
          return fault;
        }
      }
      if (fileText.empty()) return fault;
      voice.waves.push_back(Entry(folder, fileText, LineOf(wave)));
      if (!waveBits.empty()) voice.waves.back().bits = waveBits;
      ownBits.push_back(!waveBits.empty());
    }
    return std::string();
  });
  reader.On("bits", [&](const toml::node& n) { return ReadBits(n, &bits); });
  OnAddress(&reader, &voice);
  OnPortAndFlash(&reader, &voice);
  reader.On("save_rate_bits", [&](const toml::node& n) { return ReadFlag(n, &voice.saveRateBits); });
  reader.On("keep_enc", [&](const toml::node& n) { return ReadFlag(n, &voice.keepEnc); });
  if (!reader.Read(table, error)) return false;
  if (voice.waves.empty()) {
    *error = ManifestError(
        *m, voice.line,
        platform::translate("zentro-tool release", "[voice] needs waves, the list of wave files"));
    return false;
  }
  // The section's bits for the waves that give none of their own.
  for (std::size_t i = 0; i < voice.waves.size(); ++i)
    if (!ownBits[i]) voice.waves[i].bits = bits;
  return true;
}

}  // namespace

std::string ManifestError(const ReleaseManifest& manifest, int line, const std::string& what) {
  return manifest.file + (line > 0 ? ":" + std::to_string(line) : std::string()) + ": " + what;
}

// The manifest is reset first, so nothing from an earlier read remains. After a failure it may be
// partly filled and should not be used.
bool ReadReleaseManifest(const std::string& file, ReleaseManifest* m, std::string* error) {
  *m = ReleaseManifest{};
  // Set before anything can fail, because ManifestError takes the name from here.
  m->file = file;
  std::string text;
  if (!ReadManifestText(file, &text, error)) return false;
  toml::parse_result parsed = toml::parse(text, file);
  if (!parsed) {
    *error = ManifestError(*m, static_cast<int>(parsed.error().source().begin.line),
                           std::string(parsed.error().description()));
    return false;
  }
  const std::string folder = FolderOf(file);
  const toml::table& root = parsed.table();
  // These point into the parsed tree, so parsed must stay alive until the last section has been
  // read. Null means that the section is absent.
  const toml::table* sections[3] = {};
  TableReader reader(*m, "");
  reader.On("variant", [&](const toml::node& n) {
    const auto* v = n.as_string();
    m->variantLine = LineOf(n);
    if (!v || !zlink::ParseVariant(v->get(), &m->variant))
      return platform::translate("zentro-tool release", "must be one letter from \"A\" to \"H\"");
    return std::string();
  });
  reader.On("keys", [&](const toml::node& n) {
    std::string keys;
    const std::string fault = ReadText(n, &keys);
    // keys stays "" when it is not given; a relative path is resolved like the other files.
    if (fault.empty()) m->keys = keys[0] == '/' ? keys : folder + keys;
    m->keysLine = LineOf(n);
    return fault;
  });
  reader.On("release", [&](const toml::node& n) {
    const auto* v = n.as_integer();
    m->releaseLine = LineOf(n);
    if (!v || v->get() < 1 || v->get() > kLargestRelease)
      return platform::Arg(
          platform::translate("zentro-tool release",
                              "must be a whole number from 1 to %1, raised with every release"),
          {std::to_string(kLargestRelease)});
    m->release = v->get();
    return std::string();
  });
  reader.On("output", [&](const toml::node& n) {
    const std::string fault = ReadText(n, &m->outputText);
    // Both forms are kept: outputText as written and output resolved against the folder.
    if (fault.empty()) m->output = m->outputText[0] == '/' ? m->outputText : folder + m->outputText;
    m->outputLine = LineOf(n);
    return fault;
  });
  // names, images and sections share one order, software, map, voice; the calls at the end rely on
  // it by index.
  const char* const names[3] = {"software", "map", "voice"};
  ManifestImage* const images[3] = {&m->software, &m->map, &m->voice};
  for (int i = 0; i < 3; ++i) {
    // i is captured by value because the readers run after the loop has ended; the arrays outlive
    // them and are captured by reference. A section is only noted here, along with its line, and
    // its keys are read later.
    reader.On(names[i], [&, i](const toml::node& n) {
      sections[i] = n.as_table();
      if (!sections[i])
        return platform::Arg(platform::translate("zentro-tool release", "must be a section, [%1]"),
                             {names[i]});
      images[i]->line = LineOf(n);
      return std::string();
    });
  }
  if (!reader.Read(root, error)) return false;
  if (m->release == 0) {
    *error = ManifestError(
        *m, 0,
        platform::translate("zentro-tool release",
                            "release is missing: the release number, raised with every release"));
    return false;
  }
  if (m->output.empty()) {
    *error = ManifestError(
        *m, 0,
        platform::translate("zentro-tool release", "output is missing: the path of the package to write"));
    return false;
  }
  if (!sections[0] || !sections[1] || !sections[2]) {
    std::string missing;
    // Goes backwards to match the order in the message: with map and software absent, the list
    // reads "[map], [software]".
    for (int i = 2; i >= 0; --i)
      if (!sections[i]) missing += (missing.empty() ? "[" : ", [") + std::string(names[i]) + "]";
    *error = ManifestError(
        *m, 0,
        platform::Arg(platform::translate("zentro-tool release",
                                          "the package needs voice, map and software (%1 missing)"),
                      {missing}));
    return false;
  }
  // Each section is read only if the one before it was good, so error holds the first fault alone.
  return ReadSoftware(*sections[0], folder, m, error) && ReadMap(*sections[1], folder, m, error) &&
         ReadVoice(*sections[2], folder, m, error);
}

}  // namespace cli
