// Russian nouns after a number take one of three forms: "1 клиент", "2 клиента", "5 клиентов".

/** A noun's forms for 1 (21, 101, …), for 2 to 4 (22, 103, …) and for the rest (0, 5 to 20, …). */
export type PluralForms = readonly [one: string, few: string, many: string];

/** The form of the noun that goes with the whole number n. */
export function pluralRu(n: number, forms: PluralForms): string {
  const whole = Math.abs(Math.trunc(n));
  const lastTwo = whole % 100;
  const last = whole % 10;
  if (lastTwo >= 11 && lastTwo <= 14) return forms[2];
  if (last === 1) return forms[0];
  if (last >= 2 && last <= 4) return forms[1];
  return forms[2];
}
