// What a row of a bank's form prints for a card, and whether the broker must look at it before the
// form goes to the bank. The printed forms, the marked copy and readiness for every bank all read
// a row here, so what a form prints and what the card says of it cannot disagree.
import { clientPseudoFields, type PackRow } from "@/lib/catalogue/packFormat";
import { joinedParts, printedValue } from "@/lib/catalogue/rowValues";
import { cardDataText, type ClientProfile } from "./clientCard";
import { isToCheck, type ValueChecks } from "./valueMarks";

/** Whose data a row reads: the card (its texts, values and checks) or one participant. */
export type RowSource = Partial<Pick<ClientProfile, "name" | "phone" | "object" | "values">> &
  ValueChecks;

/** A row as read for a card. */
export interface RowReading {
  /** The text the row prints. */
  value: string;
  /**
   * True when the card's value does not read as the part or unit the row asks ("двадцать лет"
   * for a term in years): the row prints it as the card holds it.
   */
  asOnCard: boolean;
  /** The catalogue field the printed value comes from; absent for a card text or joined parts. */
  field?: string;
  /**
   * True while the broker must check the row: it prints a value still equal to its sample, one
   * taken from a document and not confirmed, or one printed as the card holds it.
   */
  toCheck: boolean;
  /**
   * The catalogue fields behind the row whose value is still a sample or taken from a document
   * and not confirmed.
   */
  unconfirmed: string[];
}

const pseudoKeys: Readonly<Record<string, "name" | "phone" | "object">> = {
  "client.name": "name",
  "client.phone": "phone",
  "client.object": "object",
};

function valueOf(person: RowSource, fieldId: string): string {
  const value = person.values?.[fieldId];
  return typeof value === "string" ? value : "";
}

const named = (id: unknown): id is string => typeof id === "string" && id !== "";

/** The value behind a row: its own field or card text, else its fallback field. */
function rowSource(person: RowSource, row: PackRow): { field?: string; value: string } {
  const own = named(row.field) ? row.field : undefined;
  const fallback = named(row.fallback) ? row.fallback : undefined;
  if (own !== undefined) {
    const pseudo = clientPseudoFields.includes(own);
    // A placeholder of the card ("объект не указан") is no data: the row prints empty.
    const value = pseudo ? cardDataText(person, pseudoKeys[own]) : valueOf(person, own);
    if (value !== "" || fallback === undefined) return { field: pseudo ? undefined : own, value };
  }
  if (fallback !== undefined) return { field: fallback, value: valueOf(person, fallback) };
  return { value: "" };
}

/**
 * How the row `row` of a bank's form reads for `person`, printed under the section title
 * `heading` (which, like the row's label, may name the unit the row prints in).
 */
export function readRow(person: RowSource, row: PackRow, heading = ""): RowReading {
  if (Array.isArray(row.join)) {
    const fields = row.join.filter(named);
    const parts = fields.map((id) => valueOf(person, id));
    const unconfirmed = fields.filter((id, i) => isToCheck(person, id, parts[i]));
    return {
      value: joinedParts(parts),
      asOnCard: false,
      toCheck: unconfirmed.length > 0,
      unconfirmed,
    };
  }
  const { field, value } = rowSource(person, row);
  const printed = printedValue(row, field ?? "", value, heading);
  const asOnCard = printed === undefined;
  const unconfirmed = field !== undefined && isToCheck(person, field, value) ? [field] : [];
  const reading: RowReading = {
    value: printed ?? value,
    asOnCard,
    toCheck: asOnCard || unconfirmed.length > 0,
    unconfirmed,
  };
  if (field !== undefined) reading.field = field;
  return reading;
}
