#pragma once
// The marital status a recognised text gives. A bank's questionnaire prints every status and
// ticks one, so a status named in the text is not yet the person's: only one named alone, or one
// ticked where the ticks can be read with certainty, is taken. A wrong status on a card goes on
// into every bank form; an empty one costs the broker a click.

#include <optional>
#include <string>
#include <string_view>

namespace vellumark {

// The status phrase of the lower-cased text `lower`, one of "не состоит в браке", "состоит в
// браке", "разведена", "разведен", "вдовец", "вдова"; nullopt when the text names none, or when
// which one is the person's is unsure.
//
// The options: every wording of a status in the text, the phrases above and the other usual ones
// ("холост", "не замужем", "женат", "замужем", "в разводе", "гражданский брак", ...); a wording
// inside a longer one is part of it ("состоит в браке" of "не состоит в браке"), and wordings of
// one status joined by '/' ("вдовец/вдова") or with an ending in brackets ("разведен(а)") make one
// option. The mark of an option is what stands just before it on its line, or just after it: a
// tick ("x", "х", "v", "✓", "✔", "☑", "☒", "■", "✗", "✘", "⊠", or one of them in square or round
// brackets: "[x]"), an empty box ("☐", "□", "○", "◯", "[ ]", "( )"), or nothing of the kind.
// - No option ticked from before: the phrase, when every option names one status and none is
//   boxed on either side.
// - Options ticked from before: the phrase of the status they tick, when they all tick one and the
//   marks read as standing before their options: no tick or box just after the last option of a
//   line, and one just before the first option of a line of several (else a mark between two
//   options may belong to either).
// The phrase is the first of the list above that the chosen options hold; a status without one
// ("холост" alone) gives none.
std::optional<std::string> find_marital_status(std::string_view lower);

}  // namespace vellumark
