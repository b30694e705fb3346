import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import {
  endFreshStore,
  freshStore,
  storedClient,
  wait,
  type FakeClientCommands,
} from "@/test/fakeCore";
import { saveDelayMs, saveRetryMs } from "@/lib/clients/saveQueue";

import type { AuditEvent, StoredDocument } from "@/lib/bridge/commandApi";
import { acceptableKeys } from "@/lib/clients/documentValues";
import { dropPollMs, dropPollTries, folderScanDelayMs } from "./cardImports";

const notices = vi.hoisted(() => [] as string[]);
const events = vi.hoisted(() => [] as string[]);

vi.mock("sonner", () => {
  const note = (kind: string) => (title: string, options?: { description?: string }) =>
    notices.push(`${kind}: ${title}${options?.description ? ` | ${options.description}` : ""}`);
  return {
    toast: Object.assign(note("plain"), { success: note("success"), error: note("error") }),
  };
});
vi.mock("@/lib/support/usageEvents", () => ({
  trackEvent: (name: string, detail = "") => events.push(detail ? `${name}:${detail}` : name),
}));

/** What the fake core answers for one file token. */
interface FakeFile {
  status?: string;
  text?: string;
  message?: string;
  extracted?: Record<string, string>;
  /** The import is refused with this text. */
  refuse?: string;
  /** The picture the core names for the document. */
  preview?: string;
}

let fake: FakeClientCommands;
let store: typeof import("@/lib/clients/clientStore");
let imports: import("./cardImports").CardImports;
/** Token → what the import of that file gives. */
let files: Record<string, FakeFile>;
/** The answers `take_dropped_files` gives, one per call; then empty lists. */
let dropQueue: { name: string; token: string }[][];
let folder: { name: string; token: string }[] | string;
let picked: { name: string; token: string } | null;
/** While set, the open dialog stays open until it settles. */
let dialogOpen: Promise<void> | undefined;
/** Import calls seen, as token; each waits for `release` when `hold` is set. */
let imported: string[];
let hold: Promise<void> | undefined;
/** The client's documents as the core stores them, or the failure of their listing. */
let stored: StoredDocument[] | string;
/** While set, the listing of the stored documents waits for it. */
let listHold: Promise<void> | undefined;
/** What the core recorded for the client, or the failure of its listing. */
let audit: AuditEvent[] | string;

const token = (name: string) => ({ name, token: `t-${name}` });
/** Where a drag over the window is; the card does not look at it. */
const at = { x: 700, y: 400 };

async function setUp(profile: Record<string, unknown> = {}) {
  files = {};
  dropQueue = [];
  folder = [];
  picked = null;
  dialogOpen = undefined;
  imported = [];
  hold = undefined;
  stored = [];
  listHold = undefined;
  audit = [];
  notices.length = 0;
  events.length = 0;
  let documents = 0;
  ({ fake, store } = await freshStore({
    import_and_ocr: async (args) => {
      const input = args.input as { client_id: string; source_token: string };
      imported.push(input.source_token);
      if (hold) await hold;
      const file = files[input.source_token] ?? {};
      if (file.refuse) throw file.refuse;
      const status = file.status ?? "done";
      documents += 1;
      return {
        document: {
          id: `doc-${documents}`,
          client_id: input.client_id,
          document_type: "image",
          file_path: `/data/documents/${input.client_id}/doc-${documents}`,
          file_hash: "00",
          ocr_status: status,
          expires_at: null,
          ocr_text: file.text ?? "",
        },
        extracted: status === "done" ? (file.extracted ?? {}) : {},
        ocr_engine: "tesseract",
        ocr_message: file.message ?? "Текст распознан",
        preview_file: file.preview ?? "",
      };
    },
    list_documents: async (args) => {
      expect(args).toEqual({ clientId: "c1" });
      if (listHold) await listHold;
      if (typeof stored === "string") throw stored;
      return stored;
    },
    list_audit_events: (args) => {
      expect(args).toEqual({ clientId: "c1" });
      if (typeof audit === "string") throw audit;
      return audit;
    },
    take_dropped_files: () => dropQueue.shift() ?? [],
    list_client_folder: () => {
      if (typeof folder === "string") throw folder;
      return folder;
    },
    pick_import_file: async () => {
      if (dialogOpen) await dialogOpen;
      if (!picked) throw "отменено";
      return picked;
    },
  }));
  fake.clients = [storedClient("c1", { name: "Лебедев Павел", ...profile })];
  await store.loadClients();
  const { CardImports } = await import("./cardImports");
  imports = new CardImports("c1");
}

