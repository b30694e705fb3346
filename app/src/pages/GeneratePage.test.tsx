import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { MemoryRouter, Route, Routes, useNavigate } from "react-router";
import { toast } from "sonner";

import { Toaster } from "@/components/ui/sonner";
import { banksWithPack, packFieldSet } from "@/lib/catalogue/bankPacks";
import { bankCatalogue } from "@/lib/catalogue/bankCatalogue";
import type { GenerateClientPdfInput } from "@/lib/bridge/commandApi";
import { installFakeBridge, removeFakeBridge, type FakeBridge } from "@/test/fakeBridge";
import { fullValues } from "@/test/fullCard";
import { saveDelayMs } from "@/lib/clients/saveQueue";
import { PROGRESS_STEP_MS, selectionKey } from "./generate/generateRules";

type Handlers = Parameters<typeof installFakeBridge>[0];

const outputs = "/home/b/.local/share/ru.vellumark.desktop/outputs";

/** "выбрано {n} из {every bank with a pack}", as the page counts its choice. */
const chosenOf = (n: number) => `выбрано ${n} из ${banksWithPack().length}`;

/** Every field any pack asks for, filled as a broker fills it, with no value left at its sample. */
function filledValues(): Record<string, string> {
  const values: Record<string, string> = {};
  for (const bank of bankCatalogue) {
    for (const id of packFieldSet(bank.id) ?? []) values[id] = fullValues[id];
  }
  return values;
}

const client = (
  id: string,
  stage: string,
  values: Record<string, string>,
  name = "Лебедев Павел Ильич",
) => ({
  id,
  stage,
  created_at: "1",
  updated_at: "1",
  profile: { name, phone: "+7 912 000-11-22", object: "квартира", values, history: [] },
});

let bridge: FakeBridge;
let store: typeof import("@/lib/clients/clientStore");
let saveQueue: typeof import("@/lib/clients/saveQueue");

function ClientSwitch() {
  const navigate = useNavigate();
  return (
    <button type="button" onClick={() => navigate("/client/c2/generate")}>
      другой клиент
    </button>
  );
}

/** Loads the clients into a fresh store and shows the page of the first one. */
async function showPage(rows: unknown[], handlers: Handlers = {}, path = "/client/c1/generate") {
  vi.resetModules();
  bridge = installFakeBridge({
    list_clients: () => rows,
    upsert_client: () => null,
    change_client_stage: () => null,
    generate_client_pdf: (args) => {
      const input = args.input as GenerateClientPdfInput;
      return `${outputs}/${input.client_id}/blank-${input.bank_id}.pdf`;
    },
    open_in_explorer: () => null,
    ...handlers,
  });
  store = await import("@/lib/clients/clientStore");
  saveQueue = await import("@/lib/clients/saveQueue");
  const { default: GeneratePage } = await import("./GeneratePage");
  await store.loadClients();
  return render(
    <MemoryRouter initialEntries={[path]}>
      <Routes>
        <Route
          path="/client/:id/generate"
          element={
            <>
              <GeneratePage />
              <ClientSwitch />
            </>
          }
        />
        <Route path="/client/:id" element={<div>карточка</div>} />
        <Route path="/kanban" element={<div>канбан</div>} />
      </Routes>
      <Toaster />
    </MemoryRouter>,
  );
}

const bigButton = () => screen.getByRole("button", { name: /СФОРМИРОВАТЬ|ФОРМИРУЮ|ГОТОВО/ });
const toggle = (name: string) => screen.getByRole("checkbox", { name: `Включить ${name}` });
const row = (id: string) => document.querySelector<HTMLElement>(`[data-bank-id="${id}"]`)!;
const toastTexts = () =>
  [...document.querySelectorAll("[data-sonner-toast]")].map((t) => t.textContent ?? "");
const pdfCalls = () =>
  bridge.calls
    .filter((c) => c.cmd === "generate_client_pdf")
    .map((c) => c.args.input as GenerateClientPdfInput);
