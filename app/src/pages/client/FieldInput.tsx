// One row of the card's questionnaire: the field's label and, by the field's kind, a drop-down,
// a text area or a one-line input. Yellow marks a field without data, blue one whose value was
// taken from a document and not yet checked, or that still holds its sample value as a stand-in
// (a sample the broker typed or confirmed is the broker's value, not blue). One-line
// inputs bring a typed value into its usual form on Enter and when the broker leaves the field.
import { memo, useId } from "react";

import { Label } from "@/components/ui/label";
import { Input } from "@/components/ui/input";
import {
  Select,
  SelectContent,
  SelectItem,
  SelectTrigger,
  SelectValue,
} from "@/components/ui/select";
import { Textarea } from "@/components/ui/textarea";
import type { FieldDef } from "@/lib/catalogue/fieldCatalogue";
import { formatFieldValue } from "@/lib/catalogue/fieldFormat";
import { isSampleValue, type ConfirmedSamples } from "@/lib/clients/valueMarks";
import { cn } from "@/lib/format/classNames";

/** The drop-down's value for "не выбрано": the kit's select cannot hold an empty value. */
const noChoice = "__none__";
const noData = "нет данных — уточнить у клиента";

/**
 * The highlight of a value: yellow when empty; blue when it was taken from a document and nobody
 * has checked it (`fromDocument`), or when it equals the field's sample value and the broker has
 * not given it (`confirmed`).
 */
export function fieldHighlight(
  field: Pick<FieldDef, "id">,
  value: string,
  fromDocument = false,
  confirmed?: Readonly<ConfirmedSamples>,
): string {
  if (value === "") return "hl-yellow";
  if (fromDocument || isSampleValue(confirmed, field.id, value)) return "hl-blue";
  return "";
}

export function FieldLabel({ htmlFor, children }: { htmlFor?: string; children: string }) {
  return (
    <Label htmlFor={htmlFor} className="text-[13px] font-normal leading-snug text-foreground/90">
      {children}
    </Label>
  );
}

export interface FieldInputProps {
  field: FieldDef;
  value: string;
  /** True while the value is one taken from a document that nobody has checked. */
  fromDocument?: boolean;
  /** The sample-equal values the broker gave, of the person the field belongs to. */
  confirmed?: Readonly<ConfirmedSamples>;
  /** Called with the field's id and the new text. */
  onChange(fieldId: string, value: string): void;
}

export const FieldInput = memo(function FieldInput({
  field,
  value,
  fromDocument = false,
  confirmed,
  onChange,
}: FieldInputProps) {
  const id = useId();
  const highlight = fieldHighlight(field, value, fromDocument, confirmed);
  const control = "h-9 text-[13px] md:text-[13px]";

  let input;
  if (field.kind === "select") {
    const options = field.options ?? [];
    // A stored value that is none of the options (an older card's text) stays visible and kept.
    const shown = value !== "" && !options.includes(value) ? [value, ...options] : options;
    input = (
      <Select
        value={value === "" ? noChoice : value}
        onValueChange={(next) => onChange(field.id, next === noChoice ? "" : next)}
      >
        <SelectTrigger id={id} className={cn(control, "w-full bg-card", highlight)}>
          <SelectValue />
        </SelectTrigger>
        <SelectContent>
          <SelectItem value={noChoice}>не выбрано</SelectItem>
          {shown.map((option) => (
            <SelectItem key={option} value={option}>
              {option}
            </SelectItem>
          ))}
        </SelectContent>
      </Select>
    );
  } else if (field.kind === "textarea") {
    input = (
      <Textarea
        id={id}
        rows={2}
        value={value}
        placeholder={field.hint ?? noData}
        onChange={(event) => onChange(field.id, event.target.value)}
        className={cn("min-h-0 resize-y bg-card text-[13px] md:text-[13px]", highlight)}
      />
    );
  } else {
    const settle = (text: string) => {
      const formatted = formatFieldValue(field.id, text);
      if (formatted !== text) onChange(field.id, formatted);
    };
    input = (
      <Input
        id={id}
        value={value}
        title={field.hint}
        placeholder={value === "" ? (field.hint ?? noData) : undefined}
        onChange={(event) => onChange(field.id, event.target.value)}
        onKeyDown={(event) => {
          if (event.key === "Enter") settle(event.currentTarget.value);
        }}
        onBlur={(event) => settle(event.currentTarget.value)}
        className={cn(control, "bg-card", highlight)}
      />
    );
  }

  return (
    <div
      data-field={field.id}
      data-from-document={fromDocument || undefined}
      className={cn(
        "grid grid-cols-[190px_minmax(0,1fr)] gap-3",
        field.kind === "textarea" ? "items-start" : "items-center",
      )}
    >
      <FieldLabel htmlFor={id}>{field.label}</FieldLabel>
      {input}
    </div>
  );
});