/** A document the card lists already, recognised with nothing found. */
const cardDoc = (id: string, name: string) => ({
  id,
  name,
  status: "ok",
  note: "",
  ocrText: "",
  extracted: {},
  filePath: "",
  role: "borrower",
});

const card = () => store.findCard("c1")!;
const historyTexts = () => card().history.map((h) => h.text);

afterEach(endFreshStore);

describe("one import", () => {
  beforeEach(() => setUp({ values: { passport_code: "770-102", employer: "ООО Ромашка" } }));

  it("records the document, fills empty and sample-valued fields and says what it filled", async () => {
    picked = token("паспорт.jpg");
    files["t-паспорт.jpg"] = {
      text: "паспорт 4501 445566 код 500-001",
      extracted: {
        passport_series: "4501 445566",
        passport_code: "500-001",
        employer: "ООО Вектор",
        phone_hint: "+7 912 000-11-22",
      },
      preview: "doc-1.jpg",
    };
    await imports.pickAndImport();
    expect(events).toEqual(["doc-import"]);
    expect(card().docs).toEqual([
      expect.objectContaining({
        id: "doc-1",
        name: "паспорт.jpg",
        status: "ok",
        note: "Текст распознан · OCR · 31 симв.",
        role: "borrower",
        previewFile: "doc-1.jpg",
      }),
    ]);
    expect(card().values).toEqual({
      passport_series: "45 01 445566",
      passport_code: "500-001",
      employer: "ООО Ромашка",
    });
    expect(historyTexts()).toEqual([
      "Импортирован «паспорт.jpg» — Текст распознан",
      "Авто-подстановка полей: 2",
    ]);
    expect(notices).toEqual([
      "success: Текст распознан · подставлено 2 | Серия и номер, Код подразделения",
    ]);
    expect(imports.getState()).toMatchObject({ busy: false, picking: false });
    // What the import wrote is marked as taken from the document, the broker's own value not.
    expect(card().fromDocuments).toEqual({
      passport_series: { docId: "doc-1", value: "45 01 445566" },
      passport_code: { docId: "doc-1", value: "500-001" },
    });

    // "Принять из OCR" writes nothing over the broker's own value.
    notices.length = 0;
    imports.acceptFromOcr();
    expect(card().values.employer).toBe("ООО Ромашка");
    expect(notices).toEqual(["success: Принято полей: 0 | Все найденные поля уже заполнены"]);
    expect(historyTexts().at(-1)).toBe("Принято полей из OCR: 0");
  });

  it("keeps a value marked until the broker changes it, and marks what «Принять из OCR» fills", async () => {
    picked = token("справка.pdf");
    files["t-справка.pdf"] = {
      extracted: { inn: "500100732259", income: "185 000 ₽/мес", employer: "ООО Вектор" },
    };
    await imports.pickAndImport();
    expect(Object.keys(card().fromDocuments ?? {})).toEqual(["inn", "income"]);
    // The broker corrects the income: it is his, no longer marked; the INN stays marked.
    store.setCardValues("c1", { income: "180 000" });
    expect(card().fromDocuments).toEqual({
      inn: { docId: "doc-1", value: "500100732259" },
    });
    // Cleared again, the income is filled once more from the last document, and marked again.
    store.setCardValues("c1", { income: "" });
    imports.acceptFromOcr();
    expect(card().values.income).toBe("185 000 ₽/мес");
    expect(card().fromDocuments?.income).toEqual({ docId: "doc-1", value: "185 000 ₽/мес" });
  });

  it("keeps what the broker types while the file is being recognised", async () => {
    picked = token("скан.png");
    files["t-скан.png"] = { extracted: { inn: "770123456789" } };
    let release!: () => void;
    hold = new Promise((resolve) => (release = resolve));
    const running = imports.pickAndImport();
    await wait(0);
    expect(imports.getState().busy).toBe(true);
    store.setCardValues("c1", { birth_place: "г. Тверь" });
    release();
    await running;
    expect(card().values).toMatchObject({ birth_place: "г. Тверь", inn: "770123456789" });
  });

  it("records a failed recognition as a warning with the core's message, and a plain notice", async () => {
    picked = token("scan.tif");
    files["t-scan.tif"] = { status: "unavailable", message: "Tesseract не найден" };
    await imports.pickAndImport();
    expect(card().docs[0]).toMatchObject({ status: "warn", note: "Tesseract не найден" });
    expect(card().docs[0]).not.toHaveProperty("previewFile");
    expect(notices).toEqual(["plain: Tesseract не найден | scan.tif"]);
    expect(imports.getState().lastExtraction).toBeUndefined();
  });

  it("offers nothing to accept when only a phone number was found", async () => {
    picked = token("анкета.pdf");
    files["t-анкета.pdf"] = {
      text: "+7 912 000-11-22",
      extracted: { phone_hint: "+7 912 000-11-22" },
    };
    await imports.pickAndImport();
    expect(card().values).toEqual({ passport_code: "770-102", employer: "ООО Ромашка" });
    expect(imports.getState().lastExtraction).toBeUndefined();
    expect(notices).toEqual(["success: Текст распознан | анкета.pdf"]);
  });

  it("says what it found when everything was filled already", async () => {
    picked = token("ндфл.pdf");
    files["t-ндфл.pdf"] = { extracted: { employer: "ООО Вектор" } };
    await imports.pickAndImport();
    expect(notices).toEqual([
      "success: Текст распознан | Найдено: Работодатель. Уже заполнено — «Принять из OCR» перезапишет дефолты.",
    ]);
    expect(imports.getState().lastExtraction).toEqual({ employer: "ООО Вектор" });
  });

  it("reports a refused import and leaves the card as it was", async () => {
    picked = token("gone.pdf");
    files["t-gone.pdf"] = { refuse: "токен недействителен или уже использован" };
    const before = card();
    await imports.pickAndImport();
    expect(card()).toBe(before);
    expect(notices).toEqual(["error: Импорт не удался | токен недействителен или уже использован"]);
    expect(imports.getState().busy).toBe(false);
  });

  it("does nothing when the picker is cancelled", async () => {
    await imports.pickAndImport();
    expect(imported).toEqual([]);
    expect(notices).toEqual([]);
  });

  it("says it is recognising only once a file is chosen, and starts nothing else meanwhile", async () => {
    let choose!: () => void;
    dialogOpen = new Promise((resolve) => (choose = resolve));
    picked = token("паспорт.jpg");
    const running = imports.pickAndImport();
    await wait(0);
    expect(imports.getState()).toMatchObject({ picking: true, busy: false });
    // The folder's button waits for the dialog too.
    await imports.scanClientFolder(false);
    expect(fake.bridge.count("list_client_folder")).toBe(0);
    let release!: () => void;
    hold = new Promise((resolve) => (release = resolve));
    choose();
    await wait(0);
    expect(imports.getState()).toMatchObject({ picking: false, busy: true });
    release();
    await running;
    expect(imports.getState()).toMatchObject({ picking: false, busy: false });
  });
});

