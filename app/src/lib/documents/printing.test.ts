import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { installFakeBridge, removeFakeBridge, type FakeBridge } from "@/test/fakeBridge";
import { sampleDoc as doc } from "@/test/sampleDoc";
import { docStyles } from "./generator";
import {
  buildTestPage,
  PRINT_ROOT_GUARD_MS,
  PRINT_ROOT_ID,
  printDocuments,
  printPage,
  printTestPage,
  withAppPrinter,
} from "./printing";

// A print server of two printers behind the fake bridge: the switch answers the printer that
// was the default and makes the named one the default.
function printerBridge(setting: string | null, initialDefault: string | null = "Office") {
  let current = initialDefault;
  const bridge = installFakeBridge({
    get_setting: () => setting,
    set_default_printer_cmd: (args) => {
      const previous = current;
      current = String(args.name);
      return previous;
    },
  });
  return { bridge, current: () => current };
}

const calls = (bridge: FakeBridge) =>
  bridge.calls.map((c) =>
    c.cmd === "set_default_printer_cmd" ? `set ${String(c.args.name)}` : c.cmd,
  );

afterEach(() => {
  removeFakeBridge();
  vi.restoreAllMocks();
  vi.useRealTimers();
  document.getElementById(PRINT_ROOT_ID)?.remove();
});

describe("withAppPrinter", () => {
  it("switches to the chosen printer for the action and back afterwards", async () => {
    const { bridge, current } = printerBridge("Archive");
    let during: string | null = null;
    await withAppPrinter(() => {
      during = current();
    });
    expect(during).toBe("Archive");
    expect(current()).toBe("Office");
    expect(calls(bridge)).toEqual(["get_setting", "set Archive", "set Office"]);
  });

  it("switches nothing without a printer setting", async () => {
    const { bridge } = printerBridge(null);
    expect(await withAppPrinter(() => 7)).toBe(7);
    expect(bridge.count("set_default_printer_cmd")).toBe(0);
    printerBridge("");
    await withAppPrinter(() => undefined);
  });

  it("restores the previous printer when the action fails, and passes the failure on", async () => {
    const { current } = printerBridge("Archive");
    await expect(
      withAppPrinter(() => {
        throw new Error("печать не удалась");
      }),
    ).rejects.toThrow("печать не удалась");
    expect(current()).toBe("Office");
  });

  it("sets the same printer again when it already was the default", async () => {
    const { bridge } = printerBridge("Office");
    await withAppPrinter(() => undefined);
    expect(calls(bridge)).toEqual(["get_setting", "set Office", "set Office"]);
  });

  it("prints on the current printer when the switch fails or no printer was the default", async () => {
    const failing = installFakeBridge({
      get_setting: () => "Archive",
      set_default_printer_cmd: () => {
        throw "не удалось сменить принтер по умолчанию";
      },
    });
    let ran = false;
    await withAppPrinter(() => {
      ran = true;
    });
    expect(ran).toBe(true);
    expect(failing.count("set_default_printer_cmd")).toBe(1);

    const { bridge, current } = printerBridge("Archive", null);
    await withAppPrinter(() => undefined);
    expect(calls(bridge)).toEqual(["get_setting", "set Archive"]);
    expect(current()).toBe("Archive");
  });
});