const calls = (cmd: string) => bridge.calls.filter((c) => c.cmd === cmd).map((c) => c.args);
const history = (id = "c1") => (store.findCard(id)?.history ?? []).map((h) => h.text);

/** Chooses exactly these banks with the page's own buttons. */
function chooseOnly(...names: string[]) {
  fireEvent.click(screen.getByRole("button", { name: "Сбросить" }));
  for (const name of names) fireEvent.click(toggle(name));
}

/** Lets the build's steps pass on the faked interval clock. */
async function step(ms: number) {
  await act(async () => {
    vi.advanceTimersByTime(ms);
  });
}

beforeEach(() => {
  localStorage.clear();
  vi.useFakeTimers({ toFake: ["setInterval", "clearInterval"] });
});

afterEach(() => {
  saveQueue?.flushSaves();
  toast.dismiss();
  vi.useRealTimers();
  removeFakeBridge();
});

describe("a build", () => {
  it("builds two banks two steps after the click, saves their PDFs, opens their folder and moves the client", async () => {
    await showPage([client("c1", "documents", filledValues())]);
    chooseOnly("Сбербанк", "ВТБ");
    expect(screen.getByRole("button", { name: /Печать всего пакета \(4 файлов\)/ })).toBeTruthy();
    fireEvent.click(bigButton());
    expect(bigButton().textContent).toContain("ФОРМИРУЮ…");
    expect(screen.getByTestId("build-progress").textContent).toContain("банк 1 из 2");

    await step(2 * PROGRESS_STEP_MS - 1);
    expect(pdfCalls()).toHaveLength(0);
    expect(screen.getByTestId("build-progress").textContent).toContain("банк 2 из 2");
    await step(1);
    expect(bigButton().textContent).toContain("✓ ГОТОВО — повторить");
    expect(pdfCalls().map((input) => input.bank_id)).toEqual(["sber", "vtb"]);
    expect(pdfCalls()[0]).toMatchObject({ client_id: "c1", bank_name: "Сбербанк" });

    await waitFor(() =>
      expect(toastTexts()).toContain("PDF-бланков сохранено: 2blank-sber.pdf, blank-vtb.pdf"),
    );
    expect(calls("open_in_explorer")).toEqual([{ path: `${outputs}/c1` }]);
    expect(store.findCard("c1")?.stage).toBe("pack_ready");
    expect(calls("change_client_stage")).toEqual([
      { input: { client_id: "c1", stage: "pack_ready" } },
    ]);
    expect(history().slice(-2)).toEqual([
      "Этап «Документы» → «Пакет готов»",
      "Пакет сформирован: 4 документов для 2 банков",
    ]);
    expect(screen.getByTestId("build-result").textContent).toContain(
      "Клиент перемещён в колонку «Пакет готов».",
    );
    expect(toastTexts().some((t) => t.startsWith("Пакет сформирован: 4 документов"))).toBe(true);
    // The first chosen bank lists its documents; the print button counts the built ones.
    expect(within(row("sber")).getByText("2 док.")).toBeTruthy();
    expect(within(row("sber")).getByRole("list", { name: "Документы: Сбербанк" })).toBeTruthy();
    expect(screen.getByRole("button", { name: /Печать всего пакета \(4 файлов\)/ })).toHaveProperty(
      "disabled",
      false,
    );
  });

  it("makes a draft when a chosen bank lacks data: the stage stays, the history and a warning say so", async () => {
    const values = filledValues();
    delete values.birth_place; // asked for by Сбербанк, not by БСПБ
    await showPage([client("c1", "new", values)]);
    chooseOnly("БСПБ", "Сбербанк");
    expect(
      screen.getByText(/у 1 выбранных банков не все данные заполнены .* — Сбербанк\./),
    ).toBeTruthy();
    fireEvent.click(bigButton());
    await step(2 * PROGRESS_STEP_MS);
    expect(store.findCard("c1")?.stage).toBe("new");
    expect(calls("change_client_stage")).toEqual([]);
    expect(history().at(-1)).toBe(
      "Черновой пакет: 4 документов для 2 банков — обязательные поля не заполнены, этап «Пакет готов» не выставлен",
    );
    await waitFor(() =>
      expect(
        toastTexts().some((t) => t.startsWith("Черновой пакет — этап «Пакет готов» не выставлен")),
      ).toBe(true),
    );
    const result = screen.getByTestId("build-result");
    expect(result.textContent).toMatch(/^Черновой пакет · /);
    expect(result.className).toContain("bg-[#fff9db]");
    // The draft still gets its PDFs.
    expect(pdfCalls()).toHaveLength(2);
  });

  it("tells a value from a scan not yet checked as to check, without holding the stage back", async () => {
    const values = { ...filledValues(), income: "185 000 ₽/мес" };
    const stored = client("c1", "documents", values);
    const fromDocuments = { income: { docId: "d1", value: values.income } };
    await showPage([{ ...stored, profile: { ...stored.profile, fromDocuments } }]);
    chooseOnly("БСПБ");
    expect(within(row("bspb")).getByText("подставлены значения — проверить")).toBeTruthy();
    expect(screen.getByText(/⚠ Проверьте: у 1 выбранных банков/).textContent).toContain("БСПБ");
    fireEvent.click(screen.getByRole("button", { name: "Только готовые" }));
    expect(screen.getByText(chosenOf(0), { exact: false })).toBeTruthy();
    chooseOnly("БСПБ");
    fireEvent.click(screen.getByRole("button", { name: "С пометками — для проверки" }));
    fireEvent.click(bigButton());
    await step(PROGRESS_STEP_MS);
    expect(store.findCard("c1")?.stage).toBe("pack_ready");
    fireEvent.click(within(row("bspb")).getByRole("button", { name: /БСПБ — Анкета заёмщика/ }));
    const dialog = await screen.findByRole("dialog");
    const page = (within(dialog).getByTitle(/БСПБ — Анкета заёмщика/) as HTMLIFrameElement).srcdoc;
    // БСПБ asks the income in thousands of roubles; the mark follows the card's value whatever the row prints.
    expect(page).toContain(`185<span class="mark-note">подставлено — проверить`);
  });

  it("keeps a deal that is further on in its stage and still writes the history line", async () => {
    await showPage([client("c1", "approved", filledValues())]);
    chooseOnly("ВТБ");
    fireEvent.click(bigButton());
    await step(PROGRESS_STEP_MS);
    expect(store.findCard("c1")?.stage).toBe("approved");
    expect(calls("change_client_stage")).toEqual([]);
    expect(history().at(-1)).toBe("Пакет сформирован: 2 документов для 1 банков");
    expect(screen.getByTestId("build-result").textContent).toContain(
      "Клиент остаётся на этапе «Одобрено».",
    );
  });

  it("reports a failed PDF with the core's message, keeps the rest, and opens no folder when asked not to", async () => {
    await showPage([client("c1", "documents", filledValues())], {
      generate_client_pdf: (args) => {
        const input = args.input as GenerateClientPdfInput;
        if (input.bank_id === "vtb") throw "нет шрифта для PDF";
        return `${outputs}/c1/blank-${input.bank_id}.pdf`;
      },
    });
    chooseOnly("Сбербанк", "ВТБ");
    fireEvent.click(screen.getByRole("checkbox", { name: "Открыть папку" }));
    fireEvent.click(bigButton());
    await step(2 * PROGRESS_STEP_MS);
    await waitFor(() => expect(toastTexts()).toContain("PDF не сформированнет шрифта для PDF"));
    expect(toastTexts()).toContain("PDF-бланков сохранено: 1blank-sber.pdf");
    expect(calls("open_in_explorer")).toEqual([]);
    expect(store.findCard("c1")?.stage).toBe("pack_ready");
  });

  it.each([
    ["a refused path", "путь вне разрешённой папки", "Папка не найденапуть вне разрешённой папки"],
    [
      "no program for folders",
      "не удалось открыть папку: нет программы для папок — установите файловый менеджер (например, nautilus или thunar)",
      "Не удалось открыть папкуНет программы для папок — установите файловый менеджер (например, nautilus или thunar)",
    ],
  ])("says why the output folder did not open: %s", async (_, failure, shown) => {
    await showPage([client("c1", "documents", filledValues())], {
      open_in_explorer: () => {
        throw failure;
      },
    });
    chooseOnly("ВТБ");
    fireEvent.click(bigButton());
    await step(PROGRESS_STEP_MS);
    await waitFor(() => expect(toastTexts()).toContain(shown));
  });

  it("says why the package did not print", async () => {
    await showPage([client("c1", "documents", filledValues())], {
      get_setting: () => null,
      print_page: () => {
        throw "печать не удалась: Printer not found";
      },
    });
    chooseOnly("ВТБ");
    fireEvent.click(bigButton());
    await step(PROGRESS_STEP_MS);
    fireEvent.click(screen.getByRole("button", { name: /Печать всего пакета/ }));
    await waitFor(() =>
      expect(toastTexts()).toContain(
        "Не удалось напечатать пакетпечать не удалась: Printer not found",
      ),
    );
  });

  it("says on the print button which copy it prints, and prints that copy", async () => {
    const lacking = { ...filledValues() };
    delete lacking.birth_place;
    const printed: string[] = [];
    await showPage([client("c1", "documents", lacking)], {
      get_setting: () => null,
      print_page: () => void printed.push(document.getElementById("print-root")!.textContent!),
    });
    const printButton = () => screen.getByRole("button", { name: /Печать всего пакета/ });
    const marks = /нет данных — уточнить у клиента|жёлтое — нет данных/;
    const print = async () => {
      fireEvent.click(printButton());
      await waitFor(() => expect(printed).toHaveLength(1));
      return printed.pop()!;
    };
    chooseOnly("ВТБ");
    expect(printButton().textContent).toBe("Печать всего пакета (2 файлов)экземпляр для банка");

    // The marked copy, built for a check: the button says so before and after the build.
    fireEvent.click(screen.getByRole("button", { name: "С пометками — для проверки" }));
    const markedWords = "Печать всего пакета (2 файлов)экземпляр с пометками — для проверки";
    expect(printButton().textContent).toBe(markedWords);
    fireEvent.click(bigButton());
    await step(PROGRESS_STEP_MS);
    expect(printButton().textContent).toBe(markedWords);
    expect(await print()).toMatch(marks);

    // Then the bank's: the button says it, and the job holds no mark of the check.
    fireEvent.click(screen.getByRole("button", { name: "Веллумарк — для банка" }));
    expect(printButton().textContent).toBe("Печать всего пакета (2 файлов)экземпляр для банка");
    const forBank = await print();
    expect(forBank).toContain("Лебедев Павел Ильич");
    expect(forBank).not.toMatch(marks);
  });

  it("marks the chosen banks formed one step at a time, never an unchosen one", async () => {
    await showPage([client("c1", "new", filledValues())]);
    chooseOnly("ВБРР", "ПСБ", "ВТБ");
    fireEvent.click(bigButton());
    const formed = () =>
      bankCatalogue
        .filter((bank) => row(bank.id).textContent?.includes("сформирован"))
        .map((b) => b.id);
    expect(formed()).toEqual([]);
    await step(PROGRESS_STEP_MS);
    expect(formed()).toEqual(["vbrr"]);
    await step(PROGRESS_STEP_MS);
    expect(formed()).toEqual(["vbrr", "psb"]);
    await step(PROGRESS_STEP_MS);
    expect(formed()).toEqual(["vbrr", "psb", "vtb"]);
    expect(screen.getByTestId("build-progress").textContent).toContain("пакет готов100%");
  });

  it("ends with the choices as they stand after the last step, not as they stood at the click", async () => {
    await showPage([client("c1", "documents", filledValues())]);
    chooseOnly("ВТБ");
    fireEvent.click(bigButton());
    await step(PROGRESS_STEP_MS / 2);
    fireEvent.click(screen.getByRole("button", { name: "С пометками — для проверки" }));
    fireEvent.click(screen.getByRole("checkbox", { name: "Открыть папку" }));
    await step(PROGRESS_STEP_MS / 2);
    const list = within(row("vtb")).getByRole("list", { name: "Документы: ВТБ" });
    expect(within(list).getAllByText("с пометками")).toHaveLength(2);
    await waitFor(() => expect(toastTexts()).toContain("PDF-бланков сохранено: 1blank-vtb.pdf"));
    expect(calls("open_in_explorer")).toEqual([]);
  });

  it("rebuilds the listed documents on a format change without sending the PDFs again", async () => {
    await showPage([client("c1", "new", filledValues())]);
    chooseOnly("ВТБ");
    fireEvent.click(bigButton());
    await step(PROGRESS_STEP_MS);
    const list = within(row("vtb")).getByRole("list", { name: "Документы: ВТБ" });
    expect(within(list).queryAllByText("с пометками")).toHaveLength(0);
    fireEvent.click(screen.getByRole("button", { name: "С пометками — для проверки" }));
    expect(within(list).getAllByText("с пометками")).toHaveLength(2);
    expect(screen.getByTestId("build-result").textContent).toContain(" · формат «с пометками»");
    expect(pdfCalls()).toHaveLength(1);
    expect(JSON.parse(localStorage.getItem(selectionKey)!).c1.marked).toBe(true);
  });
});

