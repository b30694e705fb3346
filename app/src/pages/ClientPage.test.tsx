import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { MemoryRouter, Route, Routes } from "react-router";
import { toast } from "sonner";

import { Toaster } from "@/components/ui/sonner";
import { bankCatalogue, cardDefaultBank } from "@/lib/catalogue/bankCatalogue";
import { fieldById } from "@/lib/catalogue/fieldCatalogue";
import { aBank } from "@/test/banks";
import { fullValues } from "@/test/fullCard";
import { installFakeBridge, removeFakeBridge, type FakeBridge } from "@/test/fakeBridge";
import { savingShowDelayMs } from "./client/SaveIndicator";

const events = vi.hoisted(() => [] as string[]);
vi.mock("@/lib/support/usageEvents", () => ({
  trackEvent: (name: string, detail = "") => events.push(detail ? `${name}:${detail}` : name),
}));

// Every phone text the page reads for an SMS link, in order.
const phoneReads = vi.hoisted(() => [] as string[]);
vi.mock("@/lib/format/phone", async (original) => {
  const phone = await original<typeof import("@/lib/format/phone")>();
  return {
    ...phone,
    smsLink: (text: string) => {
      phoneReads.push(text);
      return phone.smsLink(text);
    },
  };
});

// Every bank whose readiness for the card the page worked out, in order: each bank once for each
// time it was worked out, however the page asked for it.
const readinessReads = vi.hoisted(() => [] as string[]);
vi.mock("@/lib/clients/readiness", async (original) => {
  const readiness = await original<typeof import("@/lib/clients/readiness")>();
  const { bankCatalogue } = await import("@/lib/catalogue/bankCatalogue");
  return {
    ...readiness,
    readinessOfBanks: (card: Parameters<typeof readiness.readinessOfBanks>[0]) => {
      readinessReads.push(...bankCatalogue.map((bank) => bank.id));
      return readiness.readinessOfBanks(card);
    },
    bankReadiness: (...args: Parameters<typeof readiness.bankReadiness>) => {
      readinessReads.push(args[1].id);
      return readiness.bankReadiness(...args);
    },
    banksReadyCount: (card: Parameters<typeof readiness.banksReadyCount>[0]) => {
      readinessReads.push(...bankCatalogue.map((bank) => bank.id));
      return readiness.banksReadyCount(card);
    },
  };
});

type Handlers = Parameters<typeof installFakeBridge>[0];

let bridge: FakeBridge;
let store: typeof import("@/lib/clients/clientStore");
let saveQueue: typeof import("@/lib/clients/saveQueue") | undefined;

const client = (profile: Record<string, unknown>, id = "c1") => ({
  id,
  stage: "documents",
  created_at: "1",
  updated_at: "1",
  profile: { name: "Лебедев Павел Ильич", phone: "+7 912 000-11-22", ...profile },
});

/** Pictures load once this settles; a test that watches the loading holds it. */
let picturesLoad: Promise<void> = Promise.resolve();

/**
 * A picture that loads as the window would load a stored document picture, which jsdom never
 * does.
 */
class FakePicture {
  onload: (() => void) | null = null;
  onerror: (() => void) | null = null;
  set src(_url: string) {
    void picturesLoad.then(() => this.onload?.());
  }
}

/**
 * The program's answers to picture requests, as the window's serving gives them: a name with
 * "gone" in it is not there, one with "notpicture" in it holds no PNG or JPEG.
 */
async function fakeProgramAnswer(url: string): Promise<Response> {
  await picturesLoad;
  if (url.includes("gone")) return new Response("not found", { status: 404 });
  if (url.includes("notpicture")) return new Response("not a picture", { status: 415 });
  return new Response("PNG", { status: 200 });
}

beforeAll(() => {
  vi.stubGlobal("Image", FakePicture);
  vi.stubGlobal("fetch", vi.fn(fakeProgramAnswer));
  // What the drop-down of the kit asks of the page, which jsdom lacks.
  Element.prototype.scrollIntoView ??= () => undefined;
  Element.prototype.hasPointerCapture ??= () => false;
  Element.prototype.releasePointerCapture ??= () => undefined;
});

/** Loads the clients into a fresh store and shows the card page at the route. */
async function showCard(
  profile: Record<string, unknown> = {},
  handlers: Handlers = {},
  route = "/client/c1",
) {
  vi.resetModules();
  events.length = 0;
  bridge = installFakeBridge({
    list_clients: () => [client(profile)],
    upsert_client: () => null,
    change_client_stage: () => null,
    ...handlers,
  });
  store = await import("@/lib/clients/clientStore");
  saveQueue = await import("@/lib/clients/saveQueue");
  const { default: ClientPage } = await import("./ClientPage");
  await store.loadClients();
  return render(
    <MemoryRouter initialEntries={[route]}>
      <Routes>
        <Route path="/client/:id" element={<ClientPage />} />
        <Route path="/kanban" element={<div data-testid="board" />} />
      </Routes>
      <Toaster />
    </MemoryRouter>,
  );
}

const card = () => store.findCard("c1")!;
const row = (fieldId: string) => document.querySelector<HTMLElement>(`[data-field="${fieldId}"]`)!;
const inputOf = (fieldId: string) =>
  row(fieldId).querySelector<HTMLInputElement>("input, textarea")!;
const type = (fieldId: string, text: string) =>
  fireEvent.change(inputOf(fieldId), { target: { value: text } });
