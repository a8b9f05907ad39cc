#pragma once

#include "render/PageRender.h"

#include <ostream>

// The helper's answer on standard output, lines ending in "\n":
//   imgarner-render 1
//   page ADDRESS             where the page ended
//   screens N                screens scrolled
//   picture ADDRESS          one a picture, each once, the final DOM's first
//   dom BYTES                then exactly that many bytes of the final DOM's markup
// Addresses holding a control character are left out.
void WriteRenderOutput(std::ostream& out, const TRenderResult& result);
