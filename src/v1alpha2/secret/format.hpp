#pragma once
// The plain layouts of a secret: the confirmations of create and update, the
// detail view of get and the list table.

#include <ostream>

#include "core/error.hpp"
#include "formats/output_format.hpp"

namespace velquarin::v1alpha2::secret {

inline const core::Error ErrWrongType = core::Error::Sentinel("wrong type for secret formatter");

// "Created secret <name> (<id>)"
class PlainSecretCreatedFormat final : public formats::OutputFormat {
 public:
  core::Status Format(std::ostream& w, const formats::AnyRecord& record) override;
};

// Title, id, description and the two times; "-" for what is empty.
class PlainSecretGetFormat final : public formats::OutputFormat {
 public:
  core::Status Format(std::ostream& w, const formats::AnyRecord& record) override;
};

// "Updated secret <name> (<id>)"
class PlainSecretUpdatedFormat final : public formats::OutputFormat {
 public:
  core::Status Format(std::ostream& w, const formats::AnyRecord& record) override;
};

// One row per secret, after a header line that comes with the first row
// only, so that an empty listing writes nothing.
class PlainSecretListFormat final : public formats::OutputFormat {
 public:
  core::Status Format(std::ostream& w, const formats::AnyRecord& record) override;

 private:
  int count = 0;  // rows written
};

}  // namespace velquarin::v1alpha2::secret
