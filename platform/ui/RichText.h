#pragma once
// Colour tags in label texts: <color=yellow>...</color>, <color=#rrggbb>, <color=#rrggbbaa>
// (names and hex digits in any case, the value optionally in double quotes). Tags nest;
// </color> closes the innermost open one. Anything that is not a well-formed, matched
// tag shows exactly as typed: unknown tags, bad colours, a '<' without '>', a closing
// tag with nothing open, an opening tag that is never closed.

#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Math.h"
#include "platform/render/DrawContext.h"

namespace fb {

// The runs of `text` as shown ("\n" inside a run breaks the line), neighbours of one
// colour merged. A tag's colour
// replaces the base colour, its alpha multiplied by the base's (so fading a label
// fades its coloured words). With `rich` false the whole text is one run.
std::vector<TextRun> ParseRichText(std::string_view text, Color base, bool rich = true);

// The text as shown, without the tags that take effect.
std::string VisibleText(std::string_view text, bool rich = true);

// A colour by name ("yellow", "red", ...) or "#rrggbb" / "#rrggbbaa"; false otherwise.
bool ParseUiColor(std::string_view value, Color& out);

}  // namespace fb
