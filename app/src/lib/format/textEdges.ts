// The ends of a text cut off in one pass from that end. A pattern anchored at the end of a text
// (/_+$/) is tried again from every place of a run that does not reach the end, and costs the
// square of the run's length on a text such as a long run followed by one other character; these
// look at each character once.

/** The text without the characters of `chars` that end it: ("a//", "/") gives "a". */
export function withoutTrailing(text: string, chars: string): string {
  let end = text.length;
  while (end > 0 && chars.includes(text[end - 1])) end -= 1;
  return text.slice(0, end);
}

/** The text without the characters of `chars` that begin it: ("//a", "/") gives "a". */
export function withoutLeading(text: string, chars: string): string {
  let start = 0;
  while (start < text.length && chars.includes(text[start])) start += 1;
  return text.slice(start);
}