it("puts a co-borrower's document and values into that co-borrower", async () => {
  await setUp();
  const co = store.addParticipant("c1", "co_borrower")!;
  store.setParticipantValues("c1", co.id, { inn: "500100732259" });
  picked = token("inn.pdf");
  files["t-inn.pdf"] = { extracted: { inn: "500100732259", employer: "ООО Вектор" } };
  await imports.pickAndImport();
  expect(card().docs[0]).toMatchObject({ role: "co_borrower", personRef: co.id });
  expect(card().instances![0].values).toEqual({ inn: "500100732259", employer: "ООО Вектор" });
  expect(card().instances![0].fromDocuments).toEqual({
    employer: { docId: "doc-1", value: "ООО Вектор" },
  });
  expect(card().values).toEqual({});
  expect(card()).not.toHaveProperty("fromDocuments");
  store.setParticipantValues("c1", co.id, { employer: "ООО «Вектор»" });
  expect(card().instances![0].fromDocuments).toBeUndefined();
  expect(historyTexts()).toContain("Импортирован «inn.pdf» — Текст распознан (роль: созаёмщик)");
});

it("accepts the last values into the owner their document has now", async () => {
  await setUp();
  const co = store.addParticipant("c1", "co_borrower")!;
  picked = token("справка.pdf");
  files["t-справка.pdf"] = { extracted: { position: "инженер-технолог", income: "120000" } };
  await imports.pickAndImport();
  expect(card().values).toEqual({ position: "инженер-технолог", income: "120 000" });
  store.changeDocumentOwner("c1", "doc-1", { role: "co_borrower", personRef: co.id });
  expect(card().instances![0].values).toEqual({ position: "инженер-технолог", income: "120 000" });
  // The broker types the co-borrower's own position and clears the income: only the income is
  // accepted again, into the co-borrower, and marked.
  store.setParticipantValues("c1", co.id, { position: "технолог", income: "" });
  imports.acceptFromOcr();
  expect(card().values).toEqual({});
  expect(card().instances![0].values).toEqual({ position: "технолог", income: "120 000" });
  expect(card().instances![0].fromDocuments).toEqual({
    income: { docId: "doc-1", value: "120 000" },
  });
  // Given to nobody, the document fills nothing.
  store.changeDocumentOwner("c1", "doc-1", { role: "other" });
  expect(card().instances![0].values).toEqual({ position: "технолог" });
  imports.acceptFromOcr();
  expect(card().instances![0].values).toEqual({ position: "технолог" });
  expect(card().values).toEqual({});
});