const toastTexts = () =>
  [...document.querySelectorAll("[data-sonner-toast]")].map((t) => t.textContent ?? "");
const header = () => document.querySelector("header")!;

// Role queries work out the accessible name of every element of the page, which takes seconds
// on a whole card; these look the few candidates up directly.

/** The button whose aria-label, else text, is the name (or matches it), under `root`. */
function button(name: string | RegExp, root: ParentNode = document): HTMLButtonElement {
  const matches = (text: string) => (typeof name === "string" ? text === name : name.test(text));
  const found = [...root.querySelectorAll("button")].find((b) =>
    matches((b.getAttribute("aria-label") ?? b.textContent ?? "").trim()),
  );
  if (!found) throw new Error(`no button ${String(name)}`);
  return found;
}

/** The open drop-down's options. */
const options = () => [...document.querySelectorAll<HTMLElement>("[role=option]")];

/** The open dialog, once it shows. */
const openDialog = () =>
  waitFor(() => {
    const dialog = document.querySelector<HTMLElement>("[role=dialog]");
    if (!dialog) throw new Error("no dialog");
    return dialog;
  });

/** Opens a drop-down of the kit and picks one of its options by its text. */
async function choose(trigger: HTMLElement, option: string) {
  fireEvent.keyDown(trigger, { key: "Enter" });
  const item = await waitFor(() => {
    const found = options().find((o) => o.textContent === option);
    if (!found) throw new Error(`no option ${option}`);
    return found;
  });
  fireEvent.keyDown(item, { key: "Enter" });
}

afterEach(() => {
  picturesLoad = Promise.resolve();
  saveQueue?.flushSaves();
  saveQueue = undefined;
  toast.dismiss();
  vi.useRealTimers();
  removeFakeBridge();
});

it("says when no client has the route's id, and offers only the way back", async () => {
  await showCard({}, {}, "/client/nobody");
  expect(screen.getByText("Клиент не найден")).toBeTruthy();
  fireEvent.click(screen.getByText("← на канбан"));
  expect(screen.getByTestId("board")).toBeTruthy();
  expect(document.querySelector("[data-column]")).toBeNull();
});

describe("header", () => {
  it("shows the phone with its SMS button, the counters, and says when the link fails", async () => {
    await showCard(
      { values: { inn: "770123456789", passport_series: "   " } },
      {
        open_external_url: () => {
          throw "не удалось открыть ссылку: нет программы для ссылок sms:";
        },
      },
    );
    const text = header().textContent;
    expect(text).toContain("Лебедев Павел Ильич");
    expect(text).toContain("поля 2/29");
    const { banksWithPack } = await import("@/lib/catalogue/bankPacks");
    expect(text).toContain(`банки готово 0/${banksWithPack().length}`);
    fireEvent.click(button("Отправить SMS", header()));
    expect(bridge.calls.at(-1)).toEqual({
      cmd: "open_external_url",
      args: { url: "sms:+79120001122" },
    });
    expect(events).toContain("sms-open");
    await waitFor(() =>
      expect(toastTexts()).toContain(
        "Не удалось открыть SMS-приложениеНет программы для ссылок sms:",
      ),
    );
  });

  it("prints the card's summary with its participants on the program's printer", async () => {
    await showCard(
      {
        values: { inn: "770123456789" },
        instances: [{ id: "p", role: "mortgagor", name: "", values: { full_name: "Орлова Анна" } }],
      },
      { get_setting: () => "Офис", set_default_printer_cmd: () => "Прежний" },
    );
    const { printPage } = await import("@/lib/documents/printing");
    let printed = "";
    printPage.print = () => {
      printed = document.getElementById("print-root")?.textContent ?? "";
    };
    fireEvent.click(button(/Печать сводки/, header()));
    await waitFor(() => expect(printed).toContain("СВОДКА ПО КАРТОЧКЕ"));
    expect(printed).toContain("770123456789");
    expect(printed).toContain("Орлова Анна");
    expect(events).toContain("print-summary");
    await waitFor(() =>
      expect(
        bridge.calls.filter((c) => c.cmd === "set_default_printer_cmd").map((c) => c.args.name),
      ).toEqual(["Офис", "Прежний"]),
    );
  });

  // The SMS button opens the one number the phone writes, and shows only where there is one.
  it.each<[string, boolean, string | null]>([
    ["+7 (812) 123-45-67 доб. 12", true, "sms:+78121234567"],
    ["8 916 123-45-67 Ирина", true, "sms:+79161234567"],
    ["+7 (912) 000-11-22, рабочий", true, "sms:+79120001122"],
    ["+7 912 000-11-22, +7 912 000-11-33", false, null],
    ["тел. 8 912 000 11 22", true, null],
    ["+8 812 123 45 67", false, null],
    ["8 912 000 11 2", false, null],
    ["телефон не указан", false, null],
  ])("the phone %j: shown %j, its SMS button opens %j", async (phone, shown, link) => {
    await showCard({ phone });
    expect(header().textContent?.includes(phone)).toBe(shown);
    const sms = header().querySelector<HTMLButtonElement>('[aria-label="Отправить SMS"]');
    expect(sms !== null).toBe(link !== null);
    if (!sms) return;
    fireEvent.click(sms);
    expect(bridge.calls.at(-1)).toEqual({ cmd: "open_external_url", args: { url: link } });
  });

  // A phone's text may be long (pasted, or brought by a restored copy): the card reads it for its
  // link when it changes, not at every keystroke in another field.
  it("reads the phone for its SMS link when the phone changes, not at every render", async () => {
    await showCard({ phone: "8 916 123-45-67 Ирина" });
    phoneReads.length = 0;
    for (const text of ["г", "г. Т", "г. Тверь"]) type("birth_place", text);
    expect(card().values.birth_place).toBe("г. Тверь");
    expect(phoneReads).toEqual([]);
    act(() => void store.updateCard("c1", { phone: "+7 (912) 000-11-22, рабочий" }));
    expect(phoneReads).toEqual(["+7 (912) 000-11-22, рабочий"]);
    fireEvent.click(button("Отправить SMS", header()));
    expect(bridge.calls.at(-1)).toEqual({
      cmd: "open_external_url",
      args: { url: "sms:+79120001122" },
    });
  });

  it("says 'saving' only for a save that takes longer than a moment", async () => {
    vi.useFakeTimers();
    await showCard();
    const state = () => screen.getByTestId("save-state").textContent;
    const send = (detail: string) =>
      act(() => void window.dispatchEvent(new CustomEvent("vellumark-save", { detail })));
    expect(state()).toBe("автосохранение");
    send("saving");
    await act(() => vi.advanceTimersByTimeAsync(savingShowDelayMs / 2));
    send("saving");
    await act(() => vi.advanceTimersByTimeAsync(savingShowDelayMs / 2 - 1));
    send("saved");
    await act(() => vi.advanceTimersByTimeAsync(2 * savingShowDelayMs));
    expect(state()).toBe("✓ Сохранено");
    send("saving");
    await act(() => vi.advanceTimersByTimeAsync(savingShowDelayMs));
    expect(state()).toBe("Сохраняется…");
  });

  it("raises one notice per run of failed saves", async () => {
    await showCard();
    const send = (detail: string) =>
      act(() => void window.dispatchEvent(new CustomEvent("vellumark-save", { detail })));
    for (const detail of ["error", "saving", "error", "saving", "error"]) send(detail);
    expect(screen.getByTestId("save-state").textContent).toBe("⚠ не сохранилось");
    await waitFor(() =>
      expect(toastTexts().filter((t) => t.includes("Не удалось сохранить"))).toHaveLength(1),
    );
    send("saved");
    send("error");
    await waitFor(() =>
      expect(toastTexts().filter((t) => t.includes("Не удалось сохранить"))).toHaveLength(2),
    );
  });
});

