// Snapshot files: the JSON (snapshot_json.h), the picture as a PNG, and the
// graphics screen's attributes.
#include "host/snapshot.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "host/host.h"
#include "host/png_writer.h"
#include "host/snapshot_json.h"
#include "machine/services.h"

namespace vexa {
namespace {

void WriteFile(const std::filesystem::path& file, const void* data, std::size_t size) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  out.flush();
  if (!out) Refuse("cannot write " + file.string() + ": " + std::strerror(errno));
}

}  // namespace

void WriteSnapshot(const std::filesystem::path& folder, int number, const char* event,
                   std::optional<int> seconds, std::optional<int> exitStatus) {
  const Machine& machine = SettledMachine();
  char stem[16];
  std::snprintf(stem, sizeof stem, "%04d", number);
  const std::filesystem::path base = folder / stem;

  if (machine.mode == ScreenMode::kGraphics) {
    WriteFile(std::filesystem::path(base).replace_extension(".attr"),
              machine.graphics.pixels.data(), machine.graphics.pixels.size());
  }
  // The picture and the PNG writer's buffers are kept from one snapshot to the next.
  static RgbImage picture;
  static PngWriter png;
  RenderScreen(machine, picture);
  png.Write(std::filesystem::path(base).replace_extension(".png"), picture);
  // The JSON comes last: once it is there, the snapshot is complete.
  const std::string json = SnapshotJson(machine, event, seconds, exitStatus);
  WriteFile(std::filesystem::path(base).replace_extension(".json"), json.data(), json.size());
}

}  // namespace vexa
