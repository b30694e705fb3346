// File names: the name at the end of a path, the extension of a name, and the Latin form of a
// text for the names the program gives the files it writes.

/** The last component of a path written with "/" or "\\" separators; "" for a path ending in one. */
export function pathFileName(path: string): string {
  return path.split(/[\\/]/).pop() ?? "";
}

/**
 * The file name's extension, lower-cased: the text after its last ".". A name without "." is all
 * extension, and one that ends in "." has the empty extension.
 */
export function fileExtension(name: string): string {
  return name.slice(name.lastIndexOf(".") + 1).toLowerCase();
}

// The Latin form of each lower-case Cyrillic letter; the hard and the soft sign have none.
const cyrillicLetters = "абвгдеёжзийклмнопрстуфхцчшщъыьэюя";
const latinLetters =
  "a|b|v|g|d|e|e|zh|z|i|y|k|l|m|n|o|p|r|s|t|u|f|h|ts|ch|sh|sch||y||e|yu|ya".split("|");
const latinOf: ReadonlyMap<string, string> = new Map(
  [...cyrillicLetters].map((letter, i) => [letter, latinLetters[i]]),
);

/**
 * The file-name form of a text: Cyrillic letters in Latin (an upper-case letter gives an
 * upper-case first Latin letter), then every run of characters other than ASCII letters and
 * digits as one "_".
 */
export function translitName(text: string): string {
  let latin = "";
  for (const ch of text) {
    const lower = ch.toLowerCase();
    const mapped = latinOf.get(lower);
    if (mapped === undefined) latin += ch;
    else if (ch !== lower && mapped !== "") latin += mapped[0].toUpperCase() + mapped.slice(1);
    else latin += mapped;
  }
  return latin.replace(/[^a-z\d]+/gi, "_");
}
