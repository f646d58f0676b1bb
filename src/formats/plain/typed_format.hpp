#pragma once
// The base of every plain layout: a plain format takes one kind of record and
// refuses any other with its group's error, writing nothing. The check is made
// here once; a layout only prints its record through a PlainPrinter.

#include <ostream>
#include <string_view>

#include "cli/must_write.hpp"
#include "core/error.hpp"
#include "formats/output_format.hpp"
#include "formats/plain/printer.hpp"
#include "formats/record.hpp"

namespace velquarin::formats::plain {

// WrongType: the error for a record of another kind ("wrong type for <kind>
// formatter"), an object that lives as long as the program.
template <class Record, const core::Error& WrongType>
class TypedFormat : public OutputFormat {
 public:
  core::Status Format(std::ostream& w, const AnyRecord& record) final {
    const Record* typed = record.As<Record>();
    if (typed == nullptr) return core::Fail(WrongType);
    const PlainPrinter p{w};
    Print(p, *typed);
    return p.Status();
  }
  core::Status Write(std::ostream& w, std::string_view text) final { return cli::MustWrite(w, text); }

 private:
  // Writes the record's layout; a failed write shows in p.Status().
  virtual void Print(const PlainPrinter& p, const Record& record) = 0;
};

}  // namespace velquarin::formats::plain
