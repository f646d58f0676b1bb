// The program's entry point: reads the process environment, the one place
// that does, builds the root command over it and the operating system's
// files, runs the command line and turns the outcome into the exit status.

#include <cstdlib>
#include <exception>
#include <iostream>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "appconfig/environment.hpp"
#include "cli/output.hpp"
#include "root/root.hpp"
#include "util/fs/os_fs.hpp"
#include "util/interrupts.hpp"
#include "util/std_descriptors.hpp"
#include "util/terminal.hpp"

namespace {

std::optional<std::string> Getenv(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return value;
}

int Run(int argc, char** argv) {
  using namespace velquarin;
  if (auto filled = util::FillClosedStandardDescriptors(); !filled) {
    std::cerr << util::ErrorLine(filled.error().message()) << std::flush;
    return 1;
  }
  if (auto installed = util::InstallInterruptHandlers(); !installed) {
    std::cerr << util::ErrorLine(installed.error().message()) << std::flush;
    return 1;
  }
  auto root = root::NewRootCommand(util::fs::NewOsFs(), appconfig::EnvironmentFrom(Getenv));
  if (!root) {
    std::cerr << root.error().message() << std::endl;
    return 1;
  }
  const std::vector<std::string> args(argv + 1, argv + argc);
  auto ran = (*root)->Execute(args);
  if (!ran) {
    // Lost output was reported where it could still go: standard error.
    if (ran.error().As<cli::OutputLost>() == nullptr) std::cout << util::ErrorLine(ran.error().message()) << std::flush;
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Errors are values below this point; what a library still throws (memory
  // running out above all) ends the run with an error line, not an abort.
  try {
    return Run(argc, argv);
  } catch (const std::bad_alloc&) {
    std::cout << velquarin::util::ErrorLine("out of memory") << std::flush;
  } catch (const std::exception& e) {
    std::cout << velquarin::util::ErrorLine(e.what()) << std::flush;
  }
  return 1;
}
