#pragma once
// The plain layouts of a secret: the confirmations of create and update, the
// detail view of get and the list table.

#include "core/error.hpp"
#include "formats/plain/typed_format.hpp"
#include "sdk/service/v1alpha2/secret/secret.hpp"

namespace velquarin::v1alpha2::secret {

inline const core::Error ErrWrongType = core::Error::Sentinel("wrong type for secret formatter");

using SecretFormat = formats::plain::TypedFormat<service::v1alpha2::secret::Secret, ErrWrongType>;

// "Created secret <name> (<id>)"
class PlainSecretCreatedFormat final : public SecretFormat {
  void Print(const formats::plain::PlainPrinter& p, const service::v1alpha2::secret::Secret& s) override;
};

// Title, id, description and the two times; "-" for what is empty.
class PlainSecretGetFormat final : public SecretFormat {
  void Print(const formats::plain::PlainPrinter& p, const service::v1alpha2::secret::Secret& s) override;
};

// "Updated secret <name> (<id>)"
class PlainSecretUpdatedFormat final : public SecretFormat {
  void Print(const formats::plain::PlainPrinter& p, const service::v1alpha2::secret::Secret& s) override;
};

// One row per secret, after a header line that comes with the first row
// only, so that an empty listing writes nothing.
class PlainSecretListFormat final : public SecretFormat {
  void Print(const formats::plain::PlainPrinter& p, const service::v1alpha2::secret::Secret& s) override;

  int count = 0;  // rows written
};

}  // namespace velquarin::v1alpha2::secret
