// Russian phone numbers: digits, the form "+7 XXX XXX-XX-XX", a plausibility test and sms links.
//
// One rule reads every number here: ten digits are the national number as written (812, 861 and
// 800 are area codes, not a trunk prefix), eleven digits that begin with 7 (the country code) or
// 8 (the trunk prefix) carry the national number after that first digit, and a number written
// with "+" is international, so only "+7" and ten digits is Russian. Ten digits that begin with
// 89 are the trunk 8 and a mobile number one digit short ("8 912 000 11 2"): no national code
// begins with 8 and a 9 after it. Whatever else is written is no number of ours: it is kept as
// typed rather than turned into someone else's number.

/** The ASCII digits of a text, in order. */
export function phoneDigits(text: string): string {
  // A run of other characters goes in one step: a long text of blanks costs one match, not one
  // per character.
  return text.replace(/\D+/g, "");
}

/**
 * The ten digits of the national number the text writes, or undefined when it writes none: ten
 * digits as they are, unless they begin with 89; eleven that begin with 7 or 8 without their
 * first; after a leading "+" only eleven that begin with 7.
 */
export function nationalNumber(text: string): string | undefined {
  const digits = phoneDigits(text);
  if (/^\s*\+/.test(text)) {
    return digits.length === 11 && digits.startsWith("7") ? digits.slice(1) : undefined;
  }
  if (digits.length === 11 && (digits.startsWith("7") || digits.startsWith("8")))
    return digits.slice(1);
  return digits.length === 10 && !digits.startsWith("89") ? digits : undefined;
}

/** Ten digits grouped as a number is written after its code: "XXX XXX-XX-XX". */
export function groupNationalDigits(d10: string): string {
  return `${d10.slice(0, 3)} ${d10.slice(3, 6)}-${d10.slice(6, 8)}-${d10.slice(8, 10)}`;
}

/** "+7 XXX XXX-XX-XX" of the national number the text writes; else the text trimmed. */
export function formatPhone(text: string): string {
  const national = nationalNumber(text);
  return national === undefined ? text.trim() : `+7 ${groupNationalDigits(national)}`;
}

/** True when the text writes a whole Russian number (`nationalNumber`). */
export function isValidPhone(text: string): boolean {
  return nationalNumber(text) !== undefined;
}

/**
 * True when the text is written only with what a phone number is written with: digits, blanks,
 * "+", "(", ")" and "-". Anything else (an extension, a word, a second number) is the broker's own
 * text, which reformatting would destroy.
 */
function isPhoneText(text: string): boolean {
  return /^[\d\s+()-]*$/.test(text);
}

/**
 * The phone as the broker left the field: a text of phone characters alone in the form of
 * `formatPhone`, anything else as typed, trimmed.
 */
export function formatTypedPhone(text: string): string {
  return isPhoneText(text) ? formatPhone(text) : text.trim();
}

/**
 * The phone as the broker types it. A complete number is brought to the "+7" form at once. Ten
 * digits that start with 7 or 8 are left alone while typing: they may be an eleven-digit number
 * still being typed (or one being corrected), whose eleventh digit would change what the first
 * one means; leaving the field formats them as the ten digits they are. A text with anything but
 * phone characters is never touched.
 */
export function phoneWhileTyping(text: string): string {
  if (!isPhoneText(text) || !isValidPhone(text)) return text;
  const digits = phoneDigits(text);
  if (digits.length === 10 && (digits.startsWith("7") || digits.startsWith("8"))) return text;
  const formatted = formatPhone(text);
  // A number already in form keeps the blank just typed after it: more may follow.
  return formatted === text.trim() ? text : formatted;
}

// The phone characters a text begins with: where the number it writes stands.
const leadingPhoneText = /^[\d\s+()-]*/;

// An extension written right after a number ("доб. 12", "добавочный 12", "вн. 12", "ext. 12"),
// with a comma before it or not: it is dialled once the call is answered, so it is no part of the
// number. Matched only where the number ends, so a long text costs one pass.
const extensionAfterNumber =
  /^[,;]?\s*(?:доб(?:авочный)?|вн(?:утренний)?|ext(?:ension)?)\.?\s*\d+/iu;

/**
 * "sms:+7" and the national number of a text that writes one Russian number at its start,
 * followed by nothing, by an extension, or by a note without digits ("Ирина", ", рабочий"), all of
 * which the link leaves out; null for any other text (a word before the number, a second number,
 * a foreign or incomplete number), which no link may turn into somebody else's number. Time is
 * linear in the text's length.
 */
export function smsLink(text: string): string | null {
  const number = leadingPhoneText.exec(text)?.[0] ?? "";
  const after = text.slice(number.length);
  const note = after.slice(extensionAfterNumber.exec(after)?.[0].length ?? 0);
  // A digit left in the note may be a second number; which one to dial is the broker's to say.
  if (/\d/.test(note)) return null;
  const national = nationalNumber(number);
  return national === undefined ? null : `sms:+7${national}`;
}
