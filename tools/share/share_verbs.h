// The verbs that share a show: `flipshow pack` (one clean file of the files the show uses),
// `flipshow publish` (a static web page that plays it) and `flipshow thumbnail` (a file
// manager's preview of a show or a picture). Each takes the arguments after its verb and
// returns the exit status: 0 done, 1 the show or the output failed (said on stderr, nothing
// written), 2 a bad command line.
#pragma once
#include <string>
#include <vector>

#include "frontend/command_line.h"

int PackMain(const std::vector<std::string>& args);
int PublishMain(const std::vector<std::string>& args);
int ThumbnailMain(const std::vector<std::string>& args);

std::string PackUsage();
std::string PublishUsage();
std::string ThumbnailUsage();

std::vector<const OptionInfo*> PackOptionInfos();
std::vector<const OptionInfo*> PublishOptionInfos();
std::vector<const OptionInfo*> ThumbnailOptionInfos();
