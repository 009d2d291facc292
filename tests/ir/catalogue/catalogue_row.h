#pragma once
// One row of the printed-form catalogue: a type under the name the catalogue gives it, a
// representative value with the compact form users read, and a printer for both forms; or, for a
// type not compared yet, the reason. Enum rows print every variant in tag order
// as one list, so a renamed or reordered variant shows.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/debug.h"
#include "config/global_config.h"

namespace npu::ir::catalogue_testing {

struct CatalogueRow {
  std::string type;
  std::string expected;  // the compact form
  std::function<std::string(bool alternate)> print;
  std::string pending;  // why the row is not compared yet
};

template <class T>
CatalogueRow checked_row(std::string type, T value, std::string expected) {
  auto held = std::make_shared<const T>(std::move(value));
  return {std::move(type),
          std::move(expected),
          [held](bool alternate) { return base::debug_string(*held, alternate); },
          {}};
}

// A row whose printed form reads the process-wide configuration (an aligned number's alignment):
// printed under `config`.
template <class T>
CatalogueRow configured_row(std::string type, T value, std::string expected,
                            config::Config config) {
  auto held = std::make_shared<const T>(std::move(value));
  return {std::move(type),
          std::move(expected),
          [held, config](bool alternate) {
            config::ScopedConfigOverride scope(config);
            return base::debug_string(*held, alternate);
          },
          {}};
}

inline CatalogueRow pending_row(std::string type, std::string reason) {
  return {std::move(type), {}, {}, std::move(reason)};
}

// The rows of each group of the catalogue, defined beside one another in this program.
std::vector<CatalogueRow> shape_catalogue_rows();
std::vector<CatalogueRow> tensor_catalogue_rows();
std::vector<CatalogueRow> graph_catalogue_rows();
std::vector<CatalogueRow> operator_catalogue_rows();
std::vector<CatalogueRow> tensor_unit_catalogue_rows();
// One row per operator kind, named "OperatorKind::<variant>", in tag order.
std::vector<CatalogueRow> kind_catalogue_rows();

}  // namespace npu::ir::catalogue_testing