describe("questionnaire", () => {
  it("writes each keystroke as one field, never over a value filled meanwhile", async () => {
    await showCard({ values: { employer: "ООО Вектор" } });
    type("birth_place", "г. Тв");
    // A recognised scan fills a field while the broker types.
    store.setCardValues("c1", { passport_code: "770-102" });
    type("birth_place", "г. Тверь");
    expect(card().values).toEqual({
      employer: "ООО Вектор",
      passport_code: "770-102",
      birth_place: "г. Тверь",
    });
    await waitFor(() => expect(inputOf("passport_code").value).toBe("770-102"));
  });

  it("brings a typed value into its form on leaving the field and on Enter", async () => {
    await showCard();
    type("passport_issue_date", "12032015");
    expect(card().values.passport_issue_date).toBe("12032015");
    fireEvent.blur(inputOf("passport_issue_date"));
    expect(card().values.passport_issue_date).toBe("12.03.2015");
    type("income", "85000");
    fireEvent.keyDown(inputOf("income"), { key: "Enter" });
    expect(card().values.income).toBe("85 000");
  });

  it("marks empty fields yellow and sample values blue, and the empty choice 'не выбрано'", async () => {
    await showCard({ values: { passport_code: "770-102", marital_status: "разведен" } });
    expect(inputOf("passport_code").className).toContain("hl-blue");
    type("passport_code", "");
    expect(inputOf("passport_code").className).toContain("hl-yellow");
    const sex = row("sex").querySelector("button")!;
    expect(sex.textContent).toBe("не выбрано");
    expect(sex.className).toContain("hl-yellow");
    // A stored text that is none of the options is shown and kept, not lost.
    expect(row("marital_status").querySelector("button")!.textContent).toBe("разведен");
    await choose(row("marital_status").querySelector("button")!, "Вдовец/Вдова");
    expect(card().values.marital_status).toBe("Вдовец/Вдова");
  });

  it("marks a value taken from a document blue until the broker changes it", async () => {
    await showCard({
      values: { inn: "500100732259", income: "185 000 ₽/мес", employer: "ООО Вектор" },
      fromDocuments: {
        inn: { docId: "d1", value: "500100732259" },
        income: { docId: "d1", value: "185 000 ₽/мес" },
        // Changed since it was taken: no longer what the document gave.
        employer: { docId: "d1", value: "ООО «Вектор»" },
      },
    });
    expect(inputOf("inn").className).toContain("hl-blue");
    expect(inputOf("income").className).toContain("hl-blue");
    expect(row("inn").dataset.fromDocument).toBe("true");
    expect(inputOf("employer").className).not.toMatch(/hl-/);
    // Leaving the field without a change confirms nothing.
    fireEvent.blur(inputOf("inn"));
    expect(inputOf("inn").className).toContain("hl-blue");
    type("income", "180 000");
    await waitFor(() => expect(inputOf("income").className).not.toMatch(/hl-/));
    expect(card().fromDocuments).toEqual({
      inn: { docId: "d1", value: "500100732259" },
      employer: { docId: "d1", value: "ООО «Вектор»" },
    });
  });

  it("shows a card stored without marks as before: only sample values are blue", async () => {
    await showCard({ values: { inn: "500100732259", passport_code: "770-102" } });
    expect(inputOf("inn").className).not.toMatch(/hl-/);
    expect(inputOf("passport_code").className).toContain("hl-blue");
    expect(document.querySelector("[data-from-document]")).toBeNull();
  });

  it("counts the filled fields of a block and opens it on a click", async () => {
    await showCard({ values: { passport_issued_by: "ГУ МВД", citizenship: "РФ" } });
    const block = document.querySelector<HTMLElement>('[data-block="passport_extra"]')!;
    expect(block.querySelector(".badge-gray")!.textContent).toBe("2/5");
    expect(document.querySelector('[data-block="address_extra"] .badge-gray')!.textContent).toBe(
      "7",
    );
    expect(row("passport_prev_series")).toBeNull();
    fireEvent.click(button(/Паспорт — подробности/, block));
    expect(row("passport_prev_series")).toBeTruthy();
  });

  it("follows the bank chosen in the readiness column with that bank's own fields", async () => {
    const shown = cardDefaultBank;
    // A pack from the shelf newer than the one the program carries for the bank.
    const pack = {
      bank_id: shown.id,
      version: "2099.1",
      field_set: ["inn"],
      sections: [
        {
          title: "Раздел",
          fields: [{ label: "Кодовое слово банка", field: "bank_word", card: true }],
        },
      ],
    };
    await showCard(
      { values: { bank_word: "сова" } },
      {
        load_bankpacks: () => [
          {
            path: `/p/${shown.id}.json`,
            payload: JSON.stringify(pack),
            sha256: "",
            original: null,
          },
        ],
      },
    );
    const bankFields = () => screen.queryByTestId("bank-fields");
    expect(bankFields()).toBeNull();
    const { announcePacksReloaded, reloadPacks } = await import("@/lib/catalogue/bankPacks");
    await reloadPacks();
    act(() => announcePacksReloaded());
    expect(bankFields()?.textContent?.startsWith(`ПОЛЯ БАНКА ${shown.name.toUpperCase()}`)).toBe(
      true,
    );
    expect(inputOf("bank_word").value).toBe("сова");
    expect(document.querySelector(`[data-bank="${shown.id}"]`)!.getAttribute("data-state")).toBe(
      "missing",
    );
    fireEvent.click(document.querySelector('[data-bank="gpb"]')!);
    expect(bankFields()).toBeNull();
    expect(screen.getByText(/Пакет этого банка ещё не подключён/)).toBeTruthy();
  });

  it("opens on the bank whose record makes it the card's first choice", async () => {
    const named = aBank("bank that is not the card's first choice", (b) => b !== cardDefaultBank);
    vi.doMock("@/lib/catalogue/bankCatalogue", async (importOriginal) => ({
      ...(await importOriginal<typeof import("@/lib/catalogue/bankCatalogue")>()),
      cardDefaultBank: named,
    }));
    try {
      await showCard();
    } finally {
      vi.doUnmock("@/lib/catalogue/bankCatalogue");
    }
    const pressed = document.querySelectorAll('[data-bank][aria-pressed="true"]');
    expect([...pressed].map((b) => b.getAttribute("data-bank"))).toEqual([named.id]);
  });

  it("adds, names and removes participants, and their documents' badges follow", async () => {
    const doc = {
      id: "d1",
      name: "паспорт.pdf",
      status: "ok",
      note: "",
      ocrText: "",
      extracted: {},
      filePath: "",
    };
    await showCard({ docs: [{ ...doc, role: "co_borrower", personRef: "co_borrower-2" }] });
    expect(screen.getByText("не нужны — блок не открывайте")).toBeTruthy();
    fireEvent.click(button("+ Созаёмщик"));
    const first = card().instances![0];
    // The document points at a second co-borrower, made in another session.
    act(() =>
      store.updateCard("c1", {
        instances: [first, { id: "co_borrower-2", role: "co_borrower", name: "", values: {} }],
      }),
    );
    const badge = () =>
      screen.getByTitle("Открыть документ для чтения и сверки").querySelector(".badge-blue")!
        .textContent;
    expect(badge()).toBe("созаёмщик 2");
    const second = document.querySelector<HTMLElement>('[data-participant="co_borrower-2"]')!;
    expect(second.textContent).toContain("Созаёмщик 2");
    fireEvent.change(second.querySelector('[data-field="full_name"] input')!, {
      target: { value: "Петров Пётр " },
    });
    expect(badge()).toBe("созаёмщик: Петров Пётр");
    expect(card().instances![1].name).toBe("Петров Пётр");
    fireEvent.click(button("Убрать участника из карточки", second));
    expect(document.querySelector('[data-participant="co_borrower-2"]')).toBeNull();
    expect(badge()).toBe("созаёмщик");
  });
});

