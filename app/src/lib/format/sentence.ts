// The core's messages start in lower case, as messages inside a sentence do; shown on their own
// under a title they start a sentence.

/** `text` with its first letter in upper case. */
export function asSentence(text: string): string {
  return text.charAt(0).toUpperCase() + text.slice(1);
}
