#pragma once
// The resource file flag (-f/--file): a YAML or JSON document decoded into a
// command's request record while the command line is parsed, in command-line
// order with the other flags that write into the same record. Several files
// may be given; they must agree on the resource id they name, and an
// existing-resource command reconciles that id with its positional argument.
//
// The target record is held by reference: it must outlive the command.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/args.hpp"
#include "cli/command.hpp"
#include "command/cobra_flags/flag_support.hpp"
#include "core/codec/codec.hpp"
#include "core/error.hpp"
#include "util/fs/fs.hpp"

namespace velquarin::command::cobra_flags {

// The id part of a resource file.
struct Resource {
  std::string Id;

  static constexpr auto Codec() { return codec::Record("cobra_flags.Resource", codec::Field("id", &Resource::Id)); }
};

inline const core::Error ErrResourceIdMissing = core::Error::Sentinel("no resource id given");
inline const core::Error ErrMultipleResourceIds = core::Error::Sentinel("only one resource id may be provided");

// Decodes a file's whole text into the target record.
template <class T>
using Decoder = std::function<core::Status(std::string_view text, T& target)>;

// The flag's value. The target and its decoder come as one function of the
// text, so that the value does not depend on the record's type.
class fileFlagValue final : public FlagValueBase {
 public:
  using DecodeIntoTarget = std::function<core::Status(std::string_view text)>;

  fileFlagValue(util::fs::FileSystemPtr fs, DecodeIntoTarget decode);

  // Reads the file named text, checks its id against the files read before
  // and decodes it into the target.
  core::Status Set(const std::string& text) override;
  // The file name given last; "" before the flag is used.
  [[nodiscard]] std::string String() const override { return fileName_; }
  [[nodiscard]] std::string Type() const override { return "file"; }

  // The resource of the first file that named an id (or of the first file,
  // while none did); nullptr before any file was read.
  [[nodiscard]] const Resource* RecordedResource() const { return resource_ ? &*resource_ : nullptr; }

 private:
  util::fs::FileSystemPtr fs_;
  std::optional<Resource> resource_;
  DecodeIntoTarget decode_;
  std::string fileName_;
};

// -f/--file over a type-erased target, hidden from help: it is shown when the
// feature resource-files is on (ShowResourceFileFlags).
cli::FlagPtr NewResourceFileFlag(util::fs::FileSystemPtr fs, fileFlagValue::DecodeIntoTarget decode);

// Shows the -f/--file flags of the command and of every command below it.
void ShowResourceFileFlags(cli::Command& command);

template <class T>
cli::FlagPtr NewResourceFileFlag(util::fs::FileSystemPtr fs, T& target, Decoder<T> decoder) {
  return NewResourceFileFlag(
      std::move(fs), [&target, decoder = std::move(decoder)](std::string_view text) { return decoder(text, target); });
}

// Stores a positional id into the target record.
using IdCallback = std::function<void(const std::string& id)>;

// The positional-id check of an existing-resource command: the first argument
// and the id recorded by the command's --file flag must not disagree, and one
// of them must be given; an argument goes to the callback. Later arguments
// are not looked at.
core::Status acceptAndValidateIdArg(const cli::Command& command, const std::vector<std::string>& args,
                                    const IdCallback& callback);

// For commands that create a resource: adds --file, decoding into target.
// Positional arguments are left unchecked.
template <class T>
void AcceptNewResource(cli::Command& command, util::fs::FileSystemPtr fs, T& target) {
  command.Flags().AddFlag(NewResourceFileFlag<T>(std::move(fs), target, &codec::DecodeYamlInto<T>));
}

// For commands that act on an existing resource: adds --file, decoding into
// target, and returns the positional-argument check to install as the
// command's Args.
template <class T>
cli::PositionalArgs AcceptExistingResource(cli::Command& command, util::fs::FileSystemPtr fs, T& target,
                                           IdCallback callback) {
  AcceptNewResource(command, std::move(fs), target);
  return [callback = std::move(callback)](const cli::Command& cmd, const std::vector<std::string>& args) {
    return acceptAndValidateIdArg(cmd, args, callback);
  };
}

}  // namespace velquarin::command::cobra_flags