describe("a file named for someone the card lacks", () => {
  const spousePassport = {
    passport_series: "4501 445566",
    passport_code: "500-001",
    inn: "500100732259",
  };

  it("stays with the borrower, fills none of the borrower's fields, says why and offers its values", async () => {
    await setUp({ values: { passport_code: "770-001" } });
    picked = token("Паспорт супруги.jpg");
    files["t-Паспорт супруги.jpg"] = { extracted: { ...spousePassport, phone_hint: "+7 900" } };
    await imports.pickAndImport();
    expect(card().docs).toEqual([
      expect.objectContaining({ name: "Паспорт супруги.jpg", status: "ok", role: "borrower" }),
    ]);
    expect(card().docs[0]).not.toHaveProperty("personRef");
    expect(card().values).toEqual({ passport_code: "770-001" });
    expect(card()).not.toHaveProperty("fromDocuments");
    expect(historyTexts()).toEqual(["Импортирован «Паспорт супруги.jpg» — Текст распознан"]);
    expect(notices).toEqual([
      "plain: Текст распознан | «Паспорт супруги.jpg» — по имени файла документ супруга(-и), а созаёмщика в карточке нет. Поля заёмщика не заполнены: проверьте значения и примите нужные кнопкой «Принять из OCR».",
    ]);
    // On offer: what a click would write, the borrower's own code left out.
    const { lastExtraction, lastDocumentId } = imports.getState();
    expect(acceptableKeys(card(), lastDocumentId!, lastExtraction!)).toEqual([
      "passport_series",
      "inn",
    ]);

    // The broker has checked them and takes them: now they are the borrower's, to be checked.
    notices.length = 0;
    imports.acceptFromOcr();
    expect(card().values).toEqual({
      passport_code: "770-001",
      passport_series: "45 01 445566",
      inn: "500100732259",
    });
    expect(Object.keys(card().fromDocuments ?? {})).toEqual(["passport_series", "inn"]);
    expect(historyTexts().at(-1)).toBe("Принято полей из OCR: 2");
    expect(notices).toEqual(["success: Принято полей: 2 | Серия и номер, ИНН"]);
  });

  it("says so without pointing to an offer when the borrower's fields hold values already", async () => {
    await setUp({
      values: { passport_series: "45 09 123456", passport_code: "770-001", inn: "770123456789" },
    });
    picked = token("созаемщик паспорт.jpg");
    files["t-созаемщик паспорт.jpg"] = { extracted: spousePassport };
    await imports.pickAndImport();
    expect(card().values).toEqual({
      passport_series: "45 09 123456",
      passport_code: "770-001",
      inn: "770123456789",
    });
    expect(notices).toEqual([
      "plain: Текст распознан | «созаемщик паспорт.jpg» — по имени файла документ созаёмщика, а созаёмщика в карточке нет. Поля заёмщика не заполнены.",
    ]);
  });

  // Each file finds its own field; a name that only looks alike is the borrower's and fills.
  const folderFiles: [string, Record<string, string>][] = [
    ["Справка 2-НДФЛ супруга.pdf", { income: "120 000 ₽/мес" }],
    ["Созаемщик СНИЛС.jpg", { snils: "123-456-789 01" }],
    ["CO-BORROWER passport.jpg", { passport_code: "500-001" }],
    ["Залогодатель анкета.pdf", { birth_place: "г. Тверь" }],
    ["Справка ООО Лесозаготовка.pdf", { employer: "ООО Лесозаготовка" }],
    ["Согласие залогодержателя.pdf", { email: "bank@example.ru" }],
  ];

  it.each([
    ["no participant", [], { employer: "ООО Лесозаготовка", email: "bank@example.ru" }, {}],
    [
      "a co-borrower and a mortgagor",
      ["co_borrower", "mortgagor"],
      { employer: "ООО Лесозаготовка", email: "bank@example.ru" },
      {
        co_borrower: {
          income: "120 000 ₽/мес",
          snils: "123-456-789 01",
          passport_code: "500-001",
        },
        mortgagor: { birth_place: "г. Тверь" },
      },
    ],
  ] as const)(
    "from the client's folder of a card with %s, go where their names and the card allow",
    async (_, roles, borrowers, participants) => {
      await setUp({ folderLink: "/f" });
      for (const role of roles) store.addParticipant("c1", role);
      folder = folderFiles.map(([name]) => token(name));
      for (const [name, extracted] of folderFiles) files[`t-${name}`] = { extracted };
      await imports.scanClientFolder(false);
      expect(card().docs.map((d) => d.name)).toEqual(folderFiles.map(([name]) => name));
      expect(card().values).toEqual(borrowers);
      expect(Object.fromEntries((card().instances ?? []).map((p) => [p.role, p.values]))).toEqual(
        participants,
      );
      expect(notices.at(-1)).toBe("success: Обработано из папки клиента: 6 из 6");
    },
  );
});

