// kestrel_resgen: draws the program's built-in images (the glyph sheet
// "EXFONT" as an 8-bit PNG file, the start-up logo "LOGO1" as an XYZ file)
// and writes them as byte arrays into a C++ source behind EmbeddedResource().
//   kestrel_resgen <output.cpp>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "ResGenArt.h"
#include "graphics/GlimmerPng.h"
#include "graphics/GlimmerXyz.h"

namespace {

struct Resource {
  std::string name;
  std::string symbol;
  std::vector<uint8_t> bytes;
};

void WriteArray(std::ostream& out, const Resource& resource) {
  out << "alignas(8) const uint8_t " << resource.symbol << "[] = {";
  for (size_t i = 0; i < resource.bytes.size(); ++i) {
    if (i % 20 == 0) out << "\n   ";
    out << ' ' << static_cast<int>(resource.bytes[i]) << ',';
  }
  out << "\n};\n\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kestrel_resgen <output.cpp>\n");
    return 2;
  }
  const std::string outPath = argv[1];
  try {
    std::vector<Resource> resources;
    kestrel::TMemoryStream font;
    kestrel::SavePngToStream(kestrel::resgen::DrawGlyphSheet(), font);
    resources.push_back({"EXFONT", "kExFont", font.Data()});
    kestrel::TMemoryStream logo;
    kestrel::SaveXyzToStream(kestrel::resgen::DrawLogo(), logo);
    resources.push_back({"LOGO1", "kLogo1", logo.Data()});

    // Written beside the target and renamed, so a failed run leaves no half file.
    const std::string tempPath = outPath + ".tmp";
    {
      std::ofstream out(tempPath, std::ios::binary | std::ios::trunc);
      out << "// Made by kestrel_resgen at build time from tools/resgen; change the drawings there.\n"
             "#include \"graphics/EmbeddedResources.h\"\n\n#include <cstring>\n\nnamespace kestrel {\nnamespace {\n\n";
      for (const Resource& r : resources) WriteArray(out, r);
      out << "}  // namespace\n\nconst uint8_t* EmbeddedResource(const char* name, size_t* size) {\n";
      for (const Resource& r : resources) {
        out << "  if (name != nullptr && std::strcmp(name, \"" << r.name << "\") == 0) {\n"
            << "    if (size != nullptr) *size = sizeof " << r.symbol << ";\n"
            << "    return " << r.symbol << ";\n  }\n";
      }
      out << "  if (size != nullptr) *size = 0;\n  return nullptr;\n}\n\n}  // namespace kestrel\n";
      if (!out.flush()) throw std::runtime_error("cannot write " + tempPath);
    }
    if (std::rename(tempPath.c_str(), outPath.c_str()) != 0) throw std::runtime_error("cannot rename to " + outPath);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kestrel_resgen: %s\n", e.what());
    return 1;
  }
  return 0;
}
