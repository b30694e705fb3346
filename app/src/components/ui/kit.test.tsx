import { describe, expect, it } from "vitest";
import { act, render, screen, waitFor } from "@testing-library/react";
import { toast } from "sonner";

import { cn } from "@/lib/format/classNames";
import { Button } from "@/components/ui/button";
import { Progress } from "@/components/ui/progress";
import {
  Dialog,
  DialogContent,
  DialogFooter,
  DialogHeader,
  DialogTitle,
} from "@/components/ui/dialog";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { Textarea } from "@/components/ui/textarea";
import { Toaster } from "@/components/ui/sonner";

describe("cn", () => {
  it("lets the later of two conflicting utilities win and drops falsy parts", () => {
    expect(cn("px-2", undefined, false, "px-4")).toBe("px-4");
    expect(cn("text-sm", { "font-bold": true, hidden: false }, ["mt-1"])).toBe(
      "text-sm font-bold mt-1",
    );
  });
});

describe("Button", () => {
  it("marks its effective variant and size, and lets the caller's classes win", () => {
    render(
      <>
        <Button>Сохранить</Button>
        <Button variant="outline" size="sm" className="h-12">
          Отмена
        </Button>
      </>,
    );
    const plain = screen.getByRole("button", { name: "Сохранить" });
    expect(plain.dataset).toMatchObject({ slot: "button", variant: "default", size: "default" });
    const outline = screen.getByRole("button", { name: "Отмена" });
    expect(outline.dataset).toMatchObject({ variant: "outline", size: "sm" });
    expect(outline.className.split(" ")).toContain("h-12");
    expect(outline.className.split(" ")).not.toContain("h-8");
  });

  it("renders as its child with asChild", () => {
    render(
      <Button asChild variant="link">
        <a href="#/help">Инструкция</a>
      </Button>,
    );
    const link = screen.getByRole("link", { name: "Инструкция" });
    expect(link.dataset.slot).toBe("button");
    expect(link.getAttribute("href")).toBe("#/help");
  });
});

describe("Progress", () => {
  it.each([
    [40, "translateX(-60%)"],
    [0, "translateX(-100%)"],
    [undefined, "translateX(-100%)"],
  ])("with value %s moves its indicator by %s", (value, transform) => {
    const { container } = render(<Progress value={value} />);
    const indicator = container.querySelector<HTMLElement>("[data-slot=progress-indicator]");
    expect(indicator?.style.transform).toBe(transform);
  });
});

describe("data-slot", () => {
  it("names every part of the kit's components", () => {
    render(
      <>
        <Label htmlFor="n">Имя</Label>
        <Input id="n" />
        <Textarea />
        <Dialog open>
          <DialogContent>
            <DialogHeader>
              <DialogTitle>Новый клиент</DialogTitle>
            </DialogHeader>
            <DialogFooter />
          </DialogContent>
        </Dialog>
      </>,
    );
    const slots = [...document.querySelectorAll("[data-slot]")].map((el) =>
      el.getAttribute("data-slot"),
    );
    for (const slot of [
      "label",
      "input",
      "textarea",
      "dialog-overlay",
      "dialog-content",
      "dialog-header",
      "dialog-title",
      "dialog-footer",
      "dialog-close",
    ]) {
      expect(slots).toContain(slot);
    }
  });

  it("leaves out the dialog's close button when asked", () => {
    render(
      <Dialog open>
        <DialogContent showCloseButton={false}>
          <DialogTitle>Без крестика</DialogTitle>
        </DialogContent>
      </Dialog>,
    );
    expect(document.querySelector("[data-slot=dialog-close]")).toBeNull();
  });
});

describe("Toaster", () => {
  it("writes notices in the page's own font, not the library's", async () => {
    render(<Toaster />);
    act(() => void toast("Неподдерживаемые файлы"));
    const host = await waitFor(() => {
      const shown = document.querySelector<HTMLElement>("[data-sonner-toaster]");
      if (!shown) throw new Error("the notice did not show");
      return shown;
    });
    // The library sets its own font stack on the list; the list must take the page's instead.
    expect(getComputedStyle(host).fontFamily).not.toContain("ui-sans-serif");
    toast.dismiss();
  });
});
