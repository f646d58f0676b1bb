#pragma once
// The lists and maps of records. The platform tells an absent (or null) list
// from an empty one, so each remembers whether it was present: absent ones are
// written as null in JSON, present empty ones as [] / {}. A list or map that
// holds entries is present; a default-made one is absent; one read from [] or
// {}, made from a std::vector / std::map, or marked, is present even when empty.
// Both are a std::vector / std::map otherwise, so the rest of the program
// reads and fills them as such.

#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velquarin::codec {

namespace detail {
struct NoEntry {};
template <class T>
struct EntryOf {
  using type = NoEntry;
};
template <class U>
struct EntryOf<std::optional<U>> {
  using type = U;
};
}  // namespace detail

template <class C>
class Presence : public C {
  using Entry = typename detail::EntryOf<typename C::value_type>::type;

 public:
  using container_type = C;

  using C::C;
  Presence() = default;
  Presence(C items) : C(std::move(items)), marked_(true) {}  // NOLINT: implicit, as the container converts
  // A list of optional entries from present ones: {{.Name = "a"}, {.Name = "b"}}.
  Presence(std::initializer_list<Entry> entries) : C(entries.begin(), entries.end()) {}

  // A present one without entries ([] or {} in JSON).
  static Presence Empty() {
    Presence empty;
    empty.marked_ = true;
    return empty;
  }

  [[nodiscard]] bool present() const { return marked_ || !this->empty(); }
  void MarkPresent() { marked_ = true; }

  // Equal entries and the same presence.
  friend bool operator==(const Presence& a, const Presence& b) {
    return a.present() == b.present() && static_cast<const C&>(a) == static_cast<const C&>(b);
  }
  // Equal entries: a plain container says nothing of presence.
  friend bool operator==(const Presence& a, const C& b) { return static_cast<const C&>(a) == b; }

 private:
  bool marked_ = false;
};

template <class T>
using List = Presence<std::vector<T>>;
template <class V>
using Map = Presence<std::map<std::string, V>>;

}  // namespace velquarin::codec
