// The screen furniture drawn in white over the trace every frame: the border,
// the two axes through the trace origin, and the caption box with its text.
#pragma once

#include <string_view>

#include "pc/graphics/graph.h"
#include "scope/scope_state.h"

namespace scope {

inline constexpr std::string_view TITLE = "Ondrivex (DOS)";
inline constexpr std::string_view CREDIT = "Ported to C++ in 2026";

// The caption box and its text lines, in fixed pixels that suit 640 x 350.
inline constexpr int16_t CAPTION_LEFT = 332, CAPTION_TOP = 322;
inline constexpr int16_t CAPTION_RIGHT = 625, CAPTION_BOTTOM = 343;
inline constexpr int16_t TITLE_X = 337, TITLE_Y = 325;
inline constexpr int16_t CREDIT_X = 377, CREDIT_Y = 333;
static_assert(TITLE_X + 8 * static_cast<int>(TITLE.size()) <= CAPTION_RIGHT &&
                  CREDIT_X + 8 * static_cast<int>(CREDIT.size()) <= CAPTION_RIGHT,
              "the caption's lines fit inside its box");

void DRAW_GRATICULE(const ScopeState& S, pc::Graph& G);

}  // namespace scope
