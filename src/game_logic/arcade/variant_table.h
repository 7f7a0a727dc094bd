#pragma once
// A game's variants as a table, one row a variant in the order of its variant enum, each row its
// id first (a struct with `id`, or the id alone): the row of a variant and the variant of an id.
// A game whose rows are its variant's own gives them as `Table<Variant>::kRows`, and reads them
// through `infoOf` and `variantOf<Variant>`.

#include <QLatin1String>
#include <QString>
#include <cstddef>
#include <optional>

namespace arcade_variants {

inline const char* rowId(const char* id) { return id; }
template <typename Row>
const char* rowId(const Row& row) {
  return row.id;
}

template <typename Row, std::size_t N, typename Variant>
const Row& rowOf(const Row (&rows)[N], Variant variant) {
  return rows[std::size_t(variant)];
}

// None for an id the table does not hold.
template <typename Variant, typename Row, std::size_t N>
std::optional<Variant> variantOf(const Row (&rows)[N], const QString& id) {
  for (std::size_t i = 0; i < N; ++i)
    if (id == QLatin1String(rowId(rows[i]))) return Variant(i);
  return std::nullopt;
}

// Specialised by each game for its variant enum, with `static constexpr Row kRows[]`.
template <typename Variant>
struct Table;

template <typename Variant>
const auto& infoOf(Variant variant) {
  return rowOf(Table<Variant>::kRows, variant);
}

// None for an id the game's table does not hold.
template <typename Variant>
std::optional<Variant> variantOf(const QString& id) {
  return variantOf<Variant>(Table<Variant>::kRows, id);
}

}  // namespace arcade_variants