it("imports into a card made a moment ago only once the database holds it", async () => {
  await setUp();
  fake.autoSettle = undefined;
  const fresh = store.createCard("Новый клиент", "");
  const { CardImports } = await import("./cardImports");
  const late = new CardImports(fresh.id);
  picked = token("паспорт.pdf");
  const running = late.pickAndImport();
  await wait(0);
  expect(imported).toEqual([]);
  await wait(saveDelayMs);
  fake.upserts[0].resolve();
  await running;
  expect(imported).toEqual(["t-паспорт.pdf"]);
  expect(store.findCard(fresh.id)!.docs).toHaveLength(1);
});

it("gives up on a card that cannot be saved, says why, and leaves the card as it was", async () => {
  await setUp();
  fake.autoSettle = "reject";
  const fresh = store.createCard("Новый клиент", "");
  const before = store.findCard(fresh.id);
  const { CardImports } = await import("./cardImports");
  const { cardStoredWaitMs } = await import("@/lib/clients/clientStore");
  const stuck = new CardImports(fresh.id);
  picked = token("паспорт.pdf");
  let ended = false;
  void stuck.pickAndImport().then(() => (ended = true));
  await wait(cardStoredWaitMs - 1);
  expect(ended).toBe(false);
  expect(stuck.getState().busy).toBe(true);
  await wait(1);
  expect(ended).toBe(true);
  expect(stuck.getState().busy).toBe(false);
  expect(imported).toEqual([]);
  expect(notices).toEqual([
    "error: Импорт не удался | Карточка клиента ещё не сохранена (database or disk is full) — " +
      "файл не добавлен. Повторите импорт, когда карточка сохранится.",
  ]);
  expect(store.findCard(fresh.id)).toBe(before);
  // Once the database takes the card, the next import goes through.
  fake.autoSettle = "resolve";
  await wait(saveRetryMs);
  await stuck.pickAndImport();
  expect(imported).toEqual(["t-паспорт.pdf"]);
});