describe("printDocuments", () => {
  it("prints a package as one job of one sheet per document and removes the print root after", async () => {
    printerBridge(null);
    const seen: string[][] = [];
    vi.spyOn(printPage, "print").mockImplementation(() => {
      const root = document.getElementById(PRINT_ROOT_ID)!;
      expect(root.parentElement).toBe(document.body);
      expect(document.body.lastElementChild).toBe(root);
      expect(root.querySelector("style")?.textContent).toBe(`@media print {\n${docStyles}}\n`);
      seen.push([...root.querySelectorAll(".print-page")].map((p) => p.innerHTML));
      window.dispatchEvent(new Event("afterprint"));
    });
    await printDocuments([1, 2, 3, 4, 5].map(doc));
    expect(seen).toEqual([[1, 2, 3, 4, 5].map((n) => `<div class="doc">документ ${n}</div>`)]);
    expect(document.getElementById(PRINT_ROOT_ID)).toBeNull();
  });

  // Outside the program (the interface's development in a browser) the browser's print returns
  // before it has ended, and its afterprint may never come.
  it("in a browser, removes a print root that no afterprint ends once its guard time is over, but never a newer one", async () => {
    vi.useFakeTimers();
    removeFakeBridge();
    const print = vi.spyOn(window, "print").mockImplementation(() => undefined);
    await printDocuments([doc(1)]);
    expect(print).toHaveBeenCalledTimes(1);
    const first = document.getElementById(PRINT_ROOT_ID);
    expect(first).not.toBeNull();
    await vi.advanceTimersByTimeAsync(PRINT_ROOT_GUARD_MS / 2);
    await printTestPage();
    const second = document.getElementById(PRINT_ROOT_ID);
    expect(second).not.toBe(first);
    expect(first!.isConnected).toBe(false);
    // The first print's timer finds the newer root and leaves it.
    await vi.advanceTimersByTimeAsync(PRINT_ROOT_GUARD_MS / 2);
    expect(document.getElementById(PRINT_ROOT_ID)).toBe(second);
    await vi.advanceTimersByTimeAsync(PRINT_ROOT_GUARD_MS / 2);
    expect(document.getElementById(PRINT_ROOT_ID)).toBeNull();
  });

  it("runs overlapping prints one after the other, each restoring the printer it found", async () => {
    const { bridge, current } = printerBridge("Archive");
    const printed: string[] = [];
    vi.spyOn(printPage, "print").mockImplementation(() => {
      printed.push(document.querySelector(`#${PRINT_ROOT_ID} .print-page`)!.textContent!);
    });
    const a = printDocuments([doc(1)]);
    const b = printDocuments([doc(2)]);
    await Promise.all([a, b]);
    expect(printed).toEqual(["документ 1", "документ 2"]);
    expect(calls(bridge)).toEqual([
      "get_setting",
      "set Archive",
      "set Office",
      "get_setting",
      "set Archive",
      "set Office",
    ]);
    expect(current()).toBe("Office");
  });

  // The page's own print returns at once whenever the page still loads anything, long before its
  // dialog opens; only the window knows when the print has ended, and the previous default
  // printer comes back only then.
  it("has the window print the page and switches the printer back only once the window says the print has ended", async () => {
    let current = "Office";
    let endPrint: (printed: boolean) => void = () => undefined;
    const bridge = installFakeBridge({
      get_setting: () => "Archive",
      set_default_printer_cmd: (args) => {
        const previous = current;
        current = String(args.name);
        return previous;
      },
      print_page: () =>
        new Promise<boolean>((resolve) => {
          endPrint = resolve;
        }),
    });
    const printed = printDocuments([doc(1), doc(2)]);
    await vi.waitFor(() => expect(bridge.count("print_page")).toBe(1));
    // The dialog is open, or not even yet: the chosen printer stays, and so does the print root.
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(current).toBe("Archive");
    expect(document.querySelectorAll(`#${PRINT_ROOT_ID} .print-page`)).toHaveLength(2);
    endPrint(true);
    await printed;
    expect(current).toBe("Office");
    expect(calls(bridge)).toEqual(["get_setting", "set Archive", "print_page", "set Office"]);
    expect(document.getElementById(PRINT_ROOT_ID)).toBeNull();
  });

  it.each([
    ["is cancelled", () => false, null],
    [
      "fails",
      () => {
        throw "печать не удалась: Printer not found";
      },
      "печать не удалась: Printer not found",
    ],
  ])(
    "restores the printer and removes the print root when the window's print %s",
    async (_, ending, failure) => {
      const bridge = installFakeBridge({
        get_setting: () => "Archive",
        set_default_printer_cmd: () => "Office",
        print_page: ending,
      });
      const printed = printTestPage();
      if (failure) await expect(printed).rejects.toBe(failure);
      else await printed;
      expect(calls(bridge)).toEqual(["get_setting", "set Archive", "print_page", "set Office"]);
      expect(document.getElementById(PRINT_ROOT_ID)).toBeNull();
    },
  );

  it("passes a failing print on and still prints the next one", async () => {
    const { current } = printerBridge("Archive");
    vi.spyOn(printPage, "print")
      .mockImplementationOnce(() => {
        throw new Error("нет принтера");
      })
      .mockImplementation(() => Promise.resolve());
    const failed = printDocuments([doc(1)]);
    const next = printDocuments([doc(2)]);
    await expect(failed).rejects.toThrow("нет принтера");
    await expect(next).resolves.toBeUndefined();
    expect(current()).toBe("Office");
  });
});

describe("the test page", () => {
  it("carries the date, the samples and a grid of 10 mm cells", () => {
    const page = document.createElement("div");
    page.innerHTML = buildTestPage(new Date(2026, 0, 5, 7, 8, 9));
    expect(page.querySelectorAll(".tp > .tp-cross")).toHaveLength(4);
    expect(page.querySelector(".tp-title")!.textContent).toBe("ВЕЛЛУМАРК — ПРОБНАЯ СТРАНИЦА A4");
    expect(page.querySelector(".tp-sub")!.textContent).toBe(
      "сформировано 05.01.2026 07:08:09 · поля как у анкет (16/17 мм) · масштаб печати 100 %",
    );
    expect([...page.querySelectorAll(".tp-fields td")].map((td) => td.textContent)).toEqual([
      "ФИО",
      "Иванов Иван Иванович",
      "Телефон",
      "+7 (900) 000-00-00",
      "Сумма займа",
      "0 000 000 ₽",
    ]);
    const cells = [...page.querySelectorAll(".tp-grid td")].map((td) => td.textContent);
    expect(cells).toHaveLength(30);
    expect(cells.slice(0, 10)).toEqual(
      [10, 20, 30, 40, 50, 60, 70, 80, 90, 100].map((n) => `${n} мм`),
    );
    expect(page.querySelector(".tp-sign")!.textContent).toBe(
      "Подпись клиента ________________________\u00a0\u00a0\u00a0 Дата «___» __________ 20___ г.",
    );
  });
});

beforeEach(() => {
  document.getElementById(PRINT_ROOT_ID)?.remove();
});