describe("choosing banks", () => {
  it("remembers the choice per client; a client never visited starts with every connected bank", async () => {
    await showPage([client("c1", "new", {}), client("c2", "new", {}, "Ким Олег")]);
    chooseOnly("ТКБ");
    expect(screen.getByText(chosenOf(1), { exact: false })).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "другой клиент" }));
    await screen.findByRole("heading", { name: "Пакет документов · Ким Олег" });
    expect(screen.getByText(chosenOf(banksWithPack().length), { exact: false })).toBeTruthy();
    expect(
      screen.getByRole("button", { name: "Веллумарк — для банка" }).getAttribute("aria-pressed"),
    ).toBe("true");
    expect(JSON.parse(localStorage.getItem(selectionKey)!).c1.selected.tkb).toBe(true);
  });

  it("offers no bank without a pack, and with nothing chosen builds nothing", async () => {
    await showPage([client("c1", "new", filledValues())]);
    const metinv = screen.getByRole("checkbox", { name: "Металлинвестбанк — недоступен" });
    expect(metinv).toHaveProperty("disabled", true);
    expect(within(row("metinv")).getByText("пакет не подключён")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Сбросить" }));
    expect(bigButton()).toHaveProperty("disabled", true);
    expect(screen.getByRole("button", { name: /Печать всего пакета \(0 файлов\)/ })).toHaveProperty(
      "disabled",
      true,
    );
  });

  it("chooses only the ready banks, and locks the choice while building", async () => {
    const values = filledValues();
    delete values.birth_place;
    await showPage([client("c1", "new", values)]);
    fireEvent.click(screen.getByRole("button", { name: "Только готовые" }));
    // Ready: the banks whose forms do not ask for the birth place.
    const ready = banksWithPack().filter((bank) => !packFieldSet(bank.id)!.includes("birth_place"));
    expect(ready.length).toBeGreaterThan(0);
    expect(screen.getByText(chosenOf(ready.length), { exact: false })).toBeTruthy();
    fireEvent.click(bigButton());
    expect(screen.getByRole("button", { name: "Выбрать все" })).toHaveProperty("disabled", true);
    expect(screen.getByRole("checkbox", { name: "ВТБ — недоступен" })).toHaveProperty(
      "disabled",
      true,
    );
  });
});

