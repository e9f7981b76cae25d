#include "tools/convert/convert.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <new>
#include <set>
#include <thread>

#include "platform/host_fs.h"

namespace {

// --- The command line ------------------------------------------------------------------------

bool ParseNumber(const std::string& text, double low, double high, double* value) {
  if (text.empty()) return false;
  char* end = nullptr;
  *value = std::strtod(text.c_str(), &end);
  // Text after the number is refused: for "12px" strtod stops at the p, so *end is not the
  // terminator. *value is written even when the answer is false.
  return *end == '\0' && std::isfinite(*value) && *value >= low && *value <= high;
}

bool ParseSide(const std::string& text, int32_t* side) {
  double value;
  // The floor test refuses "640.5" but lets "640.0" and "6.4e2" through, since strtod reads both
  // as whole numbers.
  if (!ParseNumber(text, 1, 65535, &value) || value != std::floor(value)) return false;
  *side = static_cast<int32_t>(value);
  return true;
}

bool ParseBox(const std::string& text, PictureSize* box) {
  const size_t x = text.find_first_of("xX");
  // "640x240" splits at index 3 into "640" and "240". Only the first x splits, so "640x240x2"
  // leaves "240x2" for the height, which ParseSide refuses, as it does the empty width of "x240".
  return x != std::string::npos && ParseSide(text.substr(0, x), &box->width) &&
         ParseSide(text.substr(x + 1), &box->height);
}

bool ParseKind(const std::string& text, OutputKind* kind) {
  if (text == "bmp") *kind = OutputKind::kBmp;
  else if (text == "mgb") *kind = OutputKind::kMgb;
  else if (text == "png") *kind = OutputKind::kPng;
  else return false;
  return true;
}

bool SetSize(ConvertCommand* c, SizeMode mode, std::string* error) {
  // kKeep also stands for "no size option yet", so a second one is refused even when it repeats
  // the first.
  if (c->settings.size != SizeMode::kKeep) {
    *error = "give only one of --fit, --resize and --width";
    return false;
  }
  c->settings.size = mode;
  return true;
}

// The options; a value an option does not take gets "OPTION takes VALUES, not VALUE".
const OptionSpec<ConvertCommand> kOptions[] = {
    {{"IN... OUT", nullptr, nullptr, "", "the pictures to convert, and the file (or, for several, the folder) to make",
      kEveryRun},
     [](ConvertCommand* c, const std::string& v, std::string*) {
       c->inputs.push_back(v);  // the last one is OUT, once all are read
       return true;
     }},
    {{"--to", nullptr, "bmp|mgb|png", "Converting", "the kind of file made for each IN when OUT is a folder",
      kEveryRun},
     [](ConvertCommand* c, const std::string& v, std::string*) {
       OutputKind kind;
       if (!ParseKind(v, &kind)) return false;
       c->settings.batchKind = kind;
       return true;
     }},
    {{"--bits", nullptr, "1|4|8", "Converting", "bits a pixel of a BMP (default 4); 1 holds black and white only",
      kEveryRun},
     [](ConvertCommand* c, const std::string& v, std::string*) {
       if (v != "1" && v != "4" && v != "8") return false;
       c->settings.format.bits = std::atoi(v.c_str());
       return true;
     }},
    {{"--coded", nullptr, nullptr, "Converting", "MGB rows run-length coded (a row is never longer than it is plain)",
      kEveryRun},
     [](ConvertCommand* c, const std::string&, std::string*) {
       c->settings.format.coded = true;
       return true;
     }},
    {{"--via", nullptr, "bmp|mgb", "Converting",
      "the file a PNG preview is loaded from, as the player loads it (default mgb)", kEveryRun},
     [](ConvertCommand* c, const std::string& v, std::string*) {
       OutputKind kind;
       if (!ParseKind(v, &kind) || kind == OutputKind::kPng) return false;
       c->settings.format.via = kind;
       return true;
     }},
    {{"--dither", nullptr, "diffusion|ordered|none", "Converting",
      "how grays between the four levels are mixed: error diffusion (the default, best for photographs), an "
      "ordered pattern (best for flat areas and for pictures that scroll), or none (the nearest level)",
      kEveryRun},
     [](ConvertCommand* c, const std::string& v, std::string*) {
       if (v == "diffusion")
         c->settings.dither = Dither::kDiffusion;
       else if (v == "ordered")
         c->settings.dither = Dither::kOrdered;
       else if (v == "none")
         c->settings.dither = Dither::kNone;
       else
         return false;
       return true;
     }},
    {{"--gamma", nullptr, "G", "Converting",
      "0.1 to 10: above 1 lightens the middle grays, below 1 darkens them (default 1)", kEveryRun},
     [](ConvertCommand* c, const std::string& v, std::string*) {
       return ParseNumber(v, 0.1, 10, &c->settings.tone.gamma);
     }},
    {{"--contrast", nullptr, "C", "Converting",
      "0 to 10: above 1 spreads the grays away from the middle gray, below 1 draws them in (default 1)", kEveryRun},
     [](ConvertCommand* c, const std::string& v, std::string*) {
       return ParseNumber(v, 0, 10, &c->settings.tone.contrast);
     }},
    {{"--levels", nullptr, "BLACK,WHITE", "Converting",
      "the grays (0 to 255) that become black and white, the grays between spread out", kEveryRun},
     [](ConvertCommand* c, const std::string& v, std::string*) {
       const size_t comma = v.find(',');
       Tone& t = c->settings.tone;
       return comma != std::string::npos && ParseNumber(v.substr(0, comma), 0, 255, &t.black) &&
              ParseNumber(v.substr(comma + 1), 0, 255, &t.white) && t.black < t.white;
     }},
    {{"--fit", nullptr, "WxH", "Converting",
      "as large as fits inside W x H, keeping the aspect (640x240 is one screen)", kEveryRun},
     [](ConvertCommand* c, const std::string& v, std::string* e) {
       return ParseBox(v, &c->settings.box) && SetSize(c, SizeMode::kFit, e);
     }},
    {{"--resize", nullptr, "WxH", "Converting", "exactly W x H pixels", kEveryRun},
     [](ConvertCommand* c, const std::string& v, std::string* e) {
       return ParseBox(v, &c->settings.box) && SetSize(c, SizeMode::kResize, e);
     }},
    {{"--width", nullptr, "W", "Converting", "W pixels wide, keeping the aspect", kEveryRun},
     [](ConvertCommand* c, const std::string& v, std::string* e) {
       return ParseSide(v, &c->settings.box.width) && SetSize(c, SizeMode::kWidth, e);
     }},
    {{"--no-rotate", nullptr, nullptr, "Converting",
      "keep each picture the way it is stored, not turned as its EXIF orientation (JPEG, WebP) or its own "
      "rotation and mirroring (HEIF, AVIF) say it is to be seen",
      kEveryRun},
     [](ConvertCommand* c, const std::string&, std::string*) {
       c->settings.rotate = false;
       return true;
     }},
    {{"--jobs", nullptr, "N", "Converting",
      "convert N pictures at once (default: one for each core the program may use)", kEveryRun},
     [](ConvertCommand* c, const std::string& v, std::string*) {
       double n;
       if (!ParseNumber(v, 1, 1024, &n) || n != std::floor(n)) return false;
       c->settings.jobs = static_cast<int>(n);
       return true;
     }},
};

// IN... OUT: at least one IN, and OUT.
bool InputsAndOutput(ConvertCommand* c, std::string* error) {
  if (c->inputs.size() < 2) {
    *error = c->inputs.empty() ? "no pictures to convert: give IN... OUT" : "no OUT after " + c->inputs[0];
    return false;
  }
  c->output = c->inputs.back();
  c->inputs.pop_back();
  return true;
}

const VerbText kConvertText = {
    "flipshow convert",
    "usage: flipshow convert IN... OUT [options]\n"
    "\n"
    "Makes pictures (PNG, JPEG, GIF, BMP, PNM, WebP, HEIF, AVIF, TGA, MGB) into files the player shows:\n"
    "OUT.BMP (1, 4 or 8 bits a pixel, a palette of the four grays), OUT.MGB (plain, or run-length coded\n"
    "with --coded), or a preview OUT.PNG of what the player shows once it has loaded such a file. With\n"
    "several INs, OUT is a folder and --to gives the kind; they are converted side by side on every core\n"
    "and their messages come in the order given. Grays are the luminance of the picture (transparency\n"
    "over white) mixed into the player's four levels; a picture is turned the way it is to be seen, and\n"
    "its size is kept unless an option below changes it. Only the first picture of a file is read.\n",
    "\n"
    "The player shows at most 4096 columns, and 1008, 504, 336 or 252 rows for widths up to 1024, 2048,\n"
    "3072 and 4096; convert says when it will show less of a picture, and when a BMP or MGB name has no\n"
    "8.3 form. Exit status: 0 when every picture was converted, 1 when one could not be read or written\n"
    "(nothing is left of its OUT), 2 for a bad command line.\n"};

// --- Converting ------------------------------------------------------------------------------

struct Job {
  std::string in;
  std::string out;
  // Settled when the jobs are planned, from OUT's name or from --to; ConvertOne puts it into its
  // own copy of the format.
  OutputKind kind;
};

std::string BaseName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The jobs of the command line; false with a message for a command that cannot be done.
bool PlanJobs(const ConvertCommand& command, std::vector<Job>* jobs, std::string* error) {
  FsInfo info;
  // An OUT that FsStat cannot find counts as a file name, so a folder has to exist before pictures
  // can be converted into it.
  const bool folder = FsStat(command.output, &info) && info.folder;
  if (!folder) {
    if (command.inputs.size() > 1) {
      *error = "OUT must be a folder to convert several pictures (" + command.output + " is not one)";
      return false;
    }
    OutputKind kind;
    // The name of OUT goes before --to, which is consulted only when the name tells no kind.
    if (!KindOfName(command.output, &kind)) {
      if (!command.settings.batchKind) {
        *error = "the kind of " + command.output + " is not known: name it .BMP, .MGB or .PNG, or give --to";
        return false;
      }
      kind = *command.settings.batchKind;
    }
    // inputs[0] exists because ParseConvertArgs demands at least two file arguments, unless --help
    // was given, and then no jobs are planned.
    jobs->push_back({command.inputs[0], command.output, kind});
    return true;
  }
  if (!command.settings.batchKind) {
    *error = "--to bmp|mgb|png is needed to convert into a folder";
    return false;
  }
  std::string dir = command.output;
  if (dir.back() != '/') dir += '/';
  for (const std::string& in : command.inputs) {
    std::string stem = BaseName(in);
    const size_t dot = stem.rfind('.');
    // Only the last extension goes: "a/b.c.png" gives the stem "b.c". A dot in front belongs to
    // the name; without the dot > 0 test, ".png" would leave an empty stem.
    if (dot != std::string::npos && dot > 0) stem.erase(dot);
    jobs->push_back({in, dir + stem + KindExtension(*command.settings.batchKind), *command.settings.batchKind});
  }
  return true;
}

void Say(std::string* messages, const std::string& file, const std::string& text) {
  *messages += "flipshow convert: " + file + ": " + text + "\n";
}

// Converts one picture; its messages are added to `messages`. `together`: one of several, whose
// folder is flushed once for all of them (SyncFolders) rather than for each.
bool ConvertOne(const Job& job, const ConvertSettings& settings, PlayerFiles* player, int threads,
                std::string* messages, bool together) {
  OutputFormat format = settings.format;
  format.kind = job.kind;
  GrayPicture picture;
  std::vector<std::string> notes;
  std::string reason;
  if (!MakeLevels(job.in, settings, format, player, &picture, &notes, &reason, threads)) {
    Say(messages, job.in, reason);
    return false;
  }
  for (const std::string& note : notes) Say(messages, job.in, note);
  const PictureSize size{picture.width, picture.height};
  if (!SizeFits(format, size, &reason)) {
    Say(messages, job.out, reason);
    return false;
  }
  if (player->Keeps(size, format.TwoLevels() ? 8 : 4).width == 0) {
    Say(messages, job.out, "the player shows nothing of a picture " + std::to_string(size.width) +
                               " pixels wide (it shows whole groups of " + (format.TwoLevels() ? "8" : "4") + ")");
    return false;
  }
  for (const std::string& warning : OutputWarnings(job.out, format, size, *player)) {
    Say(messages, job.out, "warning: " + warning);
  }
  if (!WriteOutput(job.out, format, picture, player, &reason, together)) {
    Say(messages, job.out, reason);
    return false;
  }
  return true;
}

// The cores this process may run on (those its affinity allows, as taskset and containers set).
int CoresAvailable() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
  const unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : static_cast<int>(n);
}

