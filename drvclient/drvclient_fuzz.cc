// Feeds arbitrary bytes to the ZAVRDRV.SYS reader and the header decoders.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "drvclient/driver_types.h"
#include "drvclient/sysfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const std::string& line : drvclient::split_sys_lines(text)) {
    if (line.size() > drvclient::kSysLineLimit) __builtin_trap();
    if (const auto parsed = drvclient::parse_sys_line(line)) {
      if (parsed->option_count > drvclient::kMaxOptionNumbers) __builtin_trap();
      if (parsed->color_count > drvclient::kColorNumbers) __builtin_trap();
      if (parsed->file.size() > drvclient::kFileNameWidth) __builtin_trap();
    }
  }
  const std::span<const uint8_t> bytes(data, size);
  if (const auto mz = drvclient::decode_mz_header(bytes)) (void)mz->image_size();
  (void)drvclient::decode_class_header(bytes);
  (void)drvclient::decode_gs_info(bytes);
  (void)drvclient::decode_ts_info(bytes);
  (void)drvclient::decode_sp_info(bytes);
  return 0;
}
