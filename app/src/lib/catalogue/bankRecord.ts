// What the catalogue knows of one bank: the record each bank's folder (banks/<id>/bank.ts) holds,
// and the consent titles that several banks print. A bank's record holds every fact of the bank
// that the program keeps apart from its pack: the library, the generation page and the printed
// documents all read it from the catalogue.

/** The printed identity of a bank: the head of its anketa and the title of its consent. */
export interface BankDocMeta {
  /** Form line at the right of the head. */
  formCode: string;
  /** The anketa's title. */
  docTitle: string;
  /** Submission channel in the organisation line; empty for none. */
  channel: string;
  /** The consent's title. */
  consentTitle: string;
}

/** The title of the plain consent, which the banks without one of their own print too. */
export const plainConsentTitle = "Согласие на обработку персональных данных";

/** The consent that also lets the bank ask the credit bureau. */
export const consentWithCreditBureau =
  "Согласие на обработку персональных данных и запрос в бюро кредитных историй";

/** One bank of the catalogue. */
export interface BankInfo {
  /** Short lower-case ASCII id: the key of packs, readiness and documents; its folder's name. */
  id: string;
  /** Display name. */
  name: string;
  /** What the bank's package holds. */
  composition: string;
  /** Status label of the bank's form. */
  updated: string;
  /** Rollout group 1, 2 or 3; informational. */
  wave: 1 | 2 | 3;
  /** Number of consent documents printed; absent means 1. */
  consents?: number;
  /** The bank takes applications electronically. */
  acceptsElectronic: boolean;
  /** One-line status note. */
  reason: string;
  /**
   * Why no blank of the bank's form can be opened. A carried pack without an `original` needs
   * it, and one with an `original` must not have it (the carried packs' check holds both).
   */
  originalNote?: string;
  /** The bank's own printed identity; absent: the documents print the default one. */
  printed?: BankDocMeta;
  /**
   * One of the large federal banks that take applications electronically, which the bank
   * library folds into a group of their own.
   */
  electronicGroup?: true;
  /**
   * The bank a client card shows first when it opens: its readiness, its own fields in the
   * questionnaire and the request for what is missing. Exactly one bank of the catalogue says so.
   */
  cardDefault?: true;
}

/**
 * A bank's record as its folder holds it: the catalogue's row without the id, which is the
 * folder's name, and with the bank's place in every bank list.
 */
export type BankRecord = Omit<BankInfo, "id"> & {
  /**
   * Where the bank stands in every bank list: the lists run by ascending place. The places are
   * spaced by ten, so that a new bank can stand between two others without moving them.
   */
  place: number;
};
