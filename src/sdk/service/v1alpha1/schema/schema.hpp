#pragma once
// One column of a legacy stream's schema. Only the name and the type travel;
// the not-null mark, the default and the constraints live in memory only.

#include <memory>
#include <string>
#include <vector>

#include "core/codec/record.hpp"
#include "core/codec/types.hpp"
#include "sdk/service/v1alpha1/schema/expr/expr.hpp"

namespace velquarin::service::v1alpha1::schema {

using Type = std::string;

// "CHECK (<expression>)"
struct Check {
  std::shared_ptr<expr::Expr> Expression{};

  [[nodiscard]] std::string String() const;
  [[nodiscard]] std::string MarshalText() const { return String(); }
};

// "CONSTRAINT <name> CHECK (<expression>)"
struct Constraint {
  std::string Name{};
  std::shared_ptr<schema::Check> Check{};

  [[nodiscard]] std::string String() const;
  [[nodiscard]] std::string MarshalText() const { return String(); }
};

struct Field {
  std::string Name{};
  schema::Type Type{};
  bool NotNull = false;
  codec::Json Default{};
  std::vector<std::shared_ptr<Constraint>> Constraints{};
  std::vector<std::shared_ptr<schema::Check>> Checks{};

  static constexpr auto Codec() {
    return codec::Record("schema.Field", codec::Field("name", &Field::Name),
                         codec::Field("type", &Field::Type).As("schema.Type"));
  }
};

}  // namespace velquarin::service::v1alpha1::schema
