import { afterEach, describe, expect, it, vi } from "vitest";
import { addMonths } from "@/lib/format/dates";
import {
  buildIcs,
  calendarLinkLifetimeMs,
  downloadTextFile,
  dueReminders,
  icsEscape,
  isReminderDue,
  reminderPresets,
  type Reminder,
} from "./reminders";

const reminder = (id: string, date: string, extra: Partial<Reminder> = {}): Reminder => ({
  id,
  date,
  kind: "custom",
  note: id,
  ...extra,
});

describe("presets", () => {
  it("counts from today by default", () => {
    vi.useFakeTimers();
    vi.setSystemTime(new Date(2025, 0, 31, 12));
    expect(addMonths(reminderPresets[0].months)).toBe("2025-08-31");
    expect(addMonths(reminderPresets[1].months)).toBe("2025-12-31");
    vi.useRealTimers();
  });
});

describe("due reminders", () => {
  const today = "2025-06-10";

  it.each([
    ["dated today is due", reminder("a", "2025-06-10"), true],
    ["dated yesterday is due", reminder("a", "2025-06-09"), true],
    ["dated tomorrow is not due", reminder("a", "2025-06-11"), false],
    ["done is never due", reminder("a", "2025-06-01", { done: true, doneTs: 1 }), false],
  ])("a reminder %s", (_name, r, expected) => {
    expect(isReminderDue(r, today)).toBe(expected);
  });

  it("walks cards in order and sorts by date, keeping the walk order for equal dates", () => {
    const anna = {
      name: "Анна",
      reminders: [reminder("a1", "2025-06-10"), reminder("a2", "2025-06-01")],
    };
    const boris: { name: string; reminders?: Reminder[] } = { name: "Борис" };
    const vera = {
      name: "Вера",
      reminders: [
        reminder("v1", "2025-06-10"),
        reminder("v2", "2025-06-20"),
        reminder("v3", "2025-06-01", { done: true }),
      ],
    };
    const due = dueReminders([anna, boris, vera], today);
    expect(due.map((d) => [d.client.name, d.reminder.id])).toEqual([
      ["Анна", "a2"],
      ["Анна", "a1"],
      ["Вера", "v1"],
    ]);
  });
});

describe("calendar file", () => {
  it("escapes backslashes first, then separators and line breaks", () => {
    expect(icsEscape("a\\b;c,d\r\ne\nf")).toBe("a\\\\b\\;c\\,d\\ne\\nf");
    expect(icsEscape("\\n")).toBe("\\\\n");
  });

  it("writes an all-day event with CR LF line ends", () => {
    const text = buildIcs(
      {
        id: "rabc12",
        date: "2026-02-15",
        kind: "insurance",
        note: "Полис, КАСКО; см.\\ниже\nстрока 2",
      },
      "Иванов, Иван",
      new Date(Date.UTC(2025, 2, 4, 5, 6, 7)),
    );
    expect(text).toBe(
      [
        "BEGIN:VCALENDAR",
        "VERSION:2.0",
        "PRODID:-//Vellumark//Reminders//RU",
        "CALSCALE:GREGORIAN",
        "BEGIN:VEVENT",
        "UID:vellumark-rabc12@vellumark",
        "DTSTAMP:20250304T050607Z",
        "DTSTART;VALUE=DATE:20260215",
        "SUMMARY:Страхование: Полис\\, КАСКО\\; см.\\\\ниже\\nстрока 2",
        "DESCRIPTION:Клиент: Иванов\\, Иван",
        "END:VEVENT",
        "END:VCALENDAR",
        "",
      ].join("\r\n"),
    );
  });
});

describe("downloadTextFile", () => {
  afterEach(() => {
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  it("clicks a temporary link to a calendar blob and releases the address later", () => {
    vi.useFakeTimers();
    const created: Blob[] = [];
    const urlApi = URL as unknown as {
      createObjectURL: (b: Blob) => string;
      revokeObjectURL: (u: string) => void;
    };
    urlApi.createObjectURL ??= () => "";
    urlApi.revokeObjectURL ??= () => undefined;
    vi.spyOn(urlApi, "createObjectURL").mockImplementation((b: Blob) => {
      created.push(b);
      return "blob:test-1";
    });
    const revoke = vi.spyOn(urlApi, "revokeObjectURL").mockImplementation(() => undefined);
    const clicks: { href: string; download: string }[] = [];
    vi.spyOn(HTMLAnchorElement.prototype, "click").mockImplementation(function (
      this: HTMLAnchorElement,
    ) {
      clicks.push({ href: this.getAttribute("href") ?? "", download: this.download });
    });

    downloadTextFile("Напоминание_2026-02-15.ics", "BEGIN:VCALENDAR\r\n");
    expect(clicks).toEqual([{ href: "blob:test-1", download: "Напоминание_2026-02-15.ics" }]);
    expect(created[0].type).toBe("text/calendar;charset=utf-8");
    expect(created[0].size).toBe("BEGIN:VCALENDAR\r\n".length);
    expect(document.querySelectorAll("a")).toHaveLength(0);
    vi.advanceTimersByTime(calendarLinkLifetimeMs - 1);
    expect(revoke).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(revoke).toHaveBeenCalledWith("blob:test-1");
  });
});
