// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Row templates: "#" runs (with at most one ".") are number fields, "\  \"
// are text fields of their full width; every other character is copied.
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace talverno::console {

using RowValue = std::variant<double, std::string>;

// The row without its line end. A number is rounded to its field's decimals
// and right-aligned (a minus sign takes one position); one too wide for its
// field is written in full after a "%". A text is cut or padded to its field.
std::string formatRow(std::string_view rowTemplate, const std::vector<RowValue>& values);

}  // namespace talverno::console
