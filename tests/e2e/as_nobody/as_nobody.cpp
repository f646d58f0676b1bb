// Runs the program its arguments name as the user nobody, in nobody's group
// and no other, for tests of what a user without root's rights meets. Exits
// with 126, saying why, when it cannot become nobody (it was not started as
// root, or the system has no such user).

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: as_nobody PROGRAM [ARGUMENT...]\n", stderr);
    return 126;
  }
  const passwd* nobody = ::getpwnam("nobody");
  if (nobody == nullptr) {
    std::fputs("as_nobody: no user nobody\n", stderr);
    return 126;
  }
  if (::setgroups(0, nullptr) != 0 || ::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0) {
    std::perror("as_nobody");
    return 126;
  }
  ::execv(argv[1], argv + 1);
  std::perror(argv[1]);
  return 127;
}
