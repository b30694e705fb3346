// White space as both sides of the program read it: every Unicode white-space character, the
// set the core trims (base/text.h `is_unicode_space`). JavaScript's own trim() differs from it
// (it trims U+FEFF and keeps U+0085), so texts the two sides compare are trimmed with this.
import { withoutLeading, withoutTrailing } from "./textEdges";

/** Every Unicode white-space character. All of them are single UTF-16 code units. */
const unicodeSpaces =
  "\t\n\v\f\r \u0085\u00a0\u1680\u2000\u2001\u2002\u2003\u2004\u2005\u2006\u2007\u2008\u2009" +
  "\u200a\u2028\u2029\u202f\u205f\u3000";

/** Every Unicode white-space character, as the inside of a regular-expression class. */
export const unicodeSpaceClass = [...unicodeSpaces]
  .map((space) => `\\u${space.charCodeAt(0).toString(16).padStart(4, "0")}`)
  .join("");

/** The text without Unicode white space at either end, in time linear in its length. */
export function trimUnicodeSpace(text: string): string {
  return withoutLeading(withoutTrailing(text, unicodeSpaces), unicodeSpaces);
}