struct JobOutcome {
  bool done = false;
  bool ok = false;
  std::string messages;
};

// Converts the jobs on `workers` threads at once. Each job's messages are written whole, in
// the order of the jobs, as soon as every job before it is done. With several jobs each file's
// data is flushed and the file renamed over its target on the thread that made it, and each
// folder is flushed once at the end, rather than once for each file.
bool ConvertJobs(const std::vector<Job>& jobs, const ConvertSettings& settings, int workers, std::FILE* err) {
  PlayerFiles player;
  const bool together = jobs.size() > 1;
  std::vector<JobOutcome> outcomes(jobs.size());
  std::set<std::string> written;
  std::vector<bool> duplicate(jobs.size(), false);
  for (size_t i = 0; i < jobs.size(); ++i) duplicate[i] = !written.insert(jobs[i].out).second;
  std::mutex mutex;
  std::condition_variable doneOne;
  std::atomic<size_t> next{0};
  // Error diffusion shares the cores with the other pictures.
  const int threads = std::max(1, CoresAvailable() / std::max(1, workers));
  auto work = [&] {
    for (size_t i; (i = next++) < jobs.size();) {
      JobOutcome outcome;
      if (duplicate[i]) {
        Say(&outcome.messages, jobs[i].in, "not converted: an earlier IN of the same name was made into " + jobs[i].out);
      } else {
        try {
          outcome.ok = ConvertOne(jobs[i], settings, &player, threads, &outcome.messages, together);
        } catch (const std::bad_alloc&) {
          Say(&outcome.messages, jobs[i].in, "not enough memory to convert it");
          outcome.ok = false;
        }
      }
      std::lock_guard<std::mutex> lock(mutex);
      outcome.done = true;
      outcomes[i] = std::move(outcome);
      doneOne.notify_all();
    }
  };
  workers = static_cast<int>(std::min<size_t>(static_cast<size_t>(std::max(1, workers)), jobs.size()));
  std::vector<std::thread> threadsRunning;
  for (int i = 1; i < workers; ++i) threadsRunning.emplace_back(work);
  bool ok = true;
  if (workers <= 1) work();
  std::vector<std::string> made;
  for (size_t i = 0; i < jobs.size(); ++i) {
    std::unique_lock<std::mutex> lock(mutex);
    doneOne.wait(lock, [&] { return outcomes[i].done; });
    std::fputs(outcomes[i].messages.c_str(), err);
    std::fflush(err);
    ok = outcomes[i].ok && ok;
    if (outcomes[i].ok) made.push_back(jobs[i].out);
  }
  for (std::thread& t : threadsRunning) t.join();
  if (together) SyncFolders(made);
  return ok;
}

}  // namespace

