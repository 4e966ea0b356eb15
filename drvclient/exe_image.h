// Driver files are EXE files: the load module behind the header, relocated by adding the load
// paragraph to every word the relocation table names. These steps work on bytes in memory;
// the loader reads the file and places the result in the machine's memory.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "drvclient/driver_types.h"

namespace drvclient {

// The reasons of the load error block, by number.
enum class LoadError : uint8_t { none = 0, read = 1, not_driver = 2, memory = 3 };

// Checks the first 28 bytes of a file: the MZ signature, a load module that is not empty
// (not_driver) and fits real-mode memory (memory), and a relocation table inside the header.
LoadError check_exe_header(std::span<const uint8_t> first_bytes, MzHeader& header);

// The load module of `file` (header and module, at least) relocated for load_segment.
// read: the file is shorter than its header says; not_driver: a relocation entry names a word
// outside the load module.
LoadError relocate_image(const MzHeader& header, std::span<const uint8_t> file,
                         uint16_t load_segment, std::vector<uint8_t>& image);

}  // namespace drvclient
