#pragma once
// The exports of the service library DLL/KestrelDLL.so, as outside callers bind them by name.
//
// GetTime(offset): the local time of day as a day fraction plus the offset's share of a day.
//   Only the offsets -2, -1, 0 and +1 are supported; any other offset is treated as 0 (the
//   local time), never as a position in the offset table.
// GetDate(offset): today's local date as a whole day number, or yesterday's when a negative
//   offset takes the time of day back over midnight (the shifted time reads later than the
//   local one). A positive offset never changes the date.
// SortiereCallIndex(path): sorts a file of 20-byte records by their length-prefixed key.
//   It returns nothing, so it reports through errno: errno is 0 after a successful sort and
//   holds the error number otherwise. EFBIG: more than 100,000 records; EIO: the length is not
//   a multiple of 20 bytes; EACCES: the file may not be written; EISDIR or EINVAL: a folder,
//   or a pipe or device, in place of the file; any other number comes from the failing file
//   operation. The sorted records are written over the file in place, so it keeps its mode,
//   owner and hard links. On every failure the file keeps its old content: the old bytes go to
//   a journal first (beside the file, or in the temporary folder when the file's folder takes
//   no new file), and a sort cut short by a crash is undone by the next call for that file.

#include <cstdint>

#define KESTREL_DLL_EXPORT extern "C" __attribute__((visibility("default")))

KESTREL_DLL_EXPORT double GetTime(std::int32_t hourOffset);
KESTREL_DLL_EXPORT double GetDate(std::int32_t hourOffset);
KESTREL_DLL_EXPORT void SortiereCallIndex(const char* path);