bool ParseConvertArgs(const std::vector<std::string>& args, ConvertCommand* command, std::string* error) {
  std::vector<const OptionInfo*> given;
  const CommandAnswer answer = ParseCommand<ConvertCommand>(args, kOptions, command, &given, error);
  return answer != CommandAnswer::kBad && (answer != CommandAnswer::kRun || InputsAndOutput(command, error));
}

std::string ConvertHelpText() { return VerbUsage(kConvertText, ConvertOptionInfos()); }

std::vector<const OptionInfo*> ConvertOptionInfos() { return VerbOptionInfos<ConvertCommand>(kOptions); }

PictureSize ChooseSize(const ConvertSettings& settings, PictureSize source) {
  const PictureSize box = settings.box;
  // Rounds to the nearest pixel but never below 1, so a thin picture does not vanish: 1000 x 4 at
  // --width 100 gives a height of 0.4, which becomes 1.
  auto side = [](double v) { return std::max<int32_t>(1, static_cast<int32_t>(std::lround(v))); };
  switch (settings.size) {
    case SizeMode::kKeep:
      return source;
    case SizeMode::kResize:
      return box;
    case SizeMode::kWidth:
      // Multiplied as double, before the division, so no fraction is lost on the way: 1000 x 750
      // at --width 640 gives 750 * 640 / 1000 = 480.
      return {box.width, side(static_cast<double>(source.height) * box.width / source.width)};
    case SizeMode::kFit: {
      // The smaller of the two scales lets both sides fit. 1600 x 1200 in 640 x 240 has scales 0.4
      // and 0.2, and so becomes 320 x 240. Small pictures are enlarged by the same rule: 100 x 50
      // becomes 480 x 240. The min with the box below keeps rounding from going over it.
      const double scale = std::min(static_cast<double>(box.width) / source.width,
                                    static_cast<double>(box.height) / source.height);
      return {std::min(box.width, side(source.width * scale)), std::min(box.height, side(source.height * scale))};
    }
  }
  return source;
}

