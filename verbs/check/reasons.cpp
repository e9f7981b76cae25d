#include "verbs/check/reasons.h"

namespace {

constexpr Severity E = Severity::kError;
constexpr Severity W = Severity::kWarning;
constexpr Severity N = Severity::kNote;

// In the order of the enum; ReasonOf checks that each row sits at its own place.
constexpr ReasonInfo kReasons[] = {
    {Reason::kPictureMissing, "picture-missing", E, "picture {} not found{}"},
    {Reason::kPictureUnreadable, "picture-unreadable", E, "picture {} cannot be opened: {}"},
    {Reason::kPictureNotBmp, "picture-not-bmp", E, "{} cannot be read: not a BMP (it starts with {}); try {}"},
    {Reason::kPictureKindNotPlayed, "picture-kind-not-played", E,
     "{} cannot be read: it is a picture in the {} format, which the player does not show; try {}"},
    {Reason::kPictureKindMisnamed, "picture-kind-misnamed", E,
     "{} cannot be read: it is a picture in the {} format, but its name makes the player read it as {}; give it a name ending in {}"},
    {Reason::kBmpBitCount, "bmp-bit-count", E, "{} cannot be read: bit count {}; try {}"},
    {Reason::kBmpRle, "bmp-rle", E, "{} cannot be read: {} compression; try {}"},
    {Reason::kBmpTopDown, "bmp-top-down", E, "{} cannot be read: height negative (top-down); try {}"},
    {Reason::kBmpNoPixels, "bmp-no-pixels", E, "{} cannot be read: {} 0; try {}"},
    {Reason::kBmpWidthRange, "bmp-size-range", E, "{} cannot be read: {} {} over the 16-bit range; try {}"},
    {Reason::kPictureCutShort, "picture-cut-short", E, "{} cannot be read: file cut short at byte {}; try {}"},
    {Reason::kMgbHeader, "mgb-header", E, "{} cannot be read: MGB {} {} (the player reads {}); try {}"},
    {Reason::kMgbRowBroken, "mgb-row-broken", E, "{} cannot be read: MGB coded row broken at byte {}; try {}"},
    {Reason::kPictureRefused, "picture-refused", E, "{} cannot be read; try {}"},
    {Reason::kNoPictureMemory, "no-picture-memory", E, "no memory for the pictures: nothing can be shown"},
    {Reason::kBmpHeaderSize, "bmp-header-size", W,
     "{}: info header of {} bytes; the player takes 40 and reads the palette and rows from there; try {}"},
    {Reason::kBmpCompression, "bmp-compression", W,
     "{}: compression field {}; the player reads the rows as uncompressed; try {}"},
    {Reason::kBmpOffset, "bmp-offset", W,
     "{}: its rows start at byte {} (bfOffBits), but the player reads them from byte {}; try {}"},
    {Reason::kPictureWrapped, "picture-size-wrapped", W,
     "{}: {} {} is over the 16-bit range and read as {}; try {}"},
    {Reason::kPictureCut, "picture-cut", W, "{}: the player keeps {} of its {} {}"},
    {Reason::kPathTooLong, "path-too-long", E,
     "the path {} is {} characters; the player keeps {} and treats it as not found"},
    {Reason::kLineTooLong, "line-too-long", W,
     "line of {} characters; the player reads {} at a time, so it plays as {} lines"},
    {Reason::kListLineTooLong, "list-line-too-long", W,
     "list line of {} characters; the player reads {} at a time, so it takes {} entries and moves the entries after it"},
    {Reason::kListTooMany, "list-too-many", W,
     "line {} and those after it cannot be chosen: F1-F10 with Shift and Ctrl choose the first {} entries"},
    {Reason::kListEmptyEntry, "list-empty-entry", W, "{} empty: {} entry 0 instead"},
    {Reason::kListMissing, "list-missing", E, "no list file: the player looks for {}"},
    {Reason::kScriptMissing, "script-missing", E, "script {} not found{}"},
    {Reason::kFileUnreadable, "file-unreadable", E, "{} cannot be opened: {}"},
    {Reason::kDashUnknown, "dash-unknown", W, "-{} is not a command: the player takes the line for a pause"},
    {Reason::kScrollNoCount, "scroll-no-count", E, "{} will not start: no step count above 0 (write x:STEP,COUNT)"},
    {Reason::kScrollNoInterval, "scroll-no-interval", E,
     "{} will not start: no interval (add the tenths of a second between steps)"},
    {Reason::kBeepOdd, "beep-odd", W, "-b reads frequency,duration pairs; \"{}\" is not one, so {}"},
    {Reason::kHotspotNoFile, "hotspot-no-file", E, "-h names no hotspot file"},
    {Reason::kHotspotFileMissing, "hotspot-file-missing", E, "hotspot file {} not found{}"},
    {Reason::kHotspotStop, "hotspot-stop", W, "reading of the hotspots stops here ({}): this entry and those after it are ignored"},
    {Reason::kHotspotEmpty, "hotspot-empty", W, "no hotspot can be read from {}, so -h never jumps"},
    {Reason::kHotspotScriptMissing, "hotspot-script-missing", E, "hotspot script {} not found{}"},
    {Reason::kHotspotUnreachable, "hotspot-unreachable", W,
     "hotspot {} is never chosen: wherever the view's centre is in the {} x {} picture {}, another hotspot is nearer or as near and earlier"},
    {Reason::kHotspotScriptLines, "hotspot-script-lines", W,
     "a hotspot jump plays only the first line of {}; what follows it is never read ({} more)"},
    {Reason::kTextBom, "text-bom", E,
     "the file starts with a UTF-8 byte-order mark; the player reads it as part of the first line (save without it, in CP932)"},
    {Reason::kTextNotCp932, "text-not-cp932", W, "the bytes from column {} are not valid CP932{}"},
    {Reason::kNameInUtf8, "name-in-utf8", E,
     "{} not found: the name is written in UTF-8, the player reads CP932; the file is there as {} (save the file in CP932)"},
    {Reason::kNameConvertedTwice, "name-converted-twice", E,
     "{} not found: the file on disk is named {}, its name converted to UTF-8 twice (rename it to {})"},
    {Reason::kNameTrailingBlanks, "name-trailing-blanks", N, "the name {} ends in blanks; DOS drops them and finds {}"},
    {Reason::kNameByDosForm, "name-by-dos-form", W, "{} is found as the host {} {} by its DOS form"},
    {Reason::kNameDosFormShared, "name-dos-form-shared", E,
     "{} not found: it is the DOS form of the host {} {}, so none is taken (rename the one meant to {})"},
    {Reason::kCommentLine, "comment-line", E,
     "{} is read as a picture name: scripts have no comments, so this line shows nothing but the failure"},
    {Reason::kNoStateFolder, "no-state-folder", W,
     "no folder {}, so the choice of show is not remembered between runs"},
    {Reason::kLineLeadingBlank, "line-leading-blank", W,
     "the line starts with a blank, so the player reads an empty picture name and shows only the failure; write {}"},
    {Reason::kOptionUnknown, "option-unknown", W, "{} is not a placement option: the player skips it (the options are {})"},
    {Reason::kOptionNoNumber, "option-no-number", W,
     "{}: no number right after the separator, so the {} stays as it was; write {}"},
    {Reason::kOptionRestIgnored, "option-rest-ignored", W, "{}: the player reads {} and ignores {}; write {}"},
    {Reason::kOptionDigitSeparator, "option-digit-separator", W,
     "{}: the character after the letter is taken as the separator, so the number read is {}; write {}"},
    {Reason::kOptionTruncated, "option-truncated", N, "{}: the {} becomes {}, a multiple of 4"},
    {Reason::kWaitModeOdd, "wait-mode-odd", W,
     "{}: '{}' is not a wrap mode ('-', '|' or '+'), so scrolling while it waits does not wrap; write {}"},
    {Reason::kFillLevelOdd, "fill-level-odd", W,
     "{}: {}, so the player fills with level {} (light gray); write -c 0 (white) to -c 3 (black)"},
    {Reason::kArgumentIgnored, "argument-ignored", W, "{}: -{} ({}) reads nothing after its letter; \"{}\" is ignored; write {}"},
    {Reason::kNumberMissing, "number-missing", W, "{}: no number after -{}, so nothing happens; write {}"},
    {Reason::kPauseRestIgnored, "time-rest-ignored", W,
     "{}: the player reads {} tenths of a second and ignores \"{}\"; write {}"},
    {Reason::kTimeCapped, "time-capped", W, "{}: times above {} tenths of a second are one minute; write {}"},
    {Reason::kTimeNegative, "time-negative", W,
     "{}: a negative time reaches the timer as a 16-bit count of {} ms ({} s); write {}"},
    {Reason::kHotspotNameLong, "hotspot-name-long", W,
     "script name of {} characters; the player keeps {} and opens {}"},
    {Reason::kHotspotOutside, "hotspot-outside", W,
     "hotspot {} lies outside the {} x {} picture {} that the -h follows"},
    {Reason::kLineEndsCr, "line-ends-cr", W, "{}; the player ends a line only at LF, so it reads {} (flipshow check --fix writes CR LF)"},
    {Reason::kCtrlZInside, "ctrl-z-inside", W, "a Ctrl-Z ends the file for the player: the {} bytes after it are never read"},
    {Reason::kFileInUtf8, "text-utf8", W, "the file is UTF-8 (first at this place); the player reads CP932, so save the file in CP932"},
    {Reason::kListTwice, "list-twice", W, "the list names {} again (first on line {}); {} plays the same script"},
    {Reason::kScriptUnreached, "script-unreached", W, "{} looks like a script, but no list line or hotspot leads to it"},
    {Reason::kListSlash, "list-slash", W,
     "the path {} has '/' where DOS wants '\\'; write {} (flipshow check --fix does)"},
};
static_assert(sizeof kReasons / sizeof kReasons[0] == static_cast<size_t>(Reason::kCount));

constexpr bool EachRowInPlace() {
  for (size_t i = 0; i < sizeof kReasons / sizeof kReasons[0]; ++i) {
    if (static_cast<size_t>(kReasons[i].reason) != i) return false;
  }
  return true;
}
static_assert(EachRowInPlace(), "the rows of kReasons follow the order of Reason");

}  // namespace

const ReasonInfo& ReasonOf(Reason reason) {
  return kReasons[static_cast<size_t>(reason)];
}

const char* SeverityName(Severity severity) {
  switch (severity) {
    case Severity::kError: return "error";
    case Severity::kWarning: return "warning";
    default: return "note";
  }
}

std::string FormatReason(Reason reason, const std::vector<std::string>& args) {
  const std::string format = ReasonOf(reason).format;
  std::string out;
  size_t next = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format.compare(i, 2, "{}") == 0) {
      if (next < args.size()) out += args[next];
      ++next;
      ++i;
    } else {
      out += format[i];
    }
  }
  return out;
}
