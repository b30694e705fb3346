// White space as both sides of the program read it: every Unicode white-space character, the
// set the core trims (base/text.h `is_unicode_space`). JavaScript's own trim() differs from it
// (it trims U+FEFF and keeps U+0085), so texts the two sides compare are trimmed with this.

/** Every Unicode white-space character, as the inside of a regular-expression class. */
export const unicodeSpaceClass =
  "\\t\\n\\v\\f\\r \\u0085\\u00a0\\u1680\\u2000-\\u200a\\u2028\\u2029\\u202f\\u205f\\u3000";

const edges = new RegExp(`^[${unicodeSpaceClass}]+|[${unicodeSpaceClass}]+$`, "g");

/** The text without Unicode white space at either end. */
export function trimUnicodeSpace(text: string): string {
  return text.replace(edges, "");
}
