#pragma once
// An expression of a column check: anything with a text form.

#include <string>

namespace velquarin::service::v1alpha1::schema::expr {

class Expr {
 public:
  virtual ~Expr() = default;
  [[nodiscard]] virtual std::string String() const = 0;
};

}  // namespace velquarin::service::v1alpha1::schema::expr
