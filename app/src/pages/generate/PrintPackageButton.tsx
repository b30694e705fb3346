// The button that prints the whole package. It says which copy goes to the printer, the bank's or
// the marked one for checking, so that a copy with the check's marks in its rows is never handed
// in by mistake: the format chosen for a check stays chosen for the client until changed back.
import { Printer } from "lucide-react";

import { Button } from "@/components/ui/button";
import { cn } from "@/lib/format/classNames";

/** The words under the print button for the copy it prints. */
const printedCopyText = {
  bank: "экземпляр для банка",
  marked: "экземпляр с пометками — для проверки",
} as const;

export function PrintPackageButton(props: {
  /** The number of files the print holds (or will hold once built). */
  count: number;
  /** True when the copy printed is the marked one. */
  marked: boolean;
  disabled: boolean;
  onPrint(): void;
}) {
  return (
    <Button
      variant="outline"
      disabled={props.disabled}
      onClick={props.onPrint}
      data-copy={props.marked ? "marked" : "bank"}
      className="h-auto flex-col gap-0.5 py-2"
    >
      <span className="flex items-center gap-2">
        <Printer />
        Печать всего пакета ({props.count} файлов)
      </span>
      <span
        className={cn(
          "whitespace-normal text-xs font-normal",
          props.marked ? "text-[#7a5b00]" : "text-muted-foreground",
        )}
      >
        {props.marked ? printedCopyText.marked : printedCopyText.bank}
      </span>
    </Button>
  );
}