describe("reminders and history", () => {
  it("adds, sorts, completes and refuses reminders, and shows the history at once", async () => {
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(new Date(2025, 5, 10, 12, 0, 0));
    await showCard({
      reminders: [
        { id: "r1", date: "2025-01-01", kind: "insurance", note: "Старое", done: true },
        { id: "r2", date: "2025-06-09", kind: "custom", note: "Вчерашнее" },
      ],
    });
    const rows = () =>
      [...document.querySelectorAll("[data-reminder]")].map((r) => r.getAttribute("data-reminder"));
    expect(rows()).toEqual(["r2", "r1"]);
    expect(document.querySelector('[data-reminder="r2"]')!.textContent).toContain("просрочено");

    fireEvent.click(button("Напомнить"));
    const added = card().reminders!.at(-1)!;
    expect(added).toMatchObject({
      date: "2025-06-10",
      kind: "refinance",
      note: "Рефинансирование",
    });
    expect(document.querySelector(`[data-reminder="${added.id}"]`)!.textContent).toContain(
      "сегодня",
    );

    await choose(document.querySelector<HTMLElement>('[aria-label="Повод напоминания"]')!, "Своё");
    fireEvent.change(screen.getByPlaceholderText("повод (например: звонок по ставке)"), {
      target: { value: "   " },
    });
    fireEvent.click(button("Напомнить"));
    expect(card().reminders).toHaveLength(3);
    await waitFor(() => expect(toastTexts()).toContain("Укажите повод напоминания"));

    fireEvent.click(
      button("Отметить выполненным", document.querySelector<HTMLElement>('[data-reminder="r2"]')!),
    );
    expect(screen.getByTestId("card-history").textContent).toContain(
      "Напоминание выполнено: Вчерашнее (09.06.2025)",
    );
  });

  it("fills the form from a preset", async () => {
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(new Date(2025, 5, 10, 12, 0, 0));
    await showCard();
    const preset = button("Страхование +11 мес");
    expect(preset.title).toBe("Дата: 10.05.2026");
    fireEvent.click(preset);
    fireEvent.click(button("Напомнить"));
    expect(card().reminders![0]).toMatchObject({
      date: "2026-05-10",
      kind: "insurance",
      note: "Продление страхования",
    });
  });
});

