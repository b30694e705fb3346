import { describe, expect, it } from "vitest";

import type { CardDocument, ClientCard, Participant } from "./clientCard";
import {
  acceptableKeys,
  fillFromRecognised,
  moveDocumentOwner,
  valueHolderOf,
} from "./documentValues";
import type { ValueMarks } from "./valueMarks";

describe("fillFromRecognised", () => {
  it("fills empty and sample-valued fields only, in the usual form, and skips the phone hint", () => {
    const current = {
      passport_code: "770-102", // the sample value
      employer: "ООО Ромашка",
      income: "",
    };
    const result = fillFromRecognised(current, {
      passport_series: "4501 445566",
      passport_code: "500-001",
      employer: "ООО Вектор",
      income: "85000",
      phone_hint: "+7 912 000-11-22",
      no_such_field: "x",
      email: "",
    });
    expect(result.values).toEqual({
      passport_series: "45 01 445566",
      passport_code: "500-001",
      employer: "ООО Ромашка",
      income: "85 000",
    });
    expect(result.applied).toBe(3);
    expect(result.labels).toEqual(["Серия и номер", "Код подразделения", "Средний доход"]);
    // The written fields with their values in the form they were written in.
    expect(result.written).toEqual({
      passport_series: "45 01 445566",
      passport_code: "500-001",
      income: "85 000",
    });
  });

  it("leaves a sample value the broker gave as the broker's, filling only a stand-in", () => {
    const current = { passport_code: "770-102", credit_term: "240" };
    const result = fillFromRecognised(
      current,
      { passport_code: "500-001", credit_term: "300" },
      { credit_term: "240", passport_code: "770-000" },
    );
    expect(result.values).toEqual({ passport_code: "500-001", credit_term: "240" });
    expect(result.written).toEqual({ passport_code: "500-001" });
  });

  it("changes nothing when every found field is filled", () => {
    const current = { employer: "ООО Ромашка", inn: "7701234567" };
    const result = fillFromRecognised(current, { employer: "ООО Вектор", phone_hint: "+7" });
    expect(result).toEqual({ values: current, applied: 0, labels: [], written: {} });
    expect(result.values).toBe(current);
  });

  it.each([
    ["не состоит в браке", "Холост/Не замужем"],
    ["состоит в браке", "Женат/Замужем"],
    ["разведена", "Разведен(-а)"],
    ["разведен", "Разведен(-а)"],
    ["вдова", "Вдовец/Вдова"],
    ["вдовец", "Вдовец/Вдова"],
  ])("writes the marital phrase %j as the option %j", (phrase, option) => {
    expect(fillFromRecognised({}, { marital_status: phrase }).values.marital_status).toBe(option);
  });
});

// A co-borrower's income statement, imported into the borrower's card by the owner guess.
const statement: CardDocument = {
  id: "d1",
  name: "Справка по форме банка.png",
  status: "ok",
  note: "",
  ocrText: "",
  extracted: {
    employer: "ООО Ладога-Сервис",
    position: "инженер-технолог",
    income: "120 000 ₽/мес",
    phone_hint: "+7 812 000-11-22",
  },
  filePath: "/data/documents/c1/d1.png",
  role: "borrower",
};

const fromStatement = (fields: string[]): ValueMarks =>
  Object.fromEntries(fields.map((id) => [id, { docId: "d1", value: statement.extracted[id] }]));

function cardWith(
  borrower: Record<string, string>,
  borrowerMarks: ValueMarks | undefined,
  coBorrower: Record<string, string>,
  coBorrowerMarks?: ValueMarks,
): ClientCard {
  const participant: Participant = {
    id: "p1",
    role: "co_borrower",
    name: "Кравцов Олег Игоревич",
    values: { full_name: "Кравцов Олег Игоревич", ...coBorrower },
  };
  if (coBorrowerMarks) participant.fromDocuments = coBorrowerMarks;
  const card: ClientCard = {
    id: "c1",
    stage: "documents",
    name: "Кравцова Анна Сергеевна",
    phone: "",
    object: "квартира",
    updated: "",
    updatedTs: 0,
    docs: [statement, { ...statement, id: "d2", name: "Паспорт.png" }],
    bankStates: {},
    missing: {},
    values: { inn: "330500938709", ...borrower },
    instances: [participant],
    history: [],
  };
  if (borrowerMarks) card.fromDocuments = borrowerMarks;
  return card;
}

