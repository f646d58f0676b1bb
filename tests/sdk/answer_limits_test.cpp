/*
 * Checks ExceedsAnswerLimits, which gives no value for a JSON text within kMaxAnswerItems list
 * items and kMaxAnswerMembers object members, or a message naming the bound that was passed. Items
 * and members are counted at every depth of nesting. Commas inside strings do not count, even
 * after an escaped quote, and a text of brackets only is still counted as lists.
 */
#include "sdk/answer_limits.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace velquarin {
namespace {

// `count` copies of `item` between `open` and `close`, separated by commas.
std::string Repeated(const std::string& open, const std::string& item, std::size_t count, const std::string& close) {
  std::string text = open;
  // Room for every item plus one comma each; the first item has no comma, so this is one character
  // more than needed.
  text.reserve(open.size() + count * (item.size() + 1) + close.size());
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) text += ',';
    text += item;
  }
  return text + close;
}

TEST(AnswerLimits, CountsListItemsAndMembersAtAnyDepth) {
  const std::string kItems = "holds more than 100000 list items";
  const std::string kMembers = "holds more than 1000000 object members";
  // A record of 20 members, used to reach the member bound through many small objects.
  const std::string kRecord = Repeated("{", R"("field":"value")", 20, "}");
  struct Case {
    const char* name;
    std::string json;
    std::optional<std::string> want;
  };
  // Worked counts: each "[0,0]" holds 2 items and is itself 1 item, so kMaxAnswerItems/3+1 of them
  // give just over the bound. "[[" with kMaxAnswerItems-1 empty lists gives 1 +
  // (kMaxAnswerItems-1) items, exactly the bound. {"a":{...}} gives 1 member plus the inner ones,
  // so kMaxAnswerMembers-1 inner members sit at the bound and kMaxAnswerMembers go one over.
  // kMaxAnswerMembers/20+1 records of 20 members pass the member bound.
  const Case cases[] = {
      {"a page of empty items at the bound", Repeated(R"({"items":[)", "{}", kMaxAnswerItems, "]}"), std::nullopt},
      {"one item more", Repeated(R"({"items":[)", "{}", kMaxAnswerItems + 1, "]}"), kItems},
      {"items of nested lists", Repeated("[", "[0,0]", kMaxAnswerItems / 3 + 1, "]"), kItems},
      {"items with blanks", Repeated("[ ", " 0 ", kMaxAnswerItems + 1, " ]"), kItems},
      {"empty lists are no items", Repeated("[[", "[]", kMaxAnswerItems - 1, "]]"), std::nullopt},
      {"commas in a text", "[\"" + std::string(3 * kMaxAnswerItems, ',') + "\"]", std::nullopt},
      {"an escaped quote does not end the text", "[\"\\\"" + std::string(3 * kMaxAnswerItems, ',') + "\"]",
       std::nullopt},
      {"members at the bound", Repeated(R"({"a":{)", R"("k":0)", kMaxAnswerMembers - 1, "}}"), std::nullopt},
      {"one member more", Repeated(R"({"a":{)", R"("k":0)", kMaxAnswerMembers, "}}"), kMembers},
      {"members of records in a list", Repeated("[", kRecord, kMaxAnswerMembers / 20 + 1, "]"), kMembers},
      {"not JSON", std::string(3 * kMaxAnswerItems, '['), kItems},
      {"short", "[0,0,0]", std::nullopt},
  };
  // The result is an optional string, so a message and its absence are compared in one check.
  for (const Case& c : cases) EXPECT_EQ(ExceedsAnswerLimits(c.json), c.want) << c.name;
}

}  // namespace
}  // namespace velquarin
