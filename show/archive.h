// Archives given to play (.zip, .lzh and .lha, tar, 7z, rar, cab, cpio, ISO images, and their
// compressed forms), read with libarchive, which is loaded only when a file might be one: a
// run that plays no archive maps none of its libraries.
#pragma once
#include <cstdint>
#include <string>

#include "show/archive_rules.h"

// True when the file is an archive of a format that is read (by its contents, not its name).
bool IsArchive(const std::string& path);

// Unpacks the archive into `folder` (an empty folder), each name read by PlaceEntry
// (show/archive_rules.h): UTF-8 where the archive marks it so (or a zip made on Unix, or a tar,
// holds UTF-8 bytes), CP932 otherwise, its own bytes where it is neither; what a Mac adds
// beside a show is passed over. Refused, with nothing more unpacked: a name PlaceEntry refuses,
// a link (symbolic or hard), a device or other special file, more than kMostArchiveEntries
// entries, more than kMostUnpackedBytes in all (counted as it inflates, what is passed over
// included, and refused at once where an entry's header claims more), a zip whose entries
// overlap. False with a one-line reason (without the archive's name); the caller removes what
// was unpacked.
bool UnpackArchive(const std::string& path, const std::string& folder, std::string* reason);
