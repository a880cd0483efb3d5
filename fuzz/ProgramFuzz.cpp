// SPDX-License-Identifier: GPL-2.0-or-later
// A program of increments, typed or read from its file, on any text: each
// increment more than nothing and at most a turn, the sum never overflows,
// and the run's points are whole steps of the turn.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "division/AngleText.hpp"
#include "division/RunPlan.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace talverno;
  const AngleProgram p = parseAngleProgram(std::string_view(reinterpret_cast<const char*>(data), size));
  if (p.increments.empty()) return 0;
  if (p.increments.size() > kMostProgramIncrements) std::abort();
  for (std::int64_t u : p.increments)
    if (u <= 0 || u > kAngleUnitsPerTurn) std::abort();
  if (programTotal(p.increments) > kAngleUnitsPerTurn) return 0;  // refused by its screen
  const RunPlan plan = RunPlan::program(DivisionMode::Nearest, 36000, p.increments);
  for (int i = 0; i < plan.points(); ++i)
    if (plan.pointSteps(i) < 0 || plan.pointSteps(i) > 36000) std::abort();
  return 0;
}