describe("readiness and the request", () => {
  it("lists what is missing and sends the request by mail, encoded whole", async () => {
    await showCard({ name: "Д'Артаньян" }, { open_external_url: () => null });
    const shown = cardDefaultBank;
    expect(document.querySelector(`[data-bank="${shown.id}"]`)!.getAttribute("data-state")).toBe(
      "missing",
    );
    fireEvent.click(button("Запросить недостающее у клиента"));
    expect(events).toContain(`request-missing-open:${shown.id}`);
    const dialog = await openDialog();
    expect(within(dialog).getByText(`Запрос клиенту — банк «${shown.name}»`)).toBeTruthy();
    expect(dialog.querySelector("textarea")!.textContent).toMatch(/^Здравствуйте, Д'Артаньян! /);
    fireEvent.click(button(/Почта/, dialog));
    const url = bridge.calls.find((c) => c.cmd === "open_external_url")!.args.url as string;
    expect(url).toMatch(/^mailto:\?subject=%D0%94/);
    expect(url).toContain("%D0%94%27");
    expect(url).not.toMatch(/['()\s]/);
    expect(events).toContain("request-missing-send:email");
  });

  // Readiness reads every value each bank's form prints, which may be long: the page works it out
  // once for each change of the card, and not again for a drawing that changes nothing in it.
  it("works out the readiness for every bank once per change of the card, not at every drawing", async () => {
    const { email: _email, ...values } = fullValues;
    await showCard({ values });
    const { banksWithPack } = await import("@/lib/catalogue/bankPacks");
    const stateOf = (bankId: string) =>
      document.querySelector(`[data-bank="${bankId}"]`)!.getAttribute("data-state");
    expect(stateOf(cardDefaultBank.id)).toBe("missing");
    const everyBankOnce = bankCatalogue.map((bank) => bank.id).sort();
    for (const typed of ["a", "a@", "a@mail.ru"]) {
      readinessReads.length = 0;
      type("email", typed);
      expect(card().values.email).toBe(typed);
      expect([...readinessReads].sort()).toEqual(everyBankOnce);
    }
    // What it worked out is what the page shows, in the column and in the header.
    expect(stateOf(cardDefaultBank.id)).toBe("ready");
    const packed = banksWithPack().length;
    expect(header().textContent).toContain(`банки готово ${packed}/${packed}`);

    // Another bank chosen draws the page again, with the card as it was.
    readinessReads.length = 0;
    const other = bankCatalogue.find((bank) => bank.id !== cardDefaultBank.id)!;
    fireEvent.click(document.querySelector(`[data-bank="${other.id}"]`)!);
    expect(document.querySelector(`[data-bank="${other.id}"]`)!.getAttribute("aria-pressed")).toBe(
      "true",
    );
    expect(readinessReads).toEqual([]);
  });

  /** A card that fills every field the bank asks, `term` its credit term, with the bank chosen. */
  const showFilledFor = async (bankId: string, term: string) => {
    const { packFieldSet } = await import("@/lib/catalogue/bankPacks");
    const values = Object.fromEntries(packFieldSet(bankId)!.map((id) => [id, "значение"]));
    await showCard({ values: { ...values, credit_term: term } });
    fireEvent.click(document.querySelector(`[data-bank="${bankId}"]`)!);
    return document.querySelector(`[data-bank="${bankId}"]`)!.getAttribute("data-state");
  };

  it("says 'check' when every field is filled and one holds its sample value", async () => {
    expect(await showFilledFor("psb", "240")).toBe("check");
    expect(
      screen.getByText(/Все поля заполнены — часть значений подставлена автоматически/),
    ).toBeTruthy();
    expect(screen.getByTestId("check-list").textContent).toBe(fieldById("credit_term")!.label);
    // Typed by the broker, the same term is the broker's: nothing is left to check.
    const term = inputOf("credit_term");
    fireEvent.change(term, { target: { value: "24" } });
    fireEvent.change(term, { target: { value: "240" } });
    expect(card().confirmedSamples).toEqual({ credit_term: "240" });
    expect(term.className).not.toMatch(/hl-/);
    expect(screen.getByText("По ПСБ всё заполнено — можно формировать.")).toBeTruthy();
  });

  it("names a row of the form that prints a value as the card holds it", async () => {
    expect(await showFilledFor("vtb", "двадцать лет")).toBe("check");
    expect(screen.getByText(/не в том виде, который просит графа бланка/)).toBeTruthy();
    expect([...screen.getByTestId("check-list").children].map((li) => li.textContent)).toContain(
      "Срок кредита: «двадцать лет» — как в карточке (поле «Срок кредита, мес.»)",
    );
  });
});

describe("document dialog", () => {
  const passport = {
    id: "d1",
    name: "Паспорт.jpg",
    status: "warn",
    note: "Tesseract не найден",
    ocrText: "",
    extracted: {},
    filePath: "/x/d1.jpg",
    role: "borrower",
  };
  const recognised = {
    passport_series: "4509 123456",
    passport_code: "770-093",
    birth_place: "гор. Тула",
    phone_hint: "+7 912 345-67-89",
  };
  const line = (dialog: HTMLElement, fieldId: string) =>
    dialog.querySelector<HTMLElement>(`[data-check="${fieldId}"]`)!;
  const openFirstDocument = async () => {
    fireEvent.click(screen.getAllByTitle("Открыть документ для чтения и сверки")[0]);
    return openDialog();
  };

  it("shows the stored scan and compares what was recognised in it with the card", async () => {
    await showCard({
      docs: [{ ...passport, status: "ok", note: "Распознано", extracted: recognised }],
      values: { passport_series: "45 01 445566", passport_code: "770-093" },
    });
    const dialog = await openFirstDocument();
    expect(events).toContain("doc-open:jpg");
    const frame = dialog.querySelector("iframe")!;
    await waitFor(() =>
      expect(frame.getAttribute("srcdoc")).toContain(
        '<img src="http://localhost:3000/document-files/c1/d1.jpg"',
      ),
    );
    expect(frame.getAttribute("srcdoc")).not.toContain("не удалось загрузить");
    expect(dialog.textContent).not.toMatch(/В продукте|Краснодар|96 300|Работодатель»/);
    // Equal, differing and missing values; the phone hint fills no field and has no line.
    expect(
      [...dialog.querySelectorAll("[data-check]")].map((l) => l.getAttribute("data-check")),
    ).toEqual(["passport_series", "passport_code", "birth_place"]);
    expect(line(dialog, "passport_code").textContent).toContain("совпадает с карточкой");
    expect(line(dialog, "passport_code").querySelector("button")).toBeNull();
    expect(line(dialog, "passport_series").textContent).toContain("в карточке: 45 01 445566");
    // A value the broker takes in beside the scan is checked by that very click: it is the
    // broker's at once, with no second click to confirm it.
    fireEvent.click(button("Подставить в карточку", line(dialog, "birth_place")));
    expect(card().values.birth_place).toBe("гор. Тула");
    expect(card().fromDocuments).toBeUndefined();
    expect(card().history.at(-1)?.text).toBe("Поле «Место рождения» принято из документа");
    await waitFor(() => expect(line(dialog, "birth_place").getAttribute("data-state")).toBe("ok"));
    expect(inputOf("birth_place").className).not.toMatch(/hl-/);
    fireEvent.click(button("Принять из документа", line(dialog, "passport_series")));
    expect(card().values.passport_series).toBe("45 09 123456");
    await waitFor(() =>
      expect(toastTexts().join()).toContain("«Серия и номер» обновлено из документа"),
    );
    expect(line(dialog, "passport_series").getAttribute("data-state")).toBe("ok");
    expect(card().fromDocuments).toBeUndefined();
    fireEvent.click(button("Закрыть", dialog));
    await waitFor(() => expect(document.querySelector("[role=dialog]")).toBeNull());
  });

  it("tells a value taken from this very document to be checked, and the broker confirms it", async () => {
    const statement = {
      ...passport,
      id: "d2",
      name: "Справка.pdf",
      status: "ok",
      note: "Распознано",
      extracted: { inn: "500100732259", income: "185 000 ₽/мес" },
    };
    await showCard({
      docs: [{ ...passport, status: "ok", note: "Распознано", extracted: recognised }, statement],
      values: { passport_series: "45 09 123456", inn: "500100732259", income: "185 000 ₽/мес" },
      fromDocuments: {
        passport_series: { docId: "d1", value: "45 09 123456" },
        inn: { docId: "d1", value: "500100732259" },
        income: { docId: "d2", value: "185 000 ₽/мес" },
      },
    });
    const dialog = await openFirstDocument();
    const series = line(dialog, "passport_series");
    expect(series.getAttribute("data-state")).toBe("unchecked");
    expect(series.textContent).toContain("подставлено из этого документа — проверьте");
    expect(series.textContent).not.toContain("совпадает с карточкой");
    fireEvent.click(button("Подтвердить", series));
    expect(card().values.passport_series).toBe("45 09 123456");
    expect(card().fromDocuments).not.toHaveProperty("passport_series");
    expect(card().history.at(-1)?.text).toBe("Поле «Серия и номер» проверено по документу");
    await waitFor(() => expect(series.getAttribute("data-state")).toBe("ok"));
    expect(series.textContent).toContain("совпадает с карточкой");
    expect(inputOf("passport_series").className).not.toMatch(/hl-/);
    fireEvent.click(button("Закрыть", dialog));
    await waitFor(() => expect(document.querySelector("[role=dialog]")).toBeNull());

    // The statement agrees with an INN that the passport gave: a match it did not make itself.
    fireEvent.click(screen.getAllByTitle("Открыть документ для чтения и сверки")[1]);
    const second = await openDialog();
    expect(line(second, "inn").getAttribute("data-state")).toBe("ok");
    expect(line(second, "income").getAttribute("data-state")).toBe("unchecked");
  });

  it("compares a co-borrower's document with the co-borrower and fills the co-borrower", async () => {
    await showCard({
      docs: [
        {
          ...passport,
          role: "co_borrower",
          personRef: "p1",
          extracted: { inn: "500100732259", snils: "112-233-445 95" },
        },
      ],
      values: { inn: "330500938709" },
      instances: [{ id: "p1", role: "co_borrower", name: "", values: { inn: "500100732259" } }],
    });
    const dialog = await openFirstDocument();
    expect(dialog.querySelector('[data-testid="document-checks"]')!.textContent).toContain(
      "Сверка с карточкой · Созаёмщик 1",
    );
    expect(line(dialog, "inn").getAttribute("data-state")).toBe("ok");
    fireEvent.click(button("Подставить в карточку", line(dialog, "snils")));
    expect(card().instances![0].values.snils).toBe("112-233-445 95");
    expect(card().values.snils).toBeUndefined();
    expect(card().values.inn).toBe("330500938709");
  });

  it("says when a document gave no values, and shows its text when it has no picture", async () => {
    await showCard({
      docs: [
        { ...passport, id: "d2", name: "Скан.tif", filePath: "/x/d2.tif" },
        {
          ...passport,
          id: "d3",
          name: "Справка.pdf",
          filePath: "/x/d3.pdf",
          ocrText: "Справка о доходах",
        },
      ],
    });
    let dialog = await openFirstDocument();
    expect(dialog.textContent).toContain("нет распознанных данных");
    expect(dialog.querySelector("[data-check]")).toBeNull();
    expect(dialog.querySelector("iframe")!.getAttribute("srcdoc")).toContain(
      "Сканы в формате TIFF окно программы не показывает.",
    );
    fireEvent.click(button("Закрыть", dialog));
    await waitFor(() => expect(document.querySelector("[role=dialog]")).toBeNull());
    fireEvent.click(screen.getAllByTitle("Открыть документ для чтения и сверки")[1]);
    dialog = await openDialog();
    const page = dialog.querySelector("iframe")!.getAttribute("srcdoc")!;
    expect(page).toContain("Картинку первой страницы этого PDF программа при импорте нарисовать");
    expect(page).toContain("Распознанный текст");
    expect(page).toContain("Справка о доходах");
    expect(page).not.toContain("<img");
  });

  it("fills nothing from a document marked as other", async () => {
    await showCard({ docs: [{ ...passport, role: "other", extracted: recognised }] });
    const dialog = await openFirstDocument();
    expect(line(dialog, "birth_place").textContent).toContain("не подставляется");
    expect(dialog.querySelector("[data-check] button")).toBeNull();
  });

  it("shows the document in a frame that runs nothing, and prints it from the page alone", async () => {
    await showCard(
      { docs: [passport], values: { passport_series: "45 01 445566" } },
      { get_setting: () => "Офис", set_default_printer_cmd: () => "Прежний" },
    );
    fireEvent.click(screen.getByTitle("Открыть документ для чтения и сверки"));
    const dialog = await openDialog();
    const frame = dialog.querySelector("iframe")!;
    // No scripts and no origin of its own: nothing in it reaches the page or the core.
    expect(frame.getAttribute("sandbox")).toBe("");
    const { printPage } = await import("@/lib/documents/printing");
    let printed = "";
    printPage.print = () => {
      printed = document.getElementById("print-root")?.innerHTML ?? "";
    };
    await waitFor(() => expect(frame.getAttribute("srcdoc")).toContain("<img"));
    fireEvent.click(button(/Печать/, dialog));
    await waitFor(() =>
      expect(printed).toContain('<img src="http://localhost:3000/document-files/c1/d1.jpg"'),
    );
    expect(printed).toContain("max-width: 100%");
    expect(events).toContain("doc-print:jpg");
    // The preview prints on the print dialog's own printer.
    expect(bridge.calls.filter((c) => c.cmd === "set_default_printer_cmd")).toEqual([]);
  });

  it("lists the participants as owners and moves the document to the one chosen", async () => {
    await showCard({
      docs: [passport],
      instances: [
        { id: "a", role: "co_borrower", name: "", values: {} },
        { id: "b", role: "mortgagor", name: "", values: {} },
        { id: "c", role: "co_borrower", name: "", values: { full_name: "Сидоров" } },
      ],
    });
    fireEvent.click(screen.getByTitle("Открыть документ для чтения и сверки"));
    const dialog = await openDialog();
    const owner = dialog.querySelector<HTMLElement>('[aria-label="Кому принадлежит документ"]')!;
    fireEvent.keyDown(owner, { key: "Enter" });
    await waitFor(() => expect(options().length).toBeGreaterThan(0));
    expect(options().map((o) => o.textContent)).toEqual([
      "Заёмщик",
      "Созаёмщик 1",
      "Залогодатель 1",
      "Созаёмщик — Сидоров",
      "Документ по объекту",
      "Прочее (не подставлять)",
    ]);
    fireEvent.keyDown(
      options().find((o) => o.textContent === "Залогодатель 1")!,
      { key: "Enter" },
    );
    expect(card().docs[0]).toMatchObject({ role: "mortgagor", personRef: "b" });
    await waitFor(() => expect(toastTexts().join()).toContain("Роль документа обновлена"));
  });

  it("moves the values a document put on the borrower to the co-borrower it is given to", async () => {
    const statement = {
      ...passport,
      name: "Справка по форме банка.jpg",
      status: "ok",
      note: "Распознано",
      extracted: { employer: "ООО Ладога-Сервис", position: "инженер-технолог" },
    };
    await showCard({
      docs: [statement],
      // The employer was confirmed; the position is still as the document put it.
      values: { employer: "ООО Ладога-Сервис", position: "инженер-технолог" },
      fromDocuments: { position: { docId: "d1", value: "инженер-технолог" } },
      instances: [
        {
          id: "p1",
          role: "co_borrower",
          name: "Кравцов Олег",
          values: { full_name: "Кравцов Олег", employer: "АО Ладога" },
        },
      ],
    });
    const dialog = await openFirstDocument();
    expect(line(dialog, "position").getAttribute("data-state")).toBe("unchecked");
    await choose(
      dialog.querySelector<HTMLElement>('[aria-label="Кому принадлежит документ"]')!,
      "Созаёмщик — Кравцов Олег",
    );
    expect(card().values).toEqual({ employer: "ООО Ладога-Сервис" });
    expect(card().instances![0].values).toMatchObject({
      employer: "АО Ладога",
      position: "инженер-технолог",
    });
    expect(card().history.at(-1)?.text).toBe(
      "Документ «Справка по форме банка.jpg» передан: заёмщик → созаёмщик Кравцов Олег; " +
        "перенесены поля: Должность",
    );
    // The dialog compares with the co-borrower at once: the moved position still to check, the
    // co-borrower's own employer differing.
    await waitFor(() =>
      expect(line(dialog, "position").getAttribute("data-state")).toBe("unchecked"),
    );
    expect(line(dialog, "employer").getAttribute("data-state")).toBe("diff");
    expect(inputOf("position").className).toContain("hl-yellow");
    const coPosition = document.querySelector<HTMLElement>(
      '[data-participant="p1"] [data-field="position"]',
    );
    expect(coPosition?.dataset.fromDocument).toBe("true");
    await waitFor(() =>
      expect(toastTexts().join()).toContain(
        "Подставлено новому владельцу: Должность — сверьте со сканом",
      ),
    );
  });

  it("says why a picture is not shown only once the program answered, in its words", async () => {
    let load!: () => void;
    picturesLoad = new Promise((resolve) => (load = resolve));
    await showCard({
      docs: [
        { ...passport, filePath: "/x/gone.jpg" },
        { ...passport, id: "d2", name: "Договор.jpg", filePath: "/x/notpicture.jpg" },
      ],
    });
    const dialog = await openFirstDocument();
    const frame = dialog.querySelector("iframe")!;
    expect(frame.getAttribute("srcdoc")).toContain("Загружаю картинку документа…");
    expect(frame.getAttribute("srcdoc")).not.toContain("нет в папке документов");
    load();
    await waitFor(() =>
      expect(frame.getAttribute("srcdoc")).toContain(
        "Картинки этого документа нет в папке документов программы",
      ),
    );
    expect(frame.getAttribute("srcdoc")).not.toContain("<img");
    fireEvent.click(button("Закрыть", dialog));
    await waitFor(() => expect(document.querySelector("[role=dialog]")).toBeNull());
    fireEvent.click(screen.getAllByTitle("Открыть документ для чтения и сверки")[1]);
    const second = (await openDialog()).querySelector("iframe")!;
    await waitFor(() =>
      expect(second.getAttribute("srcdoc")).toContain(
        "Файл документа назван как картинка, но внутри у него не картинка PNG или JPEG",
      ),
    );
    expect(second.getAttribute("srcdoc")).not.toMatch(/нет в папке документов|слишком велика/);
  });
});

it("covers the window while files are dragged over it", async () => {
  await showCard();
  const drops = await import("@/lib/bridge/windowDrops");
  act(() =>
    drops.routeDropEvent({ type: "enter", paths: [], position: { x: 0, y: 0 } }, () => undefined),
  );
  expect(screen.getByTestId("drop-overlay").textContent).toContain("Отпустите файлы");
  act(() => drops.routeDropEvent({ type: "leave" }, () => undefined));
  expect(screen.queryByTestId("drop-overlay")).toBeNull();
});
