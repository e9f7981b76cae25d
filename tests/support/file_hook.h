// Acting on a file at a chosen read. A test program linked with --wrap=fopen (tests/CMakeLists
// .txt) opens every file for reading through here: while watching is on, such a file is read
// through a stream of our own over the same host file, which counts the reads the C library
// makes of it (one per buffer it fills) and runs the actions set for them just before the
// read. So a test can truncate or rewrite a picture after its header has been read and
// before its rows are, or a script between two of its lines.
#pragma once
#include <functional>
#include <string>
#include <vector>

// Starts watching (and forgets earlier actions and opens); stops when `on` is false.
void FileHookWatch(bool on);
// Runs `action` just before the `nth` read (1 = the first) made of the host file `hostPath`,
// counting the reads of every open of it from now on.
void FileHookBeforeRead(const std::string& hostPath, int nth, std::function<void()> action);
// The host paths opened for reading while watching, in order.
const std::vector<std::string>& FileHookOpens();
// How many of the actions have run, and the file offset of the read the last one ran before:
// the bytes before it were read as the file was, the rest as the action left it.
int FileHookActionsRun();
long FileHookLastActionOffset();
