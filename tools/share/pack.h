// Packing a show: its files read and checked (show_files.h), then zipped (zip_writer.h).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/share/show_files.h"

// The pack of the files read: every file's contents, folders as empty entries.
bool PackedBytes(const ShowFiles& show, std::vector<uint8_t>* zip, std::string* error);

// Refuses an output that is already there (unless `force`) or that lies inside the show (or is
// the show). "" when it may be written.
std::string RefuseOutput(const std::string& show, const std::string& out, bool force, const char* what);

// Reads and checks the show; on errors writes the checker's report to stderr. Returns the exit
// status for a show that cannot be packed, or 0.
int ReadShowForPacking(const char* verb, const std::string& show, ShowFiles* files);