describe("the preview", () => {
  it("writes an edited field into the card's current values and rebuilds the package, not the PDFs", async () => {
    // The card's save waits for its quiet time on the faked clock too; the rest runs on with the
    // real one.
    vi.useFakeTimers({
      toFake: ["setInterval", "clearInterval", "setTimeout", "clearTimeout"],
      shouldAdvanceTime: true,
    });
    await showPage([client("c1", "new", { inn: "1", employer: "ООО Ромашка" })]);
    chooseOnly("ВТБ");
    fireEvent.click(bigButton());
    await step(PROGRESS_STEP_MS);
    fireEvent.click(within(row("vtb")).getByRole("button", { name: /ВТБ — Анкета заёмщика/ }));
    const dialog = await screen.findByRole("dialog");
    fireEvent.click(within(dialog).getByRole("button", { name: "Внести изменения" }));
    expect(within(dialog).getAllByRole("textbox")).toHaveLength(29);
    fireEvent.change(within(dialog).getByLabelText("Работодатель"), {
      target: { value: "ООО «Уральская строительная компания»" },
    });
    // Meanwhile a recognised scan fills another field of the same card.
    act(() => store.setCardValues("c1", { inn: "667101234567" }));
    fireEvent.click(within(dialog).getByRole("button", { name: "Сохранить изменения" }));

    expect(store.findCard("c1")?.values).toMatchObject({
      inn: "667101234567",
      employer: "ООО «Уральская строительная компания»",
    });
    const frame = within(dialog).getByTitle(/ВТБ — Анкета заёмщика/) as HTMLIFrameElement;
    expect(frame.srcdoc).toContain("ООО «Уральская строительная компания»");
    expect(pdfCalls()).toHaveLength(1);
    await waitFor(() =>
      expect(
        toastTexts().some((t) => t.startsWith("Изменения сохранены — документы пересобраны")),
      ).toBe(true),
    );
    // The card's save goes out after its quiet time.
    await act(() => vi.advanceTimersByTimeAsync(saveDelayMs));
    expect(calls("upsert_client").at(-1)).toMatchObject({
      input: {
        id: "c1",
        profile: { values: { employer: "ООО «Уральская строительная компания»" } },
      },
    });
  });
  it("shows the document in a frame that runs nothing, and prints it alone from the page", async () => {
    await showPage([client("c1", "new", { employer: "ООО Ромашка" })], {
      get_setting: () => "Офис",
      set_default_printer_cmd: () => "Прежний",
    });
    chooseOnly("ВТБ");
    fireEvent.click(bigButton());
    await step(PROGRESS_STEP_MS);
    fireEvent.click(within(row("vtb")).getByRole("button", { name: /ВТБ — Анкета заёмщика/ }));
    const dialog = await screen.findByRole("dialog");
    const frame = within(dialog).getByTitle(/ВТБ — Анкета заёмщика/) as HTMLIFrameElement;
    expect(frame.getAttribute("sandbox")).toBe("");
    const { printPage } = await import("@/lib/documents/printing");
    let printed = "";
    let pages = 0;
    printPage.print = () => {
      printed = document.getElementById("print-root")?.textContent ?? "";
      pages = document.querySelectorAll("#print-root .print-page").length;
    };
    fireEvent.click(within(dialog).getByRole("button", { name: "Печать / в PDF" }));
    await waitFor(() => expect(printed).toContain("ООО Ромашка"));
    expect(pages).toBe(1);
    expect(calls("set_default_printer_cmd")).toEqual([]);
  });
});