describe("the client folder", () => {
  it("imports the new files one after another, each fill staying in the card", async () => {
    await setUp({
      folderLink: "/home/broker/Клиенты/Лебедев П",
      docs: [cardDoc("old", "Паспорт.PDF")],
    });
    folder = [token("паспорт.pdf"), token("ИНН.jpg"), token("снилс.png")];
    files["t-ИНН.jpg"] = { extracted: { inn: "770123456789" } };
    files["t-снилс.png"] = { extracted: { snils: "123-456-789 01" } };
    imports.start();
    await wait(folderScanDelayMs - 1);
    expect(fake.bridge.count("list_client_folder")).toBe(0);
    await wait(1);
    await vi.runAllTimersAsync();
    expect(imported).toEqual(["t-ИНН.jpg", "t-снилс.png"]);
    expect(card().values).toEqual({ inn: "770123456789", snils: "123-456-789 01" });
    expect(notices[0]).toBe("plain: Новые файлы в папке: 2 | Распознаю и подставляю поля…");
    expect(notices.at(-1)).toBe("success: Обработано из папки клиента: 2 из 2");
  });

  it("records a copy of an earlier document under its own name, and imports it once", async () => {
    const same = { text: "ПАСПОРТ 4509 123456", extracted: { passport_series: "4509 123456" } };
    await setUp({ folderLink: "/f" });
    folder = [token("Паспорт.png")];
    files["t-Паспорт.png"] = same;
    await imports.scanClientFolder(false);
    // The same page again under another name.
    folder = [token("Паспорт.png"), token("Паспорт копия.png")];
    files["t-Паспорт копия.png"] = same;
    await imports.scanClientFolder(false);
    expect(card().docs.map((d) => [d.id, d.name])).toEqual([
      ["doc-1", "Паспорт.png"],
      ["doc-2", "Паспорт копия.png"],
    ]);
    notices.length = 0;
    await imports.scanClientFolder(false);
    expect(imported).toEqual(["t-Паспорт.png", "t-Паспорт копия.png"]);
    expect(notices).toEqual(["plain: Новых файлов в папке нет | Все документы уже распознаны."]);
  });

  it("counts a refused file out of the closing notice", async () => {
    await setUp({ folderLink: "/f" });
    folder = [token("a.pdf"), token("b.pdf")];
    files["t-a.pdf"] = { refuse: "файл не найден" };
    await imports.scanClientFolder(false);
    expect(card().docs.map((d) => d.name)).toEqual(["b.pdf"]);
    expect(notices).toEqual([
      "success: Текст распознан | b.pdf",
      "success: Обработано из папки клиента: 1 из 2",
    ]);
  });

  it("stays quiet on its own, and says why when asked", async () => {
    await setUp();
    await imports.scanClientFolder(true);
    expect(notices).toEqual([]);
    await imports.scanClientFolder(false);
    expect(notices).toEqual([
      "plain: Папка клиента не создана | Укажите папку клиентов в Настройках — папка создаётся автоматически при заведении клиента.",
    ]);

    await setUp({ folderLink: "/f" });
    await imports.scanClientFolder(true);
    folder = "папка клиента не найдена: /f";
    await imports.scanClientFolder(true);
    expect(notices).toEqual([]);
    await imports.scanClientFolder(false);
    expect(notices).toEqual(["error: Не удалось прочитать папку | папка клиента не найдена: /f"]);
    folder = [];
    await imports.scanClientFolder(false);
    expect(notices.at(-1)).toBe("plain: Новых файлов в папке нет | Все документы уже распознаны.");
  });

  it.each([
    [
      "cannot be read",
      "папка клиента не найдена: /f",
      "error: Не удалось прочитать папку | папка клиента не найдена: /f",
    ],
    ["holds nothing new", [], "plain: Новых файлов в папке нет | Все документы уже распознаны."],
  ] as const)(
    "answers a click that lands as its own quiet look starts, when the folder %s",
    async (_case, answer, notice) => {
      await setUp({ folderLink: "/f" });
      folder = typeof answer === "string" ? answer : [...answer];
      const quiet = imports.scanClientFolder(true);
      await imports.scanClientFolder(false);
      await quiet;
      expect(fake.bridge.count("list_client_folder")).toBe(1);
      expect(notices).toEqual([notice]);
    },
  );

  it("links, as the card opens, the folder made for its client that it never heard of, and looks through it", async () => {
    await setUp();
    const path = "/home/broker/Клиенты/Лебедев П";
    const event = (action: string, details: unknown, at: string): AuditEvent => ({
      id: `audit-${at}-c1`,
      client_id: "c1",
      action,
      details: JSON.stringify(details),
      created_at: at,
    });
    audit = [
      event("stage_changed", { stage: "new" }, "1700000001"),
      event("client_folder_created", { path }, "1700000002"),
    ];
    folder = [token("паспорт.pdf")];
    imports.start();
    await vi.runAllTimersAsync();
    expect(card().folderLink).toBe(path);
    expect(fake.bridge.calls.find((c) => c.cmd === "list_client_folder")?.args).toEqual({
      dir: path,
    });
    expect(imported).toEqual(["t-паспорт.pdf"]);
    expect(historyTexts()[0]).toBe(
      `Папка клиента возвращена в карточку: ${path} — папка была создана, но программа закрылась до сохранения карточки`,
    );
    expect(notices[0]).toBe(
      `plain: Папка клиента возвращена в карточку | ${path} — папка была создана, но программа закрылась до сохранения карточки.`,
    );
    expect(fake.upserts.at(-1)!.profile.folderLink).toBe(path);

    // Linked now, the next opening does not ask again, and says nothing of it.
    notices.length = 0;
    const { CardImports } = await import("./cardImports");
    new CardImports("c1").start();
    await vi.runAllTimersAsync();
    expect(fake.bridge.count("list_audit_events")).toBe(1);
    expect(historyTexts().filter((t) => t.startsWith("Папка клиента"))).toHaveLength(1);
    expect(notices).toEqual([]);
  });

  it.each([
    ["no folder was made for the client", [] as AuditEvent[]],
    ["what the core recorded cannot be listed", "database is locked"],
  ])("leaves a card without a folder as it is when %s", async (_, recorded) => {
    await setUp();
    audit = recorded;
    imports.start();
    await vi.runAllTimersAsync();
    expect(card().folderLink).toBeUndefined();
    expect(historyTexts()).toEqual([]);
    expect(notices).toEqual([]);
    expect(fake.bridge.count("list_client_folder")).toBe(0);
  });

  it("is cancelled when the page goes before it starts", async () => {
    await setUp({ folderLink: "/f" });
    imports.start();
    imports.stop();
    await vi.runAllTimersAsync();
    expect(fake.bridge.count("list_client_folder")).toBe(0);
  });
});