const toCoBorrower = { role: "co_borrower", personRef: "p1" } as const;

describe("moveDocumentOwner", () => {
  const imported = {
    employer: statement.extracted.employer,
    position: statement.extracted.position,
    income: statement.extracted.income,
  };

  // Each case: the position on both people before, and after the statement goes to the
  // co-borrower; what the import put on the borrower and nobody checked leaves it.
  it.each<
    [
      string,
      { borrower: string; mark?: { docId: string; value: string }; co: string },
      { borrower?: string; co: string; coMarked: boolean },
    ]
  >([
    [
      "a value as the document put it leaves the borrower for the co-borrower's empty field",
      { borrower: "инженер-технолог", mark: fromStatement(["position"]).position, co: "" },
      { co: "инженер-технолог", coMarked: true },
    ],
    [
      "a value the broker typed over stays",
      { borrower: "ведущий инженер", mark: fromStatement(["position"]).position, co: "" },
      { borrower: "ведущий инженер", co: "инженер-технолог", coMarked: true },
    ],
    [
      "a value the broker confirmed stays",
      { borrower: "инженер-технолог", co: "" },
      { borrower: "инженер-технолог", co: "инженер-технолог", coMarked: true },
    ],
    [
      "a value another document put stays",
      {
        borrower: "инженер-технолог",
        mark: { docId: "d2", value: "инженер-технолог" },
        co: "",
      },
      { borrower: "инженер-технолог", co: "инженер-технолог", coMarked: true },
    ],
    [
      "the co-borrower's sample value is replaced",
      {
        borrower: "инженер-технолог",
        mark: fromStatement(["position"]).position,
        co: "инженер ПТО",
      },
      { co: "инженер-технолог", coMarked: true },
    ],
    [
      "the co-borrower's own value stays, and the borrower's still goes",
      { borrower: "инженер-технолог", mark: fromStatement(["position"]).position, co: "технолог" },
      { co: "технолог", coMarked: false },
    ],
  ])("%s", (_name, before, after) => {
    const card = cardWith(
      { position: before.borrower },
      before.mark ? { position: before.mark } : undefined,
      before.co === "" ? {} : { position: before.co },
    );
    const move = moveDocumentOwner(card, "d1", toCoBorrower)!;
    const borrower = move.card;
    const co = move.card.instances![0];
    expect(borrower.values.position).toBe(after.borrower);
    // A mark that no longer holds stays with its field, where it means nothing.
    expect(borrower.fromDocuments?.position).toEqual(
      after.borrower === undefined ? undefined : before.mark,
    );
    expect(co.values.position).toBe(after.co);
    expect(co.fromDocuments?.position).toEqual(
      after.coMarked ? { docId: "d1", value: "инженер-технолог" } : undefined,
    );
    expect("position" in move.taken).toBe(after.borrower === undefined);
    expect("position" in move.given).toBe(after.coMarked);
    // The borrower's own values are never touched.
    expect(borrower.values.inn).toBe("330500938709");
  });

  it("moves every value the import put, gives the document its owner and names the fields", () => {
    const card = cardWith({ ...imported }, fromStatement(["employer", "position", "income"]), {});
    const move = moveDocumentOwner(card, "d1", toCoBorrower)!;
    expect(move.card.values).toEqual({ inn: "330500938709" });
    expect(move.card).not.toHaveProperty("fromDocuments");
    expect(move.card.instances![0].values).toEqual({
      full_name: "Кравцов Олег Игоревич",
      ...imported,
    });
    expect(move.card.instances![0].fromDocuments).toEqual(
      fromStatement(["employer", "position", "income"]),
    );
    expect(move.card.instances![0].name).toBe("Кравцов Олег Игоревич");
    expect(move.taken).toEqual(imported);
    expect(move.given).toEqual(imported);
    expect(move.card.docs.map((d) => [d.id, d.role, d.personRef])).toEqual([
      ["d1", "co_borrower", "p1"],
      ["d2", "borrower", undefined],
    ]);

    // And back: the co-borrower's unchecked values return to the borrower.
    const back = moveDocumentOwner(move.card, "d1", { role: "borrower" })!;
    expect(back.card.values).toEqual(card.values);
    expect(back.card.fromDocuments).toEqual(card.fromDocuments);
    expect(back.card.instances![0].values).toEqual({ full_name: "Кравцов Олег Игоревич" });
    expect(back.card.docs[0]).not.toHaveProperty("personRef");
  });

  it("takes the values away for a document that fills nobody, and keeps them for the object", () => {
    const card = cardWith({ ...imported }, fromStatement(["employer", "position", "income"]), {});
    const other = moveDocumentOwner(card, "d1", { role: "other" })!;
    expect(other.card.values).toEqual({ inn: "330500938709" });
    expect(other.card.instances![0].values).toEqual(card.instances![0].values);
    expect(other.given).toEqual({});
    expect(other.taken).toEqual(imported);

    // The object's documents fill the borrower's fields: nothing moves.
    const object = moveDocumentOwner(card, "d1", { role: "object" })!;
    expect(object.card.values).toEqual(card.values);
    expect(object.card.fromDocuments).toEqual(card.fromDocuments);
    expect(object.taken).toEqual({});
    expect(object.card.docs[0].role).toBe("object");
  });

  it("changes nothing for a document the card does not have", () => {
    expect(moveDocumentOwner(cardWith({}, undefined, {}), "d9", toCoBorrower)).toBeUndefined();
  });
});

