import { describe, expect, it } from "vitest";
import { render } from "@testing-library/react";

import { isNavActive, navItems } from "@/components/Sidebar";
import { LogoMark } from "@/components/Logo";

const activeLabels = (path: string) =>
  navItems.filter((item) => isNavActive(path, item)).map((item) => item.label);

describe("sidebar rows", () => {
  it.each([
    ["/", ["Канбан"]],
    ["/kanban", []],
    ["/nope", []],
    ["/clients", ["Клиенты"]],
    ["/clients/archive", ["Клиенты"]],
    ["/client/c1", []],
    ["/client/c1/generate", []],
    ["/help", ["Инструкция"]],
    ["/HELP", ["Инструкция"]],
    ["/help/video", []],
    ["/Settings/printers", ["Настройки"]],
  ])("on %s the active rows are %j", (path, labels) => {
    expect(activeLabels(path)).toEqual(labels);
  });
});

describe("LogoMark", () => {
  it.each([
    [38, "40"],
    [30, "32"],
  ])("at height %i is %s px wide", (size, width) => {
    const { container } = render(<LogoMark size={size} />);
    expect(container.querySelector("svg")?.getAttribute("width")).toBe(width);
  });
});
