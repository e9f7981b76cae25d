// The frontends a run can play on, one table: a run with --headless plays on the headless
// backend, any other run in a window. Frontends that are built only on request (FLIPSHOW_DESKTOP)
// are in the table only when they are built.
#pragma once
#include <memory>
#include <span>
#include <string>

#include "frontend/options.h"
#include "platform/backend.h"

struct Frontend {
  const char* name;
  bool headless;  // plays the --headless runs; otherwise the window runs
  // The backend for a run; nullptr with a one-line reason when there is none to be had.
  std::unique_ptr<Backend> (*open)(const Options& options, std::string* error);
  // After the run, with the backend `open` gave: false with a one-line reason when an output
  // of the frontend's own could not be written. nullptr: the frontend writes nothing itself.
  bool (*finish)(Backend& backend, const Options& options, std::string* error);
};

std::span<const Frontend> Frontends();

// The frontend for the run the options ask for; nullptr with a one-line reason when this
// program was built without one.
const Frontend* ChooseFrontend(const Options& options, std::string* error);
