#pragma once
// The auth file: the stored token set of each profile. It is found in the
// working directory or under the home directory, checked for its format
// version, migrated from the one earlier layout, and written back whole
// through a temporary file and a rename.

#include <atomic>
#include <functional>
#include <istream>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/codec/record.hpp"
#include "core/error.hpp"
#include "sdk/service/auth/token_set.hpp"
#include "util/fs/atomic.hpp"
#include "util/fs/fs.hpp"

namespace velquarin::appconfig {

inline constexpr const char* kAuthFileVersion = "1.0.0";

inline const core::Error ErrAuthFileUnrecognized =
    core::Error::Sentinel("unrecognized auth file format - please upgrade your CLI or use a different file");
inline const core::Error ErrAuthFileNoLongerSupported =
    core::Error::Sentinel("auth file format is no longer supported - please use a different file");
inline const core::Error ErrNoAuthFile = core::Error::Sentinel("unable to find an auth file");

using TokenSetPtr = std::shared_ptr<service::auth::TokenSet>;

struct Auth {
  std::string FilePath;  // where it was read from; "" when nothing was read
  std::string Version;   // left out of the file when empty
  // A profile may map to no token set at all.
  codec::Map<TokenSetPtr> Tokens;

  static constexpr auto Codec() {
    return codec::Record("appconfig.Auth", codec::Field("version", &Auth::Version).OmitEmpty(),
                         codec::Field("tokens", &Auth::Tokens));
  }
};

using AuthPtr = std::shared_ptr<Auth>;

// The earlier layout: one token set for every profile.
struct AuthV0 {
  std::string Version;
  TokenSetPtr TokenSet;  // absent when nullptr

  static constexpr auto Codec() {
    return codec::Record("appconfig.AuthV0", codec::Field("version", &AuthV0::Version).OmitEmpty(),
                         codec::Field("token-set", &AuthV0::TokenSet).OmitEmpty());
  }
};

using AuthOption = std::function<core::Status(Auth&)>;
// Reads the current bytes and writes migrated ones; true when it applied.
using BytesMigration = std::function<core::Result<bool>(std::istream& in, std::ostream& out)>;

// Starts from version "1.0.0", no tokens and no path, and applies the options
// in order; the first failure ends the build.
core::Result<AuthPtr> NewAuth(const std::vector<AuthOption>& options);

// "auth" in the working directory, else the default path under home. With
// allow_missing a file found nowhere leaves the record as it is.
AuthOption WithAuthFileSupport(util::fs::FileSystemPtr fs, std::string home, bool allow_missing);
// Reads and decodes (with migrations) the file; FilePath is set only after that.
AuthOption WithAuthYamlFile(util::fs::FileSystemPtr fs, std::string path);

// Decodes into a fresh record and, when that fails, decodes the migrated
// bytes; the target takes the fresh record's version and tokens with no path.
core::Status DecodeAuthWithMigrations(std::istream& in, Auth& auth);
// Decodes the first document and checks its version: major version 1 is read,
// anything else is refused.
core::Status DecodeAuth(std::istream& in, Auth& auth);

// Runs the migrations in order, each over the output of the last one that applied.
core::Result<std::string> MigrateBytes(std::string bytes, const std::vector<BytesMigration>& migrations);
// A file with a token-set and no version becomes an empty version 1.0.0 file:
// the old tokens are dropped and the user logs in again.
core::Result<bool> MigrateAuthV0ToV1(std::istream& in, std::ostream& out);

inline const std::vector<BytesMigration> AuthMigrations = {MigrateAuthV0ToV1};

// .velquarin/auth in the home directory ($HOME).
core::Result<std::string> DefaultAuthFilePath(const std::string& home);
// `path`, or the default auth file when it is empty.
core::Result<std::string> AuthPathOrDefault(const std::string& path, const std::string& home);

// Replaces the file at the record's path (or the default path under home)
// whole, with mode 0600, creating its directory with mode 0700, under the
// file's lock, a wait for which is told on `waiting`. FilePath is not changed.
core::Status WriteAuth(const Auth& auth, util::fs::FileSystem& fs, const std::string& home, std::ostream* waiting);

// What the auth file at path holds, read to keep its entries when one
// profile's tokens are stored: a missing or empty file holds no tokens. A file
// that cannot be decoded is an error naming it, as other profiles' tokens may
// be in it.
core::Result<Auth> ReadAuthForMerge(util::fs::FileSystem& fs, const std::string& path);

// The auth file at one path while this run holds its lock: the runs that
// read, change and replace it do so one at a time. A file written in place (a
// device, a pipe) has no lock and is not read back for its entries: reading
// it again would wait for, or take, someone else's input.
class LockedAuthFile {
 public:
  // The file at path, or the default one under home when path is empty. Its
  // directory is made first (mode 0700): the lock file goes beside it. A wait
  // for the lock is told on `waiting` and called off by `stopped`
  // (util::fs::LockFile).
  static core::Result<LockedAuthFile> Lock(util::fs::FileSystem& fs, const std::string& home, const std::string& path,
                                           std::ostream* waiting, const std::atomic<bool>* stopped = nullptr);

  // What the file holds now (ReadAuthForMerge).
  [[nodiscard]] core::Result<Auth> Read() const;
  // A device or a pipe, which has no lock and is written as it is.
  [[nodiscard]] bool WrittenInPlace() const { return lock_ == nullptr; }
  // Makes the next Replace's file ready now (util::fs::AtomicFile::Prepare),
  // so that a file that could not be replaced is known before anything is
  // asked for whose answer it would have to hold.
  [[nodiscard]] core::Status Prepare();
  // Replaces the file with the record, whole.
  [[nodiscard]] core::Status Replace(const Auth& auth);
  // One profile's token set into the file as it is now, every other entry kept.
  [[nodiscard]] core::Status Store(const std::string& profile, const TokenSetPtr& tokens);

 private:
  LockedAuthFile(util::fs::FileSystem& fs, std::string path, util::fs::FilePtr lock)
      : fs_(&fs), path_(std::move(path)), lock_(std::move(lock)) {}

  util::fs::FileSystem* fs_;
  std::string path_;
  util::fs::FilePtr lock_;                    // held until this goes; none for a file written in place
  std::optional<util::fs::AtomicFile> next_;  // made ready by Prepare
};

// A profile name whose tokens the auth file can carry (CheckProfileName).
core::Status CheckStorableProfile(const std::string& profile);

// Stores one profile's token set in the auth file at path (the default path
// under home when empty) and keeps every other entry as the file holds it
// now: the file is read again, changed and replaced under its lock, so that
// runs storing tokens at the same time keep each other's.
core::Status StoreProfileTokens(util::fs::FileSystem& fs, const std::string& home, const std::string& path,
                                const std::string& profile, const TokenSetPtr& tokens, std::ostream* waiting);

}  // namespace velquarin::appconfig