describe("valueHolderOf", () => {
  const participants = cardWith({}, undefined, {}).instances!;
  it.each<[Pick<CardDocument, "role" | "personRef">, ReturnType<typeof valueHolderOf>]>([
    [{ role: "borrower" }, { fills: true }],
    [{ role: "object" }, { fills: true }],
    [{ role: "other" }, { fills: false }],
    [
      { role: "co_borrower", personRef: "p1" },
      { participantId: "p1", fills: true },
    ],
    // A participant since removed: the borrower's again.
    [{ role: "co_borrower", personRef: "gone" }, { fills: true }],
  ])("%j fills %j", (doc, holder) => {
    expect(valueHolderOf(doc, participants)).toEqual(holder);
  });
});

describe("acceptableKeys", () => {
  it("offers only what accepting would write: empty fields and stand-in samples", () => {
    const card = cardWith(
      { employer: "ООО «Вектор-Строй»", position: "инженер-технолог", income: "120 000 ₽/мес" },
      { position: { docId: "d1", value: "инженер-технолог" } },
      {},
    );
    // The sample employer; not the position taken from this document and still unchecked, nor
    // the broker's own income: accepting never writes over a filled field.
    expect(acceptableKeys(card, "d1", statement.extracted)).toEqual(["employer"]);
    // The same document given to the co-borrower: all of its block is empty.
    const moved = {
      ...card,
      docs: card.docs.map((d) => (d.id === "d1" ? { ...d, ...toCoBorrower } : d)),
    };
    expect(acceptableKeys(moved, "d1", statement.extracted)).toEqual([
      "employer",
      "position",
      "income",
    ]);
    const other = { ...card, docs: card.docs.map((d) => ({ ...d, role: "other" as const })) };
    expect(acceptableKeys(other, "d1", statement.extracted)).toEqual([]);
  });

  it("offers nothing once accepted, nor a sample the document gives as it stands", () => {
    const card = cardWith({ employer: "", position: "", income: "120 000 ₽/мес" }, undefined, {});
    expect(acceptableKeys(card, "d1", statement.extracted)).toEqual(["employer", "position"]);
    const accepted = fillFromRecognised(card.values, statement.extracted);
    expect(acceptableKeys({ ...card, values: accepted.values }, "d1", statement.extracted)).toEqual(
      [],
    );
    // The sample employer that the document also gives: writing it would change nothing.
    const sample = { employer: "ООО «Вектор-Строй»" };
    expect(acceptableKeys(cardWith(sample, undefined, {}), "d1", sample)).toEqual([]);
  });
});
