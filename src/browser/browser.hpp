#pragma once
// Opens a URL in the user's web browser through the desktop's launcher.

#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"

namespace velquarin::browser {

// Tried in this order; the first one found on the search path is run.
inline const std::vector<std::string> kLaunchers = {"xdg-open", "x-www-browser", "www-browser", "wslview"};

struct Browser {
  // The search path the launchers are looked for on ($PATH).
  std::string Path;

  // Runs the launcher with the URL as its only argument, without a shell (a
  // URL holds "&" and ";"), and waits for it. Fails when no launcher is found,
  // it cannot be started, or it does not exit with status 0.
  [[nodiscard]] core::Status OpenURL(const std::string& url) const;
};

// The first executable file named `name` in the colon-separated `path`
// (an empty entry is the working directory); "" when there is none or the
// path is empty.
std::string LookPath(std::string_view name, std::string_view path);

}  // namespace velquarin::browser
