#pragma once
// The ".dfo" data pack layout shared by the reader and the writer, so the two
// cannot drift apart: a 24-byte header, then the directory ("HDAT") with its
// level, folder and file records.
#include <cstddef>
#include <cstdint>

namespace pack_layout {

inline constexpr uint32_t kDirectoryTag = 0x48444154;  // "TADH" in file order
inline constexpr size_t kHeaderSize = 24;
inline constexpr size_t kDirHeaderSize = 20;
inline constexpr size_t kLevelRecordSize = 8;
inline constexpr size_t kDirRecordSize = 76;
inline constexpr size_t kFileRecordSize = 84;
inline constexpr size_t kNameSize = 68;  // with its terminator

}  // namespace pack_layout
