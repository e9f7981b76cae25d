// Archives given to play (.zip, .lzh and .lha, tar, 7z, rar, cab, cpio, ISO images, and their
// compressed forms), read with libarchive, which is loaded only when a file might be one: a
// run that plays no archive maps none of its libraries.
#pragma once
#include <cstdint>
#include <string>

// The most an archive may unpack to, counted as it inflates, and the most entries it may hold.
constexpr uint64_t kMostUnpackedBytes = uint64_t{64} << 20;
constexpr uint64_t kMostArchiveEntries = 10000;

// True when the file is an archive of a format that is read (by its contents, not its name).
bool IsArchive(const std::string& path);

// Unpacks the archive into `folder` (an empty folder). Names are CP932 unless the archive
// marks them UTF-8; each is written as UTF-8, or as its raw bytes where it has no UTF-8 form.
// Refused, with nothing more unpacked: an entry whose name climbs out with "..", an absolute
// name, a link (symbolic or hard), a device or other special file, more than
// kMostArchiveEntries entries, more than kMostUnpackedBytes in all. False with a one-line
// reason (without the archive's name); the caller removes what was unpacked.
bool UnpackArchive(const std::string& path, const std::string& folder, std::string* reason);