bool MakeLevels(const std::string& in, const ConvertSettings& settings, const OutputFormat& format,
                PlayerFiles* player, GrayPicture* picture, std::vector<std::string>* notes, std::string* reason,
                int threads) {
  DecodedPicture decoded;
  DecodeOptions options;
  options.choose = [&settings](PictureSize source) { return ChooseSize(settings, source); };
  options.rotate = settings.rotate;
  if (!DecodePicture(in, options, player, &decoded, reason)) return false;
  *notes = decoded.notes;
  *picture = Quantize(decoded.image.Source(), settings.tone, settings.dither, format.TwoLevels(), threads);
  return true;
}

int ConvertMain(const std::vector<std::string>& args, std::FILE* err) {
  ConvertCommand command;
  const int answered = ReadCommandLine<ConvertCommand>(args, kOptions, kConvertText, &command, stdout, err, InputsAndOutput);
  if (answered != kRunTheVerb) return answered;
  std::string error;
  std::vector<Job> jobs;
  if (!PlanJobs(command, &jobs, &error)) {
    std::fputs(BadCommandLine(kConvertText, error).c_str(), err);
    return 2;
  }
  const int workers = command.settings.jobs > 0 ? command.settings.jobs : CoresAvailable();
  return ConvertJobs(jobs, command.settings, workers, err) ? 0 : 1;
}
