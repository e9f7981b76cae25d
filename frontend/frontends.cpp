/*
 * A table of frontends, each with a function that opens its backend and, where it has output of
 * its own, one that finishes it. ChooseFrontend takes the first entry whose headless flag equals
 * the option. OpenHeadless turns the options into calls on a new HeadlessBackend, and
 * FinishHeadless later waits for its frames.
 */
#include "frontend/frontends.h"

#include <filesystem>

#include "frontend/headless_backend.h"
#if FLIPSHOW_DESKTOP
#include "frontend/desktop_loader.h"
#endif

namespace {

std::unique_ptr<Backend> OpenHeadless(const Options& options, std::string*) {
  auto backend = std::make_unique<HeadlessBackend>(options.keys, options.until, options.battery);
  backend->EndWhen(options.ending);
  if (options.autoEnterGiven) backend->AutoEnterAfter(options.autoEnter);
  if (!options.quiet) backend->ShowProgress(!options.record.empty());
  if (!options.frames.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(options.frames, ec);  // a failure shows as frames not written
    // The folder has to exist by now, as WriteFramesTo lists it to remove earlier frames.
    backend->WriteFramesTo(options.frames);
  }
  return backend;
}

bool FinishHeadless(Backend& backend, const Options& options, std::string* error) {
  // The cast holds because the table pairs this function with OpenHeadless.
  HeadlessBackend& headless = static_cast<HeadlessBackend&>(backend);
  headless.EndProgress();
  if (headless.FinishFrames()) return true;
  *error = "--frames: cannot write frames into " + options.frames;
  return false;
}

const Frontend kFrontends[] = {
    {"headless", true, OpenHeadless, FinishHeadless},
#if FLIPSHOW_DESKTOP
    {"desktop", false, OpenDesktop, nullptr},
#endif
};

}  // namespace

std::span<const Frontend> Frontends() { return kFrontends; }

const Frontend* ChooseFrontend(const Options& options, std::string* error) {
  for (const Frontend& frontend : Frontends()) {
    if (frontend.headless == options.headless) return &frontend;
  }
  *error = "this flipshow was built without a window; use --headless to play without one";
  return nullptr;
}
