/*
 * Reads, migrates and writes the auth file, which maps profile names to token sets. Loading uses
 * AuthOption closures applied by NewAuth: the file is found and read, then decoded with
 * DecodeAuth; when that fails, the bytes are run through MigrateBytes and decoded again. Writing
 * goes through LockedAuthFile, which takes the file's lock, rereads the current content with
 * ReadAuthForMerge, changes it and replaces it whole through an atomic file. Prepare can be called
 * before Replace to make that file ready early. WriteAuth and StoreProfileTokens each resolve the
 * path, check profile names, lock, and then replace or store.
 */
#include "appconfig/auth.hpp"

#include <sstream>

#include "appconfig/home.hpp"
#include "appconfig/semver.hpp"
#include "appconfig/yaml_io.hpp"
#include "core/os_error.hpp"
#include "util/fs/path.hpp"

namespace velquarin::appconfig {
namespace {

// Reason text given to the profile-name checks, so a refused name reads the same from Replace,
// WriteAuth and CheckStorableProfile.
constexpr std::string_view kUnstorable = "its tokens cannot be stored in the auth file";

// Lets a byte string go through DecodeAuth's stream interface, so the same bytes can be decoded
// again after migration.
core::Status DecodeAuthBytes(const std::string& bytes, Auth& auth) {
  std::istringstream in(bytes);
  return DecodeAuth(in, auth);
}

}  // namespace

core::Result<LockedAuthFile> LockedAuthFile::Lock(util::fs::FileSystem& fs, const std::string& home,
                                                  const std::string& path, std::ostream* waiting,
                                                  const std::atomic<bool>* stopped) {
  // An empty path selects the default file under home, and an error from that ends Lock before any
  // directory is made.
  auto target = AuthPathOrDefault(path, home);
  if (!target) return std::unexpected(target.error());
  // The directory must exist before LockFile because the lock file goes beside the auth file; a
  // failure here returns before any lock is taken.
  if (auto made = fs.MkdirAll(util::fs::Dir(*target), 0700); !made) return std::unexpected(made.error());
  auto lock = util::fs::LockFile(fs, *target, waiting, stopped);
  if (!lock) return std::unexpected(lock.error());
  return LockedAuthFile(fs, std::move(*target), std::move(*lock));
}

core::Result<Auth> LockedAuthFile::Read() const {
  // A file written in place has no lock and is not read back, so an empty version 1.0.0 record is
  // returned and Store then writes only its one profile.
  if (!lock_) return Auth{.FilePath = "", .Version = kAuthFileVersion, .Tokens = {}};
  return ReadAuthForMerge(*fs_, path_);
}

core::Status LockedAuthFile::Prepare() {
  // Any earlier prepared file is dropped first, so a failed Prepare leaves next_ empty and Replace
  // falls back to a direct atomic write.
  next_.reset();
  auto file = util::fs::AtomicFile::Prepare(*fs_, path_, 0600);
  if (!file) return std::unexpected(file.error());
  next_.emplace(std::move(*file));
  return core::Ok();
}

core::Status LockedAuthFile::Replace(const Auth& auth) {
  // Names are checked before encoding, so nothing is written for a record the file cannot hold.
  if (auto checked = CheckProfileNames(auth.Tokens, kUnstorable); !checked) return checked;
  auto encoded = EncodeAuthYaml(auth);
  if (!encoded) return std::unexpected(encoded.error());
  // Without Prepare the file is written atomically now. With it, the prepared file is moved out
  // and next_ cleared before the commit, so it is used at most once even if the commit fails.
  if (!next_) return util::fs::WriteFileAtomic(*fs_, path_, *encoded, 0600);
  util::fs::AtomicFile file = std::move(*next_);
  next_.reset();
  return file.WriteAndCommit(*encoded);
}

core::Status LockedAuthFile::Store(const std::string& profile, const TokenSetPtr& tokens) {
  // The file is reread under the lock instead of using a record loaded earlier, so tokens stored
  // by other runs are kept; an existing entry for profile is overwritten.
  auto current = Read();
  if (!current) return std::unexpected(current.error());
  current->Tokens[profile] = tokens;
  return Replace(*current);
}

core::Result<AuthPtr> NewAuth(const std::vector<AuthOption>& options) {
  auto auth = std::make_shared<Auth>();
  auth->Version = kAuthFileVersion;
  for (const AuthOption& option : options) {
    if (auto applied = option(*auth); !applied) return std::unexpected(applied.error());
  }
  return auth;
}

core::Result<std::string> DefaultAuthFilePath(const std::string& home) { return HomeFilePath(home, "auth"); }

core::Result<std::string> AuthPathOrDefault(const std::string& path, const std::string& home) {
  if (!path.empty()) return path;
  return DefaultAuthFilePath(home);
}

AuthOption WithAuthFileSupport(util::fs::FileSystemPtr fs, std::string home, bool allow_missing) {
  return [fs, home = std::move(home), allow_missing](Auth& auth) -> core::Status {
    auto default_path = DefaultAuthFilePath(home);
    if (!default_path) return std::unexpected(default_path.error());
    // The working directory's "auth" is tried before the default path, and the first regular file
    // found is loaded.
    auto found = FirstRegularFile(*fs, {"auth", *default_path});
    if (found) return WithAuthYamlFile(fs, *found)(auth);
    if (allow_missing) return core::Ok();
    return core::Fail(ErrNoAuthFile);
  };
}

AuthOption WithAuthYamlFile(util::fs::FileSystemPtr fs, std::string path) {
  return [fs, path = std::move(path)](Auth& auth) -> core::Status {
    auto bytes = fs->ReadFile(path);
    if (!bytes) return std::unexpected(bytes.error());
    std::istringstream in(*bytes);
    if (auto decoded = DecodeAuthWithMigrations(in, auth); !decoded) return decoded;
    // This must come after decoding, because DecodeAuthWithMigrations assigns a whole fresh record
    // whose FilePath is empty.
    auth.FilePath = path;
    return core::Ok();
  };
}

core::Status DecodeAuthWithMigrations(std::istream& in, Auth& auth) {
  auto bytes = util::fs::ReadAll(in);
  if (!bytes) return std::unexpected(bytes.error());
  // Decoding into a local record means a failed attempt never leaves the target half-filled; the
  // target is assigned only on success.
  Auth fresh;
  // Any failure of the plain decode, including an unsupported or newer version, leads to the
  // migrations. If none applies, the unchanged bytes are decoded again and that error is returned.
  if (!DecodeAuthBytes(*bytes, fresh)) {
    auto migrated = MigrateBytes(*bytes, AuthMigrations);
    if (!migrated) return std::unexpected(migrated.error());
    // Cleared because the failed first decode may have filled part of it.
    fresh = Auth{};
    if (auto decoded = DecodeAuthBytes(*migrated, fresh); !decoded) return decoded;
  }
  auth = std::move(fresh);
  return core::Ok();
}

core::Status DecodeAuth(std::istream& in, Auth& auth) {
  auto bytes = util::fs::ReadAll(in);
  // A read error and a YAML error both report an unrecognized format.
  if (!bytes || !DecodeAuthYaml(*bytes, auth)) return core::Fail(ErrAuthFileUnrecognized);
  const Semver version(auth.Version);
  static const Semver kCurrent(kAuthFileVersion);
  if (!version.IsValid()) return core::Fail(ErrAuthFileUnrecognized);
  // With current 1.0.0, a file at 1.4.2 is accepted, 2.0.0 is refused as unrecognized because it
  // is newer, and 0.9.0 is refused as no longer supported.
  if (version.Major() == kCurrent.Major()) return core::Ok();
  if (version.CompareTo(kCurrent) > 0) return core::Fail(ErrAuthFileUnrecognized);
  return core::Fail(ErrAuthFileNoLongerSupported);
}

core::Result<std::string> MigrateBytes(std::string bytes, const std::vector<BytesMigration>& migrations) {
  for (const BytesMigration& migrate : migrations) {
    std::istringstream in(bytes);
    std::ostringstream out;
    auto applied = migrate(in, out);
    if (!applied) return std::unexpected(applied.error());
    // Only an applied migration replaces the bytes. One that returns false leaves them for the
    // next migration, and whatever it wrote to out is discarded.
    if (*applied) bytes = std::move(out).str();
  }
  return bytes;
}

core::Result<bool> MigrateAuthV0ToV1(std::istream& in, std::ostream& out) {
  auto bytes = util::fs::ReadAll(in);
  // Input that cannot be read or decoded means this migration does not apply, which is not an
  // error; the next migration or the final decode decides.
  if (!bytes) return false;
  AuthV0 old;
  if (!DecodeAuthV0Yaml(*bytes, old)) return false;
  // Applies only to the old layout, which has no version and a token set present.
  if (!old.Version.empty() || !old.TokenSet) return false;
  // The old token set is not carried over, so the output holds no tokens.
  auto encoded = EncodeAuthYaml(Auth{"", kAuthFileVersion, {}});
  if (!encoded) return std::unexpected(encoded.error());
  out << *encoded;
  if (!out) return core::Fail("write error");
  return true;
}

core::Status WriteAuth(const Auth& auth, util::fs::FileSystem& fs, const std::string& home, std::ostream* waiting) {
  auto path = AuthPathOrDefault(auth.FilePath, home);
  if (!path) return std::unexpected(path.error());
  // Checked before locking, so a bad name fails without creating the directory or waiting for the
  // lock.
  if (auto checked = CheckProfileNames(auth.Tokens, kUnstorable); !checked) return checked;
  auto file = LockedAuthFile::Lock(fs, home, *path, waiting);
  if (!file) return std::unexpected(file.error());
  // Writes the given record whole; unlike Store, it does not merge in entries written by other
  // runs since the record was read.
  return file->Replace(auth);
}

core::Result<Auth> ReadAuthForMerge(util::fs::FileSystem& fs, const std::string& path) {
  Auth auth{.FilePath = "", .Version = kAuthFileVersion, .Tokens = {}};
  auto bytes = fs.ReadFile(path);
  if (!bytes) {
    // A missing file, like an empty one below, gives an empty version 1.0.0 record, so the first
    // store creates the file.
    if (core::IsNotExist(bytes.error())) return auth;
    return std::unexpected(bytes.error());
  }
  if (bytes->empty()) return auth;
  std::istringstream in(*bytes);
  // Failing instead of treating the file as empty keeps Store from overwriting a file that may
  // hold other profiles' tokens; the path is added to the error.
  if (auto decoded = DecodeAuthWithMigrations(in, auth); !decoded) return core::Fail(decoded.error().Wrap(path));
  return auth;
}

core::Status CheckStorableProfile(const std::string& profile) { return CheckProfileName(profile, kUnstorable); }

core::Status StoreProfileTokens(util::fs::FileSystem& fs, const std::string& home, const std::string& path,
                                const std::string& profile, const TokenSetPtr& tokens, std::ostream* waiting) {
  auto target = AuthPathOrDefault(path, home);
  if (!target) return std::unexpected(target.error());
  // Checked before taking the lock, so a name the file cannot hold fails without waiting.
  if (auto checked = CheckStorableProfile(profile); !checked) return checked;
  auto file = LockedAuthFile::Lock(fs, home, *target, waiting);
  if (!file) return std::unexpected(file.error());
  return file->Store(profile, tokens);
}

}  // namespace velquarin::appconfig
