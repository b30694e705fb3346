// The request for missing data that the broker sends a client: a short letter listing what one
// bank's form still lacks, and the mail link that carries it.

/**
 * The letter for the missing labels of one bank, greeting the client by the second word of the
 * name (the first name after the surname), else the first; empty when nothing is missing.
 */
export function requestText(
  clientName: string,
  bankName: string,
  missing: readonly string[],
): string {
  if (missing.length === 0) return "";
  // The first two words only: a name pasted whole with a long text is not cut into all of its.
  const words = String(clientName ?? "").split(" ", 2);
  const firstName = words[1] || words[0] || "";
  return [
    `Здравствуйте, ${firstName}! Готовлю заявку в банк «${bankName}». Не хватает:`,
    ...missing.map((item) => `— ${item}`),
    "",
    "Пришлите, пожалуйста, фото или сканы сюда.",
  ].join("\n");
}

/**
 * A text as one component of a link with every character outside the unreserved set
 * percent-encoded: also "!", "'", "(", ")" and "*", which the platform's component encoding
 * leaves as they are but the link check refuses (an apostrophe is common in names).
 */
export function encodeLinkComponent(text: string): string {
  return encodeURIComponent(text).replace(
    /[!'()*]/g,
    (c) => `%${c.charCodeAt(0).toString(16).toUpperCase()}`,
  );
}

/** The mail link that opens a new letter with the request's subject and text. */
export function requestMailLink(text: string): string {
  return `mailto:?subject=${encodeLinkComponent("Документы для ипотеки")}&body=${encodeLinkComponent(text)}`;
}
