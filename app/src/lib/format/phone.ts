// Russian phone numbers: digits, the form "+7 XXX XXX-XX-XX", a plausibility test and sms links.

/** The ASCII digits of a text, in order. */
export function phoneDigits(text: string): string {
  return text.replace(/[^0-9]/g, "");
}

/** Leading 8 becomes 7 (the domestic trunk prefix). */
function withCountryCode(digits: string): string {
  return digits.startsWith("8") ? `7${digits.slice(1)}` : digits;
}

function group(d10: string): string {
  return `+7 ${d10.slice(0, 3)} ${d10.slice(3, 6)}-${d10.slice(6, 8)}-${d10.slice(8, 10)}`;
}

/** "+7 XXX XXX-XX-XX" for 11 digits beginning with 7 or 8 and for 10 digits; else the text trimmed. */
export function formatPhone(text: string): string {
  const digits = withCountryCode(phoneDigits(text));
  if (digits.length === 11 && digits.startsWith("7")) return group(digits.slice(1));
  if (digits.length === 10) return group(digits);
  return text.trim();
}

/** True for 11 digits beginning with 7 or 8, or for 10 digits. */
export function isValidPhone(text: string): boolean {
  const digits = phoneDigits(text);
  return (
    (digits.length === 11 && (digits.startsWith("7") || digits.startsWith("8"))) ||
    digits.length === 10
  );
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
 * digits that start with 7 or 8 are left alone while typing: they are usually an eleven-digit
 * number still being typed (or one being corrected), and formatting them would turn the trunk
 * prefix into part of the number. A text with anything but phone characters is never touched.
 */
export function phoneWhileTyping(text: string): string {
  if (!isPhoneText(text) || !isValidPhone(text)) return text;
  const digits = phoneDigits(text);
  if (digits.length === 10 && (digits.startsWith("7") || digits.startsWith("8"))) return text;
  const formatted = formatPhone(text);
  // A number already in form keeps the blank just typed after it: more may follow.
  return formatted === text.trim() ? text : formatted;
}

/** "sms:+" and the number's digits with the country code 7. */
export function smsLink(text: string): string {
  let digits = withCountryCode(phoneDigits(text));
  if (digits.length === 10) digits = `7${digits}`;
  return `sms:+${digits}`;
}