describe("a bound folder, where the web view offers a folder picker", () => {
  /** A folder of the File System Access interface that keeps what is written into it. */
  function fakeFolder(name: string, permission = "granted", failure?: string) {
    const files = new Map<string, string>();
    const folder = {
      name,
      files,
      queryPermission: async () => permission,
      requestPermission: async () => permission,
      getDirectoryHandle: async (sub: string) => ({
        ...folder,
        name: sub,
        getFileHandle: async (file: string) => ({
          createWritable: async () => ({
            write: async (text: string) => void files.set(`${sub}/${file}`, text),
            close: async () => {
              if (failure) throw new Error(failure);
            },
          }),
        }),
      }),
      getFileHandle: async () => {
        throw new Error("files go into the client's sub-folder");
      },
    };
    return folder;
  }

  afterEach(() => {
    delete (window as unknown as Record<string, unknown>).showDirectoryPicker;
  });

  it("writes the package into the client's own folder of the bound folder, named on the page and in the notice", async () => {
    const folder = fakeFolder("Клиенты");
    (window as unknown as Record<string, unknown>).showDirectoryPicker = async () => folder;
    // A namesake of the client, with the same initials, is on the board too.
    await showPage([
      client("c1", "documents", filledValues()),
      client("c2", "documents", filledValues(), "Лебедев Пётр Игоревич"),
    ]);
    chooseOnly("ВТБ");
    fireEvent.click(screen.getByRole("button", { name: "Привязать папку…" }));
    await waitFor(() =>
      expect(toastTexts().some((t) => t.startsWith("Папка привязана: Клиенты"))).toBe(true),
    );
    expect(screen.getByRole("button", { name: "отвязать" })).toBeTruthy();
    expect(screen.getByText(/Пакет клиента — в папку/).textContent).toBe(
      "Пакет клиента — в папку «Клиенты_Лебедев П.И. №c1»",
    );

    fireEvent.click(bigButton());
    await step(PROGRESS_STEP_MS);
    await waitFor(() =>
      expect(toastTexts()).toContain(
        "Пакет записан в папку «Клиенты_Лебедев П.И. №c1»: 2 файловКлиенты/Клиенты_Лебедев П.И. №c1",
      ),
    );
    expect([...folder.files.keys()]).toEqual([
      "Клиенты_Лебедев П.И. №c1/Lebedev_VTB_Anketa_zaemschika.html",
      expect.stringMatching(/^Клиенты_Лебедев П\.И\. №c1\/Lebedev_VTB_Soglasie_.*\.html$/),
    ]);
    expect(screen.getByTestId("build-result").textContent).toContain(
      "Клиенты/Клиенты_Лебедев П.И. №c1 — 2 файлов",
    );

    fireEvent.click(screen.getByRole("button", { name: "отвязать" }));
    expect(screen.getByRole("button", { name: "Привязать папку…" })).toBeTruthy();
  });

  it.each([
    [
      "the folder refuses writing",
      fakeFolder.bind(null, "Клиенты", "denied"),
      "Нет доступа к папке — разрешите запись и повторите",
    ],
    [
      "a write into the folder fails",
      fakeFolder.bind(null, "Клиенты", "granted", "No space left on device (os error 28)"),
      "Пакет не записан в папку «Клиенты_Лебедев П.И. №c1»No space left on device (os error 28)",
    ],
  ])("says why nothing was written when %s", async (_, folder, text) => {
    (window as unknown as Record<string, unknown>).showDirectoryPicker = async () => folder();
    await showPage([client("c1", "documents", filledValues())]);
    chooseOnly("ВТБ");
    fireEvent.click(screen.getByRole("button", { name: "Привязать папку…" }));
    await screen.findByRole("button", { name: "отвязать" });
    fireEvent.click(bigButton());
    await step(PROGRESS_STEP_MS);
    await waitFor(() => expect(toastTexts()).toContain(text));
    expect(toastTexts().some((t) => t.startsWith("Пакет записан в папку"))).toBe(false);
  });
});

it("says so for a client that does not exist", async () => {
  await showPage([client("c1", "new", {})], {}, "/client/nobody/generate");
  expect(screen.getByText("Клиент не найден")).toBeTruthy();
  fireEvent.click(screen.getByRole("link", { name: "← на канбан" }));
  expect(screen.getByText("канбан")).toBeTruthy();
});