describe("imports the card never heard of", () => {
  /** A finished import of the file `name` as the core records it. */
  const row = (id: string, name: string, more: Partial<StoredDocument> = {}): StoredDocument => ({
    id,
    client_id: "c1",
    document_type: "image",
    file_path: `/data/documents/c1/${id}.png`,
    file_hash: "00",
    ocr_status: "done",
    expires_at: null,
    ocr_text: "ИНН 770123456789",
    source_name: name,
    ...more,
  });
  const listed = cardDoc("old", "Паспорт.png");

  it("come onto the card as it opens and are saved there, their values not filled in, their folder files not imported again", async () => {
    await setUp({ folderLink: "/f", values: { inn: "" }, docs: [listed] });
    stored = [
      row("old", "Паспорт.png"),
      row("doc-doc-1", "ИНН.png"),
      row("doc-doc-2", "снилс.png", { ocr_status: "failed", ocr_text: "" }),
      // Still being recognised (or taken back at the next start): not the card's yet.
      row("doc-doc-3", "справка.png", { ocr_status: "pending", ocr_text: "" }),
    ];
    folder = [token("Паспорт.png"), token("ИНН.png"), token("снилс.png"), token("новый.png")];
    // A slow listing: the folder is looked through only once the documents are back.
    let release!: () => void;
    listHold = new Promise((resolve) => (release = resolve));
    imports.start();
    await wait(2 * folderScanDelayMs);
    expect(imported).toEqual([]);
    release();
    await vi.runAllTimersAsync();

    expect(card().docs.map((d) => [d.id, d.name, d.status, d.note])).toEqual([
      ["old", "Паспорт.png", "ok", ""],
      ["doc-doc-1", "ИНН.png", "ok", "Распознано · OCR · 16 симв."],
      ["doc-doc-2", "снилс.png", "warn", "OCR не прошёл"],
      ["doc-1", "новый.png", "ok", "Текст распознан · OCR · 0 симв."],
    ]);
    expect(card().values).toEqual({ inn: "" });
    expect(imported).toEqual(["t-новый.png"]);
    expect(historyTexts()).toEqual([
      "Документ «ИНН.png» возвращён в карточку: импорт завершился, но карточка не успела сохраниться",
      "Документ «снилс.png» возвращён в карточку: импорт завершился, но карточка не успела сохраниться",
      "Импортирован «новый.png» — Текст распознан",
    ]);
    expect(notices[0]).toBe(
      "plain: Документы возвращены в карточку: 2 | ИНН.png, снилс.png — импорт завершился, но программа закрылась до сохранения карточки. Поля из них не подставлены: сверьте документы с карточкой.",
    );
    // Saved: the next opening finds them on the card and adds nothing.
    expect(fake.upserts.at(-1)!.profile.docs.map((d) => d.id)).toEqual([
      "old",
      "doc-doc-1",
      "doc-doc-2",
      "doc-1",
    ]);
    notices.length = 0;
    await imports.recoverFinishedImports();
    expect(card().docs).toHaveLength(4);
    expect(notices).toEqual([]);
  });

  it("are not added twice when an import answers while they are listed", async () => {
    await setUp();
    let release!: () => void;
    listHold = new Promise((resolve) => (release = resolve));
    imports.start();
    picked = token("ИНН.png");
    await imports.pickAndImport();
    // The core lists the import just answered as finished.
    stored = [row("doc-1", "ИНН.png")];
    release();
    await vi.runAllTimersAsync();
    expect(card().docs.map((d) => [d.id, d.name])).toEqual([["doc-1", "ИНН.png"]]);
    expect(historyTexts()).toEqual(["Импортирован «ИНН.png» — Текст распознан"]);
  });

  it("leave the card as it is when they cannot be listed, and come at the next opening", async () => {
    await setUp({ folderLink: "/f", docs: [listed] });
    stored = "database is locked";
    folder = [token("Паспорт.png")];
    imports.start();
    await vi.runAllTimersAsync();
    expect(card().docs.map((d) => d.id)).toEqual(["old"]);
    expect(notices).toEqual([]);
    expect(imported).toEqual([]);

    const found = { inn: "770123456789" };
    stored = [row("old", "Паспорт.png"), { ...row("doc-doc-1", "ИНН.png"), extracted: found }];
    await imports.recoverFinishedImports();
    expect(card().docs.map((d) => d.id)).toEqual(["old", "doc-doc-1"]);
    // Its values are on offer, not on the card, until the broker takes them.
    expect(card().docs[1].extracted).toEqual(found);
    expect(imports.getState()).toMatchObject({
      lastExtraction: found,
      lastDocumentId: "doc-doc-1",
    });
    expect(card().values.inn).toBeUndefined();
    imports.acceptFromOcr();
    expect(card().values.inn).toBe("770123456789");
    expect(card().fromDocuments).toEqual({ inn: { docId: "doc-doc-1", value: "770123456789" } });
  });
});

