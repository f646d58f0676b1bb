/*
 * Renders check and constraint clauses; a null expression gives "CHECK ()", and a null check
 * renders as an empty Check, as in "CONSTRAINT positive CHECK ()".
 */
#include "sdk/service/v1alpha1/schema/schema.hpp"

namespace velquarin::service::v1alpha1::schema {

std::string Check::String() const { return "CHECK (" + (Expression ? Expression->String() : std::string()) + ")"; }

std::string Constraint::String() const {
  return "CONSTRAINT " + Name + " " + (Check ? Check->String() : schema::Check{}.String());
}

}  // namespace velquarin::service::v1alpha1::schema
