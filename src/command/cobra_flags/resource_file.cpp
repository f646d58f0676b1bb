/*
 * Implements the --file value: each Set reads a file through the given file system, keeps the
 * first id named and passes the whole text to the command's decoder; acceptAndValidateIdArg later
 * reads that id back from the flag found by name.
 */
#include "command/cobra_flags/resource_file.hpp"

#include <memory>

namespace velquarin::command::cobra_flags {

fileFlagValue::fileFlagValue(util::fs::FileSystemPtr fs, DecodeIntoTarget decode)
    : fs_(std::move(fs)), decode_(std::move(decode)) {}

core::Status fileFlagValue::Set(const std::string& text) {
  // The name is stored before the read, so a failing file still shows as the last one given.
  fileName_ = text;
  // "-" is a file name like any other: standard input is never read here.
  auto content = fs_->ReadFile(text);
  if (!content) return core::Fail(content.error());

  Resource resource;
  if (auto decoded = codec::DecodeYamlInto(*content, resource); !decoded) return decoded;
  // A file naming no id never displaces or conflicts with a recorded one: with a.yaml naming x,
  // b.yaml none and c.yaml y, the run fails at c.yaml, before its text reaches the target.
  if (!resource_ || resource_->Id.empty()) {
    resource_ = std::move(resource);
  } else if (!resource.Id.empty() && resource.Id != resource_->Id) {
    return core::Fail(ErrMultipleResourceIds);
  }
  return decode_(*content);
}

cli::FlagPtr NewResourceFileFlag(util::fs::FileSystemPtr fs, fileFlagValue::DecodeIntoTarget decode) {
  cli::FlagPtr flag = NewFlag(std::make_shared<fileFlagValue>(std::move(fs), std::move(decode)), "file", "f",
                              "path to resource configuration file");
  flag->Hidden = true;
  return flag;
}

void ShowResourceFileFlags(cli::Command& command) {
  // Only a flag named "file" whose value is this package's file value is shown; another flag of
  // that name stays hidden or shown as it was.
  if (cli::Flag* flag = command.Flags().Lookup("file");
      flag != nullptr && dynamic_cast<const fileFlagValue*>(flag->Value.get()) != nullptr) {
    flag->Hidden = false;
  }
  for (const auto& sub : command.Commands()) ShowResourceFileFlags(*sub);
}

core::Status acceptAndValidateIdArg(const cli::Command& command, const std::vector<std::string>& args,
                                    const IdCallback& callback) {
  const cli::Flag* flag = command.Flags().Lookup("file");
  const auto* value = flag == nullptr ? nullptr : dynamic_cast<const fileFlagValue*>(flag->Value.get());
  if (value == nullptr) {
    return core::Failf("command {} has no resource file flag named \"file\"", command.CommandPath());
  }
  const Resource* recorded = value->RecordedResource();
  const std::string fileId = recorded == nullptr ? std::string() : recorded->Id;

  if (args.empty()) {
    if (fileId.empty()) return core::Fail(ErrResourceIdMissing);
    return core::Ok();  // the file's own id key already filled the target
  }
  const std::string& argId = args.front();
  // With file id x, an argument y fails; an argument x, or any argument when no file named an id,
  // goes to the callback.
  if (!fileId.empty() && fileId != argId) return core::Fail(ErrMultipleResourceIds);
  callback(argId);
  return core::Ok();
}

}  // namespace velquarin::command::cobra_flags
