// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The picture reduced to braille cells for a terminal shorter than the
// grid, kept from present to present: only the cells over the pixels that
// changed, or under text cells that now hide the picture or show it, are
// reduced again; all of them when the fit changes. A reduction reads each
// of its pixels, and a move changes a few of them at a time.
#include <cstdint>
#include <vector>

#include "frontends/terminal/TerminalCells.hpp"

namespace talverno::platform {

class ReducedPicture {
 public:
  // The reduced picture of `frame` in `fit`, brought up to date.
  void update(const console::Frame& frame, const PictureFit& fit);
  // As reducedPictureCell for the frame last updated with.
  const TerminalCell& cell(int line, int column) const;

 private:
  PictureFit fit_{};
  int rows_ = 0;
  std::vector<std::uint8_t> pixels_;
  std::vector<bool> blank_;  // each text cell: whether it leaves the picture in view
  std::vector<TerminalCell> cells_;
  TerminalCell outside_;
};

}  // namespace talverno::platform
