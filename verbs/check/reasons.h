// Every problem `flipshow check` and the diagnostics of a playing show can tell of: one table
// of reasons, each with its id, its severity and the format of its message.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

enum class Severity : uint8_t { kError, kWarning, kNote };

enum class Reason : uint8_t {
  // Pictures the player does not show.
  kPictureMissing,
  kPictureUnreadable,
  kPictureNotBmp,
  kPictureKindNotPlayed,
  kPictureKindMisnamed,
  kBmpBitCount,
  kBmpRle,
  kBmpTopDown,
  kBmpNoPixels,
  kBmpWidthRange,
  kPictureCutShort,
  kMgbHeader,
  kMgbRowBroken,
  kPictureRefused,
  kNoPictureMemory,
  // Pictures the player shows, but not as drawn.
  kBmpHeaderSize,
  kBmpCompression,
  kBmpOffset,
  kPictureWrapped,
  kPictureCut,
  // Lengths and the list file.
  kPathTooLong,
  kLineTooLong,
  kListLineTooLong,
  kListTooMany,
  kListEmptyEntry,
  kListMissing,
  kScriptMissing,
  kFileUnreadable,
  // Dash commands.
  kDashUnknown,
  kScrollNoCount,
  kScrollNoInterval,
  kBeepOdd,
  kHotspotNoFile,
  kHotspotFileMissing,
  // Hotspot files.
  kHotspotStop,
  kHotspotEmpty,
  kHotspotScriptMissing,
  kHotspotUnreachable,
  kHotspotScriptLines,
  // Text.
  kTextBom,
  kTextNotCp932,
  kNameInUtf8,
  kNameConvertedTwice,
  kNameTrailingBlanks,
  kNameByDosForm,
  kNameDosFormShared,
  kCommentLine,
  // State.
  kNoStateFolder,
  // Lines the player plays otherwise than they read.
  kLineLeadingBlank,
  kOptionUnknown,
  kOptionNoNumber,
  kOptionRestIgnored,
  kOptionDigitSeparator,
  kOptionTruncated,
  kWaitModeOdd,
  kFillLevelOdd,
  kArgumentIgnored,
  kNumberMissing,
  kPauseRestIgnored,
  kTimeCapped,
  kTimeNegative,
  kHotspotNameLong,
  kHotspotOutside,
  // Whole files.
  kLineEndsCr,
  kCtrlZInside,
  kFileInUtf8,
  kListTwice,
  kScriptUnreached,
  kListSlash,
  kCount
};

struct ReasonInfo {
  Reason reason;
  const char* id;      // stable name, for --json and for tests
  Severity severity;
  const char* format;  // "{}" stands for each argument in turn
};

const ReasonInfo& ReasonOf(Reason reason);
const char* SeverityName(Severity severity);
// The message of a reason with its arguments put in.
std::string FormatReason(Reason reason, const std::vector<std::string>& args);
