import { describe, expect, it } from "vitest";
import { dealStages, isClientStage } from "./dealStages";

describe("deal stages", () => {
  it("lists the six deal stages in pipeline order", () => {
    expect(dealStages.map((s) => [s.id, s.label])).toEqual([
      ["new", "Новый"],
      ["documents", "Документы"],
      ["pack_ready", "Пакет готов"],
      ["submitted", "Подано в банки"],
      ["approved", "Одобрено"],
      ["deal", "Сделка"],
    ]);
    expect(isClientStage("deal")).toBe(true);
    expect(isClientStage("archived")).toBe(false);
    expect(isClientStage(undefined)).toBe(false);
  });
});