describe("drops", () => {
  beforeEach(() => setUp());

  it("shows the drag over the window and imports the dropped files", async () => {
    imports.onDropEvent({ type: "enter", paths: ["/x/a.pdf"], position: at });
    expect(imports.getState().dragOver).toBe(true);
    dropQueue = [[], [token("a.pdf"), token("b.pdf")]];
    imports.onDropEvent({ type: "drop", paths: ["/x/a.pdf"], position: at });
    expect(imports.getState().dragOver).toBe(false);
    await vi.runAllTimersAsync();
    expect(imported).toEqual(["t-a.pdf", "t-b.pdf"]);
    expect(notices.at(-1)).toBe(
      "success: Добавлено файлов: 2 из 2 | Перетащено в документы этого клиента.",
    );
  });

  it("takes files dropped during a batch at once and adds them to it", async () => {
    let release!: () => void;
    hold = new Promise((resolve) => (release = resolve));
    dropQueue = [[token("a.pdf")]];
    imports.onDropEvent({ type: "drop", paths: [], position: at });
    await wait(dropPollMs);
    expect(imports.getState().busy).toBe(true);
    dropQueue = [[token("b.pdf")]];
    imports.onDropEvent({ type: "drop", paths: [], position: at });
    await wait(dropPollMs);
    // Taken out of the queue while the first file is still being recognised.
    expect(fake.bridge.count("take_dropped_files")).toBe(2);
    release();
    await vi.runAllTimersAsync();
    expect(imported).toEqual(["t-a.pdf", "t-b.pdf"]);
    expect(notices.at(-1)).toBe(
      "success: Добавлено файлов: 2 из 2 | Перетащено в документы этого клиента.",
    );
  });

  it("takes files dropped during a picker import and imports them after it", async () => {
    let release!: () => void;
    hold = new Promise((resolve) => (release = resolve));
    picked = token("picked.pdf");
    const picking = imports.pickAndImport();
    dropQueue = [[token("dropped.pdf")]];
    imports.onDropEvent({ type: "drop", paths: [], position: at });
    await wait(dropPollMs);
    expect(fake.bridge.count("take_dropped_files")).toBe(1);
    release();
    await picking;
    await vi.runAllTimersAsync();
    expect(imported).toEqual(["t-picked.pdf", "t-dropped.pdf"]);
  });

  it("says which files it takes once every ask for the dropped files found none", async () => {
    imports.onDropEvent({ type: "drop", paths: ["/x/notes.docx"], position: at });
    await wait(dropPollTries * dropPollMs - 1);
    expect(notices).toEqual([]);
    await wait(1);
    expect(fake.bridge.count("take_dropped_files")).toBe(dropPollTries);
    expect(notices).toEqual([
      "plain: Неподдерживаемые файлы | Принимаются: pdf, jpg, jpeg, png, tif, tiff — как и в «Считать папку».",
    ]);
  });
});
